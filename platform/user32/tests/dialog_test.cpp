// Dialogs: made from templates, their items, the dialog manager's keyboard,
// and the modal loop.
#include <windows.h>
#include <winuser.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "dialog_fixture.h"

using namespace dialog_test;

namespace {

// Builds dialogs from in-memory templates and checks what the window system makes of them: control
// sizes, item texts, keyboard handling and the modal loop. Templates are encoded and handed to the
// create calls, and the dialog procedures write what they receive into globals that the tests then
// compare. The fixture's SetUp resets those globals, so it has to run before a dialog is made. The
// keyboard tests feed hand-built messages to IsDialogMessageA on one thread. The modal tests block
// their own thread inside the dialog, so helper threads post the messages that end it and poll
// shared atomics to see how far it has come.
constexpr int kEdit = 1001, kCombo = 1002, kCheck = 1003, kRadio1 = 1004, kRadio2 = 1005, kLabel = 1006,
              kDisabled = 1007, kHidden = 1008, kList = 1009;

// A dialog with a control of each kind, in this tab order.
res::Dialog settings_dialog() {
  // Item order matters to the tests. The label stands directly before the edit so that its
  // mnemonic leads there, and WS_GROUP on kRadio1 and again on kDisabled bounds the radio group to
  // two buttons. kRadio2 has no WS_TABSTOP, so the arrows reach it and Tab does not. One test also
  // relies on index 3 being the check box.
  return dialog("Settings", {
      item("Static", "&Name:", kLabel, SS_LEFT, 5, 5, 40, 8),
      item("Edit", "Quen", kEdit, WS_TABSTOP | WS_BORDER, 50, 5, 80, 12),
      item("ComboBox", "", kCombo, CBS_DROPDOWNLIST | WS_TABSTOP, 50, 20, 80, 60, {"32 kHz", "44.1 kHz", "48 kHz"}),
      item("Button", "&Mute", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 35, 60, 10),
      item("Button", "&Analog", kRadio1, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 50, 60, 10),
      item("Button", "&Digital", kRadio2, BS_AUTORADIOBUTTON, 5, 62, 60, 10),
      item("Button", "Off", kDisabled, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_DISABLED, 70, 50, 40, 14),
      item("Button", "Hidden", kHidden, BS_PUSHBUTTON | WS_TABSTOP, 70, 66, 40, 14),
      item("ListBox", "", kList, LBS_NOTIFY | WS_TABSTOP, 140, 5, 50, 40, {"b", "a"}),
      item("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 90, 100, 50, 14),
      item("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 145, 100, 50, 14),
  });
}

// What SettingsProc saw and how it is to answer. The procedure gets no pointer to the test, so
// both go through the global below.
struct Log {
  std::vector<Heard> heard;
  WPARAM init_focus = 0;
  LPARAM init_param = 0;
  int init_calls = 0;
  // Returned from WM_INITDIALOG. TRUE lets the dialog manager place the focus itself, on the
  // control passed in wParam.
  BOOL init_answer = TRUE;
  // The keyboard tests clear this so that Enter and Escape are recorded without ending the dialog,
  // and one dialog can serve a whole series of key presses.
  bool end_on_ok = true;
};
Log g_log;

INT_PTR CALLBACK SettingsProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      ++g_log.init_calls;
      g_log.init_focus = wp;
      g_log.init_param = lp;
      return g_log.init_answer;
    case WM_COMMAND:
      record(msg, wp, lp);
      // The added 100 keeps the result apart from the button id: IDOK (1) ends with 101, IDCANCEL
      // (2) with 102.
      if (g_log.end_on_ok && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) EndDialog(hwnd, LOWORD(wp) + 100);
      return TRUE;
    default:
      return FALSE;
  }
}

class Dialogs : public ::testing::Test {
 protected:
  // The machine root has to be set before the first window is made. The log and the heard messages
  // are globals, so a test that cleared end_on_ok would otherwise change the next one.
  void SetUp() override {
    user32_test::shared_machine();
    g_log = Log{};
    heard().clear();
  }
  // Makes a modeless dialog, which the caller must destroy, or returns null if the template is
  // refused. 0x5EED should come back as the lParam of WM_INITDIALOG. The encoded bytes need to
  // live only as long as the create call.
  HWND make(const res::Dialog& d, HWND parent = nullptr) {
    Bytes bytes(d);
    return CreateDialogIndirectParamA(nullptr, bytes.get(), parent, SettingsProc, 0x5EED);
  }
};

TEST_F(Dialogs, TemplatesBecomeControlsSizedInDialogUnits) {
  HWND dlg = make(settings_dialog());
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(text_of(dlg), "Settings");
  EXPECT_EQ(g_log.init_calls, 1);
  EXPECT_EQ(g_log.init_param, 0x5EED);
  EXPECT_EQ(reinterpret_cast<HWND>(g_log.init_focus), GetDlgItem(dlg, kEdit)) << "the first tab stop";
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kEdit)) << "WM_INITDIALOG said TRUE";

  // Every size comes from the font's base units, as MapDialogRect gives them.
  RECT units{0, 0, 80, 12};
  // Horizontal dialog units are quarters of the base width and vertical ones eighths of the base
  // height. With a base width of 6, the edit's 80 units become 80 * 6 / 4 = 120 pixels.
  ASSERT_TRUE(MapDialogRect(dlg, &units));
  EXPECT_GT(units.right, 80);
  RECT edit;
  GetWindowRect(GetDlgItem(dlg, kEdit), &edit);
  EXPECT_EQ(edit.right - edit.left, units.right);
  EXPECT_EQ(edit.bottom - edit.top, units.bottom);
  RECT client, whole{0, 0, 200, 120};
  MapDialogRect(dlg, &whole);
  // The template's size describes the client area, so caption and frame come on top and the window
  // rectangle would not match.
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, whole.right);
  EXPECT_EQ(client.bottom, whole.bottom);

  // Texts, classes, ids and the combo's items come from the template.
  EXPECT_EQ(text_of(GetDlgItem(dlg, kEdit)), "Quen");
  EXPECT_EQ(SendDlgItemMessageA(dlg, kCombo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendDlgItemMessageA(dlg, kList, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dlg, kCheck)), kCheck);
  EXPECT_EQ(SendMessageA(GetDlgItem(dlg, kEdit), WM_GETFONT, 0, 0), SendMessageA(dlg, WM_GETFONT, 0, 0));
  // Without this check the comparison above would also pass if neither window had a font and both
  // answered 0.
  EXPECT_NE(SendMessageA(dlg, WM_GETFONT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  EXPECT_EQ(GetDlgItem(dlg, 4242), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
  DestroyWindow(dlg);
  EXPECT_FALSE(IsWindow(dlg));
}

TEST_F(Dialogs, BaseUnitsAreThoseOfTheTemplateFontAsWindowsMeasuresIt) {
  // 8-point MS Sans Serif at 96 dpi: an 11-pixel character in a 13-pixel
  // cell, 6 x 13 base units; a 300 x 200 dialog has a 450 x 325 client.
  res::Dialog d = dialog("Units", {});
  // Widths scale by 6 / 4 and heights by 13 / 8: 300 * 6 / 4 = 450 and 200 * 13 / 8 = 325.
  d.cx = 300;
  d.cy = 200;
  HWND dlg = make(d);
  ASSERT_NE(dlg, nullptr);
  // Four by eight dialog units are exactly one base unit each way, so the mapped rectangle reads
  // the base units directly.
  RECT units{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dlg, &units));
  EXPECT_EQ(units.right, 6);
  EXPECT_EQ(units.bottom, 13);
  RECT client;
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, 450);
  EXPECT_EQ(client.bottom, 325);
  DestroyWindow(dlg);

  // The cell heights of the face's sizes, as the dialog font at another DPI
  // asks for them: 8 points at 120 dpi is a 13-pixel character in a 16-pixel cell.
  HDC dc = CreateCompatibleDC(nullptr);
  for (auto [em, cell] : {std::pair{11, 13}, {13, 16}, {16, 20}}) {
    // A negative height asks for the character height without internal leading; a positive one
    // would ask for the whole cell. For -11 the cell is 13 pixels, 2 of them internal leading, and
    // 13 - 2 gives back 11.
    HFONT font = CreateFontA(-em, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    EXPECT_EQ(tm.tmHeight, cell) << em;
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, em) << em;
    // The font must be out of the device context before it is deleted, so the former one is
    // selected back first.
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
}

TEST_F(Dialogs, TheThreeDLookSinksBorderedEditsAndListBoxes) {
  // With DS_3DLOOK an edit or list box with WS_BORDER gets the 2-pixel sunken
  // client edge instead of the 1-pixel border; other controls keep theirs, and
  // without the style nothing changes.
  for (bool look : {true, false}) {
    // The static control has the same WS_BORDER as the other two and shows that the style's effect
    // depends on the control class.
    res::Dialog d = dialog("Look", {
        item("Edit", "", 10, WS_BORDER, 5, 5, 80, 12),
        item("ListBox", "", 11, WS_BORDER, 5, 20, 80, 40),
        item("Static", "", 12, WS_BORDER, 5, 65, 80, 12),
    });
    if (look) d.style |= DS_3DLOOK;
    HWND dlg = make(d);
    ASSERT_NE(dlg, nullptr);
    for (int id : {10, 11, 12}) {
      HWND c = GetDlgItem(dlg, id);
      bool sunken = look && id != 12;
      LONG ex = GetWindowLongA(c, GWL_EXSTYLE), st = GetWindowLongA(c, GWL_STYLE);
      EXPECT_EQ((ex & WS_EX_CLIENTEDGE) != 0, sunken) << id << " look " << look;
      // The border style is exchanged for the client edge, so a control has one or the other and
      // never both.
      EXPECT_EQ((st & WS_BORDER) != 0, !sunken) << id << " look " << look;
      RECT w, cl;
      GetWindowRect(c, &w);
      GetClientRect(c, &cl);
      // The client rectangle starts at 0, so its right edge is its width. The difference counts
      // both sides: 2 * 2 = 4 pixels for the sunken edge, 2 * 1 = 2 for the plain border.
      EXPECT_EQ((w.right - w.left) - cl.right, sunken ? 4 : 2) << id << " look " << look;
    }
    DestroyWindow(dlg);
  }
}

TEST_F(Dialogs, ItemTextsAndNumbers) {
  HWND dlg = make(settings_dialog());
  ASSERT_TRUE(SetDlgItemInt(dlg, kEdit, static_cast<UINT>(-42), TRUE));
  char text[32];
  // The count leaves out the terminating zero: "-42" gives 3.
  EXPECT_EQ(GetDlgItemTextA(dlg, kEdit, text, sizeof text), 3u);
  EXPECT_STREQ(text, "-42");
  struct Case {
    const char* text;
    BOOL is_signed;
    UINT value;
    BOOL translated;
  };
  // Surrounding blanks are accepted, trailing letters and empty text are not. The large numbers
  // sit on the limits: 4294967295 is the largest UINT and one more fails, while the signed range
  // takes -2147483648 but not 2147483648.
  const Case cases[] = {
      {" 42 ", FALSE, 42, TRUE},          {"-7", TRUE, static_cast<UINT>(-7), TRUE}, {"-7", FALSE, 0, FALSE},
      {"4x", FALSE, 0, FALSE},            {"", FALSE, 0, FALSE},                      {"4294967295", FALSE, 4294967295u, TRUE},
      {"4294967296", FALSE, 0, FALSE},    {"2147483648", TRUE, 0, FALSE},             {"-2147483648", TRUE, 0x80000000u, TRUE},
  };
  for (const Case& c : cases) {
    SetDlgItemTextA(dlg, kEdit, c.text);
    // 99 is neither TRUE nor FALSE, so a call that leaves the flag unwritten is noticed. The flag
    // matters because 0 is both the failure value and a valid number.
    BOOL ok = 99;
    EXPECT_EQ(GetDlgItemInt(dlg, kEdit, &ok, c.is_signed), c.value) << '"' << c.text << '"';
    EXPECT_EQ(ok, c.translated) << '"' << c.text << '"';
  }
  // Filled beforehand so that the check below proves the buffer is emptied when the control does
  // not exist.
  text[0] = 'x';
  EXPECT_EQ(GetDlgItemTextA(dlg, 4242, text, sizeof text), 0u);
  EXPECT_EQ(text[0], 0);
  EXPECT_FALSE(SetDlgItemTextA(dlg, 4242, "x"));
  EXPECT_EQ(SendDlgItemMessageA(dlg, 4242, WM_GETTEXTLENGTH, 0, 0), 0);
  DestroyWindow(dlg);
}

TEST_F(Dialogs, DamagedTemplatesAreRefused) {
  std::vector<uint8_t> good = res::encode(settings_dialog());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto cut = good;
  cut[4] = static_cast<uint8_t>(good.size() + 50);  // says it is longer than it is
  cut.resize(good.size() - 10);
  cases.push_back({"length says more than there is", cut});
  auto magic = good;
  magic[3] = 'X';
  cases.push_back({"not a dialog template", magic});
  // The item count says more items than the template holds.
  res::Dialog many = settings_dialog();
  std::vector<uint8_t> many_bytes = res::encode(many);
  // Adds up the encoded fields that come before the item count. A string takes 2 bytes plus its
  // characters, so the title "Settings" adds 2 + 8 = 10; the menu takes 2 more. A change to the
  // encoded layout has to be followed here.
  size_t count_at = 8 + 4 + 4 + 8 + 2 + (2 + many.face.size()) + (2 + 2 + many.menu.text.size()) +
                    (2 + many.class_name.size()) + (2 + many.title.size());
  // Guards the offset above: the byte found there must equal the number of items, 11, or the test
  // would damage some other field.
  ASSERT_EQ(many_bytes[count_at], many.items.size());
  many_bytes[count_at] = 0xFF;
  cases.push_back({"more items than there are", many_bytes});
  res::Dialog no_class = settings_dialog();
  no_class.items[0].class_name.clear();
  cases.push_back({"an item without a class", res::encode(no_class)});
  res::Dialog unknown = settings_dialog();
  // Item 3 is the check box, which is why the DS_NOFAILCREATE part below looks for a missing
  // kCheck and a present kRadio1.
  unknown.items[3].class_name = "NoSuchControl";
  cases.push_back({"a control class nobody registered", res::encode(unknown)});
  for (const Case& c : cases) {
    g_log = Log{};
    HWND dlg = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(c.bytes.data()), nullptr,
                                          SettingsProc, 0);
    EXPECT_EQ(dlg, nullptr) << c.what;
    // The refusal has to come before WM_INITDIALOG, so the procedure is not asked to set up a
    // dialog that is missing a control.
    EXPECT_EQ(g_log.init_calls, 0) << c.what;
    // The modal call reports the same refusal as -1, where the modeless one returns null.
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(c.bytes.data()), nullptr,
                                      SettingsProc, 0),
              -1)
        << c.what;
  }
  // With DS_NOFAILCREATE a control that cannot be made is left out.
  unknown.style |= DS_NOFAILCREATE;
  HWND dlg = make(unknown);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetDlgItem(dlg, kCheck), nullptr);
  EXPECT_NE(GetDlgItem(dlg, kRadio1), nullptr);
  DestroyWindow(dlg);
  EXPECT_EQ(CreateDialogIndirectParamA(nullptr, nullptr, nullptr, SettingsProc, 0), nullptr);
  EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(4242), nullptr, SettingsProc, 0), nullptr);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(4242), nullptr, SettingsProc, 0), -1);
  Parent plain;
  EXPECT_FALSE(EndDialog(plain.hwnd(), 1)) << "not a dialog";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINDOW_NOT_DIALOG));
}

