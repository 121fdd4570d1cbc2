#include "app/progress_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/text.h"

namespace tv {

namespace {

constexpr const char* kJoin = "  \u00b7  ";
constexpr double kMegabyte = 1048576;

// Samples closer together than this add nothing to the speed.
constexpr auto kSampleStep = std::chrono::milliseconds(200);

// The bytes the whole operation will come to, as far as the report tells:
// the items still to tell their length are taken at the mean of those that did.
double expectedBytes(const Progress& p) {
  const auto known = static_cast<double>(p.BytesAll);
  if (p.Sized <= 0 || p.Sized >= p.All) return known;
  return known + static_cast<double>(p.All - p.Sized) * known / static_cast<double>(p.Sized);
}

}  // namespace

ProgressShown progressShown(const Progress& p) {
  ProgressShown shown;
  shown.Phase = p.Phase;
  if (p.BytesAll > 0) {
    // Bytes say more than item counts; a total passed is not clamped, so an
    // overrun hides the bar rather than overfilling it. Only a total that is
    // still growing is held at a full bar: the items that have not told
    // their length yet are what it overran.
    shown.Fraction = static_cast<double>(p.BytesDone) / expectedBytes(p);
    if (p.Sized > 0 && p.Sized < p.All) shown.Fraction = std::min(shown.Fraction, 1.0);
    shown.Detail = humanMB(p.BytesDone) + " из " + humanMB(p.BytesAll);
    if (p.Sized > 0) shown.Detail += kJoin + format("файлы: %d из %d", p.Done, p.All);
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

std::string speedText(double bytesPerSecond) {
  if (bytesPerSecond >= kMegabyte) {
    // humanMB's rounding and decimal comma, per second.
    return humanMB(static_cast<int64_t>(bytesPerSecond)) + "/с";
  }
  return format("%d КБ/с", static_cast<int>(bytesPerSecond / 1024));
}

std::string timeLeftText(double seconds) {
  const auto whole = static_cast<long long>(std::ceil(std::max(seconds, 1.0)));
  if (whole < 60) return format("осталось %lld с", whole);
  if (whole < 3600) return format("осталось %lld мин", (whole + 59) / 60);
  return "осталось больше часа";
}

ProgressShown ProgressMeter::shown(const Progress& p, Clock::time_point now) {
  if (p.Phase != phase_) {
    phase_ = p.Phase;
    fraction_ = -1;
    bytes_ = -1;
    samples_.clear();
  }
  ProgressShown shown = progressShown(p);
  if (p.BytesAll > 0 && p.Sized > 0 && fraction_ >= 0 && bytes_ >= 0) {
    // A total that grows (a large file's length arrives) would pull the
    // share back. Instead the bytes since the last report fill their part
    // of what the bar has left, as measured against the bytes still to
    // come: the bar slows down and still moves with every byte, and is
    // full exactly when the last byte is in.
    const double rest = expectedBytes(p) - static_cast<double>(bytes_);
    const auto moved = static_cast<double>(p.BytesDone - bytes_);
    shown.Fraction = fraction_;
    if (moved > 0) shown.Fraction = moved < rest ? fraction_ + (1 - fraction_) * moved / rest : 1.0;
  }
  // Within a phase the bar only grows; a moving bar after a measured one
  // would be a step back too.
  if (fraction_ >= 0 && !(shown.Fraction >= fraction_)) shown.Fraction = fraction_;
  fraction_ = shown.Fraction;
  if (p.BytesAll <= 0) return shown;
  bytes_ = std::max(bytes_, p.BytesDone);

  if (!samples_.empty() && p.BytesDone < samples_.back().bytes) samples_.clear();
  if (samples_.empty() || now - samples_.back().at >= kSampleStep) {
    samples_.push_back({now, p.BytesDone});
  }
  // The oldest sample kept is the last one at or before the window's start.
  while (samples_.size() > 2 && samples_[1].at <= now - kWindow) samples_.pop_front();

  const double speed = settledSpeed(now);
  if (speed < 0) return shown;
  shown.Detail += kJoin + speedText(speed);
  const double left = expectedBytes(p) - static_cast<double>(p.BytesDone);
  if (speed > 0 && left > 0) shown.Detail += kJoin + timeLeftText(left / speed);
  return shown;
}

double ProgressMeter::settledSpeed(Clock::time_point now) const {
  if (samples_.size() < 2 || now - samples_.front().at < kSettle) return -1;
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  const double seconds = std::chrono::duration<double>(last.at - first.at).count();
  if (seconds <= 0) return -1;
  return static_cast<double>(last.bytes - first.bytes) / seconds;
}

}  // namespace tv
