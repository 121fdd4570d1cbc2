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
  // Of All, the items whose length BytesAll counts; the rest are still to
  // tell theirs. 0: BytesAll is the whole amount.
  int Sized = 0;
};

// Called from any task, also from several at once.
using ProgressFn = std::function<void(const Progress&)>;

// Called with the size of every chunk a transfer receives (never 0).
using OnBytes = std::function<void(int64_t)>;

// Called when a transfer learns the length of what it fetches (-1: it will
// not learn it) and where in it the transfer starts, past bytes kept earlier.
using OnLength = std::function<void(int64_t length, int64_t from)>;

// A download shown as one phase in bytes: reports the phase at zero now and
// gives the counter to hand to the download, which reports each time the
// sum so far of what it was called with. Copies of the counter share the
// sum. total is the bytes expected, 0 when unknown; progress may be empty.
OnBytes reportBytes(const ProgressFn& progress, const std::string& phase, int64_t total);

// The same counter together with what to hand to the download as its
// OnLength: the length the response tells becomes the total from then on
// (and is reported at once), since it is what the bar will really come to;
// total is only what was expected before the response, 0 when nothing was.
// A response that does not tell its length leaves total as it was.
struct ByteCounter {
  OnBytes onBytes;
  OnLength onLength;
};
ByteCounter reportDownloadBytes(const ProgressFn& progress, const std::string& phase,
                                int64_t total);

}  // namespace tv
