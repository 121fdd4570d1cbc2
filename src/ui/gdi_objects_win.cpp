/*
 * Forwards the owners' release calls to the system, turning each nonzero result into true, and
 * lets a Selection put back what its context held before.
 */
#include "ui/gdi_objects_win.h"

#include <windows.h>

#include <utility>

namespace tv {

bool deleteGdiObject(HGDIOBJ object) noexcept { return DeleteObject(object) != 0; }

bool IconTraits::close(Handle icon) noexcept { return DestroyIcon(icon) != 0; }

bool MemoryDCTraits::close(Handle dc) noexcept { return DeleteDC(dc) != 0; }

MemoryDC::MemoryDC(HDC compatibleWith) : UniqueHandle(CreateCompatibleDC(compatibleWith)) {}

Selection::Selection(HDC dc, HGDIOBJ object)
    : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}

Selection::Selection(Selection&& other) noexcept
    : dc_(other.dc_), previous_(std::exchange(other.previous_, nullptr)) {}

// A null previous_, left by a move or a null object, means nothing to restore.
Selection::~Selection() {
  if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
}

}  // namespace tv