// Keys as a message loop hands them to IsDialogMessageA: to the focus.
BOOL press(HWND dlg, UINT msg, WPARAM key) {
  // The message is addressed to the focused control, as real key input would be. Bit 29 of lParam
  // says Alt is held, which belongs to WM_SYSCHAR; the other messages carry a repeat count of 1.
  // The result is TRUE when the dialog manager has dealt with the message.
  MSG m{GetFocus(), msg, key, msg == WM_SYSCHAR ? (1 << 29) : 1, 0, {0, 0}};
  return IsDialogMessageA(dlg, &m);
}

TEST_F(Dialogs, TabGoesThroughShownEnabledTabStopsAndLandsOnTheGroupsRadio) {
  g_log.end_on_ok = false;
  HWND dlg = make(settings_dialog());
  ShowWindow(GetDlgItem(dlg, kHidden), SW_HIDE);
  ASSERT_EQ(GetFocus(), GetDlgItem(dlg, kEdit));
  std::vector<int> order;
  // Seven controls can be reached, so the seventh press returns to the edit and the eighth shows
  // that the round starts again. kDisabled, kHidden and kRadio2 must not appear.
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(press(dlg, WM_KEYDOWN, VK_TAB));
    order.push_back(GetDlgCtrlID(GetFocus()));
  }
  EXPECT_EQ(order, (std::vector<int>{kCombo, kCheck, kRadio1, kList, IDOK, IDCANCEL, kEdit, kCombo}));
  // Tabbing onto a group with no checked radio button checks the first, as Windows does.
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio1), static_cast<UINT>(BST_CHECKED));
  // The arrows move within the group and check as they go.
  SetFocus(GetDlgItem(dlg, kRadio1));
  heard().clear();
  EXPECT_TRUE(press(dlg, WM_KEYDOWN, VK_DOWN));
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kRadio2));
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio2), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio1), static_cast<UINT>(BST_UNCHECKED));
  // One click is heard, from the button that became checked; the one that lost its check sends
  // nothing.
  EXPECT_EQ(heard(), (std::vector<Heard>{{WM_COMMAND, kRadio2, BN_CLICKED, 0, nullptr}}));
  EXPECT_TRUE(press(dlg, WM_KEYDOWN, VK_DOWN));
  // kDisabled begins the next group, so the arrow goes from the second radio button back to the
  // first.
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kRadio1)) << "the group wraps round";
  // Tab now lands on the checked radio of the group.
  SetFocus(GetDlgItem(dlg, kCheck));
  press(dlg, WM_KEYDOWN, VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kRadio1));
  DestroyWindow(dlg);
}

