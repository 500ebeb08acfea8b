// The control container: hosted controls made known to the process, their
// properties reached by dispatch id, and their events handed to the event
// sink map of the window that hosts them.
#include <cstring>
#include <vector>

#include "afxdisp.h"
#include "system_calls.h"

IMPLEMENT_DYNAMIC(COleDispatchException, CException)

void AFXAPI AfxEnableControlContainer() { AxRegisterControls(); }

BOOL COleDispatchException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (lpszError == nullptr || nMaxError == 0) return FALSE;
  std::strncpy(lpszError, m_strDescription.GetString(), nMaxError - 1);
  lpszError[nMaxError - 1] = '\0';
  if (pnHelpContext) *pnHelpContext = m_dwHelpContext;
  return TRUE;
}

void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID) {
  throw new COleDispatchException(lpszDescription, nHelpID, wCode);
}

// ---- event sink maps ----

const AFX_EVENTSINKMAP* PASCAL CCmdTarget::GetThisEventSinkMap() {
  static const AFX_EVENTSINKMAP_ENTRY entries[] = {{0, 0, 0, nullptr, nullptr}};
  static const AFX_EVENTSINKMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_EVENTSINKMAP* CCmdTarget::GetEventSinkMap() const { return GetThisEventSinkMap(); }

namespace {

VARTYPE vt_of(BYTE b) {
  VARTYPE vt = static_cast<VARTYPE>(b & ~VT_MFCBYREF);
  return (b & VT_MFCBYREF) ? static_cast<VARTYPE>(vt | VT_BYREF) : vt;
}

bool arguments_match(const char* vts, const AXEVENT& e) {
  size_t n = vts ? std::strlen(vts) : 0;
  if (n != e.cArgs) return false;
  for (size_t i = 0; i < n; ++i)
    if (vt_of(static_cast<BYTE>(vts[i])) != e.vt[i]) return false;
  return true;
}

}  // namespace

BOOL CCmdTarget::OnEvent(UINT idCtrl, const AXEVENT& event) {
  if (event.cArgs > AX_MAX_EVENT_ARGS) return FALSE;
  for (const AFX_EVENTSINKMAP* map = GetEventSinkMap(); map != nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_EVENTSINKMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e)
      if (idCtrl >= e->nCtlID && idCtrl <= e->nCtlIDLast && e->dispid == event.dispid &&
          arguments_match(e->vtsParams, event) && e->pfn(this, idCtrl, event))
        return TRUE;
  }
  return FALSE;
}

// ---- properties and methods by dispatch id ----

namespace {

constexpr int kTextRoom = 4096;

[[noreturn]] void no_member(DISPID id, const char* what) {
  CString text;
  text.Format("the control has no %s %ld", what, static_cast<long>(id));
  AfxThrowOleDispatchException(0, text);
}

void store_result(const AXPROPERTY& p, VARTYPE vtRet, void* pvRet, DISPID id) {
  if (pvRet == nullptr || vtRet == VT_EMPTY) return;
  switch (vtRet) {
    case VT_I2:
      *static_cast<short*>(pvRet) = static_cast<short>(p.lVal);
      return;
    case VT_I4:
      *static_cast<long*>(pvRet) = p.lVal;
      return;
    case VT_BOOL:
      *static_cast<BOOL*>(pvRet) = p.lVal != 0;
      return;
    case VT_BSTR:
      if (p.vt == VT_BSTR)
        *static_cast<CString*>(pvRet) = p.pszVal;
      else
        static_cast<CString*>(pvRet)->Format("%ld", static_cast<long>(p.lVal));
      return;
    default:
      no_member(id, "result of that type for property");
  }
}

}  // namespace

void CWnd::InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                         va_list argList) {
  if (m_hWnd == nullptr || !::IsWindow(m_hWnd)) no_member(dwDispID, "window for property");
  if (wFlags & DISPATCH_PROPERTYGET) {
    std::vector<char> text(kTextRoom, '\0');
    AXPROPERTY p{VT_EMPTY, 0, text.data(), kTextRoom};
    if (!::SendMessageA(m_hWnd, AXM_GETPROPERTY, static_cast<WPARAM>(dwDispID), reinterpret_cast<LPARAM>(&p)))
      no_member(dwDispID, "property");
    store_result(p, vtRet, pvRet, dwDispID);
    return;
  }
  if (wFlags & DISPATCH_PROPERTYPUT) {
    const char* vts = reinterpret_cast<const char*>(pbParamInfo);
    if (vts == nullptr || std::strlen(vts) != 1) no_member(dwDispID, "put with other than one value for property");
    AXPROPERTY p{vt_of(static_cast<BYTE>(vts[0])), 0, nullptr, 0};
    switch (p.vt) {
      case VT_I2:
        p.lVal = static_cast<short>(va_arg(argList, int));
        break;
      case VT_I4:
        p.lVal = static_cast<LONG>(va_arg(argList, long));
        break;
      case VT_BOOL:
        p.lVal = va_arg(argList, int) != 0;
        break;
      case VT_BSTR:
        p.pszVal = const_cast<LPSTR>(va_arg(argList, LPCSTR));
        break;
      default:
        no_member(dwDispID, "put of that type for property");
    }
    if (!::SendMessageA(m_hWnd, AXM_SETPROPERTY, static_cast<WPARAM>(dwDispID), reinterpret_cast<LPARAM>(&p)))
      no_member(dwDispID, "property that takes the value as");
    return;
  }
  no_member(dwDispID, "method");
}

void AFX_CDECL CWnd::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                                  ...) {
  va_list args;
  va_start(args, pbParamInfo);
  try {
    InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

void CWnd::GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const {
  const_cast<CWnd*>(this)->InvokeHelper(dwDispID, DISPATCH_PROPERTYGET, vtProp, pvProp, nullptr);
}

void AFX_CDECL CWnd::SetProperty(DISPID dwDispID, VARTYPE vtProp, ...) {
  BYTE vts[2] = {static_cast<BYTE>(vtProp == VT_BSTR ? 0x08 : vtProp & 0x3F), 0};
  va_list args;
  va_start(args, vtProp);
  try {
    InvokeHelperV(dwDispID, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, vts, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}
