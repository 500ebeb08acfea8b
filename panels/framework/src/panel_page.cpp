#include "panel_page.h"

#include "panel_app.h"
#include "quenthk.h"

CPanelPage::CPanelPage(UINT templateId, PanelSession& session)
    : CDialog(templateId), m_templateId(templateId), m_session(session) {}

CPanelPage::~CPanelPage() {
  if (m_ownClient != 0) kx_close(m_ownClient);
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CPanelPage::CreatePage(CWnd* parent, POINT at) {
  if (!Create(m_templateId, parent)) return FALSE;
  RECT place{at.x, at.y, at.x, at.y};
  ::MapDialogRect(parent->m_hWnd, &place);
  SetWindowPos(nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

bool CPanelPage::Get(int id, int* value) const {
  return kx_get_control(m_session.Client(), m_session.Card(), id, value) != 0;
}

bool CPanelPage::Set(int id, int value) const {
  return kx_set_control(m_session.Client(), m_session.Card(), id, value) != 0;
}

int CPanelPage::OpenConnection(UINT message) {
  if (m_ownClient == 0) m_ownClient = kx_open(m_hWnd, message);
  if (m_ownClient != 0) kx_set_control(m_ownClient, m_session.Card(), kCurrentCardControl, m_session.Card());
  return m_ownClient;
}

void CPanelPage::CardChanged() {
  if (m_ownClient != 0) kx_set_control(m_ownClient, m_session.Card(), kCurrentCardControl, m_session.Card());
  Refresh();
}

void CPanelPage::ApplyPanelFont() { ::ApplyPanelFont(this); }

void CPanelPage::ShowLine(UINT listId, const std::string& text) {
  HWND list = ::GetDlgItem(m_hWnd, static_cast<int>(listId));
  if (list == nullptr) return;
  if (::SendMessageA(list, LB_GETCOUNT, 0, 0) > 0) ::SendMessageA(list, LB_DELETESTRING, 0, 0);
  ::SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool CPanelPage::KeepEnter(const MSG* msg) {
  if ((msg->message != WM_KEYDOWN && msg->message != WM_KEYUP) || msg->wParam != VK_RETURN) return false;
  if (msg->message == WM_KEYDOWN) SetFocus();
  return true;
}

void ApplyPanelFont(CWnd* window) {
  CFont* font = Panel().panelFont;
  if (font == nullptr || font->GetSafeHandle() == nullptr || window == nullptr) return;
  for (HWND child = ::GetWindow(window->m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
}
