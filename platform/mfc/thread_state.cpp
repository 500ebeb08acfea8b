// Per-thread state: attached windows, temporary objects and the window
// being created.
#include "thread_state.h"

namespace afx {

// Ties objects to handles for one thread. hook_window_create parks the object whose window is
// being made, attach_creating gives it the first handle that arrives and empties the slot, and
// unhook_window_create reads an empty slot as success before it restores the outer creation's
// object. The deleters null the handles first, so a temporary object's destructor cannot destroy
// what it only borrowed.
void TempDeleter::operator()(CWnd* p) const {
  p->m_hWnd = nullptr;
  delete p;
}
void TempDeleter::operator()(CDC* p) const {
  p->m_hDC = nullptr;
  p->m_hAttribDC = nullptr;
  delete p;
}
void TempDeleter::operator()(CGdiObject* p) const {
  p->m_hObject = nullptr;
  delete p;
}
void TempDeleter::operator()(CMenu* p) const {
  p->m_hMenu = nullptr;
  delete p;
}

ThreadState& thread_state() {
  static thread_local ThreadState state;
  return state;
}

CWnd* hook_window_create(CWnd* pWnd) {
  ThreadState& ts = thread_state();
  CWnd* previous = ts.creating;
  ts.creating = pWnd;
  return previous;
}

bool unhook_window_create(CWnd* previous) {
  ThreadState& ts = thread_state();
  bool attached = ts.creating == nullptr;
  ts.creating = previous;
  return attached;
}

CWnd* attach_creating(HWND hWnd) {
  ThreadState& ts = thread_state();
  CWnd* pWnd = ts.creating;
  if (pWnd == nullptr || pWnd->m_hWnd != nullptr) return nullptr;
  ts.creating = nullptr;
  if (!pWnd->Attach(hWnd)) return nullptr;
  return pWnd;
}

}  // namespace afx

void AFXAPI AfxUnlockTempMaps() {
  CWnd::DeleteTempMap();
  CDC::DeleteTempMap();
  CGdiObject::DeleteTempMap();
  CMenu::DeleteTempMap();
}
