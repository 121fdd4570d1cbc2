/*
 * Carries progress and flash requests to the Windows taskbar through COM and FlashWindowEx.
 * connect must succeed before setMode and setValue can work; until then they return false, while
 * flashOnce needs only the window handle. The interface pointer is owned by list_, whose traits
 * give it back with Release.
 */
#include "ui/taskbar.h"

#include <windows.h>

#include <shobjidl.h>

namespace tv {
namespace {

TBPFLAG flagOf(TaskbarMode mode) {
  switch (mode) {
    case TaskbarMode::None:
      return TBPF_NOPROGRESS;
    case TaskbarMode::Indeterminate:
      return TBPF_INDETERMINATE;
    case TaskbarMode::Normal:
      return TBPF_NORMAL;
    case TaskbarMode::Error:
      return TBPF_ERROR;
  }
  return TBPF_NOPROGRESS;
}

}  // namespace

bool TaskbarListTraits::close(Handle list) noexcept {
  static_cast<ITaskbarList3*>(list)->Release();
  return true;
}

bool ComTaskbar::connect() {
  // Dropped first, so a failed reconnect leaves list_ empty instead of holding the old interface.
  list_.reset();
  ITaskbarList3* list = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(&list))) ||
      !list) {
    return false;
  }
  // ITaskbarList requires HrInit before its other methods. list_ does not own the pointer yet, so
  // failure releases it by hand.
  if (FAILED(list->HrInit())) {
    list->Release();
    return false;
  }
  list_.reset(list);
  return true;
}

bool ComTaskbar::setMode(TaskbarMode mode) {
  if (!list_) return false;
  return SUCCEEDED(
      static_cast<ITaskbarList3*>(list_.get())->SetProgressState(window_, flagOf(mode)));
}

bool ComTaskbar::setValue(uint64_t done, uint64_t total) {
  if (!list_) return false;
  return SUCCEEDED(
      static_cast<ITaskbarList3*>(list_.get())->SetProgressValue(window_, done, total));
}

bool ComTaskbar::flashOnce() {
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = window_;
  flash.dwFlags = FLASHW_TRAY;
  flash.uCount = 1;
  flash.dwTimeout = 0;
  // The answer is the window's earlier look, not a success; the call has no failure to tell.
  (void)FlashWindowEx(&flash);
  return true;
}

}  // namespace tv
