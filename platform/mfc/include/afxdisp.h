// The class library's start-up calls for programs that host controls or
// offer automation, and what a window hosting controls uses: the argument
// lists of InvokeHelper (VTS_), event sink maps and the dispatch exception.
// This system's hosted controls are native windows (hosted_controls.h), so
// there are no class factories to register.
#pragma once

#include <type_traits>
#include <utility>

#include "afxwin.h"

// Starts COM for the thread (OleInitialize); TRUE when it started, FALSE
// when it failed.
BOOL AFXAPI AfxOleInit();

class COleObjectFactory : public CCmdTarget {
 public:
  // The registry entries of the program's classes: none to write.
  static BOOL PASCAL UpdateRegistryAll(BOOL bRegister = TRUE) { return TRUE; }
  // The program's class factories: none to register.
  static BOOL PASCAL RegisterAll() { return TRUE; }
};

class COleTemplateServer : public COleObjectFactory {};

// What InvokeHelper throws when a control has no such property or method,
// or cannot take the value.
class COleDispatchException : public CException {
  DECLARE_DYNAMIC(COleDispatchException)
 public:
  COleDispatchException(LPCSTR lpszDescription, UINT nHelpID, WORD wCode)
      : m_wCode(wCode), m_strDescription(lpszDescription), m_dwHelpContext(nHelpID) {}
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
  WORD m_wCode;
  CString m_strDescription;
  DWORD m_dwHelpContext;
};

[[noreturn]] void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID = 0);

// Argument lists: one byte per argument, its VT_ type (0x40 marks one passed
// by address).
#define VT_MFCBYREF 0x40
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_COLOR VTS_I4
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
#define VTS_PI2 "\x42"
#define VTS_PI4 "\x43"
#define VTS_PBOOL "\x4B"

namespace afx {

template <class T>
T event_argument(void* p) {
  if constexpr (std::is_pointer_v<T>)
    return static_cast<T>(p);
  else
    return *static_cast<std::remove_cvref_t<T>*>(p);
}

template <class C, class R, class... A, size_t... I>
BOOL call_event(C* target, R (C::*pmf)(A...), const AXEVENT& e, std::index_sequence<I...>) {
  if (e.cArgs != sizeof...(A)) return FALSE;
  if constexpr (std::is_void_v<R>) {
    (target->*pmf)(event_argument<A>(e.pArg[I])...);
    return TRUE;
  } else {
    // A handler that answers FALSE lets the event go on to the base's map.
    return (target->*pmf)(event_argument<A>(e.pArg[I])...) ? TRUE : FALSE;
  }
}

template <class C, class R, class... A, size_t... I>
BOOL call_range_event(C* target, R (C::*pmf)(UINT, A...), UINT id, const AXEVENT& e, std::index_sequence<I...>) {
  if (e.cArgs != sizeof...(A)) return FALSE;
  return (target->*pmf)(id, event_argument<A>(e.pArg[I])...) ? TRUE : FALSE;
}

template <auto Pmf>
struct EventThunk;

template <class C, class R, class... A, R (C::*Pmf)(A...)>
struct EventThunk<Pmf> {
  static BOOL call(CCmdTarget* target, UINT, const AXEVENT& e) {
    return call_event(static_cast<C*>(target), Pmf, e, std::index_sequence_for<A...>{});
  }
};

// A range's handler takes the control's id first and answers whether it
// handled the event.
template <auto Pmf>
struct RangeEventThunk;

template <class C, class... A, BOOL (C::*Pmf)(UINT, A...)>
struct RangeEventThunk<Pmf> {
  static BOOL call(CCmdTarget* target, UINT id, const AXEVENT& e) {
    return call_range_event(static_cast<C*>(target), Pmf, id, e, std::index_sequence_for<A...>{});
  }
};

}  // namespace afx

#define DECLARE_EVENTSINK_MAP()                                    \
 protected:                                                        \
  static const AFX_EVENTSINKMAP* PASCAL GetThisEventSinkMap();     \
  const AFX_EVENTSINKMAP* GetEventSinkMap() const override;

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                              \
  const AFX_EVENTSINKMAP* theClass::GetEventSinkMap() const { return GetThisEventSinkMap(); } \
  const AFX_EVENTSINKMAP* PASCAL theClass::GetThisEventSinkMap() {                            \
    typedef theClass ThisClass;                                                               \
    typedef baseClass TheBaseClass;                                                           \
    (void)sizeof(ThisClass*);                                                                 \
    static const AFX_EVENTSINKMAP_ENTRY _eventEntries[] = {

// A handler of the hosted control id's event dispid, taking vtsParams.
#define ON_EVENT(theClass, id, dispid, pfnHandler, vtsParams)                        \
  {static_cast<UINT>(id), static_cast<UINT>(id), static_cast<DISPID>(dispid), vtsParams, \
   &afx::EventThunk<&theClass::pfnHandler>::call},

// A handler BOOL pfnHandler(UINT id, ...) of the event of every control from
// idFirst to idLast.
#define ON_EVENT_RANGE(theClass, idFirst, idLast, dispid, pfnHandler, vtsParams)                   \
  {static_cast<UINT>(idFirst), static_cast<UINT>(idLast), static_cast<DISPID>(dispid), vtsParams, \
   &afx::RangeEventThunk<&theClass::pfnHandler>::call},

#define END_EVENTSINK_MAP()                                                                    \
  {0, 0, 0, nullptr, nullptr}};                                                                   \
  static const AFX_EVENTSINKMAP eventMap = {&TheBaseClass::GetThisEventSinkMap, &_eventEntries[0]}; \
  return &eventMap;                                                                            \
  }
