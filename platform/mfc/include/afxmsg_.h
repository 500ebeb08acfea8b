// Message-map entries. Each ON_ macro makes one AFX_MSGMAP_ENTRY whose
// function unpacks the message into the handler's arguments, as Windows
// defines each message's parameters.
#pragma once

#include "afx_cmdtarget.h"
#include "afx_controls.h"
#include "afx_gdi.h"
#include "afx_menu.h"
#include "afx_wnd.h"

namespace afx_map {

// Left undefined on purpose of matching: a type that is not a pointer to member function finds no
// definition and stops the build.
template <class T>
struct member_class;
// Extracts the class out of a handler's pointer type, which target needs for its cast.
template <class C, class R, class... A>
struct member_class<R (C::*)(A...)> {
  using type = C;
};

// Picks the handler of one signature out of an overload set (or checks a
// single handler's signature).
template <class Sig>
struct pick;
// Splits a plain signature such as void(UINT) into result and arguments, leaving only the class
// open for of to deduce. Given overloads OnItem() and OnItem(UINT), pick<void(UINT)> can match
// only the second; a handler with another signature fails to compile.
template <class R, class... A>
struct pick<R(A...)> {
  // C is the class that declares the handler, which may be a base of the class whose map names it.
  // Being constexpr, the result can serve as a template argument of the thunks.
  template <class C>
  static constexpr auto of(R (C::*p)(A...)) {
    return p;
  }
};

// The handler is a template argument, so each one gets its own thunk while all thunks share one
// function type and fit the same map field. The downcast is unchecked: t must really be an object
// of the handler's class, or of one derived from it.
template <auto P>
inline auto* target(CCmdTarget* t) {
  return static_cast<typename member_class<decltype(P)>::type*>(t);
}

// The words are sign-extended because coordinates can be negative, as when the mouse is captured
// and moves left of the window: 0xFFFB must become -5, not 65531.
inline CPoint point_of(LPARAM l) { return CPoint(static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))); }
// Some messages carry their window in wParam and others in lParam, hence this function and
// wnd_of_l; the wrong one would turn unrelated data into a handle.
inline CWnd* wnd_of(WPARAM w) { return CWnd::FromHandle(reinterpret_cast<HWND>(w)); }
inline CWnd* wnd_of_l(LPARAM l) { return CWnd::FromHandle(reinterpret_cast<HWND>(l)); }
// The scroll bar a WM_HSCROLL or WM_VSCROLL comes from: the control's own
// object (a trackbar's CSliderCtrl, say, which handlers cast back to), else
// a temporary CScrollBar; null for a window's own scroll bars.
CScrollBar* scroll_bar_of(LPARAM l);

