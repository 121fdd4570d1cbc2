#include "base/com_win.h"

#include <objbase.h>

namespace tv {

ComApartment::ComApartment() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // S_FALSE: already initialised here, which must be balanced all the same.
  initialised_ = SUCCEEDED(hr);
  // Another kind of apartment on this thread still lets COM be used.
  ready_ = initialised_ || hr == RPC_E_CHANGED_MODE;
}

ComApartment::~ComApartment() {
  if (initialised_) CoUninitialize();
}

}  // namespace tv
