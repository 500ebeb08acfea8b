// CWnd: attaching objects to windows, the library's window procedure,
// message-map dispatch, the pre-translation walk and modal loops.
#include <strings.h>

#include <algorithm>
#include <vector>

#include "afxcmn.h"
#include "thread_state.h"

namespace {

// Lets callers pass an optional window pointer: a null object becomes a null handle, which the
// calls below take as no window.
HWND hwnd_of(const CWnd* pWnd) { return pWnd == nullptr ? nullptr : pWnd->m_hWnd; }

// A temporary object is of the control wrapper of the window's class, so
// that a program's cast of it to that wrapper (GetDlgItem's answer to a
// CComboBox*) names an object of that class. The wrappers add nothing to
// CWnd, as their casts from a plain CWnd in other programs assume.
template <class Wrapper>
CWnd* make_wrapper() {
  // A wrapper that gains a data member stops the build here.
  static_assert(sizeof(Wrapper) == sizeof(CWnd), "a control wrapper keeps no data of its own");
  return new Wrapper;
}

// Pairs a window class name with the function that makes its wrapper. new_temporary() returns the
// first entry that matches, so a new control class needs only a new row in the table.
struct WrapperOfClass {
  const char* class_name;
  CWnd* (*make)();
};

// ComboLBox is the class of the drop-down list inside a combo box, so its windows get the list box
// wrapper as well.
const WrapperOfClass kWrappers[] = {
    {"Button", make_wrapper<CButton>},
    {"Edit", make_wrapper<CEdit>},
    {"Static", make_wrapper<CStatic>},
    {"ListBox", make_wrapper<CListBox>},
    {"ComboLBox", make_wrapper<CListBox>},
    {"ComboBox", make_wrapper<CComboBox>},
    {"ScrollBar", make_wrapper<CScrollBar>},
    {TRACKBAR_CLASSA, make_wrapper<CSliderCtrl>},
    {UPDOWN_CLASSA, make_wrapper<CSpinButtonCtrl>},
    {WC_TABCONTROLA, make_wrapper<CTabCtrl>},
    {PROGRESS_CLASSA, make_wrapper<CProgressCtrl>},
};

// Picks the C++ type of a temporary object from the window's class. The handle is not stored here:
// FromHandle() fills it in. A superclassed control with a class name of its own matches no row and
// gets a plain CWnd.
CWnd* new_temporary(HWND hWnd) {
  char name[64];
  // GetClassNameA gives 0 when it fails, for example on a handle that is no longer a window; the
  // name buffer is then not read. The comparison ignores case because window class names do.
  if (::GetClassNameA(hWnd, name, sizeof name) > 0)
    for (const WrapperOfClass& w : kWrappers)
      if (::strcasecmp(name, w.class_name) == 0) return w.make();
  return new CWnd;
}

}  // namespace

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()

const CWnd CWnd::wndTop(HWND_TOP);
// These constants carry special z-order values in place of real window handles. They exist to be
// passed as the insert-after argument of SetWindowPos().
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::CWnd() = default;

// Stores the handle without entering it in the map, so FromHandlePermanent() does not find this
// object and the destructor leaves the window alone.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd) {}

CWnd::~CWnd() {
  // The z-order constants hold values that belong to no window, so they must not reach the map
  // lookup or DestroyWindow.
  if (this == &wndTop || this == &wndBottom || this == &wndTopMost || this == &wndNoTopMost) return;
  if (m_hWnd == nullptr) return;
  // The window outlives its object: it is destroyed now, without the
  // object's own handlers (the object is half gone).
  HWND hWnd = m_hWnd;
  // Only the object registered for the handle owns the window. A temporary object, or one that
  // merely borrows the handle, fails this test and dies without destroying anything.
  if (FromHandlePermanent(hWnd) == this) {
    // This must come before DestroyWindow: it restores the former procedure where there was one
    // and empties the map entry, so the messages sent during destruction cannot find this object.
    UnsubclassWindow();
    ::DestroyWindow(hWnd);
  }
  m_hWnd = nullptr;
}

