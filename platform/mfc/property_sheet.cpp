// Property sheets and pages.
#include <algorithm>

#include "afxdlgs.h"
#include "resource_templates.h"
#include "thread_state.h"

namespace res = user32::res;

// Shows a set of dialog pages behind a tab control, one page at a time. Create builds the frame,
// font and tabs, sizes everything to the largest page and shows the start page; a page's own
// window is made when it is first shown. Tab clicks and SetActivePage first ask the current page
// to leave through OnKillActive, then go through ShowPage, which asks the new page through
// OnSetActive. Sheet and pages point at each other, and both destructors undo that link. m_nActive
// is -1 while no page is shown.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
END_MESSAGE_MAP()

namespace {

constexpr int kMarginUnits = 7;  // dialog units between the sheet's edge and its tab control

// The template of a page as the dialog manager stores it.
std::optional<res::Dialog> page_template(LPCSTR name, LPCDLGTEMPLATE in_memory) {
  // A template in memory wins over a named resource, and one whose size cannot be determined
  // counts as no template.
  if (in_memory != nullptr) {
    size_t size = res::template_size(in_memory);
    if (size == 0) return std::nullopt;
    return res::decode_dialog(in_memory, size);
  }
  if (name == nullptr) return std::nullopt;
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC found = ::FindResourceA(module, name, RT_DIALOG);
  if (found == nullptr) return std::nullopt;
  const void* data = ::LockResource(::LoadResource(module, found));
  if (data == nullptr) return std::nullopt;
  return res::decode_dialog(data, ::SizeofResource(module, found));
}

// The dialog base units of a font, as the dialog manager takes them: the
// average width of the letters and the height of a line. The system's
// without a font.
SIZE base_units(HFONT font = nullptr) {
  // The low word is the width and the high word the height; both are kept at 1 or more.
  LONG units = GetDialogBaseUnits();
  SIZE base{std::max<LONG>(LOWORD(units), 1), std::max<LONG>(HIWORD(units), 1)};
  if (font == nullptr) return base;
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (dc == nullptr) return base;
  // The previous object goes back in before the DC is deleted, so the caller's font is not left
  // selected.
  HGDIOBJ old = ::SelectObject(dc, font);
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent{0, 0};
  TEXTMETRICA tm{};
  // The width is the average over 52 letters, rounded to nearest: an extent of 338 gives 338 / 26
  // = 13, then (13 + 1) / 2 = 7. If a measurement fails, the system's units stay.
  if (::GetTextExtentPoint32A(dc, kLetters, 52, &extent) && ::GetTextMetricsA(dc, &tm) && tm.tmHeight > 0)
    base = SIZE{std::max<LONG>((extent.cx / 26 + 1) / 2, 1), tm.tmHeight};
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return base;
}

}  // namespace

// ---- CPropertyPage ----

CPropertyPage::CPropertyPage() { m_psp.dwSize = sizeof m_psp; }

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) { Construct(nIDTemplate, nIDCaption); }

CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption) : CDialog(lpszTemplateName, nullptr) {
  m_psp.dwSize = sizeof m_psp;
  m_psp.pszTemplate = lpszTemplateName;
  if (nIDCaption != 0) m_strCaption.LoadString(nIDCaption);
}

// Takes the page out of its sheet so that the sheet keeps no dangling pointer. If the sheet went
// first, its destructor has already cleared m_pSheet.
CPropertyPage::~CPropertyPage() {
  if (m_pSheet != nullptr) m_pSheet->RemovePage(this);
}

// The numeric id travels as a resource name packed into a pointer. Without a caption id the
// caption stays empty, and GetTabText looks elsewhere for the text.
void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption) {
  m_lpszTemplateName = MAKEINTRESOURCEA(nIDTemplate);
  m_nIDHelp = nIDTemplate;
  m_psp.dwSize = sizeof m_psp;
  m_psp.pszTemplate = m_lpszTemplateName;
  if (nIDCaption != 0) m_strCaption.LoadString(nIDCaption);
}

