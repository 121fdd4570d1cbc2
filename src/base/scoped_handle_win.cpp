/*
 * Supplies the validity test and the CloseHandle call through which UniqueHandle manages
 * ScopedHandle's handle.
 */
#include "base/scoped_handle_win.h"

#include <windows.h>

namespace tv {

bool KernelHandleTraits::valid(Handle handle) noexcept {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool KernelHandleTraits::close(Handle handle) noexcept { return CloseHandle(handle) != 0; }

}  // namespace tv