// ---- objects and handles ----

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
  // Looks only at attached objects and never creates one, so null means that the window has no
  // object of its own. The window procedure relies on this to tell the two cases apart.
  if (hWnd == nullptr) return nullptr;
  auto& windows = afx::thread_state().windows;
  auto it = windows.find(hWnd);
  return it == windows.end() ? nullptr : it->second;
}

// Gives a permanent object if there is one, otherwise a temporary one. The temporary is kept in
// the map, so repeated calls for a handle return the same pointer until DeleteTempMap() runs.
// Callers must not keep the pointer beyond that, nor delete it.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  // The permanent map comes first, so that an object attached after a temporary was made takes
  // precedence over it.
  if (CWnd* p = FromHandlePermanent(hWnd)) return p;
  auto& temps = afx::thread_state().temp_windows;
  auto it = temps.find(hWnd);
  if (it != temps.end()) return it->second.get();
  CWnd* p = new_temporary(hWnd);
  p->m_hWnd = hWnd;
  temps.emplace(hWnd, std::unique_ptr<CWnd, afx::TempDeleter>(p));
  return p;
}

// Ends the life of every temporary object at once; pointers obtained earlier from FromHandle() for
// windows without a permanent object dangle from here on.
void PASCAL CWnd::DeleteTempMap() { afx::thread_state().temp_windows.clear(); }

// The control of a WM_HSCROLL or WM_VSCROLL: a scroll bar, or (a trackbar,
// an up-down control) the object of its own class, which the handler casts
// back to it as programs of the library do.
CScrollBar* afx_map::scroll_bar_of(LPARAM l) {
  // A window's own standard scroll bars send lParam 0, so the handler receives a null pointer for
  // them and a real object only for a scroll bar control.
  CWnd* pWnd = CWnd::FromHandle(reinterpret_cast<HWND>(l));
  if (pWnd == nullptr) return nullptr;
  if (pWnd->IsKindOf(RUNTIME_CLASS(CScrollBar))) return static_cast<CScrollBar*>(pWnd);
  return reinterpret_cast<CScrollBar*>(pWnd);
}

// Registers the object for an existing window but leaves the window procedure as it is;
// SubclassWindow() is what routes messages here. It fails when the object already has a window,
// when the handle is not a window or when another object is registered for it. One handle thus has
// at most one permanent object.
BOOL CWnd::Attach(HWND hWndNew) {
  if (hWndNew == nullptr || m_hWnd != nullptr || !::IsWindow(hWndNew)) return FALSE;
  auto& windows = afx::thread_state().windows;
  if (windows.count(hWndNew)) return FALSE;
  windows[hWndNew] = this;
  m_hWnd = hWndNew;
  // A temporary object made for the window before stays until idle time
  // (a caller may hold it); FromHandle gives this object from now on.
  return TRUE;
}

// Breaks the link and hands the still living window back to the caller. The map entry is erased
// only if it names this object, so a temporary or borrowing object cannot unregister the real
// owner.
HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (hWnd != nullptr) {
    auto& windows = afx::thread_state().windows;
    auto it = windows.find(hWnd);
    if (it != windows.end() && it->second == this) windows.erase(it);
  }
  m_hWnd = nullptr;
  return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // Attaching comes before the procedure is swapped, because AfxWndProc finds its object through
  // the map from the first message on.
  if (!Attach(hWnd)) return FALSE;
  // Runs while the window still has its former procedure, so messages sent from an override do not
  // reach this object's message map unless the window already used AfxWndProc.
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // A null former procedure means that the swap failed; the attachment is undone so that the
  // object is free for another attempt.
  if (old == nullptr) {
    Detach();
    return FALSE;
  }
  // If the window already used AfxWndProc, it must not be stored as the procedure to fall back on:
  // DefWindowProc() would call AfxWndProc, which would come back to DefWindowProc() without end.
  if (old != &AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

// Takes over a control that already exists, such as one made from a dialog template. The parent
// must have its window by now, and a missing ID gives FALSE.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (pParent == nullptr || pParent->m_hWnd == nullptr) return FALSE;
  HWND hWndControl = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
  return hWndControl != nullptr && SubclassWindow(hWndControl);
}

