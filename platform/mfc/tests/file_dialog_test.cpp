// The open and save dialogs, answered on the headless machine by its answer script.
#include <filesystem>
#include <fstream>

#include "afxdlgs.h"
#include "answer_script.h"
#include "fixture.h"

namespace {

using mfc_test::LibraryTest;

// Pairs of a description and a pattern, separated by bars; two bars end the list.
const char kFilter[] = "Presets Files (*.prs)|*.prs|All files(*.*)|*.*||";

TEST_F(LibraryTest, FileDialogsGiveThePathTheAnswerChose) {
  // The machine's drive C: is the directory drive_c below its root, so this is C:\presets to the
  // dialogs.
  std::filesystem::path presets = mfc_test::shared_machine().root() / "drive_c" / "presets";
  std::filesystem::create_directories(presets);
  // The open dialogs ask for an existing file, so the answer has to name a real one.
  std::ofstream(presets / "live.prs") << "x";

  struct Case {
    BOOL open;
    const char* answer;  // nullptr: none in the script
    INT_PTR result;
    const char* path;
    const char* ext;
  };
  const Case cases[] = {
      {TRUE, "C:\\presets\\live.prs", IDOK, "C:\\presets\\live.prs", "prs"},
      {TRUE, "cancel", IDCANCEL, "", ""},
      {FALSE, "C:\\presets\\studio", IDOK, "C:\\presets\\studio.prs", "prs"},  // the default extension is added
      {TRUE, nullptr, IDCANCEL, "", ""},
  };
  for (const Case& c : cases) {
    // Queued before DoModal under the kind of dialog that is to take it. An answer serves one
    // dialog: the last row finds none left from the earlier open rows and counts as cancelled.
    if (c.answer) user32::add_answer(c.open ? "open" : "save", c.answer);
    CFileDialog dlg(c.open, "prs", nullptr, c.open ? OFN_FILEMUSTEXIST | OFN_HIDEREADONLY : OFN_HIDEREADONLY, kFilter);
    EXPECT_EQ(dlg.DoModal(), c.result) << (c.answer ? c.answer : "(no answer)");
    // Path and extension are compared only when a file was chosen.
    if (c.result != IDOK) continue;
    EXPECT_STREQ(dlg.GetPathName(), c.path);
    EXPECT_STREQ(dlg.GetFileExt(), c.ext);
  }
  // Without a default extension this time, to check how the chosen path splits into file name and
  // title.
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, kFilter);
  user32::add_answer("open", "C:\\presets\\live.prs");
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_STREQ(dlg.GetFileName(), "live.prs");
  EXPECT_STREQ(dlg.GetFileTitle(), "live");
  EXPECT_NE(mfc_test::read_log("filedialog").find("Presets Files (*.prs)"), std::string::npos)
      << "the filter reached the dialog as its pairs";
}

}  // namespace