template <auto P>
LRESULT v_v(CCmdTarget* t, const AFX_CALL&) {
  (target<P>(t)->*P)();
  return 0;
}
// Command and notification handlers answer TRUE: the command was handled.
template <auto P>
LRESULT cmd_v(CCmdTarget* t, const AFX_CALL&) {
  (target<P>(t)->*P)();
  return TRUE;
}
template <auto P>
LRESULT cmd_id(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(c.nID);
  return TRUE;
}
template <auto P>
LRESULT b_id(CCmdTarget* t, const AFX_CALL& c) {
  return (target<P>(t)->*P)(c.nID);
}
template <auto P>
LRESULT v_cmdui(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(static_cast<CCmdUI*>(c.pExtra));
  return TRUE;
}
template <auto P>
LRESULT v_notify(CCmdTarget* t, const AFX_CALL& c) {
  auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);
  (target<P>(t)->*P)(n->pNMHDR, n->pResult);
  return TRUE;
}
template <auto P>
LRESULT v_notify_range(CCmdTarget* t, const AFX_CALL& c) {
  auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);
  (target<P>(t)->*P)(c.nID, n->pNMHDR, n->pResult);
  return TRUE;
}
template <auto P>
LRESULT l_wl(CCmdTarget* t, const AFX_CALL& c) {
  return (target<P>(t)->*P)(c.wParam, c.lParam);
}
template <auto P>
LRESULT i_create(CCmdTarget* t, const AFX_CALL& c) {
  return (target<P>(t)->*P)(reinterpret_cast<LPCREATESTRUCT>(c.lParam));
}
template <auto P>
LRESULT v_size(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
  return 0;
}
template <auto P>
LRESULT v_move(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(static_cast<SHORT>(LOWORD(c.lParam)), static_cast<SHORT>(HIWORD(c.lParam)));
  return 0;
}
template <auto P>
LRESULT b_dc(CCmdTarget* t, const AFX_CALL& c) {
  return (target<P>(t)->*P)(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)));
}
template <auto P>
LRESULT v_timer(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(static_cast<UINT_PTR>(c.wParam));
  return 0;
}
template <auto P>
LRESULT v_show(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam));
  return 0;
}
template <auto P>
LRESULT v_syscommand(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(static_cast<UINT>(c.wParam), c.lParam);
  return 0;
}
template <auto P>
LRESULT v_mouse(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(static_cast<UINT>(c.wParam), point_of(c.lParam));
  return 0;
}
template <auto P>
LRESULT b_wheel(CCmdTarget* t, const AFX_CALL& c) {
  return (target<P>(t)->*P)(LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)), point_of(c.lParam));
}
template <auto P>
LRESULT v_key(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
  return 0;
}
template <auto P>
LRESULT v_scroll(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(LOWORD(c.wParam), HIWORD(c.wParam), scroll_bar_of(c.lParam));
  return 0;
}
template <auto P>
LRESULT v_wnd(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(wnd_of(c.wParam));
  return 0;
}
template <auto P>
LRESULT v_wnd_l(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(wnd_of_l(c.lParam));
  return 0;
}
template <auto P>
LRESULT h_ctlcolor(CCmdTarget* t, const AFX_CALL& c) {
  HBRUSH brush = (target<P>(t)->*P)(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)), wnd_of_l(c.lParam),
                                    c.message - WM_CTLCOLORMSGBOX);
  return reinterpret_cast<LRESULT>(brush);
}
template <auto P>
LRESULT b_setcursor(CCmdTarget* t, const AFX_CALL& c) {
  return (target<P>(t)->*P)(wnd_of(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
}
template <auto P>
LRESULT v_activate(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(LOWORD(c.wParam), wnd_of_l(c.lParam), static_cast<BOOL>(HIWORD(c.wParam)));
  return 0;
}
template <auto P>
LRESULT v_activateapp(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(static_cast<BOOL>(c.wParam), static_cast<DWORD>(c.lParam));
  return 0;
}
template <auto P>
LRESULT v_initmenupopup(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), LOWORD(c.lParam),
                     static_cast<BOOL>(HIWORD(c.lParam)));
  return 0;
}
template <auto P>
LRESULT v_contextmenu(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(wnd_of(c.wParam), point_of(c.lParam));
  return 0;
}
template <auto P>
LRESULT v_minmax(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(reinterpret_cast<MINMAXINFO*>(c.lParam));
  return 0;
}
template <auto P>
LRESULT l_point(CCmdTarget* t, const AFX_CALL& c) {
  return static_cast<LRESULT>((target<P>(t)->*P)(point_of(c.lParam)));
}
template <auto P>
LRESULT i_mouseactivate(CCmdTarget* t, const AFX_CALL& c) {
  return (target<P>(t)->*P)(wnd_of(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
}
template <auto P>
LRESULT u_v(CCmdTarget* t, const AFX_CALL&) {
  return static_cast<LRESULT>((target<P>(t)->*P)());
}
template <auto P>
LRESULT v_bool(CCmdTarget* t, const AFX_CALL& c) {
  (target<P>(t)->*P)(static_cast<BOOL>(c.wParam));
  return 0;
}

}  // namespace afx_map

#define AFX_PICK(sig, memberFxn) afx_map::pick<sig>::of(&ThisClass::memberFxn)
#define AFX_WM(message, thunk, sig, memberFxn) {message, 0, 0, 0, &afx_map::thunk<AFX_PICK(sig, memberFxn)>},

// ---- window messages ----
#define ON_WM_CREATE() AFX_WM(WM_CREATE, i_create, int(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, v_v, void(), OnDestroy)
#define ON_WM_NCDESTROY() AFX_WM(WM_NCDESTROY, v_v, void(), OnNcDestroy)
#define ON_WM_SIZE() AFX_WM(WM_SIZE, v_size, void(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_WM(WM_MOVE, v_move, void(int, int), OnMove)
#define ON_WM_PAINT() AFX_WM(WM_PAINT, v_v, void(), OnPaint)
#define ON_WM_ERASEBKGND() AFX_WM(WM_ERASEBKGND, b_dc, BOOL(CDC*), OnEraseBkgnd)
#define ON_WM_TIMER() AFX_WM(WM_TIMER, v_timer, void(UINT_PTR), OnTimer)
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, v_v, void(), OnClose)
#define ON_WM_SHOWWINDOW() AFX_WM(WM_SHOWWINDOW, v_show, void(BOOL, UINT), OnShowWindow)
#define ON_WM_SYSCOMMAND() AFX_WM(WM_SYSCOMMAND, v_syscommand, void(UINT, LPARAM), OnSysCommand)
#define ON_WM_LBUTTONDOWN() AFX_WM(WM_LBUTTONDOWN, v_mouse, void(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WM(WM_LBUTTONUP, v_mouse, void(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WM(WM_LBUTTONDBLCLK, v_mouse, void(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM(WM_RBUTTONDOWN, v_mouse, void(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM(WM_RBUTTONUP, v_mouse, void(UINT, CPoint), OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_WM(WM_RBUTTONDBLCLK, v_mouse, void(UINT, CPoint), OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_WM(WM_MBUTTONDOWN, v_mouse, void(UINT, CPoint), OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_WM(WM_MBUTTONUP, v_mouse, void(UINT, CPoint), OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() AFX_WM(WM_MBUTTONDBLCLK, v_mouse, void(UINT, CPoint), OnMButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_WM(WM_MOUSEMOVE, v_mouse, void(UINT, CPoint), OnMouseMove)
#define ON_WM_MOUSEWHEEL() AFX_WM(WM_MOUSEWHEEL, b_wheel, BOOL(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_KEYDOWN() AFX_WM(WM_KEYDOWN, v_key, void(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() AFX_WM(WM_KEYUP, v_key, void(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() AFX_WM(WM_CHAR, v_key, void(UINT, UINT, UINT), OnChar)
#define ON_WM_SYSKEYDOWN() AFX_WM(WM_SYSKEYDOWN, v_key, void(UINT, UINT, UINT), OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_WM(WM_SYSKEYUP, v_key, void(UINT, UINT, UINT), OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_WM(WM_SYSCHAR, v_key, void(UINT, UINT, UINT), OnSysChar)
#define ON_WM_HSCROLL() AFX_WM(WM_HSCROLL, v_scroll, void(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() AFX_WM(WM_VSCROLL, v_scroll, void(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_SETFOCUS() AFX_WM(WM_SETFOCUS, v_wnd, void(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WM(WM_KILLFOCUS, v_wnd, void(CWnd*), OnKillFocus)
// Every WM_CTLCOLORxxx message, with its CTLCOLOR_ kind.
#define ON_WM_CTLCOLOR() AFX_WM(WM_CTLCOLOR, h_ctlcolor, HBRUSH(CDC*, CWnd*, UINT), OnCtlColor)
#define ON_WM_SETCURSOR() AFX_WM(WM_SETCURSOR, b_setcursor, BOOL(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_ACTIVATE() AFX_WM(WM_ACTIVATE, v_activate, void(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_ACTIVATEAPP() AFX_WM(WM_ACTIVATEAPP, v_activateapp, void(BOOL, DWORD), OnActivateApp)
#define ON_WM_INITMENUPOPUP() AFX_WM(WM_INITMENUPOPUP, v_initmenupopup, void(CMenu*, UINT, BOOL), OnInitMenuPopup)
#define ON_WM_CONTEXTMENU() AFX_WM(WM_CONTEXTMENU, v_contextmenu, void(CWnd*, CPoint), OnContextMenu)
#define ON_WM_ENABLE() AFX_WM(WM_ENABLE, v_bool, void(BOOL), OnEnable)
#define ON_WM_CAPTURECHANGED() AFX_WM(WM_CAPTURECHANGED, v_wnd_l, void(CWnd*), OnCaptureChanged)
#define ON_WM_CANCELMODE() AFX_WM(WM_CANCELMODE, v_v, void(), OnCancelMode)
#define ON_WM_GETMINMAXINFO() AFX_WM(WM_GETMINMAXINFO, v_minmax, void(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_NCHITTEST() AFX_WM(WM_NCHITTEST, l_point, LRESULT(CPoint), OnNcHitTest)
#define ON_WM_MOUSEACTIVATE() AFX_WM(WM_MOUSEACTIVATE, i_mouseactivate, int(CWnd*, UINT, UINT), OnMouseActivate)
#define ON_WM_GETDLGCODE() AFX_WM(WM_GETDLGCODE, u_v, UINT(), OnGetDlgCode)

