// Mouse and keyboard input as the screen gives it to a window's thread:
// client coordinates and MK_ flags, double clicks, activation by a click,
// capture, disabled windows, the focus, key repeats and the key state.
#include "screen_access.h"
#include "window_layer_fixture.h"

using namespace layer_test;
namespace screen = user32::screen;

namespace {

// Gives each test an active top-level window with one child and an empty message record. Tests
// inject events for top_ through the screen functions, pump, and then read what seen() recorded
// for each window.
class Input : public WindowLayer {
 protected:
  void SetUp() override {
    WindowLayer::SetUp();
    // The border takes 1 pixel on each side, which leaves a client area of 80 by 60. The child
    // covers its right half, from x 40 on, so a point with a smaller x belongs to top_ itself.
    top_ = make(WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100, 82, 62);
    child_ = make(WS_CHILD | WS_VISIBLE, 40, 0, 40, 60, top_);
    // Messages still queued from making the windows are handled before the record is cleared.
    // Otherwise they would turn up in the middle of a test.
    pump();
    seen().clear();
  }
  // The screen point of a point of a window's client area.
  static POINT at(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
  }
  // WM_CAPTURECHANGED lies outside the mouse message range and is added by hand. Side messages
  // such as WM_SETCURSOR and WM_MOUSEACTIVATE are left out, so tests can compare exact lists.
  std::vector<Seen> mouse_messages() {
    std::vector<Seen> out;
    for (const Seen& s : seen())
      if ((s.msg >= WM_MOUSEFIRST && s.msg <= WM_MOUSELAST) || s.msg == WM_CAPTURECHANGED) out.push_back(s);
    return out;
  }
  HWND top_ = nullptr, child_ = nullptr;
};

TEST_F(Input, MouseMessagesCarryClientPointsAndTheFlagsOfTheMoment) {
  ASSERT_TRUE(screen::mouse_move(top_, at(child_, 10, 20)));
  ASSERT_TRUE(screen::mouse_button(top_, at(child_, 10, 20), 1, true));
  ASSERT_TRUE(screen::key(top_, VK_SHIFT, true));
  ASSERT_TRUE(screen::mouse_button(top_, at(child_, 11, 21), 2, true));
  ASSERT_TRUE(screen::mouse_button(top_, at(child_, 11, 21), 1, false));
  ASSERT_TRUE(screen::mouse_button(top_, at(top_, 5, 6), 2, false));
  ASSERT_TRUE(screen::key(top_, VK_SHIFT, false));
  pump();
  struct Want {
    HWND hwnd;
    UINT msg;
    int x, y;
    WPARAM mk;
  };
  // The flags are those at the time of each event, not at the time of reading: Shift is already up
  // before the pump, yet three rows carry MK_SHIFT. A press includes its own button and a release
  // no longer does.
  const Want want[] = {
      {child_, WM_MOUSEMOVE, 10, 20, 0},
      {child_, WM_LBUTTONDOWN, 10, 20, MK_LBUTTON},
      {child_, WM_RBUTTONDOWN, 11, 21, MK_LBUTTON | MK_RBUTTON | MK_SHIFT},
      {child_, WM_LBUTTONUP, 11, 21, MK_RBUTTON | MK_SHIFT},
      {top_, WM_RBUTTONUP, 5, 6, MK_SHIFT},
  };
  std::vector<Seen> got = mouse_messages();
  // The count is exact, so an extra mouse message fails the test. It also keeps the loop below
  // within the bounds of want.
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].hwnd, want[i].hwnd) << "message " << i;
    EXPECT_EQ(got[i].msg, want[i].msg) << "message " << i;
    EXPECT_EQ(got[i].lparam, MAKELPARAM(want[i].x, want[i].y)) << "message " << i;
    EXPECT_EQ(got[i].wparam, want[i].mk) << "message " << i;
  }
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS)) << "WM_SETCURSOR set the class's cursor";
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, at(top_, 5, 6).x);
}

