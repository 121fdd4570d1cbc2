#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/disk_space.h"
#include "base/path.h"
#include "base/slim_lock.h"

namespace tv {
namespace {

// The mount point: the highest folder above path on the same device.
std::string mountPoint(const std::string& path) {
  struct stat here {};
  if (::stat(path.c_str(), &here) != 0) return path;
  std::string point = path;
  while (true) {
    const std::string up = parentPath(point);
    struct stat above {};
    if (up == point || up == "." || ::stat(up.c_str(), &above) != 0 || above.st_dev != here.st_dev)
      break;
    point = up;
  }
  return point;
}

// The mount point of the folder last asked about: every download of a sync
// asks about the same partial folder, and finding the point takes a stat for
// each folder above it.
std::string cachedMountPoint(const std::string& folder) {
  static SlimLock mu;
  static std::string lastFolder;
  static std::string lastPoint;
  {
    std::lock_guard lock(mu);
    if (!lastFolder.empty() && lastFolder == folder) return lastPoint;
  }
  std::string point = mountPoint(folder);
  std::lock_guard lock(mu);
  lastFolder = folder;
  lastPoint = point;
  return point;
}

}  // namespace

Result<DiskSpace> diskSpaceAt(const std::string& folder) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) {
    return Error("statvfs " + folder + ": " + std::strerror(errno));
  }
  return DiskSpace{cachedMountPoint(folder), static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize};
}

}  // namespace tv