// Gives the window its former procedure and releases it without destroying it.
HWND CWnd::UnsubclassWindow() {
  if (m_hWnd == nullptr) return nullptr;
  // The procedure is put back only while AfxWndProc is still the current one. If someone
  // subclassed the window later, writing the old value would cut that procedure out of the chain.
  if (m_pfnSuper != nullptr &&
      reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) == &AfxWndProc)
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// ---- the window procedure ----

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // Answered before any object lookup, so a window can be asked whether it uses this procedure
  // even when no object is attached.
  if (nMsg == WM_QUERYAFXWNDPROC) return 1;
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  // A window without an object that is going away is no window being made.
  if (pWnd == nullptr && nMsg != WM_DESTROY && nMsg != WM_NCDESTROY) pWnd = afx::attach_creating(hWnd);
  // No object is attached and none is waiting for this window, so the system's default handling
  // applies.
  if (pWnd == nullptr) return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// Calls an object's WindowProc() with the message recorded as the current one, which is what
// Default() and GetCurrentMessage() read. SendMessageToDescendants() also calls it directly,
// without going through the system.
LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  afx::ThreadState& ts = afx::thread_state();
  // Handlers often send further messages, which nest calls of this function. The destructor puts
  // the outer message back on every way out, exceptions included; otherwise a later Default() in
  // the outer handler would pass on the inner message.
  struct Restore {
    afx::ThreadState& ts;
    MSG saved;
    ~Restore() { ts.current = saved; }
  } restore{ts, ts.current};
  // Time and cursor position are set to zero, so GetCurrentMessage() carries only the window, the
  // message and its two parameters here.
  ts.current = MSG{hWnd, nMsg, wParam, lParam, 0, {0, 0}};
  try {
    return pWnd->WindowProc(nMsg, wParam, lParam);
  } catch (CException* e) {
    // A handler that fails with an exception has already said why; the
    // message counts as not done.
    e->Delete();
    // For WM_CREATE, 0 would mean success; -1 makes the system destroy the window and
    // CreateWindowExA return null.
    return nMsg == WM_CREATE ? -1 : 0;
  }
}