TEST_F(Input, DoubleClicksNeedTheClassStyleTheTimeAndThePlace) {
  HWND dbl = make(WS_POPUP | WS_VISIBLE, 300, 100, 50, 50, nullptr, RGB(0, 0, 0), "LayerDbl");
  HWND plain = make(WS_POPUP | WS_VISIBLE, 400, 100, 50, 50);
  struct Case {
    const char* what;
    HWND hwnd;
    DWORD gap_ms;
    int dx;
    UINT second;
  };
  // The gap is the time from the first release to the second press, and dx is how far the second
  // press is shifted. Each of the last three rows breaks one condition and must give a plain
  // press.
  const Case cases[] = {
      {"a class with CS_DBLCLKS", dbl, 1, 0, WM_LBUTTONDBLCLK},
      {"a class without", plain, 1, 0, WM_LBUTTONDOWN},
      {"too late", dbl, 600, 0, WM_LBUTTONDOWN},
      {"too far", dbl, 1, 3, WM_LBUTTONDOWN},
  };
  // The clicks carry made-up times, so the late case needs no real waiting.
  DWORD t = screen::now() + 100000;  // far from any earlier click
  for (const Case& c : cases) {
    pump();
    seen().clear();
    POINT p = at(c.hwnd, 20, 20), q{p.x + c.dx, p.y};
    // Ten seconds between rows keep the last press of one row from pairing with the first press of
    // the next.
    t += 10000;
    screen::mouse_button(c.hwnd, p, 1, true, t);
    screen::mouse_button(c.hwnd, p, 1, false, t + 1);
    screen::mouse_button(c.hwnd, q, 1, true, t + 1 + c.gap_ms);
    screen::mouse_button(c.hwnd, q, 1, false, t + 2 + c.gap_ms);
    screen::mouse_button(c.hwnd, q, 1, true, t + 3 + c.gap_ms);
    pump();
    std::vector<UINT> got = messages_to(c.hwnd, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
    ASSERT_EQ(got.size(), 5u) << c.what;
    EXPECT_EQ(got[2], c.second) << c.what;
    // After a double click the third press, 2 ms later, must be a plain one. In the other rows it
    // may pair with the second press, so its kind is left open by comparing it with itself.
    EXPECT_EQ(got[4], c.second == WM_LBUTTONDBLCLK ? static_cast<UINT>(WM_LBUTTONDOWN) : got[4])
        << c.what << ": the press after a double click starts over";
    // The button is let go so that it is not still held when the next row starts.
    screen::mouse_button(c.hwnd, q, 1, false, t + 4 + c.gap_ms);
  }
}

TEST_F(Input, AClickActivatesAnInactiveWindow) {
  HWND other = make(WS_POPUP | WS_VISIBLE, 500, 100, 50, 50);
  // The window made last has taken the activation from top_. Without that the click would have
  // nothing to activate.
  ASSERT_EQ(GetActiveWindow(), other);
  seen().clear();
  screen::mouse_button(top_, at(child_, 5, 5), 1, true);
  screen::mouse_button(top_, at(child_, 5, 5), 1, false);
  pump();
  // The question whether to activate must reach the child before the press does, and the exact
  // list also shows that the press is still delivered after the activation.
  EXPECT_EQ(messages_to(child_, {WM_MOUSEACTIVATE, WM_LBUTTONDOWN}),
            (std::vector<UINT>{WM_MOUSEACTIVATE, WM_LBUTTONDOWN}));
  const Seen* a = last(top_, WM_ACTIVATE);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LOWORD(a->wparam), WA_CLICKACTIVE);
  EXPECT_EQ(GetActiveWindow(), top_);
  EXPECT_EQ(LOWORD(last(other, WM_ACTIVATE)->wparam), WA_INACTIVE);
}

TEST_F(Input, TheCaptureTakesWhatWaitedWhenItWasSet) {
  // Queued for the window under the mouse; the thread takes the mouse for
  // its child before it reads the event (a press whose handler captures,
  // with the release already waiting).
  screen::mouse_move(top_, at(top_, 5, 6));
  // The event is already queued for top_ at this point. The receiver is therefore settled when the
  // message is read, not when the input arrives.
  SetCapture(child_);
  pump();
  EXPECT_TRUE(messages_to(top_, {WM_MOUSEMOVE}).empty());
  const Seen* m = last(child_, WM_MOUSEMOVE);
  ASSERT_NE(m, nullptr);
  // The x is 5 - 40 = -35, stored in the low word as 0xFFDD. Code that reads it has to treat the
  // word as signed.
  EXPECT_EQ(m->lparam, MAKELPARAM(5 - 40, 6)) << "in the capture window's coordinates";
  ReleaseCapture();
}

