// The launcher's error and result types. An error owns the text that the
// player sees; wrapping puts "prefix: " in front and keeps the kind.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tv {

// What the caller can do about an error: a context that ended is told apart
// from every other failure, because workers report it differently; a file
// that another program holds open, and a full drive, are told apart,
// because the player can close that program or free space and try again.
enum class ErrorKind {
  Cancelled,
  DeadlineExceeded,
  FileBusy,
  DiskFull,
  Other,
};

// What the player is told went wrong, in plain words, where the source of a
// failure could tell (a platform code, a status, a digest). The message
// keeps the whole story for the log; the screen words the reason.
enum class Reason {
  Unknown,
  NoConnection,       // the link broke or the site stopped answering
  NameNotFound,       // the site's name did not resolve
  ConnectionRefused,  // nothing takes connections at the site's address
  SecureConnection,   // TLS failed: an untrusted or wrong certificate, a clock off
  SiteError,          // the site answered with a status other than 200
  DiskFull,
  FileBusy,
  Damaged,  // a file arrived with another digest than the pack names
};

class Error {
 public:
  explicit Error(std::string message, ErrorKind kind = ErrorKind::Other)
      : message_(std::move(message)), kind_(kind) {}

  const std::string& message() const { return message_; }
  ErrorKind kind() const { return kind_; }

  // The same error with its plain reason; siteStatus is the status of a
  // SiteError.
  Error because(Reason reason, int siteStatus = 0) const {
    Error error = *this;
    error.reason_ = reason;
    error.siteStatus_ = siteStatus;
    return error;
  }
  // The reason given, else the one the kind implies: a held file, a full
  // drive, a deadline passed while waiting for the site.
  Reason reason() const {
    if (reason_ != Reason::Unknown) return reason_;
    switch (kind_) {
      case ErrorKind::FileBusy:
        return Reason::FileBusy;
      case ErrorKind::DiskFull:
        return Reason::DiskFull;
      case ErrorKind::DeadlineExceeded:
        return Reason::NoConnection;
      case ErrorKind::Cancelled:
      case ErrorKind::Other:
        return Reason::Unknown;
    }
    return Reason::Unknown;
  }
  int siteStatus() const { return siteStatus_; }
  bool contextEnded() const {
    return kind_ == ErrorKind::Cancelled || kind_ == ErrorKind::DeadlineExceeded;
  }

  // "prefix: message", with the cause's kind and reason.
  Error wrap(std::string_view prefix) const {
    std::string text(prefix);
    text += ": ";
    text += message_;
    return Error(std::move(text), kind_).because(reason_, siteStatus_);
  }

 private:
  std::string message_;
  ErrorKind kind_;
  Reason reason_ = Reason::Unknown;
  int siteStatus_ = 0;
};

// A value or an error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }
  // The value, moved out; for TRY.
  T release() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }

 private:
  std::variant<T, Error> state_;
};

// Success, or an error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const {
    assert(!ok());
    return *error_;
  }
  void release() && {}

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

}  // namespace tv

// Passing an error on. TRY(expr) evaluates a Result; on an error the
// enclosing function returns that error, otherwise the expression gives the
// value (nothing for a Status). TRY_WRAP(expr, prefix) returns the error
// wrapped as "prefix: cause". Both are statement expressions, which g++,
// clang and MinGW all accept.
#define TRY(expr)                                       \
  ({                                                    \
    auto tv_try_result_ = (expr);                       \
    if (!tv_try_result_) return tv_try_result_.error(); \
    std::move(tv_try_result_).release();                \
  })

#define TRY_WRAP(expr, prefix)                                       \
  ({                                                                 \
    auto tv_try_result_ = (expr);                                    \
    if (!tv_try_result_) return tv_try_result_.error().wrap(prefix); \
    std::move(tv_try_result_).release();                             \
  })
