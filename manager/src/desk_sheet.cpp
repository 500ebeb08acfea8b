/*
 * Keeps one property sheet in step with the card selected in the shared manager state.
 * Construction and a choice in the selector run the same chain: name the settings section, point
 * notifications at the card, load factory defaults, read and apply the settings, then replace the
 * pages by the set for the card's type. Service notifications refresh the snapshot and reactivate
 * the shown page, or are only flagged when they come through the window procedure. The sheet owns
 * its pages, buttons and selector, and its destructor saves the options before it closes the
 * connection.
 */
#include "desk_sheet.h"

#include <algorithm>
#include <cstdio>

#include "pages.h"
#include "presets_dialog.h"
#include "quenthk.h"

namespace {

// The windows are created with the full ids, but their commands arrive reduced: 68000 & 0xFFFF is
// 2464, so the message map listens for 2464 to 2466.
constexpr UINT kSelectorId = 68000, kPresetsId = 68001, kRestoreId = 68002;
// WM_COMMAND carries only the low 16 bits of a control's id.
constexpr UINT kSelectorCommand = kSelectorId & 0xFFFF, kPresetsCommand = kPresetsId & 0xFFFF,
               kRestoreCommand = kRestoreId & 0xFFFF;

std::string Format(const char* format, int card) {
  char b[64];
  std::snprintf(b, sizeof b, format, card);
  return b;
}

// The selector's item text of a card type, the card numbered from 1.
const char* SelectorFormat(int type) {
  switch (type) {
    case 2:
    case 4: return "%d:Quen Mira";
    case 3: return "%d:Quen Alto+";
    case 5: return "%d:Vireo Duo";
    case 6: return "%d:Quen Sola";
    case 7: return "%d:Vireo Kappa";
    case 8: return "%d:Vireo Nova";
    case 9: return "%d:Vireo Zeta";
    default: return "%d:Quen Alto";
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CDesk12PropSheet, CPropertySheet)
  ON_WM_PAINT()
  ON_WM_SYSCOMMAND()
  ON_WM_SHOWWINDOW()
  ON_CBN_SELCHANGE(kSelectorCommand, OnSelectCard)
  ON_BN_CLICKED(kPresetsCommand, OnPresets)
  ON_BN_CLICKED(kRestoreCommand, OnRestoreDefaults)
  ON_MESSAGE(WM_CARD_NOTIFY, OnLateCardNotify)
END_MESSAGE_MAP()

CDesk12PropSheet::CDesk12PropSheet(LPCSTR caption) : CPropertySheet(caption) {
  Manager().sheet = this;
  SelectCard();
  ResetHeldPeaks();
}

CDesk12PropSheet::~CDesk12PropSheet() {
  Settings().SaveCardOptions();
  for (CWnd* w : {static_cast<CWnd*>(m_selector), static_cast<CWnd*>(m_presets), static_cast<CWnd*>(m_restore)})
    delete w;
  // The pages are deleted only after the sheet's window, the parent of their windows, is gone.
  if (m_hWnd != nullptr) DestroyWindow();
  for (CPropertyPage* p : m_owned) delete p;
  kx_close(Manager().connection);
  Manager().sheet = nullptr;
}

BOOL CDesk12PropSheet::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style = 0x90CA0080;
  cs.dwExStyle = 0x301;
  return CPropertySheet::PreCreateWindow(cs);
}

// The section carries the card number as it stands, while the selector shows it plus one: card 0
// of type 5 gives section "0:Vireo Duo" and item "1:Vireo Duo".
void CDesk12PropSheet::MakeSectionName(bool atStart) {
  ManagerState& m = Manager();
  ManagedEntry& e = m.entries[m.selectedEntry];
  const char* format;
  switch (e.type) {
    case 1: format = "%d:Quen Alto"; break;
    case 2:
    case 4: format = "%d:Quen Mira"; break;
    case 3: format = "%d:Quen Alto+"; break;
    case 5: format = "%d:Vireo Duo"; break;
    case 6: format = "%d:Quen Sola"; break;
    case 7: format = "%d:Vireo Kappa"; break;
    case 8: format = "%d:Vireo Nova"; break;
    case 9: format = "%d:Vireo Zeta"; break;
    default:
      // A type this program does not know: served as a Quen Alto+ when it
      // is the card shown at start, as a Quen Alto when chosen later.
      format = atStart ? "%d:Quen Alto+" : "%d:Quen Alto";
      // Written into the entry itself, so RebuildPages and the selector's text then treat the card
      // as type 3 too.
      if (atStart) e.type = 3;
      break;
  }
  m.cardSection = Format(format, m.currentCard);
  Settings().SetSection(m.cardSection);
}

void CDesk12PropSheet::SelectCard() {
  ManagerState& m = Manager();
  MakeSectionName(true);
  delete m_selector;
  delete m_presets;
  delete m_restore;
  // With the pointers cleared, the next OnPaint creates the widgets again.
  m_selector = nullptr;
  m_presets = m_restore = nullptr;
  kx_set_control(m.connection, m.currentCard, 0x2C01, m.currentCard);
  CardSettings& s = Settings();
  s.LoadFactoryDefaults();
  s.ReadCardSettings();
  s.ApplyCardSettings();
  RebuildPages();
}

void CDesk12PropSheet::RebuildPages() {
  ManagerState& m = Manager();
  kx_set_control(m.connection, m.currentCard, 0x2C01, m.currentCard);
  int active = GetPageCount() > 0 ? GetActiveIndex() : 0;
  while (GetPageCount() > 0) RemovePage(GetPageCount() - 1);
  // The sheet holds plain pointers to its pages, so they are removed from it before they are
  // deleted.
  for (CPropertyPage* p : m_owned) delete p;
  m_owned.clear();
  std::vector<PageKind> set;
  UINT title;
  switch (m.entries[m.selectedEntry].type) {
    case 2:
    case 4:
      set = {PageKind::HARDMIRA, PageKind::SOFTMIRA, PageKind::STATMIRA};
      title = 62546;
      break;
    case 3:
    case 6:
      set = {PageKind::HARDALTOP, PageKind::SOFTALTOP, PageKind::STATALTOP, PageKind::I_O_ALTOP};
      title = m.entries[m.selectedEntry].type == 3 ? 62547 : 62548;
      break;
    case 5:
    case 7:
    case 8:
    case 9:
      set = {PageKind::HARDALTOP, PageKind::SOFTALTOP, PageKind::STATALTOP, PageKind::TestAltop};
      title = 62549;
      break;
    default:
      set = {PageKind::Hardsetup, PageKind::Softsetup, PageKind::Statistic};
      title = 62545;
      break;
  }
  // Comes last in each set: going from five pages with index 4 active to four gives min(4, 3) = 3,
  // which is this page again.
  set.push_back(PageKind::ASIODXCONFIG);
  for (PageKind k : set) {
    CPropertyPage* p = MakePage(k);
    m_owned.push_back(p);
    AddPage(p);
  }
  CString text = LoadText(title);
  SetTitle(text);
  // A smaller page set keeps the last page active.
  SetActivePage(std::min(active, GetPageCount() - 1));
  SetTitle(text);
}

void CDesk12PropSheet::ReopenClientConnection() {
  ManagerState& m = Manager();
  CWnd* main = AfxGetMainWnd();
  m.notifyWindow = main ? main->GetSafeHwnd() : nullptr;
  int client = kx_open(m.notifyWindow, WM_CARD_NOTIFY);
  if (client == 0) return;  // the first connection stays
  kx_close(m.connection);
  m.connection = client;
  // A new connection starts on card 0: it is told of the shown card's changes from now on.
  kx_set_control(m.connection, m.currentCard, 0x2C01, m.currentCard);
}

void CDesk12PropSheet::ReactivatePage() {
  if (CPropertyPage* page = GetActivePage(); page != nullptr && page->GetSafeHwnd() != nullptr) page->OnSetActive();
}

// Apart from the two codes ignored here, the whole snapshot is read again whatever control
// changed. OnLateCardNotify ignores the same two, so keep both tests alike.
void CDesk12PropSheet::OnCardNotify(WPARAM, LPARAM control) {
  if (control == 0x5801 || control == 0x5401) return;
  Settings().ReadCardSettings();
  ReactivatePage();
}

LRESULT CDesk12PropSheet::OnLateCardNotify(WPARAM, LPARAM control) {
  if (control != 0x5801 && control != 0x5401) m_late = true;
  return 0;
}

bool CDesk12PropSheet::TakeLateNotifications() {
  bool late = m_late;
  m_late = false;
  return late;
}

void CDesk12PropSheet::OnPaint() {
  // Constructed even when quitting, because its BeginPaint validates the window; returning without
  // it would bring WM_PAINT back again and again.
  CPaintDC dc(this);
  ManagerState& m = Manager();
  if (m.quit) return;
  CRect client;
  GetClientRect(&client);
  int w = client.Width(), h = client.Height();
  CFont* font = GetFont();
  // Creates a button only while its pointer is null, so later paints leave it alone. The edges are
  // fractions of the client area: at width 1000, Presets spans 180 to 395.
  auto button = [&](CButton*& b, const char* text, UINT id, double left, double right) {
    if (b != nullptr) return;
    b = new CButton;
    CRect r(static_cast<int>(left * w), static_cast<int>(0.94 * h), static_cast<int>(right * w),
            static_cast<int>(0.99 * h));
    b->Create(text, BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE, r, this, id);
    if (font) b->SetFont(font, TRUE);
  };
  button(m_presets, "Presets...", kPresetsId, 0.18, 0.395);
  button(m_restore, "Restore Defaults Settings", kRestoreId, 0.63, 0.845);
  if (m_selector == nullptr && m.cardCount > 1) {
    m_selector = new CComboBox;
    int right = static_cast<int>(0.99 * w);
    CRect r(right - 150, 0, right, h);
    // Without CBS_SORT the items keep the order in which they are added, and both SetCurSel below
    // and OnSelectCard take a position as the index into the entries. The height passed includes
    // the opened list.
    m_selector->Create(CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_CHILD | WS_VISIBLE, r, this, kSelectorId);
    if (font) m_selector->SetFont(font, TRUE);
    for (int i = 0; i < m.cardCount; ++i) {
      std::string text = Format(SelectorFormat(m.entries[i].type), m.entries[i].card + 1);
      int at = m_selector->AddString(text.c_str());
      if (at < 0) {
        AfxMessageBox("Error while adding the card name string");
        continue;
      }
      m_selector->SetItemData(at, static_cast<DWORD_PTR>(i + 1));
    }
    m_selector->SetCurSel(m.selectedEntry);
  }
}

// Follows the steps of SelectCard but leaves the widgets in place, since the message being handled
// comes from the selector itself.
void CDesk12PropSheet::OnSelectCard() {
  if (m_selector == nullptr) return;
  int position = m_selector->GetCurSel();
  ManagerState& m = Manager();
  if (position < 0 || position >= m.cardCount) return;
  CardSettings& s = Settings();
  // Must come before the entry, the card and the section change, while the snapshot still belongs
  // to the old card.
  s.SaveCardOptions();
  ClearDiagnosticsStatistics();
  m.selectedEntry = position;
  m.currentCard = m.entries[position].card;
  AfxGetApp()->WriteProfileInt("Settings", "Active Host", position);
  MakeSectionName(false);
  kx_set_control(m.connection, m.currentCard, 0x2C01, m.currentCard);
  s.LoadFactoryDefaults();
  s.ReadCardSettings();
  s.ApplyCardSettings();
  RebuildPages();
}

void CDesk12PropSheet::OnPresets() {
  CDeskPresetsDlg dialog(this);
  dialog.m_sheet = this;
  dialog.DoModal();
}

void CDesk12PropSheet::OnRestoreDefaults() {
  CardSettings& s = Settings();
  // No ReadCardSettings between the two calls, unlike on a card change, so it is the factory
  // values that are applied.
  s.LoadFactoryDefaults();
  s.ApplyCardSettings();
  ReactivatePage();
}

void CDesk12PropSheet::OnShowWindow(BOOL bShow, UINT nStatus) {
  CPropertySheet::OnShowWindow(bShow, nStatus);
  ResetHeldPeaks();
}

void CDesk12PropSheet::OnSysCommand(UINT nID, LPARAM lParam) {
  // Windows uses the low four bits of the code internally, so 0xF063 must still count as SC_CLOSE
  // (0xF060). The flag is set before the base class acts, so a paint during closing creates no
  // widgets.
  if ((nID & 0xFFF0) == SC_CLOSE) Manager().quit = 1;
  CPropertySheet::OnSysCommand(nID, lParam);
}