TEST_F(Input, CaptureTakesTheMouseOutsideAndDisabledWindowsTakeNone) {
  SetCapture(child_);
  EXPECT_EQ(GetCapture(), child_);
  screen::mouse_move(top_, at(child_, -30, 100));
  pump();
  const Seen* m = last(child_, WM_MOUSEMOVE);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lparam, MAKELPARAM(-30, 100)) << "outside its client area, the capture window still hears";
  ReleaseCapture();
  EXPECT_NE(last(child_, WM_CAPTURECHANGED), nullptr);

  seen().clear();
  EnableWindow(child_, FALSE);
  screen::mouse_button(top_, at(child_, 5, 5), 1, true);
  screen::mouse_button(top_, at(child_, 5, 5), 1, false);
  pump();
  EXPECT_TRUE(messages_to(child_, {WM_LBUTTONDOWN}).empty());
  ASSERT_FALSE(messages_to(top_, {WM_LBUTTONDOWN}).empty()) << "a disabled child lets the click through to its parent";
  // The child's point 5,5 is 45,5 in the parent, because the coordinates are worked out again for
  // the window that receives the click.
  EXPECT_EQ(last(top_, WM_LBUTTONDOWN)->lparam, MAKELPARAM(45, 5));

  seen().clear();
  EnableWindow(top_, FALSE);
  screen::mouse_button(top_, at(top_, 5, 5), 1, true);
  screen::mouse_button(top_, at(top_, 5, 5), 1, false);
  pump();
  EXPECT_TRUE(mouse_messages().empty()) << "a disabled window takes no clicks";
  EnableWindow(top_, TRUE);
  EnableWindow(child_, TRUE);
}

TEST_F(Input, HeldKeysRepeatWithoutKeyUpsAndTheKeyStateFollowsTheMessages) {
  SetFocus(child_);
  ASSERT_EQ(GetFocus(), child_);
  seen().clear();
  screen::key(top_, VK_RIGHT, true);
  // A negative value means that the top bit is set and the key is down. The two calls differ here
  // because nothing has been read from the queue yet.
  EXPECT_LT(GetAsyncKeyState(VK_RIGHT), 0) << "the physical state follows at once";
  EXPECT_GE(GetKeyState(VK_RIGHT), 0) << "the thread's state waits for the message";
  screen::key(top_, VK_RIGHT, true, true);
  screen::key(top_, VK_RIGHT, true, true);
  screen::key(top_, VK_RIGHT, false);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // Taking the message out of the queue is what changes the thread's key state. It is already down
  // here, before the message is dispatched.
  EXPECT_LT(GetKeyState(VK_RIGHT), 0);
  DispatchMessageA(&msg);
  pump();
  EXPECT_GE(GetKeyState(VK_RIGHT), 0);
  std::vector<Seen> keys;
  for (const Seen& s : seen())
    if (s.hwnd == child_ && (s.msg == WM_KEYDOWN || s.msg == WM_KEYUP)) keys.push_back(s);
  ASSERT_EQ(keys.size(), 4u);
  const UINT scan = MapVirtualKeyA(VK_RIGHT, MAPVK_VK_TO_VSC);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(keys[i].msg, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(keys[i].wparam, static_cast<WPARAM>(VK_RIGHT));
    // The value is made unsigned before the shifts, since a key up has bit 31 set and a signed
    // shift would bring in extra ones.
    auto lp = static_cast<uint32_t>(keys[i].lparam);
    EXPECT_EQ(lp & 0xFFFF, 1u) << "repeat count";
    EXPECT_EQ((lp >> 16) & 0xFF, scan);
    EXPECT_EQ((lp >> 24) & 1, 1u) << "an arrow of its own block is an extended key";
    // Bit 30 tells whether the key was down before. It is clear for the first press and set for
    // the two repeats, which is how a handler can tell them apart.
    EXPECT_EQ((lp >> 30) & 1, i == 0 ? 0u : 1u) << "previous state, down " << i;
  }
  EXPECT_EQ(keys[3].msg, static_cast<UINT>(WM_KEYUP));
  EXPECT_EQ(static_cast<uint32_t>(keys[3].lparam) >> 30, 3u) << "previous state and transition set";
}

TEST_F(Input, CharactersShiftsAndTheSystemKeys) {
  SetFocus(child_);
  seen().clear();
  screen::key(top_, VK_SHIFT, true);
  screen::key(top_, 'A', true);
  screen::key(top_, 'A', false);
  screen::key(top_, VK_SHIFT, false);
  screen::key(top_, '2', true);
  screen::key(top_, '2', false);
  screen::key(top_, VK_MENU, true);
  screen::key(top_, 'X', true);
  screen::key(top_, 'X', false);
  screen::key(top_, VK_MENU, false);
  pump();
  std::vector<WPARAM> chars;
  for (const Seen& s : seen())
    if (s.hwnd == child_ && s.msg == WM_CHAR) chars.push_back(s.wparam);
  // Shift makes the first character a capital and is up again before the 2. The X pressed with Alt
  // arrives as WM_SYSCHAR, so it does not appear in this list.
  EXPECT_EQ(chars, (std::vector<WPARAM>{'A', '2'}));
  const Seen* sys = last(child_, WM_SYSKEYDOWN);
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(sys->wparam, static_cast<WPARAM>('X'));
  EXPECT_TRUE(sys->lparam & (1 << 29)) << "Alt is down";
  const Seen* syschar = last(child_, WM_SYSCHAR);
  ASSERT_NE(syschar, nullptr);
  // The key message names the key by its capital letter, while the character follows the Shift
  // state, which is up by now, so it is a small x.
  EXPECT_EQ(syschar->wparam, static_cast<WPARAM>('x'));

  SetFocus(nullptr);
  seen().clear();
  screen::key(top_, VK_F5, true);
  screen::key(top_, VK_F5, false);
  pump();
  EXPECT_EQ(messages_to(top_, {WM_KEYDOWN, WM_SYSKEYDOWN}), std::vector<UINT>{WM_SYSKEYDOWN})
      << "without a focus, keys go to the active window as system keys";
}

