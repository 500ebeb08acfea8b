// What the library keeps for each thread: the objects attached to windows,
// the temporary objects FromHandle makes, the window being created and the
// message being handled.
#pragma once

#include <memory>
#include <unordered_map>

#include "afxwin.h"

namespace afx {

// Deletes a temporary object without touching the handle it stands for.
struct TempDeleter {
  void operator()(CWnd* p) const;
  void operator()(CDC* p) const;
  void operator()(CGdiObject* p) const;
  void operator()(CMenu* p) const;
};

template <class Handle, class Object>
using TempMap = std::unordered_map<Handle, std::unique_ptr<Object, TempDeleter>>;

struct ThreadState {
  std::unordered_map<HWND, CWnd*> windows;  // the objects attached to windows
  TempMap<HWND, CWnd> temp_windows;  // of the wrapper class of the window's class
  TempMap<HDC, CDC> temp_dcs;
  TempMap<HGDIOBJ, CGdiObject> temp_gdi;
  TempMap<HMENU, CMenu> temp_menus;

  CWnd* creating = nullptr;  // attached by its first message
  MSG current{};             // the message being handled
  CWinThread* thread = nullptr;
};

ThreadState& thread_state();

// Starts the creation of pWnd's window: the next window of this thread that
// gets a first message through the library's procedures is attached to it.
// Returns the previous pending window (nested creation).
CWnd* hook_window_create(CWnd* pWnd);
// Ends it; true when the window was attached.
bool unhook_window_create(CWnd* previous);
// Attaches the window being created to hWnd, when there is one; the object, or null.
CWnd* attach_creating(HWND hWnd);

// Takes the thread's next message (waiting for it) and pre-translates,
// translates and dispatches it; false, with WM_QUIT in msg, at the end.
bool pump_message(MSG& msg);
// Whether the message should start a new round of idle processing.
bool is_idle_message(MSG& msg);

}  // namespace afx
