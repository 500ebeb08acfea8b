// Message boxes with a face: answered from the machine's answer script, or
// shown until their buttons answer them.
#include <windows.h>
#include <winuser.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "answer_script.h"
#include "dialog_fixture.h"

using namespace dialog_test;

namespace {

// Tests MessageBoxA both with queued answers and with a box on the screen. add_answer queues
// replies that later boxes use up in order, and the reply "wait" makes the box appear. MessageBoxA
// then blocks its caller, so a second thread finds the box by caption with wait_for_box and
// presses its buttons. Each test should queue just what its boxes take, as a leftover answer could
// reach a later box. log_text returns the whole message box log, or an empty string if it cannot
// be opened.
std::string log_text() {
  std::ifstream in(user32_test::shared_machine().root() / "log" / "messagebox.log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The box with this caption once it is on the screen (another thread waits in MessageBoxA).
HWND wait_for_box(const char* caption) {
  // Gives up with null after 30000 rounds of at least a millisecond, about half a minute or more.
  for (int i = 0; i < 30000; ++i) {
    HWND h = FindWindowA("#32770", caption);
    if (h && IsWindowVisible(h)) return h;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return nullptr;
}

TEST(MessageBoxFaces, TheAnswerScriptAnswersInTurn) {
  user32_test::shared_machine();
  ASSERT_TRUE(user32::add_answer("messagebox", "IDNO"));
  ASSERT_TRUE(user32::add_answer("open", "C:\\x.prs"));  // another kind is left for its own box
  ASSERT_TRUE(user32::add_answer("messagebox", "7"));
  ASSERT_TRUE(user32::add_answer("messagebox", "IDRETRY"));  // no such button: the default
  EXPECT_EQ(MessageBoxA(nullptr, "first", "Script", MB_YESNOCANCEL), IDNO);
  // The queued "7" is the number of IDNO; the "open" answer queued before it is passed over.
  EXPECT_EQ(MessageBoxA(nullptr, "second", "Script", MB_YESNO), IDNO);
  // IDRETRY is not among OK and Cancel, and MB_DEFBUTTON2 makes Cancel the default.
  EXPECT_EQ(MessageBoxA(nullptr, "third", "Script", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "fourth", "Script", MB_OK), IDOK) << "the script is used up: the machine setting";
  EXPECT_EQ(user32::take_answer("open").value_or(""), "C:\\x.prs");
  EXPECT_FALSE(user32::take_answer("open"));
  EXPECT_FALSE(user32::add_answer("bad kind", "x"));
  EXPECT_FALSE(user32::add_answer("messagebox", "two\nlines"));
}

// Filled by the second thread while the box is up and compared after the join, when the box is
// gone.
struct Face {
  bool has_ok = false, has_cancel = false, has_yes = false, has_no = false;
  std::string text;
  HWND focus = nullptr;
  bool icon = false;
  bool owner_disabled = false;
};

TEST(MessageBoxFaces, AWaitingBoxShowsItsPartsAndTakesItsButtons) {
  Parent owner;
  ShowWindow(owner.hwnd(), SW_SHOW);
  ASSERT_TRUE(user32::add_answer("messagebox", "wait"));
  Face face;
  std::thread user([&] {
    HWND box = wait_for_box("Quenalto Control Panel Error");
    ASSERT_NE(box, nullptr);
    face.has_yes = GetDlgItem(box, IDYES) != nullptr;
    face.has_no = GetDlgItem(box, IDNO) != nullptr;
    face.has_ok = GetDlgItem(box, IDOK) != nullptr;
    face.text = text_of(GetDlgItem(box, 0xFFFF));
    face.icon = GetDlgItem(box, 20) != nullptr;
    // The owner is disabled while the box is up; the check after the join sees it enabled again.
    face.owner_disabled = !IsWindowEnabled(owner.hwnd());
    SendMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
  });
  int answer = MessageBoxA(owner.hwnd(), "\tThis program does not support\nthe mode 640x480",
                           "Quenalto Control Panel Error", MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2);
  user.join();
  EXPECT_EQ(answer, IDNO);
  EXPECT_TRUE(face.has_yes && face.has_no);
  EXPECT_FALSE(face.has_ok);
  EXPECT_TRUE(face.icon);
  EXPECT_EQ(face.text, "\tThis program does not support\nthe mode 640x480");
  EXPECT_TRUE(face.owner_disabled);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  std::string log = log_text();
  // The style is 0x4 for MB_YESNO, 0x10 for MB_ICONSTOP and 0x100 for MB_DEFBUTTON2. The log
  // writes the line break as a backslash and an n but keeps the tab.
  EXPECT_NE(log.find("shown caption=\"Quenalto Control Panel Error\" text=\"\tThis program does not support\\nthe "
                     "mode 640x480\" style=0x00000114"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("style=0x00000114 answer=IDNO"), std::string::npos) << log;
}

TEST(MessageBoxFaces, EscapeAnswersOnlyBoxesThatCanBeCancelled) {
  user32_test::shared_machine();
  struct Case {
    UINT type;
    int expect;  // what Esc gives; 0: nothing, then the box's first button is clicked
  };
  const Case cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, 0}, {MB_YESNOCANCEL, IDCANCEL}};
  // The caption can be the same each time, because a box has been answered before the next one
  // opens.
  for (const Case& c : cases) {
    ASSERT_TRUE(user32::add_answer("messagebox", "wait"));
    std::thread user([&] {
      HWND box = wait_for_box("Esc");
      ASSERT_NE(box, nullptr);
      HWND focus = GetDlgItem(box, c.type == MB_YESNO ? IDYES : (c.type == MB_YESNOCANCEL ? IDYES : IDOK));
      PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 1);
      if (c.expect == 0) {
        // The box is still there; its first button ends it.
        PostMessageA(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
      }
    });
    int answer = MessageBoxA(nullptr, "press Esc", "Esc", c.type);
    user.join();
    EXPECT_EQ(answer, c.expect ? c.expect : IDYES) << "type " << c.type;
  }
}

}  // namespace
