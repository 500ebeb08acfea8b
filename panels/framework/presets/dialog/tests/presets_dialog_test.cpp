// The presets dialog worked in-process, from a template of its controls:
// every button against the registry store and a card stand-in.
#include <gtest/gtest.h>

#include "dialog_templates.h"
#include "machine.h"
#include "presets_dialog.h"
#include "test_processes.h"

namespace {

using namespace presets;
namespace ts = test_support;

// Stands in for the card: a control or state that was never written reads as 0 and every control
// read succeeds, so a test sets just the controls it compares. Change notices are dropped.
class FakeCard : public PresetTarget {
 public:
  bool GetControl(int id, int* value) override {
    *value = controls.count(id) ? controls[id] : 0;
    return true;
  }
  void SetControl(int id, int value) override { controls[id] = value; }
  void ControlChanged(int) override {}
  int GetState(int index) override { return states[index]; }
  void SetState(int index, int value) override { states[index] = value; }
  std::map<int, int> controls, states;
};

// Keeps each message as "caption: text" instead of passing it to the base class, so a test can
// compare both in one string, and counts the calls that ask for the routing to be re-read.
class RecordingDlg : public CPresetsDlg {
 public:
  using CPresetsDlg::CPresetsDlg;
  std::vector<std::string> messages;
  int routing_recalls = 0;

 protected:
  void ShowMessage(const std::string& text, const std::string& caption) override {
    messages.push_back(caption + ": " + text);
  }
  void RoutingRecalled() override { ++routing_recalls; }
};

ts::Template PresetsTemplate() {
  return ts::Template("Presets", {
                                     ts::item("LISTBOX", "", IDC_PRESET_LIST, LBS_NOTIFY | WS_BORDER, 7, 7, 100, 80),
                                     ts::item("EDIT", "", IDC_PRESET_NAME, ES_AUTOHSCROLL | WS_BORDER, 7, 92, 100, 12),
                                     ts::item("BUTTON", "Change Name", IDC_CHANGE_NAME, 0, 115, 7, 50, 14),
                                     ts::item("BUTTON", "Change Parameters", IDC_CHANGE_PARAMETERS, 0, 115, 25, 50, 14),
                                     ts::item("BUTTON", "Delete", IDC_DELETE_PRESET, 0, 115, 43, 50, 14),
                                     ts::item("BUTTON", "Add", IDC_ADD_PRESET, 0, 115, 61, 50, 14),
                                     ts::item("BUTTON", "Recall", IDC_RECALL_PRESET, 0, 115, 79, 50, 14),
                                     ts::item("BUTTON", "Close", IDC_CLOSE_PRESETS, 0, 115, 97, 50, 14),
                                 });
}

// Each test runs on a new fixture, so it starts with its own TempMachine and an empty card. The
// card belongs to the fixture rather than to the dialog, which lets a second dialog in the same
// test see the values the first one left.
class PresetsDialog : public ::testing::Test {
 protected:
  PresetsDialog() : machine_("presets-dialog") { machine::set_root(machine_.root()); }

