// The owner of one Windows kernel handle, closed once when the owner ends.
// Windows only. The handle is held as void* (what HANDLE is), so users need
// no <windows.h> for the type.
#pragma once

#ifdef _WIN32
namespace tv {

class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(void* handle) noexcept : handle_(handle) {}
  ~ScopedHandle() { reset(); }
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  // Neither null nor INVALID_HANDLE_VALUE (the two ways an API says "none").
  [[nodiscard]] bool valid() const noexcept;
  [[nodiscard]] void* get() const noexcept { return handle_; }
  // Gives the handle up without closing it.
  [[nodiscard]] void* release() noexcept {
    void* handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  // Closes the handle held, if any, and takes handle.
  void reset(void* handle = nullptr) noexcept;
  // Closes the handle held now, for an owner whose close can fail in a way
  // worth reporting (a file's last writes): false when the system refused,
  // with its code in GetLastError. The owner is empty afterwards either way.
  [[nodiscard]] bool close() noexcept;

 private:
  void* handle_ = nullptr;
};

}  // namespace tv
#endif
