// Dialogs: modal ones with the library's loop (owner disabled, the thread's
// other windows served), modeless and child dialogs, data exchange.
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "fixture.h"

// posix_spawn takes the environment as an argument. Passing this one on gives the child the
// machine root that the test puts into it with setenv.
extern char** environ;

namespace {

using mfc_test::item;
using mfc_test::LibraryTest;
using mfc_test::Template;

constexpr int kName = 1001, kCount = 1002, kRate = 1003, kList = 1004;

// The ids here are the ones CSettingsDlg::DoDataExchange binds, so the two must change together.
// The list box starts with "a" and "b", which is where "items=2" in the expected logs comes from.
Template settings_template() {
  return Template("Settings", {
                                  item("Edit", "", kName, WS_TABSTOP | WS_BORDER, 10, 10, 80, 12),
                                  item("Edit", "", kCount, WS_TABSTOP | WS_BORDER, 10, 30, 40, 12),
                                  item("Edit", "", kRate, WS_TABSTOP | WS_BORDER, 10, 50, 40, 12),
                                  item("ListBox", "", kList, LBS_NOTIFY | WS_BORDER, 100, 10, 60, 40, {"a", "b"}),
                                  item("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 90, 40, 14),
                                  item("Button", "Cancel", IDCANCEL, WS_TABSTOP, 60, 90, 40, 14),
                              });
}

// What the dialog saw, and what the test makes it do.
struct Script {
  // Filled in the order the handlers run and compared as a whole, so a missing, extra or misplaced
  // call fails the test.
  std::vector<std::string> seen;
  std::vector<std::pair<int, CString>> typing;  // texts to put in the edits once it runs
  // Posted rather than sent, so the first one is handled only when the dialog's loop runs.
  std::vector<UINT> commands;                   // then commands to post to it, in order
};

class CSettingsDlg : public CDialog {
 public:
  // Keeps a reference, so the script has to outlive the dialog. The parent is set directly because
  // the tests call InitModalIndirect with the template alone.
  explicit CSettingsDlg(Script& script, CWnd* parent = nullptr) : script_(script) { m_pParentWnd = parent; }
  // These starting values matter: a cancelled dialog must still hold a count of 4, and the edit
  // must show 4 at the start.
  CString m_name = "Quen Alto";
  int m_count = 4;
  double m_rate = 44.1;
  CListBox m_list;
  // Starts as TRUE, so the test's EXPECT_FALSE passes only if OnInitDialog really found an owner
  // and saw it disabled.
  BOOL owner_enabled_inside = TRUE;

  // One function serves both directions: members to controls at the start, controls to members on
  // OK. The name comes before the count, so it is exchanged before a bad count can stop the pass.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, kList, m_list);
    DDX_Text(pDX, kName, m_name);
    DDX_Text(pDX, kCount, m_count);
    DDX_Text(pDX, kRate, m_rate);
  }
  BOOL OnInitDialog() override {
    // Has to come first: it runs the exchange that fills the edits and attaches m_list, and the
    // lines below read both.
    CDialog::OnInitDialog();
    CString shown;
    // Read from the control and not from m_count, so the log entry proves that the exchange wrote
    // the value into the edit.
    GetDlgItemText(kCount, shown);
    script_.seen.push_back("init count=" + shown.str() + " items=" + std::to_string(m_list.GetCount()));
    // The owner has to be looked at from inside, since it is enabled again by the time DoModal
    // returns.
    if (CWnd* owner = GetOwner()) owner_enabled_inside = owner->IsWindowEnabled();
    // Typed only after the count was read, so the log shows the exchanged 4 and not the typed
    // text.
    for (auto& [id, text] : script_.typing) SetDlgItemText(id, text);
    for (UINT c : script_.commands) PostMessage(WM_COMMAND, c);
    return TRUE;
  }
  void OnOK() override {
    // Logged before the base call, which may refuse to close. With "twelve" typed the log
    // therefore gets "ok" first and "cancel" from the next command.
    script_.seen.push_back("ok");
    CDialog::OnOK();
  }
  void OnCancel() override {
    script_.seen.push_back("cancel");
    CDialog::OnCancel();
  }

 private:
  Script& script_;
};

class Dialogs : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, "Vireo Nova  Control Panel", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                nullptr, nullptr));
  }
  void TearDown() override {
    // A window that is already gone has a null handle and is not destroyed twice.
    if (owner_.m_hWnd) owner_.DestroyWindow();
    LibraryTest::TearDown();
  }
  CWnd owner_;
  // A member, so the pointer from get() stays valid through each DoModal of a test.
  Template tpl_ = settings_template();
};

