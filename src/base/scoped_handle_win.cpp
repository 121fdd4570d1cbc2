#include "base/scoped_handle.h"

#include <windows.h>

namespace tv {

bool ScopedHandle::valid() const noexcept {
  return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
}

void ScopedHandle::reset(void* handle) noexcept {
  if (valid()) CloseHandle(handle_);
  handle_ = handle;
}

bool ScopedHandle::close() noexcept {
  if (!valid()) {
    handle_ = nullptr;
    return true;
  }
  return CloseHandle(release()) != 0;
}

}  // namespace tv