// The first activation after CreatePage only clears the flag. Later ones copy the members into the
// controls again, so values changed while the page was hidden appear.
BOOL CPropertyPage::OnSetActive() {
  if (m_bFirstSetActive)
    m_bFirstSetActive = FALSE;
  else
    UpdateData(FALSE);
  return TRUE;
}

// Copies the controls into the members; a failed validation returns FALSE, which keeps this page
// in front.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  m_bModified = FALSE;
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

void CPropertyPage::SetModified(BOOL bChanged) { m_bModified = bChanged; }

// The page's own caption comes first, then the title in m_psp if its flag is set, then the title
// in the dialog template.
CString CPropertyPage::GetTabText() {
  if (!m_strCaption.IsEmpty()) return m_strCaption;
  if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle != nullptr) {
    if (IS_INTRESOURCE(m_psp.pszTitle)) return CString(m_psp.pszTitle);
    return CString(m_psp.pszTitle);
  }
  if (auto tpl = page_template(m_lpszTemplateName, m_lpDialogTemplate)) return CString(tpl->title);
  return CString();
}

// Converts dialog units to pixels: a horizontal unit is a quarter of the base width, a vertical
// one an eighth of the base height. With a base of 7 by 13, a template of 200 by 100 becomes 350
// by 162. No readable template gives a zero size.
CSize CPropertyPage::TemplateSize() {
  auto tpl = page_template(m_lpszTemplateName, m_lpDialogTemplate);
  if (!tpl) return CSize();
  SIZE base = base_units(m_pSheet ? reinterpret_cast<HFONT>(m_pSheet->SendMessage(WM_GETFONT)) : nullptr);
  return CSize(std::max(0, tpl->cx * base.cx / 4), std::max(0, tpl->cy * base.cy / 8));
}