// Each row runs a fresh dialog from a count of 4. Typing "12" gives 12 after OK, but after Cancel
// the 4 stays, because only OK carries the edits back into the members.
TEST_F(Dialogs, ModalDialogExchangesDataAndValidatesOnOk) {
  struct Case {
    const char* count_typed;
    std::vector<UINT> commands;
    INT_PTR result;
    int count_after;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"12", {IDOK}, IDOK, 12, {"init count=4 items=2", "ok"}},
      {"12", {IDCANCEL}, IDCANCEL, 4, {"init count=4 items=2", "cancel"}},
      // Text that is not a number: told, the dialog stays, then cancelled.
      {"twelve", {IDOK, IDCANCEL}, IDCANCEL, 4, {"init count=4 items=2", "ok", "cancel"}},
  };
  for (const Case& c : cases) {
    Script script;
    script.typing = {{kCount, c.count_typed}, {kName, "Quen Mira"}};
    script.commands = c.commands;
    CSettingsDlg dlg(script, &owner_);
    dlg.InitModalIndirect(tpl_.get());
    EXPECT_EQ(dlg.DoModal(), c.result) << c.count_typed;
    EXPECT_EQ(dlg.m_count, c.count_after);
    EXPECT_EQ(script.seen, c.seen);
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "the dialog is gone";
    EXPECT_EQ(dlg.m_list.m_hWnd, nullptr) << "and so is its control's window";
    EXPECT_FALSE(dlg.owner_enabled_inside) << "the owner is disabled while the dialog runs";
    EXPECT_TRUE(owner_.IsWindowEnabled());
    // The name is checked for OK only; the other rows make no claim about it.
    if (c.result == IDOK) {
      EXPECT_STREQ(dlg.m_name, "Quen Mira");
    }
  }
  // Only the "twelve" row fails the integer exchange, so the message comes from that row.
  EXPECT_NE(mfc_test::read_log("messagebox").find("text=\"Please enter an integer.\""), std::string::npos);
}

