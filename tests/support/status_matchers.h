// Checks of results that say what went wrong: the error's text on an
// unexpected failure, and the exact kind and text of an expected one.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "base/error.h"

namespace tv {

inline void PrintTo(ErrorKind kind, std::ostream* out) {
  switch (kind) {
    case ErrorKind::Cancelled:
      *out << "Cancelled";
      return;
    case ErrorKind::DeadlineExceeded:
      *out << "DeadlineExceeded";
      return;
    case ErrorKind::FileBusy:
      *out << "FileBusy";
      return;
    case ErrorKind::DiskFull:
      *out << "DiskFull";
      return;
    case ErrorKind::Other:
      *out << "Other";
      return;
  }
  *out << "ErrorKind(" << static_cast<int>(kind) << ")";
}

}  // namespace tv

// The result succeeded; otherwise the failure shows its error's text.
#define ASSERT_OK(expr)                                                 \
  do {                                                                  \
    const auto& tv_ok_result_ = (expr);                                 \
    ASSERT_TRUE(tv_ok_result_.ok()) << tv_ok_result_.error().message(); \
  } while (0)

#define EXPECT_OK(expr)                                                 \
  do {                                                                  \
    const auto& tv_ok_result_ = (expr);                                 \
    EXPECT_TRUE(tv_ok_result_.ok()) << tv_ok_result_.error().message(); \
  } while (0)

// The result failed with exactly this kind and text.
#define EXPECT_ERROR(expr, expectedKind, expectedText)                      \
  do {                                                                      \
    const auto& tv_error_result_ = (expr);                                  \
    if (tv_error_result_.ok()) {                                            \
      ADD_FAILURE() << "succeeded; expected the error: " << (expectedText); \
    } else {                                                                \
      EXPECT_EQ(tv_error_result_.error().kind(), (expectedKind));           \
      EXPECT_EQ(tv_error_result_.error().message(), (expectedText));        \
    }                                                                       \
  } while (0)
