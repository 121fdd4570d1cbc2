// A progress report of a long operation (pack sync, Prism install, self-update).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tv {

struct Progress {
  std::string Phase;       // the step's description
  int Done = 0;            // items finished so far
  int All = 0;             // items in total; 0 when not counted
  int64_t BytesDone = 0;   // bytes transferred so far
  int64_t BytesAll = 0;    // bytes expected; 0 when unknown
  std::string CurrentMsg;  // the item in work, or a short note
};

// Called from any task, also from several at once.
using ProgressFn = std::function<void(const Progress&)>;

}  // namespace tv
