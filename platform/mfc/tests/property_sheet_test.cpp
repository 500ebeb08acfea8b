// Property sheets: pages before and after the sheet exists, pages made on
// their first showing, the tab control switching them, and titles.
#include <string>
#include <vector>

#include "afxdlgs.h"
#include "fixture.h"

namespace {

using mfc_test::item;
using mfc_test::LibraryTest;
using mfc_test::Template;

// Drives property sheets through their own calls and through mouse messages, and judges them
// mainly by the order of page events. CTestPage notes in this shared list when it is initialised,
// activated or asked to give way, and then hands on to CPropertyPage; the fixture empties the list
// before each test. The tests follow the pages from being added, through their first showing and
// the switching of tabs, to their removal from a sheet that is still open.
std::vector<std::string> g_events;

class CTestPage : public CPropertyPage {
 public:
  // The page gets a pointer to the template and no copy is made here, so the template must outlive
  // the making of the page's window. The fixture therefore holds the templates as members.
  CTestPage(const char* name, const Template& tpl) : name_(name) { m_lpDialogTemplate = tpl.get(); }
  BOOL refuse_to_leave = FALSE;
  BOOL OnInitDialog() override {
    g_events.push_back(name_ + " init");
    return CPropertyPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    g_events.push_back(name_ + " set active");
    return CPropertyPage::OnSetActive();
  }
  // The event is noted even when the page refuses, so a test can tell that it was asked. FALSE
  // keeps the page active.
  BOOL OnKillActive() override {
    g_events.push_back(name_ + " kill active");
    return refuse_to_leave ? FALSE : CPropertyPage::OnKillActive();
  }

 private:
  std::string name_;
};

class CTestSheet : public CPropertySheet {
 public:
  CTestSheet() : CPropertySheet("Quen Alto Control Panel") {}
  DWORD created_style = 0;
  // Whatever styles Create was given are replaced here; created_style keeps the result for the
  // test to compare.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    cs.style = static_cast<LONG>(0x90CA0080);  // the card manager's own styles
    cs.dwExStyle = 0x301;
    created_style = static_cast<DWORD>(cs.style);
    return CPropertySheet::PreCreateWindow(cs);
  }
};

// The control copies the title into the local buffer, at most 63 characters and the terminator.
// The "?" makes a failed read show up in a comparison.
std::string tab_text(CTabCtrl* tab, int index) {
  char buffer[64] = {};
  TCITEM it{};
  it.mask = TCIF_TEXT;
  it.pszText = buffer;
  it.cchTextMax = sizeof buffer;
  if (!tab->GetItem(index, &it)) return "?";
  return buffer;
}

// Reads the titles from the tab control itself, in tab order, so the sheet's window must exist.
std::vector<std::string> tabs_of(CPropertySheet& sheet) {
  std::vector<std::string> out;
  for (int i = 0; i < sheet.GetTabControl()->GetItemCount(); ++i) out.push_back(tab_text(sheet.GetTabControl(), i));
  return out;
}

class Sheets : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    g_events.clear();
  }
  // The leading space of the caption is kept: the tests expect the tab to read " Hardware".
  Template hardware_{" Hardware", {item("Button", "Mute", 1129, BS_AUTOCHECKBOX | BS_PUSHLIKE, 5, 5, 40, 14)},
                     WS_CHILD | WS_CAPTION};
  Template software_{"Software", {item("Edit", "", 1005, ES_READONLY, 5, 5, 40, 12)}, WS_CHILD | WS_CAPTION};
  Template stats_{"Advanced", {}, WS_POPUP | WS_CAPTION | DS_MODALFRAME};  // any style: a page is a child
  Template asio_{"ASIO", {}, WS_CHILD};
};

TEST_F(Sheets, PagesBeforeAndAfterTheSheetExistAndAreMadeWhenFirstShown) {
  CTestSheet sheet;
  CTestPage hw("hardware", hardware_), sw("software", software_), st("stats", stats_), asio("asio", asio_);
  EXPECT_EQ(sheet.GetActiveIndex(), 0) << "no pages yet";
  sheet.AddPage(&hw);
  sheet.AddPage(&sw);
  sheet.AddPage(&st);
  // The pages behind it move up, so index 1 now means the stats page.
  sheet.RemovePage(&sw);  // removed before the window exists
  // Without a window this only stores the index; Create later starts with that page.
  EXPECT_TRUE(sheet.SetActivePage(1));
  EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the start page, stored";
  sheet.SetTitle("Quen Mira Control Panel");
  EXPECT_TRUE(g_events.empty()) << "no page is made before the sheet";

  ASSERT_TRUE(sheet.Create(nullptr, 0x90CA0080, 0x301));
  EXPECT_EQ(sheet.created_style, 0x90CA0080u);
  CString title;
  sheet.GetWindowText(title);
  EXPECT_STREQ(title, "Quen Mira Control Panel");
  EXPECT_EQ(tabs_of(sheet), (std::vector<std::string>{" Hardware", "Advanced"}));
  EXPECT_EQ(sheet.GetActivePage(), &st);
  EXPECT_EQ(hw.m_hWnd, nullptr) << "the hardware page is not shown yet, so not made";
  ASSERT_NE(st.m_hWnd, nullptr);
  EXPECT_TRUE(st.GetStyle() & WS_CHILD);
  EXPECT_EQ(st.GetParent(), &sheet);
  EXPECT_TRUE(st.IsWindowVisible());

  // Adds a tab, but the page's window waits until it is shown, which does not happen in this test.
  sheet.AddPage(&asio);  // after the sheet exists
  EXPECT_EQ(tabs_of(sheet), (std::vector<std::string>{" Hardware", "Advanced", "ASIO"}));
  EXPECT_TRUE(sheet.SetActivePage(0));
  // An index without a page is refused and leaves the current page in place.
  EXPECT_FALSE(sheet.SetActivePage(7));
  // The page left behind is hidden and keeps its window.
  EXPECT_FALSE(st.IsWindowVisible());
  EXPECT_TRUE(hw.IsWindowVisible());
  const std::vector<std::string> want = {"stats init", "stats set active", "stats kill active", "hardware init",
                                         "hardware set active"};
  EXPECT_EQ(g_events, want);
  EXPECT_NE(sheet.SendMessage(WM_GETFONT), 0) << "the sheet's font, for the controls a program adds";
  sheet.DestroyWindow();
  EXPECT_EQ(hw.m_hWnd, nullptr) << "the pages' windows go with the sheet";
}