TEST_F(Input, TheFocusMovesWithKillFocusBeforeSetFocus) {
  SetFocus(top_);
  seen().clear();
  EXPECT_EQ(SetFocus(child_), top_);
  std::vector<Seen> order;
  for (const Seen& s : seen())
    if (s.msg == WM_KILLFOCUS || s.msg == WM_SETFOCUS) order.push_back(s);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].hwnd, top_);
  EXPECT_EQ(order[0].msg, static_cast<UINT>(WM_KILLFOCUS));
  // Each of the two messages names the other window involved: the loser is told who gets the
  // focus, and the winner who had it.
  EXPECT_EQ(order[0].wparam, reinterpret_cast<WPARAM>(child_));
  EXPECT_EQ(order[1].hwnd, child_);
  EXPECT_EQ(order[1].wparam, reinterpret_cast<WPARAM>(top_));
  EnableWindow(top_, FALSE);
  EXPECT_EQ(GetFocus(), nullptr) << "disabling takes the focus from the window and its children";
  // Null alone does not prove a refusal, since nothing had the focus before. The GetFocus check
  // after it does.
  EXPECT_EQ(SetFocus(child_), nullptr);
  EXPECT_EQ(GetFocus(), nullptr) << "a window in a disabled one cannot take the focus";
  EnableWindow(top_, TRUE);
}

TEST_F(Input, TheCursorStaysInsideClipCursor) {
  RECT box{200, 200, 300, 250};
  ASSERT_TRUE(ClipCursor(&box));
  SetCursorPos(10, 400);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 200);
  // The right and bottom edges of the box are outside it, so a y of 400 is pulled back to 249 and
  // not to 250.
  EXPECT_EQ(p.y, 249);
  screen::mouse_move(top_, POINT{0, 0});
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 200) << "injected moves are held inside too";
  RECT got;
  GetClipCursor(&got);
  EXPECT_TRUE(EqualRect(&got, &box));
  // Null lifts the limit, so that the next move is held by the edges of the screen alone.
  ClipCursor(nullptr);
  SetCursorPos(5000, -7);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, GetSystemMetrics(SM_CXSCREEN) - 1) << "and always inside the screen";
  EXPECT_EQ(p.y, 0);
}

TEST_F(Input, NonsenseReachesNothingAndCrashesNothing) {
  HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FF20031));
  EXPECT_FALSE(screen::mouse_move(bogus, POINT{1, 1}));
  EXPECT_FALSE(screen::mouse_button(top_, POINT{1, 1}, 7, true)) << "no such button";
  EXPECT_FALSE(screen::key(top_, 0, true)) << "no key 0";
  // The same child does receive input when the event is given to its top-level window, as in the
  // tests above.
  EXPECT_FALSE(screen::key(child_, 'A', true)) << "input goes to top-level windows";
  EXPECT_FALSE(screen::wait_idle(bogus, 10));
  // The default procedure takes null pointers where pointers belong.
  for (UINT msg : {WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO})
    for (WPARAM wp : {WPARAM(0), WPARAM(1)}) DefWindowProcA(top_, msg, wp, 0);
  // The values stand for the points 0,0 and -1,-1 and for the largest positive coordinates,
  // 32767,32767.
  for (LPARAM lp : {LPARAM(0), LPARAM(-1), LPARAM(0x7FFF7FFF)}) {
    DefWindowProcA(top_, WM_NCHITTEST, 0, lp);
    DefWindowProcA(top_, WM_SETCURSOR, reinterpret_cast<WPARAM>(top_), lp);
    DefWindowProcA(top_, WM_NCLBUTTONDBLCLK, HTNOWHERE, lp);
    DefWindowProcA(top_, WM_SYSCOMMAND, 0x1234, lp);
  }
  // The window starts at 100,100, so the screen's corner lies outside it.
  EXPECT_EQ(DefWindowProcA(top_, WM_NCHITTEST, 0, MAKELPARAM(0, 0)), HTNOWHERE);
  pump();
  EXPECT_TRUE(IsWindow(top_));
}

}  // namespace