TEST_F(Dialogs, EnterEscapeAndMnemonics) {
  g_log.end_on_ok = false;
  HWND dlg = make(settings_dialog());
  struct Case {
    int focus;
    UINT msg;
    WPARAM key;
    std::vector<Heard> expect;
  };
  // With the edit focused, Enter presses the default button, but a focused push button takes it
  // for itself. Alt+M moves the focus before clicking, so the edit's EN_KILLFOCUS comes ahead of
  // the check box's BN_CLICKED.
  const Case cases[] = {
      {kEdit, WM_KEYDOWN, VK_RETURN, {{WM_COMMAND, IDOK, BN_CLICKED, 0, nullptr}}},
      {IDCANCEL, WM_KEYDOWN, VK_RETURN, {{WM_COMMAND, IDCANCEL, BN_CLICKED, 0, nullptr}}},  // the focused button
      {kList, WM_KEYDOWN, VK_ESCAPE, {{WM_COMMAND, IDCANCEL, BN_CLICKED, 0, nullptr}}},
      {kEdit, WM_SYSCHAR, 'm', {{WM_COMMAND, kEdit, EN_KILLFOCUS, 0, nullptr}, {WM_COMMAND, kCheck, BN_CLICKED, 0, nullptr}}},
      {kCheck, WM_CHAR, 'd', {{WM_COMMAND, kRadio2, BN_CLICKED, 0, nullptr}}},  // buttons take no characters
  };
  for (const Case& c : cases) {
    // Moves the focus through the dialog manager, which also keeps the default button in step;
    // plain SetFocus would not. The TRUE says that wParam is a window handle. The move can itself
    // cause notifications, so the heard messages are cleared after it.
    SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, c.focus)), TRUE);
    heard().clear();
    EXPECT_TRUE(press(dlg, c.msg, c.key));
    EXPECT_EQ(heard(), c.expect) << "focus " << c.focus << " key " << c.key;
  }
  EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), static_cast<UINT>(BST_CHECKED));
  // A label's mnemonic hands the focus to the control after it; an edit keeps its characters.
  SetFocus(GetDlgItem(dlg, IDOK));
  press(dlg, WM_SYSCHAR, 'n');
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kEdit));
  // Start values that differ from the expected 0 and 4, so a message that writes nothing fails the
  // test.
  DWORD from = 1, to = 0;
  SendDlgItemMessageA(dlg, kEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 4u) << "the dialog manager selects an edit's text as it gives the focus";
  // The edit wants characters, so 'm' without Alt is typed over the selected text and does not act
  // as the check box's mnemonic.
  press(dlg, WM_CHAR, 'm');
  EXPECT_EQ(text_of(GetDlgItem(dlg, kEdit)), "m");
  // A disabled default button takes no Enter.
  SendMessageA(dlg, DM_SETDEFID, kDisabled, 0);
  SetFocus(GetDlgItem(dlg, kEdit));
  heard().clear();
  press(dlg, WM_KEYDOWN, VK_RETURN);
  EXPECT_TRUE(heard().empty());
  // Messages for other windows are not the dialog's.
  Parent other;
  // Built by hand because press() would address the message to the focused window.
  MSG m{other.hwnd(), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessageA(dlg, &m));
  EXPECT_FALSE(IsDialogMessageA(dlg, nullptr));
  DestroyWindow(dlg);
}

