// The one owner of a system handle: move-only, it closes the handle it holds
// once, when it ends or takes another. A kind of handle is described by its
// traits, so that each owner type is one alias:
//
//   struct IconTraits {
//     using Handle = HICON;
//     static Handle invalid() noexcept { return nullptr; }  // what "none" is
//     static bool close(Handle icon) noexcept;  // false when the system refused
//   };
//   using Icon = UniqueHandle<IconTraits>;
//
// A kind whose API says "none" in more than one way (kernel handles: null
// and INVALID_HANDLE_VALUE) adds `static bool valid(Handle) noexcept`.
#pragma once

#include <utility>

namespace tv {

template <class Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  [[nodiscard]] bool valid() const noexcept {
    if constexpr (requires(Handle handle) { Traits::valid(handle); }) {
      return Traits::valid(handle_);
    } else {
      return handle_ != Traits::invalid();
    }
  }
  explicit operator bool() const noexcept { return valid(); }
  [[nodiscard]] Handle get() const noexcept { return handle_; }
  // Gives the handle up without closing it.
  [[nodiscard]] Handle release() noexcept { return std::exchange(handle_, Traits::invalid()); }
  // Closes the handle held, if any, and takes handle.
  void reset(Handle handle = Traits::invalid()) noexcept {
    if (valid()) (void)Traits::close(handle_);
    handle_ = handle;
  }
  // Closes the handle held now, for an owner whose close can fail in a way
  // worth reporting (a file's last writes): false when the system refused.
  // The owner is empty afterwards either way.
  [[nodiscard]] bool close() noexcept {
    if (!valid()) {
      handle_ = Traits::invalid();
      return true;
    }
    return Traits::close(release());
  }

 private:
  Handle handle_ = Traits::invalid();
};

}  // namespace tv
