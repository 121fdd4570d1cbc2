// Move-only owners of GDI objects, so that every object a drawing call
// creates or selects is given back on every way out. Windows files only;
// the system calls sit in gdi_objects_win.cpp, so that headers holding an
// owner need no <windows.h>.
#pragma once

#include "base/unique_handle.h"
#include "ui/handles_win.h"

namespace tv {

// DeleteObject, for GdiObjectTraits.
bool deleteGdiObject(HGDIOBJ object) noexcept;

template <class Object>
struct GdiObjectTraits {
  using Handle = Object;
  static Handle invalid() noexcept { return nullptr; }
  static bool close(Handle object) noexcept { return deleteGdiObject(object); }
};

// A created GDI object (brush, region, bitmap, font), deleted by the destructor.
template <class Object>
using GdiObject = UniqueHandle<GdiObjectTraits<Object>>;

struct IconTraits {
  using Handle = HICON;
  static Handle invalid() noexcept { return nullptr; }
  static bool close(Handle icon) noexcept;  // DestroyIcon
};

// An icon made from bitmaps (CreateIconIndirect), destroyed by the destructor.
using Icon = UniqueHandle<IconTraits>;

struct MemoryDCTraits {
  using Handle = HDC;
  static Handle invalid() noexcept { return nullptr; }
  static bool close(Handle dc) noexcept;  // DeleteDC
};

// A memory device context, deleted by the destructor.
class MemoryDC : public UniqueHandle<MemoryDCTraits> {
 public:
  // A context like compatibleWith's (the screen's for null); empty when the
  // system refuses.
  explicit MemoryDC(HDC compatibleWith);
};

// An object selected into a device context; the previous one is selected
// back by the destructor. Declared after the object it selects, so that it
// is undone before that object is deleted.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object);
  Selection(Selection&& other) noexcept;
  Selection& operator=(Selection&&) = delete;
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  ~Selection();

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace tv