// ---- The modal loop ----

constexpr UINT kTick = 1000;
// Private messages by which helper threads make ModalProc act on the dialog's own thread. kFinish
// + 100 is used as a message too, so a new one must not be WM_APP + 101.
constexpr UINT kFinish = WM_APP + 1;
constexpr UINT kDestroyOwner = WM_APP + 2;
constexpr UINT kQuit = WM_APP + 3;
constexpr UINT kNested = WM_APP + 4;

// State shared between the window procedures and the helper threads. The fields that helpers poll
// while the dialog runs are atomic. The plain ones are either set before the helpers start or read
// by the test's thread after the loop has returned.
struct Modal {
  std::atomic<HWND> dialog{nullptr};
  std::atomic<int> ticks{0};
  std::atomic<int> posted{0};
  std::atomic<int> ticks_while_disabled{0};
  std::atomic<HWND> inner{nullptr};
  HWND owner = nullptr;
  std::atomic<INT_PTR> nested_result{0};
  bool outer_disabled_meanwhile = false;
};
// Valid from SetUp to TearDown; both window procedures dereference it without a check.
Modal* g_modal = nullptr;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kTick) {
    // Counted before the tick itself, so a thread that has seen tick i also finds that tick's
    // disabled count in place.
    if (!IsWindowEnabled(hwnd)) ++g_modal->ticks_while_disabled;
    ++g_modal->ticks;
    return 0;
  }
  if (msg == WM_USER + 10) {  // what the helper process posts
    ++g_modal->posted;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Serves the outer and the inner dialog alike. The creation parameter tells them apart: 1 ends the
// dialog during initialisation, 2 marks the inner one, and 0 does neither.
INT_PTR CALLBACK ModalProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      // Keeps the first dialog's handle, so a nested one does not replace it. A test that runs
      // several dialogs in a row must set the field back to null, or its helper thread would post
      // to the previous window.
      if (g_modal->dialog == nullptr) g_modal->dialog = hwnd;
      if (lp == 1) EndDialog(hwnd, 77);  // ended before it is ever shown
      if (lp == 2) g_modal->inner = hwnd;
      return TRUE;
    case kFinish:
      EndDialog(hwnd, static_cast<INT_PTR>(wp));
      return TRUE;
    case kDestroyOwner:
      // A window can be destroyed only by the thread that created it, so the helper thread posts a
      // request and the dialog's thread does it.
      DestroyWindow(g_modal->owner);
      return TRUE;
    case kQuit:
      // The quit message goes to the queue of the calling thread, so this too must run on the
      // dialog's thread.
      PostQuitMessage(5);
      return TRUE;
    case kNested: {
      Bytes inner(dialog("Inner", {item("Button", "OK", IDOK, BS_DEFPUSHBUTTON, 5, 5, 40, 14)}));
      // Has to be posted before the next call, which does not return until the inner dialog ends.
      // The inner loop delivers it to the outer dialog, and by then the inner WM_INITDIALOG has
      // stored its handle.
      PostMessageA(hwnd, kFinish + 100, 0, 0);  // reaches the outer dialog while the inner one runs
      g_modal->nested_result = DialogBoxIndirectParamA(nullptr, inner.get(), hwnd, ModalProc, 2);
      return TRUE;
    }
    case kFinish + 100:
      // The outer dialog, under the inner one: disabled, and still hearing its messages.
      g_modal->outer_disabled_meanwhile = !IsWindowEnabled(hwnd);
      PostMessageA(g_modal->inner, kFinish, 8, 0);
      return TRUE;
    case WM_COMMAND:
      // The default handling of WM_CLOSE arrives here as a press of Cancel. OK does not end this
      // dialog.
      if (LOWORD(wp) == IDCANCEL) EndDialog(hwnd, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

class ModalDialogs : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    modal_ = std::make_unique<Modal>();
    g_modal = modal_.get();
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "ModalOwner";
    // The result is not checked: from the second test on the name is already registered, and the
    // window is made from the existing class.
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "ModalOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    g_modal->owner = owner_;
  }
  // Runs after a failed assertion too, so the real clock comes back for later tests. The owner may
  // already have been destroyed by the test. It goes before g_modal is cleared because its
  // procedure uses that pointer.
  void TearDown() override {
    k32::clock::set_manual(false);
    if (IsWindow(owner_)) DestroyWindow(owner_);
    g_modal = nullptr;
  }
  // Blocks the calling thread until the dialog ends and returns its result, so whatever is to end
  // it must be arranged first. The template bytes stay alive for the whole loop.
  INT_PTR run(LPARAM param = 0) {
    Bytes bytes(dialog("Modal", {item("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 5, 40, 14),
                                 item("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 50, 5, 40, 14)}));
    return DialogBoxIndirectParamA(nullptr, bytes.get(), owner_, ModalProc, param);
  }
  // Waits (boundedly) for a condition another thread brings about.
  static bool wait_for(const std::function<bool()>& done) {
    // Gives up after 30000 sleeps of 1 ms, at least 30 seconds. The condition is tested once more
    // at the end, so one met during the last sleep still counts.
    for (int i = 0; i < 30000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  }
  std::unique_ptr<Modal> modal_;
  HWND owner_ = nullptr;
};

TEST_F(ModalDialogs, OwnerTimersAndPostsFromAnotherProcessKeepComing) {
  k32::clock::set_manual(true);
  ASSERT_EQ(SetTimer(owner_, kTick, 70, nullptr), kTick);
  std::thread driver([&] {
    ASSERT_TRUE(wait_for([&] { return g_modal->dialog.load() != nullptr; }));
    // One step of 70,000 microseconds is exactly the timer's 70 ms period. Each tick is awaited
    // before the clock moves on, because timer messages do not pile up: two periods passed at once
    // could give a single WM_TIMER.
    for (int i = 1; i <= 5; ++i) {
      k32::clock::advance_us(70'000);
      ASSERT_TRUE(wait_for([&] { return g_modal->ticks.load() >= i; })) << "tick " << i;
    }
    user32_test::Child child({"post", std::to_string(reinterpret_cast<uintptr_t>(owner_)), "3"});
    EXPECT_EQ(child.wait(), 0);
    ASSERT_TRUE(wait_for([&] { return g_modal->posted.load() >= 3; }));
    PostMessageA(g_modal->dialog, kFinish, IDOK, 0);
  });
  INT_PTR result = run();
  driver.join();
  EXPECT_EQ(result, IDOK);
  // Equal counts mean that the owner was disabled at every tick it received, so the timer messages
  // came through the modal loop.
  EXPECT_EQ(g_modal->ticks_while_disabled.load(), g_modal->ticks.load());
  EXPECT_GE(g_modal->ticks.load(), 5);
  EXPECT_TRUE(IsWindowEnabled(owner_)) << "the owner takes input again";
  EXPECT_FALSE(IsWindow(g_modal->dialog));
  KillTimer(owner_, kTick);
}

TEST_F(ModalDialogs, EndsOnEndDialogOnCloseOnQuitAndWhenItsOwnerGoes) {
  // Ended inside WM_INITDIALOG: the loop never runs.
  EXPECT_EQ(run(1), 77);
  EXPECT_TRUE(IsWindowEnabled(owner_));

  // WM_CLOSE becomes IDCANCEL.
  g_modal->dialog = nullptr;
  std::thread closer([&] {
    ASSERT_TRUE(wait_for([&] { return g_modal->dialog.load() != nullptr; }));
    PostMessageA(g_modal->dialog, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(run(), IDCANCEL);
  closer.join();

  // WM_QUIT ends the loop and is put back for the loop outside.
  g_modal->dialog = nullptr;
  std::thread quitter([&] {
    ASSERT_TRUE(wait_for([&] { return g_modal->dialog.load() != nullptr; }));
    PostMessageA(g_modal->dialog, kQuit, 0, 0);
  });
  EXPECT_EQ(run(), 0);
  quitter.join();
  MSG m;
  // Takes WM_QUIT out of the queue, where it would end the next modal loop at once. The exit code
  // 5 must have survived being put back.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_TRUE(IsWindowEnabled(owner_));

  // The owner destroyed under the dialog takes the dialog with it.
  g_modal->dialog = nullptr;
  std::thread destroyer([&] {
    ASSERT_TRUE(wait_for([&] { return g_modal->dialog.load() != nullptr; }));
    PostMessageA(g_modal->dialog, kDestroyOwner, 0, 0);
  });
  // No EndDialog call happens here; the loop notices that its window is gone and returns 0.
  EXPECT_EQ(run(), 0);
  destroyer.join();
  EXPECT_FALSE(IsWindow(owner_));
  EXPECT_FALSE(IsWindow(g_modal->dialog));
}

// The outer dialog gets kNested and opens the inner one, then hears kFinish + 100 while disabled
// and posts kFinish with 8 to it. Once that 8 is stored, the finisher thread ends the outer dialog
// with 9.
TEST_F(ModalDialogs, NestedModalLoopsDisableEachOwnerInTurn) {
  g_modal->dialog = nullptr;
  std::thread starter([&] {
    ASSERT_TRUE(wait_for([&] { return g_modal->dialog.load() != nullptr; }));
    PostMessageA(g_modal->dialog, kNested, 0, 0);
  });
  // The inner dialog ends with 8 (posted by the outer one while it was
  // disabled); the outer one is then ended by a second kFinish.
  std::thread finisher([&] {
    // The result is stored after the inner call has returned, so this wait makes sure that the
    // outer dialog is no longer inside the nested loop.
    ASSERT_TRUE(wait_for([&] { return g_modal->nested_result == 8; }));
    PostMessageA(g_modal->dialog, kFinish, 9, 0);
  });
  EXPECT_EQ(run(), 9);
  starter.join();
  finisher.join();
  EXPECT_EQ(g_modal->nested_result.load(), 8);
  EXPECT_TRUE(g_modal->outer_disabled_meanwhile);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace
