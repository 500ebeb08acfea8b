// The open and save dialogs: answered by the machine's answer script, the
// answers checked as Windows checks what is typed, or shown with a face.
#include <windows.h>
#include <commdlg.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "answer_script.h"
#include "dialog_fixture.h"
#include "machine.h"

using dialog_test::text_of;

namespace {

// Gives each test the same two preset files and empty answer queues. Answers are queued by kind,
// so an "open" answer is kept apart from a "save" or "messagebox" one.
class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    user32_test::shared_machine();
    std::filesystem::create_directories(machine::drive_c() / "presets");
    std::ofstream(machine::drive_c() / "presets" / "rock.prs") << "x";
    std::ofstream(machine::drive_c() / "presets" / "notes.txt") << "x";
    // A choice made without OFN_NOCHANGEDIR moves the current folder, so it is put back before the
    // next test.
    SetCurrentDirectoryA("C:\\");
    // Drains what an earlier test left behind. The loop ends only when all three kinds come up
    // empty in one pass; a leftover would otherwise be taken as the next test's first answer.
    while (user32::take_answer("open") || user32::take_answer("save") || user32::take_answer("messagebox")) {
    }
  }
  // The request keeps pointers to the caller's buffer and to title_, so both must outlive the
  // dialog call. The buffer needs at least one byte: clearing it means no name is proposed.
  OPENFILENAMEA ofn(DWORD flags, char* buffer, DWORD size) {
    OPENFILENAMEA o{};
    o.lStructSize = sizeof o;
    // Pairs of description and pattern, each ended by a null, with an empty string closing the
    // list. The index counts from 1, so 1 picks *.prs.
    o.lpstrFilter = "Presets Files (*.prs)\0*.prs\0All files(*.*)\0*.*\0\0";
    o.nFilterIndex = 1;
    o.lpstrFile = buffer;
    o.nMaxFile = size;
    o.lpstrFileTitle = title_;
    o.nMaxFileTitle = sizeof title_;
    o.lpstrInitialDir = "C:\\presets";
    o.lpstrDefExt = "prs";
    o.Flags = flags;
    buffer[0] = 0;
    return o;
  }
  static std::string log() {
    std::ifstream in(machine::log_dir() / "filedialog.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  char title_[64] = {};
};

TEST_F(FileDialogs, AnAnswerBecomesAFullPathWithItsParts) {
  user32::add_answer("open", "rock");
  char file[MAX_PATH];
  OPENFILENAMEA o = ofn(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, file, sizeof file);
  ASSERT_TRUE(GetOpenFileNameA(&o));
  EXPECT_STREQ(file, "C:\\presets\\rock.prs") << "the folder given and the default extension";
  // "C:\presets\" is 11 characters, so the name starts at 11; "rock." adds 5, which puts the
  // extension at 16.
  EXPECT_EQ(o.nFileOffset, 11);
  EXPECT_EQ(o.nFileExtension, 16);
  EXPECT_STREQ(title_, "rock.prs");
  EXPECT_FALSE(o.Flags & OFN_EXTENSIONDIFFERENT);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  EXPECT_STREQ(cwd, "C:\\presets") << "the current folder follows the choice";
  // The log doubles each backslash, hence four in the literal for one in the path.
  EXPECT_NE(log().find("open title=\"\" filter=\"Presets Files (*.prs)\" defext=\"prs\" folder=\"C:\\\\presets\" "
                       "answer=\"C:\\\\presets\\\\rock.prs\""),
            std::string::npos)
      << log();

  // An extension of its own is kept, and told.
  user32::add_answer("save", "C:\\presets\\notes.txt");
  OPENFILENAMEA s = ofn(OFN_NOCHANGEDIR, file, sizeof file);
  ASSERT_TRUE(GetSaveFileNameA(&s));
  EXPECT_STREQ(file, "C:\\presets\\notes.txt");
  EXPECT_TRUE(s.Flags & OFN_EXTENSIONDIFFERENT);
}

TEST_F(FileDialogs, RefusedAnswersMakeWayForTheNext) {
  char file[MAX_PATH];
  // Open: a file that is not there is refused with a message; the next answer cancels.
  user32::add_answer("open", "missing");
  // One call takes both answers: the refused name sends it back for another, and "cancel" ends it.
  user32::add_answer("open", "cancel");
  OPENFILENAMEA o = ofn(OFN_FILEMUSTEXIST, file, sizeof file);
  EXPECT_FALSE(GetOpenFileNameA(&o));
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled, not failed";
  EXPECT_NE(log().find("refused=\"missing\""), std::string::npos);
  // Save: replacing asks; No refuses the name, the next one is new.
  user32::add_answer("save", "rock");
  // SetUp made rock.prs, so the overwrite question comes up and takes this answer. The name jazz
  // is then asked for in the same call.
  user32::add_answer("messagebox", "IDNO");
  user32::add_answer("save", "jazz");
  OPENFILENAMEA s = ofn(OFN_OVERWRITEPROMPT, file, sizeof file);
  ASSERT_TRUE(GetSaveFileNameA(&s));
  EXPECT_STREQ(file, "C:\\presets\\jazz.prs");
  // Without OFN_OVERWRITEPROMPT the file is taken silently; nothing given cancels.
  user32::add_answer("save", "rock");
  OPENFILENAMEA quiet = ofn(0, file, sizeof file);
  EXPECT_TRUE(GetSaveFileNameA(&quiet));
  // The call before used up the only "save" answer, so this one finds none.
  EXPECT_FALSE(GetSaveFileNameA(&quiet));
  EXPECT_NE(log().find("answer=cancel (nothing was given)"), std::string::npos);
}

TEST_F(FileDialogs, BadCallsAreRefusedWithTheirError) {
  char small[8];
  user32::add_answer("open", "rock");
  OPENFILENAMEA o = ofn(0, small, sizeof small);
  EXPECT_FALSE(GetOpenFileNameA(&o));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD need = 0;
  std::memcpy(&need, small, sizeof need);
  // The full path is 19 characters, and its closing null makes 20, well over the 8 bytes given.
  EXPECT_EQ(need, 20) << "the first word says how much is needed";
  OPENFILENAMEA wrong = ofn(0, small, sizeof small);
  wrong.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameA(&wrong));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  EXPECT_FALSE(GetOpenFileNameA(nullptr));
  OPENFILENAMEA none = ofn(0, small, sizeof small);
  none.lpstrFile = nullptr;
  EXPECT_FALSE(GetSaveFileNameA(&none));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
  // A filter with a description and no pattern ends there.
  char file[MAX_PATH];
  user32::add_answer("open", "rock");
  OPENFILENAMEA odd = ofn(0, file, sizeof file);
  // The written null and the literal's own leave an empty string where the pattern would stand.
  static const char kOdd[] = "Only a description\0";
  odd.lpstrFilter = kOdd;
  EXPECT_TRUE(GetOpenFileNameA(&odd));
}