// The owner's 70 ms timer and posts from another process while a dialog is up.
class COwnerWnd : public CWnd {
 public:
  // Null until CWaitingDlg::OnInitDialog fills it in; until then maybe_end does nothing, however
  // many ticks and posts have come.
  HWND dialog = nullptr;
  int ticks = 0, posts = 0;
  afx_msg void OnTimer(UINT_PTR id) {
    // Only the timer the test starts with id 1000 counts.
    if (id != 1000) return;
    ++ticks;
    maybe_end();
  }
  afx_msg LRESULT OnNotify4000(WPARAM, LPARAM) {
    ++posts;
    maybe_end();
    return 0;
  }
  void maybe_end() {
    // Called from both handlers, so whichever count fills up last ends the dialog. The comparisons
    // use >= because more ticks can arrive before the posted cancel is handled.
    if (ticks >= 3 && posts >= 5 && dialog) ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwnerWnd, CWnd)
  ON_WM_TIMER()
  ON_MESSAGE(0x4000, OnNotify4000)
END_MESSAGE_MAP()

class CWaitingDlg : public CDialog {
 public:
  COwnerWnd* owner = nullptr;
  // Stays 0 if nothing was spawned, and the test then skips waitpid.
  pid_t child = 0;
  BOOL OnInitDialog() override {
    // From here on the owner's handlers can end this dialog.
    owner->dialog = m_hWnd;
    // Another process posts to the owner while this dialog runs.
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "mfc_post_child";
    // The handle travels as decimal text, since a command line carries only strings.
    std::string hwnd = std::to_string(reinterpret_cast<uintptr_t>(owner->m_hWnd));
    // Program, window, message and number of posts. The 0x4000 must match the owner's message map,
    // and the 5 must match the count that maybe_end waits for.
    std::vector<std::string> args{exe, hwnd, "0x4000", "5"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    // The list has to end with a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns BOOL.
    EXPECT_EQ(posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    SetTimer(1, 30000, nullptr);  // a bound: the test never hangs
    return TRUE;
  }
  // The value -2 differs from IDCANCEL, so running into the time limit shows up as a wrong DoModal
  // result.
  afx_msg void OnTimer(UINT_PTR) { EndDialog(-2); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWaitingDlg, CDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(Dialogs, TheOwnersTimerAndOtherProcessesPostsGoOnUnderAModalDialog) {
  // Set before the child is spawned, so that it inherits the root of the same shared machine and
  // can find the owner window.
  setenv(machine::kRootVariable, mfc_test::shared_machine().root().c_str(), 1);
  COwnerWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  // Started before DoModal, so the ticks counted under the dialog are dispatched by the dialog's
  // own loop.
  owner.SetTimer(1000, 70, nullptr);
  CWaitingDlg dlg;
  dlg.owner = &owner;
  dlg.m_pParentWnd = &owner;
  Template quiet("Waiting", {item("Button", "Cancel", IDCANCEL, WS_TABSTOP, 10, 10, 40, 14)});
  dlg.InitModalIndirect(quiet.get());
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_GE(owner.ticks, 3);
  // An exact count, unlike the ticks: a post that is lost or delivered twice fails here.
  EXPECT_EQ(owner.posts, 5);
  int status = 0;
  // Collects the child, so its exit status can be checked and no zombie process stays behind.
  if (dlg.child > 0) waitpid(dlg.child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the posting program ends by itself";
  owner.DestroyWindow();
}

class CEndingDlg : public CDialog {
 public:
  enum Ending { kInInit, kOwnerGoes, kQuit } ending = kInInit;
  CWnd* owner = nullptr;
  BOOL OnInitDialog() override {
    switch (ending) {
      case kInInit:
        // Ends the dialog before its loop has handled a message; DoModal must still return this
        // result and not wait.
        EndDialog(IDOK);
        break;
      case kOwnerGoes:
        // The owner is destroyed (and its owned dialog with it) while the dialog runs.
        owner->PostMessage(WM_CLOSE);
        break;
      case kQuit:
        // The exit code 9 is looked for again in the wParam of the WM_QUIT that the test takes
        // from the queue.
        PostQuitMessage(9);
        break;
    }
    return TRUE;
  }
};

// The result -1 stands for a dialog that ended without EndDialog, which is how both the lost owner
// and the quit message must appear to the caller.
TEST_F(Dialogs, ModalDialogsThatEndEarlyOrFromOutside) {
  struct Case {
    CEndingDlg::Ending ending;
    INT_PTR result;
  };
  for (const Case c : {Case{CEndingDlg::kInInit, IDOK}, Case{CEndingDlg::kOwnerGoes, -1}, Case{CEndingDlg::kQuit, -1}}) {
    // A new owner for each row, because the kOwnerGoes row destroys it.
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    CEndingDlg dlg;
    dlg.ending = c.ending;
    dlg.owner = &owner;
    dlg.m_pParentWnd = &owner;
    dlg.InitModalIndirect(tpl_.get());
    EXPECT_EQ(dlg.DoModal(), c.result) << c.ending;
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    if (c.ending == CEndingDlg::kQuit) {
      MSG msg;
      // Taking the message out also keeps it from ending a later loop on this thread.
      ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
      EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT)) << "the loop outside gets WM_QUIT again";
      EXPECT_EQ(msg.wParam, 9u);
    }
    // In the kOwnerGoes row the window is already gone and the handle is null.
    if (owner.m_hWnd) owner.DestroyWindow();
  }
  CDialog none;
  EXPECT_EQ(none.DoModal(), -1) << "no template";
}

// A modeless dialog that deletes itself, and a child dialog placed in it.
std::vector<std::string> g_events;

// Has to be made with new, since it deletes itself once its window is gone.
class CLogDlg : public CDialog {
 public:
  // The base class would call EndDialog, which is meant for modal dialogs and would leave a
  // modeless window undestroyed.
  void OnCancel() override { DestroyWindow(); }  // Esc and the close box end it
  void PostNcDestroy() override {
    g_events.push_back("log deleted");
    // Must stay the last statement, as no member may be touched after it.
    delete this;
  }
};

class CPageDlg : public CDialog {
 public:
  afx_msg void OnClicked() { g_events.push_back("page button"); }
  BOOL OnInitDialog() override {
    g_events.push_back("page init");
    return CDialog::OnInitDialog();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPageDlg, CDialog)
  ON_BN_CLICKED(2001, OnClicked)
END_MESSAGE_MAP()

TEST_F(Dialogs, ModelessAndChildDialogs) {
  // The log is global, so entries left by an earlier run in this process would spoil the
  // comparison.
  g_events.clear();
  CWinApp app("Modeless");
  // The log dialog is created without a parent, and this window is what it should then get as its
  // owner.
  app.m_pMainWnd = &owner_;
  auto* log = new CLogDlg;
  Template log_tpl("Log", {item("ListBox", "", kList, WS_BORDER, 5, 5, 100, 60)});
  ASSERT_TRUE(log->CreateIndirect(log_tpl.get()));
  EXPECT_EQ(log->GetOwner(), &owner_) << "a null parent makes the main window the owner";

  CPageDlg page;
  Template page_tpl("", {item("Button", "Go", 2001, WS_TABSTOP, 5, 5, 40, 14)}, WS_CHILD | DS_CONTROL);
  ASSERT_TRUE(page.CreateIndirect(page_tpl.get(), log));
  EXPECT_EQ(page.GetParent(), log);
  CWnd* button = page.GetDlgItem(2001);
  ASSERT_NE(button, nullptr);
  // The message a real button sends: the id in the low word, the notification in the high word,
  // the control's handle in lParam.
  page.SendMessage(WM_COMMAND, MAKEWPARAM(2001, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
  page.ShowWindow(SW_HIDE);
  EXPECT_FALSE(page.IsWindowVisible());

  // Sent, so the dialog has deleted itself when this returns and the log pointer must not be used
  // again. The page object lives on the stack and loses only its window.
  log->SendMessage(WM_COMMAND, IDCANCEL);  // ends the log, its page window with it
  EXPECT_EQ(page.m_hWnd, nullptr);
  const std::vector<std::string> want = {"page init", "page button", "log deleted"};
  EXPECT_EQ(g_events, want);
  // Drops the pointer to the fixture's window, which TearDown destroys later.
  app.m_pMainWnd = nullptr;
}

}  // namespace