  // Opens the dialog for a type and strip.
  std::unique_ptr<RecordingDlg> Open(int type) {
    auto dlg = std::make_unique<RecordingDlg>(NovaPresetPanel(), type, 1, card_);
    // EXPECT is used because ASSERT can only stand in a function returning void; a failed creation
    // is reported, but the dialog is still returned.
    EXPECT_TRUE(dlg->CreateIndirect(template_.get()));
    return dlg;
  }
  // SendMessage returns only after the dialog's handler has run, so a test can check the outcome
  // on its next line.
  void Click(CDialog& dlg, UINT id) {
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(dlg.GetDlgItem(id)->m_hWnd));
  }
  void Select(CDialog& dlg, int index) {
    CWnd* list = dlg.GetDlgItem(IDC_PRESET_LIST);
    // LB_SETCURSEL moves the selection without notifying the parent, so the LBN_SELCHANGE that a
    // user's click would cause is sent by hand; without it the dialog would not be told of the new
    // selection.
    list->SendMessage(LB_SETCURSEL, index);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PRESET_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list->m_hWnd));
  }
  void Type(CDialog& dlg, const char* text) { dlg.SetDlgItemText(IDC_PRESET_NAME, text); }
  std::string Edit(CDialog& dlg) {
    CString s;
    dlg.GetDlgItemText(IDC_PRESET_NAME, s);
    return std::string(static_cast<LPCSTR>(s));
  }
  std::vector<std::string> Names(CDialog& dlg) {
    auto* list = static_cast<CListBox*>(dlg.GetDlgItem(IDC_PRESET_LIST));
    std::vector<std::string> names;
    for (int i = 0; i < list->GetCount(); ++i) {
      CString s;
      list->GetText(i, s);
      names.emplace_back(static_cast<LPCSTR>(s));
    }
    return names;
  }
  // Reads the store directly, past the dialog, as a count line followed by "name=value" lines, so
  // entry i is at position i + 1. A count that cannot be read gives just "n=-1", and an unreadable
  // name or value shows as "?".
  std::vector<std::string> Stored(const char* type) {
    auto key = RegistryKey::Open(TypeKeyPath("Nova_A", type));
    std::vector<std::string> out;
    int n = key.ReadCount().value_or(-1);
    out.push_back("n=" + std::to_string(n));
    for (int i = 0; i < n; ++i)
      out.push_back(key.ReadText(PresetNameKey(i)).value_or("?") + "=" + key.ReadText(PresetValueKey(i)).value_or("?"));
    return out;
  }

  ts::TempMachine machine_;
  ts::Template template_ = PresetsTemplate();
  FakeCard card_;
};

