#include "base/disk_space.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "base/slim_lock.h"
#include "base/text.h"

namespace tv {
namespace {

// How often a running download checks the drive.
constexpr uint64_t kCheckEvery = uint64_t{8} << 20;
// How long the latest check stands for the downloads that follow it.
constexpr auto kCheckStands = std::chrono::seconds(1);

// The latest check at a folder's drive. Thousands of small downloads in a
// row need not each ask the system (a dear call on Windows): a check stands
// for the sizes announced after it, up to what a running download writes
// between two checks, and for a moment.
struct LastCheck {
  SlimLock mu;
  std::string folder;
  uint64_t free = 0;
  uint64_t admitted = 0;  // announced since the check
  std::chrono::steady_clock::time_point when;
};

LastCheck& lastCheck() {
  static LastCheck* check = new LastCheck();  // downloads may run while statics are destroyed
  return *check;
}

// True when the latest check at folder shows room for `announced` more
// bytes above `reserve`, which are then counted against it.
bool roomSinceLastCheck(const std::string& folder, uint64_t announced, uint64_t reserve) {
  LastCheck& check = lastCheck();
  std::lock_guard lock(check.mu);
  if (check.folder != folder || std::chrono::steady_clock::now() - check.when >= kCheckStands ||
      check.admitted + announced > kCheckEvery ||
      check.free < check.admitted + announced + reserve) {
    return false;
  }
  check.admitted += announced;
  return true;
}

void rememberCheck(const std::string& folder, uint64_t free, uint64_t announced) {
  LastCheck& check = lastCheck();
  std::lock_guard lock(check.mu);
  check.folder = folder;
  check.free = free;
  check.admitted = announced;
  check.when = std::chrono::steady_clock::now();
}

}  // namespace

Error diskFullError(const DiskSpace& space, uint64_t needed, bool atLeast) {
  return Error(
      format("Недостаточно места на диске %s (нужно %s%s, свободно %s)", space.drive.c_str(),
             atLeast ? "больше " : "", humanMB(static_cast<int64_t>(needed)).c_str(),
             humanMB(static_cast<int64_t>(space.free)).c_str()),
      ErrorKind::DiskFull);
}

uint64_t DiskRoom::needed() const { return std::max(announced_, written_) + reserve_; }

Status DiskRoom::admit(int64_t announced) {
  announced_ = announced > 0 ? static_cast<uint64_t>(announced) : 0;
  if (roomSinceLastCheck(folder_, announced_, reserve_)) {
    nextCheck_ = kCheckEvery;
    return {};
  }
  auto space = diskSpaceAt(folder_);
  if (!space) return {};
  if (space->free < needed()) return diskFullError(*space, needed());
  rememberCheck(folder_, space->free, announced_);
  nextCheck_ = kCheckEvery;
  return {};
}

Status DiskRoom::keep(uint64_t written) {
  written_ = written;
  if (written < nextCheck_) return {};
  nextCheck_ = written + kCheckEvery;
  auto space = diskSpaceAt(folder_);
  if (!space) return {};
  // What is still to come must fit above the reserve too.
  const uint64_t toCome = announced_ > written ? announced_ - written : 0;
  if (space->free < toCome + reserve_) return diskFullError(*space, needed());
  return {};
}

Error DiskRoom::explain(const Error& failure) const {
  if (failure.kind() != ErrorKind::DiskFull) return failure;
  auto space = diskSpaceAt(folder_);
  if (!space) return failure;
  if (announced_ > 0) return diskFullError(*space, needed());
  // The body named no size: it needs more than the drive had, which is what
  // it has again now that the partial file is gone.
  return diskFullError(*space, std::max(written_, space->free) + reserve_, true);
}

}  // namespace tv