TEST_F(FileDialogs, AWaitingDialogListsTheFilterAndTakesWhatIsTyped) {
  // This answer leaves the dialog on screen to be worked by hand.
  user32::add_answer("open", "wait");
  char file[MAX_PATH];
  OPENFILENAMEA o = ofn(OFN_FILEMUSTEXIST, file, sizeof file);
  o.lpstrTitle = "Import Presets";
  int listed = -1;
  std::string first;
  // GetOpenFileNameA blocks until the dialog closes, so a second thread plays the user. What it
  // writes to listed and first is read only after join.
  std::thread user([&] {
    HWND dlg = nullptr;
    for (int i = 0; i < 30000 && dlg == nullptr; ++i) {
      // The title tells this dialog from others of the same class. It must also be visible, since
      // a window can be found before it is shown.
      HWND h = FindWindowA("#32770", "Import Presets");
      if (h && IsWindowVisible(h)) dlg = h;
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(dlg, nullptr);
    HWND list = GetDlgItem(dlg, 0x460);
    listed = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    char name[64] = {};
    SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(name));
    first = name;
    SendMessageA(GetDlgItem(dlg, 0x480), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("rock"));
    // SendMessageA returns once the click is handled, so by the next check the dialog has either
    // closed or refused the name.
    SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    // Should the name be refused, the dialog is still there: cancel it rather than wait for ever.
    if (IsWindow(dlg) && IsWindowVisible(dlg)) SendMessageA(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
  });
  BOOL ok = GetOpenFileNameA(&o);
  user.join();
  EXPECT_TRUE(ok);
  EXPECT_STREQ(file, "C:\\presets\\rock.prs");
  EXPECT_EQ(listed, 1) << "the .txt file is not a preset";
  EXPECT_EQ(first, "rock.prs");
}

}  // namespace
