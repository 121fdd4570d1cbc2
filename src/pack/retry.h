// How a download is tried again: the step of the waits between attempts,
// and the note a download gives when one of its attempts failed and the next
// one follows, so that the controller can log each retry with its reason.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/error.h"

namespace tv {

// The wait before download attempt n (counted from 0) is n times this.
inline constexpr std::chrono::milliseconds kRetryStep{2000};

// target: the file's path in the game folder; attempt: the one that follows
// (counted from 1); why: what made the failed one fail. Called from the
// download tasks, several at once.
using RetryFn = std::function<void(const std::string& target, int attempt, const Error& why)>;

}  // namespace tv
