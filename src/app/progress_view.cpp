#include "app/progress_view.h"

#include <utility>

#include "base/text.h"

namespace tv {

namespace {
constexpr const char* kJoin = "  \u00b7  ";
}

ProgressShown progressShown(const Progress& p) {
  ProgressShown shown;
  shown.Phase = p.Phase;
  if (p.BytesAll > 0) {
    // Bytes say more than item counts; a total passed is not clamped, so an
    // overrun hides the bar rather than overfilling it.
    shown.Fraction = static_cast<double>(p.BytesDone) / static_cast<double>(p.BytesAll);
    shown.Detail = humanMB(p.BytesDone) + " из " + humanMB(p.BytesAll);
    return shown;
  }
  if (p.All <= 0) return shown;
  shown.Fraction = static_cast<double>(p.Done) / static_cast<double>(p.All);
  shown.Detail = format("%d из %d", p.Done, p.All);
  if (p.BytesDone > 0) shown.Detail += kJoin + humanMB(p.BytesDone);
  if (!p.CurrentMsg.empty()) shown.Detail += kJoin + p.CurrentMsg;
  return shown;
}

void showProgress(UIData& data, ProgressShown& shown) {
  data.Error.clear();
  std::swap(data.Phase, shown.Phase);
  std::swap(data.Detail, shown.Detail);
  data.Fraction = shown.Fraction;
}

}  // namespace tv
