// AfxOleInit: COM for the thread, when the machine has a COM library.
#include "afxdisp.h"
#include "system_calls.h"

BOOL AFXAPI AfxOleInit() {
  using Initialize = HRESULT (*)(LPVOID);
  static const auto initialize = reinterpret_cast<Initialize>(afx_sys::find_symbol("OleInitialize"));
  if (initialize == nullptr) return TRUE;  // nothing of this system needs COM started
  HRESULT hr = initialize(nullptr);
  return hr >= 0 ? TRUE : FALSE;
}
