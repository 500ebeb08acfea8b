// Message boxes on a headless machine: logged, and answered by the machine's setting.
#include <windows.h>
#include <winuser.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fixture.h"

using user32_test::Child;
using user32_test::TempMachine;
using user32_test::shared_machine;

namespace {

// Opens message boxes under different values of the messagebox_answer setting and compares the
// button that comes back, then checks the log entry a box leaves. The first test gives each case
// its own TempMachine and child process, so one setting cannot reach the next case. The second
// calls MessageBoxA in this process on the shared machine and reads the log file back.
TEST(MessageBoxes, AnswersFollowTheMachineSetting) {
  struct Case {
    const char* setting;  // nullptr: not set
    UINT type;
    int answer;
  };
  // Without a usable setting the default button answers, so MB_DEFBUTTON2 on a yes/no box gives
  // IDNO. A number works like a name: 7 is IDNO.
  const Case cases[] = {
      {nullptr, MB_OK, IDOK},
      {nullptr, MB_YESNO | MB_DEFBUTTON2, IDNO},
      {"default", MB_OKCANCEL | MB_ICONEXCLAMATION, IDOK},
      {"IDCANCEL", MB_OKCANCEL, IDCANCEL},
      {"idyes", MB_YESNOCANCEL, IDYES},
      {"IDYES", MB_OK, IDOK},  // no such button: the default one
      {"7", MB_YESNO, IDNO},
      {nullptr, MB_OK | MB_DEFBUTTON4, IDOK},
      {"IDRETRY", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDRETRY},
      {nullptr, MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
      {nullptr, 7, 0},  // not a box type
  };
  for (const Case& c : cases) {
    TempMachine m(c.setting ? std::string("messagebox_answer = ") + c.setting + "\n" : std::string());
    Child child({"messagebox", std::to_string(c.type)}, m.root());
    EXPECT_EQ(child.read_line(), std::to_string(c.answer)) << (c.setting ? c.setting : "(unset)") << " type " << c.type;
    EXPECT_EQ(child.wait(), 0);
  }
}

TEST(MessageBoxes, EachBoxIsOneLineOfTheMachineLog) {
  shared_machine();
  EXPECT_EQ(MessageBoxA(nullptr, "Unable to switch\nsample rate", "Quenalto Audio Driver", MB_ICONEXCLAMATION), IDOK);
  std::ifstream in(shared_machine().root() / "log" / "messagebox.log");
  std::stringstream text;
  text << in.rdbuf();
  // The newline is logged as a backslash and an n, which keeps the entry on one line.
  EXPECT_NE(text.str().find("caption=\"Quenalto Audio Driver\" text=\"Unable to switch\\nsample rate\" "
                            "style=0x00000030 answer=IDOK"),
            std::string::npos)
      << text.str();
}

}  // namespace