BOOL CPropertyPage::CreatePage(CPropertySheet* pSheet, const CRect& where) {
  if (m_hWnd != nullptr) return TRUE;
  auto tpl = page_template(m_lpszTemplateName, m_lpDialogTemplate);
  if (!tpl) return FALSE;
  // A page is always a hidden child dialog, whatever its template says.
  tpl->style &= ~static_cast<uint32_t>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME |
                                       WS_VISIBLE | WS_DISABLED);
  tpl->style |= WS_CHILD | DS_CONTROL | WS_TABSTOP;
  // Lets keyboard navigation in the sheet step into the controls inside the page.
  tpl->ex_style |= WS_EX_CONTROLPARENT;
  tpl->x = tpl->y = 0;
  m_childTemplate = res::encode(*tpl);
  // The altered copy stands in only while the window is created. Putting the page's own pointer
  // back keeps GetTabText and TemplateSize reading the original template.
  LPCDLGTEMPLATE own = m_lpDialogTemplate;
  m_lpDialogTemplate = reinterpret_cast<LPCDLGTEMPLATE>(m_childTemplate.data());
  m_pParentWnd = pSheet;
  BOOL made = CreateDlg(pSheet->m_hWnd);
  m_lpDialogTemplate = own;
  if (!made) return FALSE;
  m_bFirstSetActive = TRUE;
  // Only the position is set here; ShowPage gives the page its size.
  SetWindowPos(nullptr, where.left, where.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

// ---- CPropertySheet ----

CPropertySheet::CPropertySheet() { Construct(static_cast<LPCSTR>(nullptr)); }

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  Construct(nIDCaption, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  Construct(pszCaption, pParentWnd, iSelectPage);
}

CPropertySheet::~CPropertySheet() {
  // The pages are not deleted, only unlinked, so a page destroyed later does not call RemovePage
  // on a dead sheet.
  for (CPropertyPage* page : m_pages) page->m_pSheet = nullptr;
  // The window is destroyed only if the handle map still names this object as its owner.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  CString caption;
  caption.LoadString(nIDCaption);
  Construct(caption.GetString(), pParentWnd, iSelectPage);
}

void CPropertySheet::Construct(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  m_psh = PROPSHEETHEADER{};
  m_psh.dwSize = sizeof m_psh;
  m_psh.dwFlags = PSH_PROPSHEETPAGE;
  m_psh.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  m_psh.nStartPage = iSelectPage;
  m_strCaption = pszCaption ? pszCaption : "";
}

// An index out of range gives null, so callers can pass an m_nActive of -1 and get no page.
CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  if (nPage < 0 || nPage >= GetPageCount()) return nullptr;
  return m_pages[static_cast<size_t>(nPage)];
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
  auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
  return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

// Before the window exists this is the requested start page, which may lie beyond the pages added
// so far.
int CPropertySheet::GetActiveIndex() const {
  if (m_hWnd == nullptr) return static_cast<int>(m_psh.nStartPage);
  return m_nActive >= 0 ? m_nActive : 0;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

// A page belongs to one sheet at a time: adding it again does nothing, and adding it here removes
// it from another sheet.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
  if (pPage == nullptr || GetPageIndex(pPage) >= 0) return;
  if (pPage->m_pSheet != nullptr && pPage->m_pSheet != this) pPage->m_pSheet->RemovePage(pPage);
  m_pages.push_back(pPage);
  pPage->m_pSheet = this;
  m_psh.nPages = static_cast<UINT>(m_pages.size());
  if (m_hWnd == nullptr) return;
  m_tab.InsertItem(GetPageCount() - 1, pPage->GetTabText());
  Layout();
  if (m_nActive < 0) ActivateLater();
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

void CPropertySheet::RemovePage(int nPage) {
  CPropertyPage* page = GetPage(nPage);
  if (page == nullptr) return;
  m_pages.erase(m_pages.begin() + nPage);
  page->m_pSheet = nullptr;
  m_psh.nPages = static_cast<UINT>(m_pages.size());
  if (m_hWnd == nullptr) return;
  if (page->m_hWnd != nullptr) page->DestroyWindow();
  if (m_tab.m_hWnd != nullptr) m_tab.DeleteItem(nPage);
  if (nPage == m_nActive) {
    // No neighbour is shown at once: a program that removes and adds pages
    // in one go gets only the page it asks for.
    m_nActive = -1;
    // The freed position is where the next page has moved to. If the last of three pages goes, 2
    // is stored and WindowProc clamps it to 1.
    m_psh.nStartPage = static_cast<UINT>(nPage);
    ActivateLater();
  } else if (nPage < m_nActive) {
    // Later pages move down by one: with page 3 active, removing page 1 makes it page 2.
    --m_nActive;
  }
}

// Of nStyle only PSH_PROPTITLE counts, and leaving it out clears a prefix set earlier.
void CPropertySheet::SetTitle(LPCSTR lpszText, UINT nStyle) {
  m_strCaption = lpszText ? lpszText : "";
  if (nStyle & PSH_PROPTITLE)
    m_psh.dwFlags |= PSH_PROPTITLE;
  else
    m_psh.dwFlags &= ~static_cast<DWORD>(PSH_PROPTITLE);
  if (m_hWnd == nullptr) return;
  CString title = (m_psh.dwFlags & PSH_PROPTITLE) ? "Properties for " + m_strCaption : m_strCaption;
  SetWindowText(title);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

BOOL CPropertySheet::SetActivePage(int nPage) {
  // Without a window the choice is only recorded. There is no upper check here; Create falls back
  // to page 0 if the index is still out of range.
  if (m_hWnd == nullptr) {
    if (nPage < 0) return FALSE;
    m_psh.nStartPage = static_cast<UINT>(nPage);
    return TRUE;
  }
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  if (nPage == m_nActive) return TRUE;
  if (CPropertyPage* old = GetPage(m_nActive); old != nullptr && old->m_hWnd != nullptr && !old->OnKillActive())
    return FALSE;
  return ShowPage(nPage);
}

// Does not ask the old page for permission; SetActivePage and OnNotify call OnKillActive
// beforehand.
BOOL CPropertySheet::ShowPage(int nPage) {
  CPropertyPage* page = GetPage(nPage);
  if (page == nullptr) return FALSE;
  CPropertyPage* old = GetPage(m_nActive);
  if (page->m_hWnd == nullptr && !page->CreatePage(this, PageArea())) return FALSE;
  if (!page->OnSetActive()) {
    // After a click the tab control has already moved its selection, so it is set back to the page
    // still on view.
    if (old != nullptr && old->m_hWnd != nullptr) m_tab.SetCurSel(m_nActive);
    return FALSE;
  }
  // The old page is hidden only once the new one exists and has agreed, so a refusal leaves the
  // old one visible.
  if (old != nullptr && old != page && old->m_hWnd != nullptr) old->ShowWindow(SW_HIDE);
  m_nActive = nPage;
  m_tab.SetCurSel(nPage);
  CRect area = PageArea();
  // The tab control and the page are siblings in the sheet, so the page must be on top of it to be
  // seen.
  page->SetWindowPos(&CWnd::wndTop, area.left, area.top, area.Width(), area.Height(), SWP_NOACTIVATE);
  page->ShowWindow(SW_SHOW);
  return TRUE;
}

// The posted message arrives after the running code has returned to the message loop. Several may
// be queued; WindowProc acts only while no page is active.
void CPropertySheet::ActivateLater() {
  if (m_nActivateLater == 0) m_nActivateLater = RegisterWindowMessageA("AfxPropertySheetShowPage");
  PostMessage(m_nActivateLater);
}

CRect CPropertySheet::PageArea() {
  CRect area;
  if (m_tab.m_hWnd == nullptr) return area;
  // The rectangle arrives in screen coordinates and is converted to the sheet's, in which the
  // pages are placed.
  m_tab.GetWindowRect(&area);
  ScreenToClient(&area);
  m_tab.AdjustRect(FALSE, &area);
  return area;
}

void CPropertySheet::Layout() {
  SIZE base = base_units(m_hFont);
  CSize largest(base.cx * 4, base.cy);  // the sheet of no page still has room for its tabs
  for (CPropertyPage* page : m_pages) {
    CSize s = page->TemplateSize();
    largest.cx = std::max(largest.cx, s.cx);
    largest.cy = std::max(largest.cy, s.cy);
    if (page->m_hWnd != nullptr) {
      CRect r;
      // A page window that already exists may be larger than its template says, so its actual size
      // counts too.
      page->GetWindowRect(&r);
      largest.cx = std::max<LONG>(largest.cx, r.Width());
      largest.cy = std::max<LONG>(largest.cy, r.Height());
    }
  }
  // With base units of 8 by 16 the margin is 7 * 8 / 4 = 14 pixels across and 7 * 16 / 8 = 14
  // down.
  int margin_x = kMarginUnits * base.cx / 4, margin_y = kMarginUnits * base.cy / 8;
  CRect tab(0, 0, largest.cx, largest.cy);
  // Goes from page area to the whole control, tabs included. That can push the left and top below
  // zero, so the result is then moved to the margin.
  m_tab.AdjustRect(TRUE, &tab);
  tab.OffsetRect(margin_x - tab.left, margin_y - tab.top);
  CRect client;
  GetClientRect(&client);
  // The sheet only grows: a program may have made it larger for its own controls.
  CSize want(std::max<LONG>(client.Width(), tab.right + margin_x), std::max<LONG>(client.Height(), tab.bottom + margin_y));
  if (want != client.Size()) {
    CRect outer(0, 0, want.cx, want.cy);
    ::AdjustWindowRectEx(&outer, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, outer.Width(), outer.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  m_tab.SetWindowPos(nullptr, tab.left, tab.top, tab.Width(), tab.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  if (m_hWnd != nullptr) return FALSE;
  if (dwStyle == static_cast<DWORD>(-1))
    dwStyle = WS_SYSMENU | WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CONTEXTHELP | WS_VISIBLE;
  // A parent given here replaces the one from the constructor.
  HWND parent = pParentWnd ? pParentWnd->m_hWnd : m_psh.hwndParent;
  m_psh.hwndParent = parent;
  m_psh.dwFlags |= PSH_MODELESS;
  CString title = (m_psh.dwFlags & PSH_PROPTITLE) ? "Properties for " + m_strCaption : m_strCaption;
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_3DFACE + 1)));
  // Shown once its pages are in place.
  if (!CreateEx(dwExStyle, cls, title, dwStyle & ~static_cast<DWORD>(WS_VISIBLE), CW_USEDEFAULT, CW_USEDEFAULT, 100,
                100, parent, nullptr))
    return FALSE;
  // The size is in tenths of a point, so 80 is 8 points.
  if (m_font.m_hObject == nullptr) m_font.CreatePointFont(80, "MS Sans Serif");
  if (m_hFont == nullptr) m_hFont = static_cast<HFONT>(m_font.m_hObject);
  if (!m_tab.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, CRect(0, 0, 10, 10), this,
                    AFX_IDC_TAB_CONTROL)) {
    DestroyWindow();
    return FALSE;
  }
  m_tab.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
  for (int i = 0; i < GetPageCount(); ++i) m_tab.InsertItem(i, m_pages[static_cast<size_t>(i)]->GetTabText());
  // Must follow the font and the tabs, since the space the tab control takes around a page depends
  // on them.
  Layout();
  if ((m_psh.dwFlags & PSH_USEHICON) && m_psh.hIcon != nullptr) {
    SetIcon(m_psh.hIcon, TRUE);
    SetIcon(m_psh.hIcon, FALSE);
  }
  m_nActive = -1;
  int start = static_cast<int>(m_psh.nStartPage);
  if (start < 0 || start >= GetPageCount()) start = 0;
  if (GetPageCount() > 0) ShowPage(start);
  if (dwStyle & WS_VISIBLE) ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr != nullptr && m_tab.m_hWnd != nullptr && hdr->hwndFrom == m_tab.m_hWnd) {
    // The click is handled in two steps: this notice comes before the selection moves and can stop
    // it, TCN_SELCHANGE comes after. SetCurSel sends neither, so ShowPage does not re-enter here.
    if (hdr->code == TCN_SELCHANGING) {
      // TRUE keeps the tab: the page shown refused to go.
      CPropertyPage* page = GetPage(m_nActive);
      *pResult = (page != nullptr && page->m_hWnd != nullptr && !page->OnKillActive()) ? TRUE : FALSE;
      return TRUE;
    }
    if (hdr->code == TCN_SELCHANGE) {
      int chosen = m_tab.GetCurSel();
      if (!ShowPage(chosen)) m_tab.SetCurSel(m_nActive);
      *pResult = 0;
      return TRUE;
    }
  }
  return CWnd::OnNotify(wParam, lParam, pResult);
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_nActivateLater != 0 && message == m_nActivateLater) {
    // A page shown since the message was posted wins, and the request is dropped.
    if (m_nActive < 0 && GetPageCount() > 0) {
      int index = std::clamp(static_cast<int>(m_psh.nStartPage), 0, GetPageCount() - 1);
      ShowPage(index);
    }
    return 0;
  }
  switch (message) {
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(m_hFont);
    case WM_SETFONT:
      m_hFont = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_NCDESTROY:
      // The page windows go with the sheet, so the state returns to that of a sheet never shown,
      // ready for another Create.
      for (CPropertyPage* page : m_pages) page->m_bFirstSetActive = TRUE;
      m_nActive = -1;
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
