// The owner of one Windows kernel handle, closed once when the owner ends.
// Windows only. The handle is held as void* (what HANDLE is), so users need
// no <windows.h> for the type.
#pragma once

#ifdef _WIN32
#include "base/unique_handle.h"

namespace tv {

struct KernelHandleTraits {
  using Handle = void*;
  static Handle invalid() noexcept { return nullptr; }
  // Neither null nor INVALID_HANDLE_VALUE (the two ways an API says "none").
  static bool valid(Handle handle) noexcept;
  // False when the system refused, with its code in GetLastError.
  static bool close(Handle handle) noexcept;
};

using ScopedHandle = UniqueHandle<KernelHandleTraits>;

}  // namespace tv
#endif
