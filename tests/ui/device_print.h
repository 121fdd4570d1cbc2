// Readable device rectangles and points in test failures.
#pragma once

#include <ostream>

#include "ui/device.h"

namespace tv {

inline void PrintTo(const DeviceRect& r, std::ostream* os) {
  *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}
inline void PrintTo(const DevicePoint& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}

}  // namespace tv
