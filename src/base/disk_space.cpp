#include "base/disk_space.h"

#include <algorithm>

#include "base/text.h"

namespace tv {
namespace {

// How often a running download looks at the drive.
constexpr uint64_t kLookEvery = uint64_t{8} << 20;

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
  auto space = diskSpaceAt(folder_);
  if (!space) return {};
  if (space->free < needed()) return diskFullError(*space, needed());
  nextLook_ = kLookEvery;
  return {};
}

Status DiskRoom::keep(uint64_t written) {
  written_ = written;
  if (written < nextLook_) return {};
  nextLook_ = written + kLookEvery;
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