// Any message: LRESULT handler(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) AFX_WM(message, l_wl, LRESULT(WPARAM, LPARAM), memberFxn)
// A message numbered at run time by RegisterWindowMessage: the variable that
// holds the number is read when the class first looks at its map, after
// the program's static objects are made.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
  AFX_WM(nMessageVariable, l_wl, LRESULT(WPARAM, LPARAM), memberFxn)

// ---- commands: menus, accelerators and control notifications (WM_COMMAND) ----
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), &afx_map::cmd_v<AFX_PICK(void(), memberFxn)>},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), &afx_map::cmd_id<AFX_PICK(void(UINT), memberFxn)>},
// The handler returns FALSE to let the command go on to the next target.
#define ON_COMMAND_EX(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), &afx_map::b_id<AFX_PICK(BOOL(UINT), memberFxn)>},
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), &afx_map::v_cmdui<AFX_PICK(void(CCmdUI*), memberFxn)>},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), &afx_map::v_cmdui<AFX_PICK(void(CCmdUI*), memberFxn)>},
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  {WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), &afx_map::cmd_v<AFX_PICK(void(), memberFxn)>},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
  {WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), &afx_map::cmd_id<AFX_PICK(void(UINT), memberFxn)>},

// ---- notifications through WM_NOTIFY: void handler(NMHDR*, LRESULT*) ----
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                              \
  {WM_NOTIFY, (UINT)(WORD)(int)(wNotifyCode), (UINT)(id), (UINT)(id),      \
   &afx_map::v_notify<AFX_PICK(void(NMHDR*, LRESULT*), memberFxn)>},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)               \
  {WM_NOTIFY, (UINT)(WORD)(int)(wNotifyCode), (UINT)(id), (UINT)(idLast), \
   &afx_map::v_notify_range<AFX_PICK(void(UINT, NMHDR*, LRESULT*), memberFxn)>},

// ---- control notifications by control kind ----
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
#define ON_STN_ENABLE(id, memberFxn) ON_CONTROL(STN_ENABLE, id, memberFxn)
#define ON_STN_DISABLE(id, memberFxn) ON_CONTROL(STN_DISABLE, id, memberFxn)
