// Keeping downloads from filling the drive. A download is refused when the
// size it announces would not leave the reserve free, stops once the drive
// falls below the reserve, and a write that fails for lack of space is told
// as such: «Недостаточно места на диске» with the drive, the space needed
// and the space free.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace tv {

// What a download leaves free at the least: the game needs room to run.
inline constexpr uint64_t kDiskReserve = uint64_t{1} << 30;

struct DiskSpace {
  std::string drive;  // "C:" on Windows, the mount point elsewhere
  uint64_t free = 0;  // bytes this user may still write
};

// The drive that holds the folder (which must exist) and its free space.
Result<DiskSpace> diskSpaceAt(const std::string& folder);

// "Недостаточно места на диске C: (нужно 1 034,0 МБ, свободно 900,0 МБ)";
// "нужно больше" when the whole size is not known.
Error diskFullError(const DiskSpace& space, uint64_t needed, bool atLeast = false);

// The room of one download into folder. A failure to learn the free space
// never stops a download: the writes themselves then tell.
class DiskRoom {
 public:
  DiskRoom(std::string folder, uint64_t reserve) : folder_(std::move(folder)), reserve_(reserve) {}

  // Before the body; announced is the size the response names, -1 for none.
  Status admit(int64_t announced);
  // After each chunk is written, with the bytes written so far; checks the
  // drive every few MiB.
  Status keep(uint64_t written);
  // The error of a failed write (or close) when the partial file is gone:
  // a full drive as the text above, anything else unchanged.
  Error explain(const Error& failure) const;

 private:
  uint64_t needed() const;

  std::string folder_;
  uint64_t reserve_;
  uint64_t announced_ = 0;
  uint64_t written_ = 0;
  uint64_t nextCheck_ = 0;
};

}  // namespace tv