// The message map is tried first, and DefWindowProc() runs only when it leaves the message
// unhandled. A handler that wants the default action as well calls Default() itself.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT lResult = 0;
  if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
  return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT lResult = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    lResult = 1;
  } else if (message == WM_NOTIFY) {
    if (lParam == 0 || !OnNotify(wParam, lParam, &lResult)) return FALSE;
  } else if (message == AXN_EVENT) {
    // An event of a hosted control: this window's event sink map.
    if (lParam == 0 || !OnEvent(static_cast<UINT>(wParam), *reinterpret_cast<const AXEVENT*>(lParam))) return FALSE;
    lResult = 1;
  } else {
    UINT key = (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ? WM_CTLCOLOR : message;
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(key);
    if (entry == nullptr) return FALSE;
    lResult = entry->pfn(this, AFX_CALL{message, wParam, lParam, nullptr, 0});
  }
  if (pResult) *pResult = lResult;
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed control keeps its behaviour through the procedure it had before; a window without
  // one gets the system default. CallWindowProcA is needed because the stored value may be a
  // special handle and not a plain function address.
  if (m_pfnSuper != nullptr) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Splits WM_COMMAND into ID and code. With a non-zero lParam the sender is a control: wParam
// 0x03000064 gives ID 100 and code 0x0300, which are routed as they stand.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  int nCode = HIWORD(wParam);
  if (lParam == 0) {
    // A menu item or accelerator: nothing happens when the item is disabled.
    if (nID == 0) return FALSE;
    // The update handler is asked for the item's state at the moment of the command, since an
    // accelerator can arrive without its menu ever having been opened.
    CTestCmdUI state;
    state.m_nID = nID;
    OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
    // A disabled command counts as handled, which keeps it from the default procedure.
    if (!state.m_bEnabled) return TRUE;
    // Accelerators arrive with 1 in the high word and menu items with 0. Both become CN_COMMAND,
    // so one handler serves them.
    nCode = CN_COMMAND;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header == nullptr || header->hwndFrom == nullptr) return FALSE;
  *pResult = 0;
  // The handler gets both the header and the place for its result, so that its answer can travel
  // back as the return value of WM_NOTIFY.
  AFX_NOTIFY notify{pResult, header};
  // The code and WM_NOTIFY are packed into one int, which keeps these codes apart from WM_COMMAND
  // codes. NM_CLICK is -2: its low word 0xFFFE under 0x004E makes 0x004EFFFE.
  return OnCmdMsg(static_cast<UINT>(header->idFrom), static_cast<int>(MAKELONG(header->code, WM_NOTIFY)), &notify,
                  nullptr);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Passes on the message recorded by AfxCallWndProc(), not the arguments of the handler that calls
// it. It is meaningful only while a message of this same object is being handled.
LRESULT CWnd::Default() {
  const MSG& m = afx::thread_state().current;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

const MSG* PASCAL CWnd::GetCurrentMessage() { return &afx::thread_state().current; }

// Offers a message to its target window first and then to each parent, up to and including
// hWndStop. TRUE means that some object consumed it. Windows without a permanent object are passed
// over, and a thread message with a null window is offered to none.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  int steps = 0;
  // GetParent gives the owner for an owned popup, so the walk can leave a popup and go on in its
  // owner. The step limit ends it whatever the chain looks like.
  for (HWND hWnd = pMsg->hwnd; hWnd != nullptr && steps < 4096; hWnd = ::GetParent(hWnd), ++steps) {
    if (CWnd* pWnd = FromHandlePermanent(hWnd)) {
      if (pWnd->PreTranslateMessage(pMsg)) return TRUE;
    }
    if (hWnd == hWndStop) break;
  }
  return FALSE;
}

// ---- creation and destruction ----

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext) {
  // Turns the edges into a size: (10, 20, 110, 50) becomes position 10, 20 and size 100 by 30. For
  // a child window the menu argument carries the control ID.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, hwnd_of(pParentWnd),
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, hwnd_of(pParentWnd), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)),
                  lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CREATESTRUCT cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  return CreateAttached([&] {
    return ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                             cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  });
}

BOOL CWnd::CreateAttached(const std::function<HWND()>& create) {
  CWnd* previous = afx::hook_window_create(this);
  HWND hWnd = create();
  bool attached = afx::unhook_window_create(previous);
  if (hWnd == nullptr) {
    // Destroyed during creation: OnNcDestroy has already run PostNcDestroy.
    if (!attached) PostNcDestroy();
    return FALSE;
  }
  // A class with its own procedure (a control) is subclassed once it exists.
  if (!attached && !SubclassWindow(hWnd)) {
    ::DestroyWindow(hWnd);
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // A null class name asks for a general class, which is registered here with double-click
  // messages enabled.
  if (cs.lpszClass == nullptr) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  // Ownership is determined before the call, because destruction removes the map entry and may
  // delete this object.
  bool permanent = FromHandlePermanent(m_hWnd) == this;
  HWND hWnd = m_hWnd;
  BOOL result = ::DestroyWindow(hWnd);
  // A permanent object was detached by OnNcDestroy (and may be gone).
  if (!permanent) m_hWnd = nullptr;
  return result;
}

// Enlarges a client rectangle in place to the window rectangle that this window's styles need. The
// menu argument is FALSE, so no room for a menu bar is included.
void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType) {
  DWORD exStyle = GetExStyle();
  if (nAdjustType == adjustBorder) exStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, exStyle);
}

