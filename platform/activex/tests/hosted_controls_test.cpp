// The hosted controls: a dialog template hosts them by class id with their
// initial properties; their properties by dispatch id; the dial's events
// (every change of its value, from anyone, and no write of the same value);
// and what they tell tools outside the process.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "control_state.h"
#include "hosted_controls.h"

using namespace dialog_test;

namespace {

struct Raised {
  UINT id;
  DISPID dispid;
  int value;  // event 1: the new value; else 0
  bool operator==(const Raised& o) const { return id == o.id && dispid == o.dispid && value == o.value; }
};

std::vector<Raised>& raised() {
  // The log is shared by all tests because HostProc is a plain callback with no pointer to the
  // fixture; SetUp empties it.
  static std::vector<Raised> r;
  return r;
}

// A page's write from inside the event (as a pan dial's handler recolours it).
HWND g_recolour = nullptr;

INT_PTR CALLBACK HostProc(HWND, UINT msg, WPARAM, LPARAM lp) {
  if (msg == AXN_EVENT) {
    auto* e = reinterpret_cast<AXEVENT*>(lp);
    int v = 0;
    // The argument is read only when its type says it is the address of a short; other events are
    // logged with 0.
    if (e->dispid == AX_DIAL_CHANGE && e->cArgs == 1 && e->vt[0] == (VT_I2 | VT_BYREF)) v = *static_cast<short*>(e->pArg[0]);
    raised().push_back({e->idFrom, e->dispid, v});
    if (g_recolour != nullptr) {
      AXPROPERTY colour{VT_I4, v == 50 ? 0xFFFFFF : 0x0000FF, nullptr, 0};
      // Sent while the dial is still inside its own change event, so the dial has to accept a
      // property write at that moment. Colour writes raise no event, so this does not call itself
      // again.
      SendMessageA(g_recolour, AXM_SETPROPERTY, AX_DIAL_COLOR, reinterpret_cast<LPARAM>(&colour));
    }
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

LONG get(HWND control, DISPID id) {
  // The odd start value shows up if the control answers without filling in lVal.
  AXPROPERTY p{VT_EMPTY, -12345, nullptr, 0};
  EXPECT_TRUE(SendMessageA(control, AXM_GETPROPERTY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&p)))
      << "property " << id;
  return p.lVal;
}

BOOL put(HWND control, DISPID id, LONG v, VARTYPE vt = VT_I2) {
  AXPROPERTY p{vt, v, nullptr, 0};
  return static_cast<BOOL>(SendMessageA(control, AXM_SETPROPERTY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&p)));
}

std::map<std::string, std::string> state_of(HWND control) {
  std::map<std::string, std::string> out;
  std::string text = user32::controls::describe(control);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // With no final newline end is npos, and the length npos - at takes the rest of the text.
    std::string line = text.substr(at, end - at);
    if (size_t eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

class HostedControls : public ::testing::Test {
 protected:
  void SetUp() override {
    user32_test::shared_machine();
    // The classes must exist before a template names them, or creating the dialog fails.
    ASSERT_TRUE(AxRegisterControls());
    raised().clear();
    g_recolour = nullptr;
  }
  void TearDown() override {
    // dialog_ is still null when creation failed or the test did not use host.
    if (dialog_) DestroyWindow(dialog_);
  }
  HWND host(std::vector<res::DialogItem> items) {
    Bytes t("Host", std::move(items));
    dialog_ = CreateDialogIndirectParamA(nullptr, t.get(), nullptr, HostProc, 0);
    return dialog_;
  }
  HWND dialog_ = nullptr;
};

TEST_F(HostedControls, ATemplateHostsEachByClassIdWithItsInitialProperties) {
  // 239 lies above the default maximum of 100, so it is kept only if the range is in place before
  // the value is put. The second dial gives no range and stays in 0..100.
  HWND d = host({item(AX_CLASS_DIAL, "", 1131, WS_TABSTOP, 10, 10, 30, 30, {"17=0", "18=255", "8=239", "13=0x00FFFFFF"}),
                 item(AX_CLASS_DIAL, "", 2051, 0, 50, 10, 20, 20, {"8=50"}),
                 item(AX_CLASS_TEXT, "", 1138, 0, 10, 50, 40, 10, {"-518=-INF", "2=255", "1=0x00E4F0"}),
                 item(AX_CLASS_INDICATOR, "", 2060, 0, 60, 50, 8, 60, {"14=100", "15=0", "13=39"})});
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(raised().empty()) << "initial values are no change";
  HWND master = GetDlgItem(d, 1131), pan = GetDlgItem(d, 2051), text = GetDlgItem(d, 1138), bar = GetDlgItem(d, 2060);
  EXPECT_EQ(get(master, AX_DIAL_VALUE), 239) << "the value given before its range is kept";
  EXPECT_EQ(get(master, AX_DIAL_MAX), 255);
  EXPECT_EQ(get(master, AX_DIAL_COLOR), 0xFFFFFF);
  EXPECT_EQ(get(pan, AX_DIAL_PAN_VALUE), 50) << "properties 8 and 16 are one value";
  char caption[32] = {};
  // cchVal counts the closing NUL, and sizeof equals that count because a char is one byte.
  AXPROPERTY p{VT_EMPTY, 0, caption, sizeof caption};
  ASSERT_TRUE(SendMessageA(text, AXM_GETPROPERTY, static_cast<WPARAM>(DISPID_CAPTION), reinterpret_cast<LPARAM>(&p)));
  EXPECT_EQ(p.vt, VT_BSTR);
  EXPECT_STREQ(caption, "-INF");
  EXPECT_EQ(get(text, AX_TEXT_FORECOLOR), 255);
  EXPECT_EQ(get(text, AX_TEXT_BACKCOLOR), 0x00E4F0);
  EXPECT_EQ(get(bar, AX_INDICATOR_VALUE), 39);

  // What a tool outside the process reads.
  auto s = state_of(master);
  EXPECT_EQ(s["class"], AX_CLASS_DIAL);
  EXPECT_EQ(s["prop8"], "239");
  EXPECT_EQ(s["prop13"], "0xFFFFFF");
  EXPECT_EQ(state_of(text)["prop-518"], "-INF");
  EXPECT_EQ(state_of(text)["text"], "-INF") << "the caption is the window's text";
  EXPECT_EQ(state_of(bar)["prop14"], "100");
}

TEST_F(HostedControls, ATemplateNamingAnUnknownClassIdFails) {
  // One control whose class is not registered makes the whole dialog fail, so the result is a null
  // window and not a dialog with a gap.
  Bytes t("Host", {item("{00000000-0000-0000-0000-000000000001}", "", 1, 0, 1, 1, 10, 10)});
  EXPECT_EQ(CreateDialogIndirectParamA(nullptr, t.get(), nullptr, HostProc, 0), nullptr);
}

TEST_F(HostedControls, TheDialRaisesAChangeForEveryNewValueFromAnySource) {
  HWND d = host({item(AX_CLASS_DIAL, "", 2051, WS_TABSTOP, 10, 10, 40, 40, {"8=50"})});
  ASSERT_NE(d, nullptr);
  HWND dial = GetDlgItem(d, 2051);
  // From here on each event makes HostProc write the colour, so all the cases also run with a
  // write inside the event.
  g_recolour = dial;
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<Raised> expected;
    int value;
  };
  // The cases run in order on one dial, and each starts from the value the last one left, so
  // moving or removing one changes what the later ones should expect.
  const Case cases[] = {
      {"a write of the same value", [&] { put(dial, AX_DIAL_PAN_VALUE, 50); }, {}, 50},
      {"a write of a new value", [&] { put(dial, AX_DIAL_PAN_VALUE, 20, VT_I4); }, {{2051, 1, 20}}, 20},
      {"a write past the range is clamped", [&] { put(dial, AX_DIAL_VALUE, 500); }, {{2051, 1, 100}}, 100},
      {"the key past the end changes nothing", [&] { key(dial, VK_UP); }, {}, 100},
      {"keys", [&] { key(dial, VK_DOWN); key(dial, VK_NEXT); }, {{2051, 1, 99}, {2051, 1, 89}}, 89},
      {"a drag up by 3 then back by 1",
       [&] {
         // Starting at 89, y from 20 to 17 gives 92 and then y 18 gives 91, since both count from
         // the press. The sideways move to x 25 has no effect.
         SendMessageA(dial, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
         SendMessageA(dial, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 17));
         SendMessageA(dial, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(25, 18));
         SendMessageA(dial, WM_LBUTTONUP, 0, MAKELPARAM(25, 18));
         // After the release a move must do nothing, though y 0 would mean +20 during a drag.
         SendMessageA(dial, WM_MOUSEMOVE, 0, MAKELPARAM(25, 0));
       },
       {{2051, 1, 92}, {2051, 1, 91}}, 91},
      {"the wheel, a notch down", [&] { SendMessageA(dial, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0); }, {{2051, 1, 90}}, 90},
      {"a double click raises its own event", [&] { SendMessageA(dial, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5)); },
       {{2051, DISPID_DBLCLICK, 0}}, 90},
      {"a narrower range clamps the value", [&] { put(dial, AX_DIAL_MAX, 60); }, {{2051, 1, 60}}, 60},
  };
  for (const Case& c : cases) {
    raised().clear();
    c.act();
    // Comparing the whole list also catches extra, missing or out-of-order events, which the final
    // value alone would hide.
    EXPECT_EQ(raised(), c.expected) << c.what;
    EXPECT_EQ(get(dial, AX_DIAL_VALUE), c.value) << c.what;
  }
  // The last event carried 60, so the handler wrote 0x0000FF; the write of 50 below makes it
  // choose 0xFFFFFF.
  EXPECT_EQ(get(dial, AX_DIAL_COLOR), 0x0000FF) << "the handler's write inside the event took effect";
  put(dial, AX_DIAL_VALUE, 50);
  EXPECT_EQ(get(dial, AX_DIAL_COLOR), 0xFFFFFF);
}

TEST_F(HostedControls, PropertiesTheyDoNotHaveOrCannotTakeAreRefused) {
  // The indicator gets three kinds of damage: no equals sign, no id before it, and a value that is
  // not a number. creation_properties drops the first two, and put refuses the third, which leaves
  // the default 0.
  HWND d = host({item(AX_CLASS_DIAL, "", 1, 0, 1, 1, 20, 20), item(AX_CLASS_TEXT, "", 2, 0, 30, 1, 20, 10),
                 item(AX_CLASS_INDICATOR, "", 3, 0, 60, 1, 8, 40, {"nonsense", "=5", "13=x"})});
  ASSERT_NE(d, nullptr);
  AXPROPERTY p{VT_EMPTY, 0, nullptr, 0};
  for (int id : {1, 2, 3})
    EXPECT_FALSE(SendMessageA(GetDlgItem(d, id), AXM_GETPROPERTY, 99, reinterpret_cast<LPARAM>(&p))) << id;
  // VT_EMPTY carries no number, so the put is refused before the value is touched.
  EXPECT_FALSE(put(GetDlgItem(d, 1), AX_DIAL_VALUE, 0, VT_EMPTY));
  char not_number[] = "many";
  AXPROPERTY text{VT_BSTR, 0, not_number, 0};
  EXPECT_FALSE(SendMessageA(GetDlgItem(d, 3), AXM_SETPROPERTY, AX_INDICATOR_VALUE, reinterpret_cast<LPARAM>(&text)));
  EXPECT_EQ(get(GetDlgItem(d, 3), AX_INDICATOR_VALUE), 0) << "damaged creation data is left out";
  EXPECT_EQ(SendMessageA(GetDlgItem(d, 1), AXM_GETPROPERTY, AX_DIAL_VALUE, 0), 0) << "no answer without a buffer";
}

}  // namespace
