#include "app/progress_view.h"

#include "base/text.h"

namespace tv {

namespace {
constexpr const char* kJoin = "  \u00b7  ";
}

void applyProgress(UIData& data, const Progress& p) {
  data.Error.clear();
  data.Phase = p.Phase;
  if (p.BytesAll > 0) {
    // Bytes say more than item counts; a total passed is not clamped, so an
    // overrun hides the bar rather than overfilling it.
    data.Fraction = static_cast<double>(p.BytesDone) / static_cast<double>(p.BytesAll);
    data.Detail = humanMB(p.BytesDone) + " из " + humanMB(p.BytesAll);
    return;
  }
  if (p.All <= 0) {
    data.Fraction = -1;
    data.Detail.clear();
    return;
  }
  data.Fraction = static_cast<double>(p.Done) / static_cast<double>(p.All);
  data.Detail = format("%d из %d", p.Done, p.All);
  if (p.BytesDone > 0) data.Detail += kJoin + humanMB(p.BytesDone);
  if (!p.CurrentMsg.empty()) data.Detail += kJoin + p.CurrentMsg;
}

}  // namespace tv