// Handles the last message a window receives and takes the object out of service. The order
// matters: thread pointers and modal state first, then the default processing, the procedure, the
// map entry, and PostNcDestroy() at the very end.
void CWnd::OnNcDestroy() {
  if (CWinThread* thread = AfxGetThread()) {
    if (thread->m_pMainWnd == this) {
      // The main window going ends the application's message loop.
      if (thread == AfxGetApp()) AfxPostQuitMessage(0);
      thread->m_pMainWnd = nullptr;
    }
    if (thread->m_pActiveWnd == this) thread->m_pActiveWnd = nullptr;
  }
  if (m_nFlags & WF_CONTINUEMODAL) {
    // A window destroyed in its modal loop ends that loop. The empty message posted next wakes it
    // if it is waiting for input, so that it sees the cleared flag.
    m_nFlags &= ~static_cast<UINT>(WF_CONTINUEMODAL);
    ::PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
  }
  WNDPROC ours = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC));
  // This has to run while m_hWnd and m_pfnSuper are still valid, since DefWindowProc() uses both
  // to let the original control clean up.
  Default();
  // The procedure is restored only if it was AfxWndProc both before and after the default
  // processing. A change made by other code in the meantime is left as it is.
  if (m_pfnSuper != nullptr && ours == &AfxWndProc &&
      reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) == &AfxWndProc)
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  Detach();
  // An override may delete the object, so no member is touched after this call.
  PostNcDestroy();
}

// ---- modal loops ----

int CWnd::RunModalLoop(DWORD dwFlags) {
  bool idle = true;
  LONG idle_count = 0;
  bool show_on_idle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND hWndParent = ::GetParent(m_hWnd);
  // The flags live in the object and are read after the window is gone, so the object must outlive
  // this call and must not delete itself in PostNcDestroy().
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
  MSG msg;
  // Shows the window at most once, since the flag is cleared on the first call. With
  // MLF_SHOWONIDLE a window that is still hidden appears only when its first messages have been
  // dealt with.
  auto show = [&] {
    if (show_on_idle && m_hWnd != nullptr) {
      ShowWindow(SW_SHOWNORMAL);
      UpdateWindow();
    }
    show_on_idle = false;
  };
  while (ContinueModal()) {
    // PM_NOREMOVE only looks at the queue, so a message found here is still there for
    // pump_message(). Each step of idle work checks the modal flag again, because a handler may
    // have ended the loop.
    while (idle && ContinueModal() && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      show();
      // The count is 0 only on the first step of an idle period, so the parent is told once per
      // period.
      if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent != nullptr && idle_count == 0)
        ::SendMessageA(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
      // Idle work repeats while the window answers WM_KICKIDLE with non-zero. Once it answers 0,
      // the loop stops polling and waits in pump_message().
      if ((dwFlags & MLF_NOKICKIDLE) || m_hWnd == nullptr || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idle_count++))
        idle = false;
    }
    if (!ContinueModal()) break;
    if (!afx::pump_message(msg)) {
      // WM_QUIT is for the loop outside: it gets it again.
      AfxPostQuitMessage(static_cast<int>(msg.wParam));
      m_nFlags &= ~static_cast<UINT>(WF_MODALLOOP | WF_CONTINUEMODAL);
      return -1;
    }
    // These messages can arrive before the queue ever runs empty; the window is shown at once so
    // that the user sees what the key or timer acts on.
    if (msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSTIMER) show();
    // A message that counts here starts a new idle period with the count back at 0; others leave
    // idle work switched off.
    if (afx::is_idle_message(msg)) {
      idle = true;
      idle_count = 0;
    }
  }
  m_nFlags &= ~static_cast<UINT>(WF_MODALLOOP | WF_CONTINUEMODAL);
  return m_nModalResult;
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

// Stores the result and lets RunModalLoop() return it once the current message is done. It must be
// called on the thread that runs the loop, since the waking message goes to the calling thread.
void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~static_cast<UINT>(WF_CONTINUEMODAL);
    ::PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
  }
}

// ---- the base handlers ----

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