TEST_F(PresetsDialog, AnEmptyStoreTakesItsDefaultThenNamedPresets) {
  // Ten controls, 0x6041 to 0x604A, get the numbers 0 to 9, so a swapped or missing control shows
  // in the value string.
  for (int id = 0x6041; id <= 0x604A; ++id) card_.controls[id] = id - 0x6041;
  auto dlg = Open(4);
  EXPECT_TRUE(dlg->empty_mode());
  EXPECT_EQ(Edit(*dlg), "Default Routing");
  EXPECT_TRUE(dlg->GetDlgItem(IDC_PRESET_NAME)->GetStyle() & ES_READONLY);
  Click(*dlg, IDC_ADD_PRESET);
  EXPECT_EQ(Stored("Routing Presets"), (std::vector<std::string>{"n=1", "Default Routing=0,1,2,3,4,5,6,7,8,9;"}));
  EXPECT_FALSE(dlg->GetDlgItem(IDC_PRESET_NAME)->GetStyle() & ES_READONLY);
  Click(*dlg, IDC_CHANGE_PARAMETERS);
  EXPECT_EQ(dlg->messages, std::vector<std::string>{"Quenalto Nova: Not allowed to edit Default Preset"});
  dlg->messages.clear();

  // Names: blank or empty refused, duplicates refused, others added.
  Type(*dlg, "");
  Click(*dlg, IDC_ADD_PRESET);
  Type(*dlg, " Live");
  Click(*dlg, IDC_ADD_PRESET);
  Type(*dlg, "Default Routing");
  Click(*dlg, IDC_ADD_PRESET);
  EXPECT_EQ(dlg->messages.size(), 3u);
  EXPECT_EQ(dlg->messages[0], "Quenalto Nova: Please, define new name");
  EXPECT_EQ(dlg->messages[2], "Seaching of Presets records: There is already this presets name.\nPlease, select other name");
  for (const char* name : {"Live", "Studio", "Mix", "Late"}) {
    // The first control takes the length of the name, which marks each value: 4 for Live, 6 for
    // Studio, 3 for Mix and 4 again for Late. The other nine controls keep 1 to 9.
    card_.controls[0x6041] = static_cast<int>(std::string(name).size());
    Type(*dlg, name);
    Click(*dlg, IDC_ADD_PRESET);
  }
  EXPECT_EQ(Names(*dlg), (std::vector<std::string>{"Default Routing", "Live", "Studio", "Mix", "Late"}));
  DWORD type = 0;
  auto key = RegistryKey::Open(TypeKeyPath("Nova_A", "Routing Presets"));
  // The value's type is queried through the raw handle because ReadText gives the text whatever
  // the type is. Presets1 is Live, the first name added after the default.
  RegQueryValueExA(key.handle(), "Presets1", nullptr, &type, nullptr, nullptr);
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));

  // Rename: to its own name refused, then renamed.
  Select(*dlg, 2);
  EXPECT_EQ(Edit(*dlg), "Studio");
  dlg->messages.clear();
  // The edit still holds Studio, the name of the selected entry itself, so this click must give
  // one message.
  Click(*dlg, IDC_CHANGE_NAME);
  EXPECT_EQ(dlg->messages.size(), 1u);
  Type(*dlg, "Room");
  Click(*dlg, IDC_CHANGE_NAME);
  EXPECT_EQ(Names(*dlg)[2], "Room");

  // Change Parameters on entry 2, then Delete of entry 2 of 5 moves 3 and 4 up.
  card_.controls[0x6041] = 77;
  Click(*dlg, IDC_CHANGE_PARAMETERS);
  EXPECT_EQ(Stored("Routing Presets")[3], "Room=77,1,2,3,4,5,6,7,8,9;");
  Click(*dlg, IDC_DELETE_PRESET);
  EXPECT_EQ(Stored("Routing Presets"),
            (std::vector<std::string>{"n=4", "Default Routing=0,1,2,3,4,5,6,7,8,9;", "Live=4,1,2,3,4,5,6,7,8,9;",
                                      "Mix=3,1,2,3,4,5,6,7,8,9;", "Late=4,1,2,3,4,5,6,7,8,9;"}));
  EXPECT_EQ(Names(*dlg), (std::vector<std::string>{"Default Routing", "Live", "Mix", "Late"}));
  EXPECT_EQ(dlg->selection(), 2);
  // Deleting the last selects the one before; the default stays.
  Select(*dlg, 3);
  // Index 3 is Late, the last of four entries; once it is gone, indexes 0 to 2 remain, so the
  // selection has to fall back to 2.
  Click(*dlg, IDC_DELETE_PRESET);
  EXPECT_EQ(dlg->selection(), 2);
  Select(*dlg, 0);
  dlg->messages.clear();
  Click(*dlg, IDC_DELETE_PRESET);
  EXPECT_EQ(dlg->messages, std::vector<std::string>{"Quenalto Nova: You can't delete Default Presets"});

  // Recall writes the card's controls and re-reads the routing.
  Select(*dlg, 1);
  Click(*dlg, IDC_RECALL_PRESET);
  // The control still held 77 from the parameter change, so 4 can only have come from the stored
  // value of Live.
  EXPECT_EQ(card_.controls[0x6041], 4);
  EXPECT_EQ(dlg->routing_recalls, 1);
  Click(*dlg, IDC_CLOSE_PRESETS);
  dlg->DestroyWindow();

  // The next opening lists what is stored.
  auto again = Open(4);
  EXPECT_FALSE(again->empty_mode());
  EXPECT_EQ(Names(*again), (std::vector<std::string>{"Default Routing", "Live", "Mix"}));
  Click(*again, IDC_RECALL_PRESET);
  EXPECT_EQ(again->messages, std::vector<std::string>{"Quenalto Nova: There isn't any selected Presets"});
  again->DestroyWindow();
}

}  // namespace

namespace {

TEST_F(PresetsDialog, TheLogWindowHidesOnCancelAndGoesWithItsObjectOnOk) {
  ts::Template log_template("Importing procedure",
                            {ts::item("LISTBOX", "", IDC_LOG_LIST, LBS_NOTIFY | WS_BORDER, 7, 7, 180, 80),
                             ts::item("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON, 70, 95, 50, 14)});
  auto* log = new CLogDlg;  // deletes itself when its window goes
  ASSERT_TRUE(log->CreateIndirect(log_template.get()));
  // The handle is kept apart from the object because after OK the object is gone and only the
  // handle may still be asked about.
  HWND window = log->m_hWnd;
  log->ShowWindow(SW_SHOW);
  for (int i = 0; i < 30; ++i) log->AddLine("line " + std::to_string(i));
  log->Finish();
  auto* list = static_cast<CListBox*>(log->GetDlgItem(IDC_LOG_LIST));
  EXPECT_EQ(list->GetCount(), 30);
  CString last;
  list->GetText(29, last);
  EXPECT_STREQ(last, "line 29");
  // Cancel hides the window but does not destroy it, so the log object is still valid for the next
  // message.
  log->SendMessage(WM_COMMAND, IDCANCEL);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  log->SendMessage(WM_COMMAND, IDOK);
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
