/*
 * Tests whether points lie in simple shapes by plain arithmetic, with no square root or division.
 */
#include "art/shapes.h"

#include <algorithm>

namespace tv {

bool inRoundRect(double px, double py, double x0, double y0, double x1, double y1, double r) {
  if (px < x0 || px > x1 || py < y0 || py > y1) return false;
  // The nearest point of the rectangle shrunk by r.
  const double qx = std::max(x0 + r, std::min(px, x1 - r));
  const double qy = std::max(y0 + r, std::min(py, y1 - r));
  const double dx = px - qx, dy = py - qy;
  // Beside a straight edge at least one difference is 0; only near a corner do both count, which
  // rounds it.
  return dx * dx + dy * dy <= r * r;
}

bool inTri(double px, double py, double ax, double ay, double bx, double by, double cx, double cy) {
  const double d1 = (ay - by) * (px - bx) - (py - by) * (ax - bx);
  const double d2 = (by - cy) * (px - cx) - (py - cy) * (bx - cx);
  const double d3 = (cy - ay) * (px - ax) - (py - ay) * (cx - ax);
  // The sign of each d tells the side of one edge; 0 counts as neither, so a point on an edge is
  // not excluded.
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

}  // namespace tv