TEST_F(Sheets, TheTabControlSwitchesPagesUnlessThePageRefuses) {
  CTestSheet sheet;
  CTestPage hw("hardware", hardware_), sw("software", software_);
  sheet.AddPage(&hw);
  sheet.AddPage(&sw);
  ASSERT_TRUE(sheet.Create());
  CTabCtrl* tab = sheet.GetTabControl();
  // Asks the control where the tab lies and clicks its middle, so the switch takes the same way as
  // a user's. A failed ASSERT_TRUE returns from the lambda alone, which therefore has no result.
  auto click_tab = [&](int index) {
    CRect r;
    ASSERT_TRUE(tab->GetItemRect(index, &r));
    tab->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
    tab->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
  };
  // Creating the sheet has already made and activated the first page; those events are not part of
  // this check.
  g_events.clear();
  click_tab(1);
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  EXPECT_EQ(tab->GetCurSel(), 1);
  // The old page is asked before the new one is made, so a refusal costs nothing.
  EXPECT_EQ(g_events, (std::vector<std::string>{"hardware kill active", "software init", "software set active"}));

  sw.refuse_to_leave = TRUE;
  g_events.clear();
  click_tab(0);
  EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the page kept the sheet";
  // The control must go back to the old tab as well, or it would mark a page that is not shown.
  EXPECT_EQ(tab->GetCurSel(), 1);
  EXPECT_EQ(g_events, (std::vector<std::string>{"software kill active"}));

  sw.refuse_to_leave = FALSE;
  g_events.clear();
  click_tab(0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"software kill active", "hardware set active"}))
      << "a page already made is not made again";
  sheet.DestroyWindow();
}

TEST_F(Sheets, RebuildingALiveSheetShowsOnlyThePageAskedFor) {
  CTestSheet sheet;
  // These two are on the heap because the test deletes them while the sheet is still open.
  auto* hw = new CTestPage("hardware", hardware_);
  auto* sw = new CTestPage("software", software_);
  sheet.AddPage(hw);
  sheet.AddPage(sw);
  sheet.SetActivePage(1);
  ASSERT_TRUE(sheet.Create());

  // Note the page, remove and delete every page, add a new set, show the noted one.
  g_events.clear();
  int noted = sheet.GetActiveIndex();
  // The next page moves to index 0 after each removal. The page leaves the sheet before it is
  // deleted, so the sheet holds no pointer to a dead object.
  while (sheet.GetPageCount() > 0) {
    CPropertyPage* p = sheet.GetPage(0);
    sheet.RemovePage(0);
    delete p;
  }
  // These are declared after the sheet and so destroyed before it; the sheet's window has to be
  // gone by then.
  CTestPage st("stats", stats_), asio("asio", asio_);
  sheet.AddPage(&st);
  sheet.AddPage(&asio);
  // The noted index is 1, which is now the ASIO page. The stats page is never shown on the way and
  // so has no event yet.
  EXPECT_TRUE(sheet.SetActivePage(noted));
  mfc_test::drain_queue();  // the sheet's idle-time activation finds a page shown
  EXPECT_EQ(g_events, (std::vector<std::string>{"asio init", "asio set active"}));
  EXPECT_EQ(tabs_of(sheet), (std::vector<std::string>{"Advanced", "ASIO"}));

  // Left without a page, the sheet shows the one at the removed one's place once idle.
  g_events.clear();
  sheet.RemovePage(&asio);
  // Removal alone shows no other page and sends the removed one no event; the replacement waits
  // for idle time.
  EXPECT_TRUE(g_events.empty());
  mfc_test::drain_queue();
  EXPECT_EQ(g_events, (std::vector<std::string>{"stats init", "stats set active"}));
  EXPECT_EQ(sheet.GetActivePage(), &st);
  sheet.DestroyWindow();
}

TEST_F(Sheets, ABrokenPageTemplateLeavesTheSheetWithoutThatPage) {
  CTestSheet sheet;
  // The size of 11 agrees with the array: four bytes of mark, four of size and three of content.
  std::vector<BYTE> junk = {'D', 'L', 'G', '1', 11, 0, 0, 0, 1, 2, 3};  // says its size, then ends too soon
  CPropertyPage broken;
  broken.InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(junk.data()));
  CTestPage hw("hardware", hardware_);
  sheet.AddPage(&broken);
  sheet.AddPage(&hw);
  // The sheet must come up although its start page, index 0, cannot be made.
  ASSERT_TRUE(sheet.Create());
  EXPECT_EQ(broken.m_hWnd, nullptr);
  // The broken page keeps its index, so the good one is still page 1.
  EXPECT_FALSE(sheet.SetActivePage(0));
  EXPECT_TRUE(sheet.SetActivePage(1));
  EXPECT_EQ(sheet.GetActivePage(), &hw);
  sheet.DestroyWindow();
}

}  // namespace
