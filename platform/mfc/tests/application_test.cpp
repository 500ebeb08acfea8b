// The application: its message loop and idle processing, the walk of
// PreTranslateMessage, the program's entry, the exit hook, the command
// line, the profile and message boxes.
#include <winreg.h>

#include <string>
#include <vector>

#include "fixture.h"

namespace {

using mfc_test::LibraryTest;

// The log the windows and applications of these tests share. The tests compare it entry by entry,
// so the order of the pushes matters as much as the texts.
std::vector<std::string> g_seen;

constexpr UINT kStep = WM_USER + 1;
constexpr UINT kLast = WM_USER + 2;

class CMainWindow : public CWnd {
 public:
  // Not negative: the last step posts WM_QUIT with this value and leaves the window standing.
  int quit_code = -1;  // -1: the last step destroys the window instead
  afx_msg LRESULT OnStep(WPARAM, LPARAM) {
    g_seen.push_back("step");
    return 0;
  }
  // Both ways must end the loop. Destroying the main window gives exit code 0, while
  // PostQuitMessage(7) makes AfxWinMain return 7.
  afx_msg LRESULT OnLast(WPARAM, LPARAM) {
    g_seen.push_back("last");
    if (quit_code < 0)
      DestroyWindow();
    else
      PostQuitMessage(quit_code);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMainWindow, CWnd)
  ON_MESSAGE(kStep, OnStep)
  ON_MESSAGE(kLast, OnLast)
END_MESSAGE_MAP()

class CLoopApp : public CWinApp {
 public:
  CLoopApp() : CWinApp("Loop Test") {}
  CMainWindow window;
  // The first step is posted, not sent: it waits in the queue until the message loop runs, so
  // "step" in the log proves that the loop fetched it.
  BOOL InitInstance() override {
    if (!window.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr)) return FALSE;
    m_pMainWnd = &window;
    window.PostMessage(kStep);
    return TRUE;
  }
  // The entry is pushed before the size is tested, so a size of 2 means exactly "step" and "idle
  // 0". Later rounds find a longer log, and kLast is therefore posted once. If it were not posted,
  // the loop would wait for a message that never comes.
  BOOL OnIdle(LONG lCount) override {
    g_seen.push_back("idle " + std::to_string(lCount));
    // The first idle time after the step lets the last message come.
    if (lCount == 0 && g_seen.size() == 2) window.PostMessage(kLast);
    // The base class does the library's own idle work, and its result tells the loop whether to
    // call again with the next count.
    return CWinApp::OnIdle(lCount);
  }
  int ExitInstance() override {
    g_seen.push_back("exit");
    return CWinApp::ExitInstance();
  }
};

class Application : public LibraryTest {
 protected:
  void SetUp() override {
    // The log is global and outlives a test, so entries of an earlier one have to go first.
    LibraryTest::SetUp();
    g_seen.clear();
  }
};

TEST_F(Application, TheLoopRunsIdleTimeBetweenMessagesAndEndsWithTheQuitCode) {
  struct Case {
    int quit_code;
    int exit_code;
  };
  for (const Case c : {Case{-1, 0}, Case{7, 7}}) {
    g_seen.clear();
    // A new application and window for each case, so no handle or quit state of the first run
    // reaches the second.
    CLoopApp app;
    app.window.quit_code = c.quit_code;
    // An array and not a literal, because the entry takes the command line as a writable char*.
    char line[] = "";
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, line, SW_SHOW), c.exit_code);
    // Idle processing: count 0, then 1 (temporary objects freed), then it rests.
    const std::vector<std::string> want = {"step", "idle 0", "last", "exit"};
    // Whether a round with count 1 fits in before the next message is not what this test fixes, so
    // "idle 1" is dropped before the comparison.
    std::vector<std::string> got;
    for (auto& s : g_seen)
      if (s != "idle 1") got.push_back(s);
    EXPECT_EQ(got, want) << "quit code " << c.quit_code;
    EXPECT_STREQ(app.m_pszAppName, "Loop Test");
    // With quit code 7 nothing in the handlers destroys the window, so it goes here, while its
    // object still exists. Draining the queue then keeps leftover messages out of the next case's
    // loop.
    if (app.window.m_hWnd) app.window.DestroyWindow();
    mfc_test::drain_queue();
  }
}

// Fails its start after the main window exists, the case in which a window would be left behind.
// It passes no name to CWinApp, so the name has to come from elsewhere.
class CFailingApp : public CWinApp {
 public:
  CMainWindow window;
  BOOL InitInstance() override {
    window.CreateEx(0, nullptr, "half made", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    m_pMainWnd = &window;
    return FALSE;
  }
};

TEST_F(Application, AFailedStartDestroysTheMainWindowAndExits) {
  CFailingApp app;
  char line[] = "";
  // A start that returns FALSE is an orderly exit with code 0, unlike an exception, which gives
  // -1.
  EXPECT_EQ(AfxWinMain(nullptr, nullptr, line, SW_SHOW), 0);
  EXPECT_EQ(app.window.m_hWnd, nullptr);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_STREQ(app.m_pszAppName, "Nova") << "named by the program's title string";
}

// Windows that tell when their PreTranslateMessage is asked.
class CWalker : public CWnd {
 public:
  std::string name;
  UINT swallow = 0;  // a message this window takes
  // Only key messages are logged, so other traffic in the queue cannot disturb the expected lists.
  // A TRUE result ends the walk and keeps the message from being dispatched; with swallow at 0 no
  // key message matches.
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR) g_seen.push_back(name);
    return pMsg->message == swallow;
  }
  // Logged on dispatch, after the walk, so this entry is missing when a window on the way took the
  // message.
  afx_msg void OnKeyDown(UINT, UINT, UINT) { g_seen.push_back(name + " got the key"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWalker, CWnd)
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

TEST_F(Application, PreTranslationWalksFromTheTargetUpToTheMainWindow) {
  CWinApp app("Walk");
  // The windows are declared after the application and so are destroyed before it.
  CWalker main, child, grandchild, popup, stranger;
  main.name = "main";
  child.name = "child";
  grandchild.name = "grandchild";
  popup.name = "popup";
  stranger.name = "stranger";
  // The tree is main, child, grandchild. The popup has main as its owner, and the stranger has
  // neither parent nor owner, which gives the three ways a walk can reach the main window.
  ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  ASSERT_TRUE(child.CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, 100, 100), &main, 1));
  ASSERT_TRUE(grandchild.CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, 50, 50), &child, 2));
  ASSERT_TRUE(popup.CreateEx(0, nullptr, "owned", WS_POPUP, 0, 0, 50, 50, main.m_hWnd, nullptr));
  ASSERT_TRUE(stranger.CreateEx(0, nullptr, "alone", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  app.m_pMainWnd = &main;

  struct Case {
    CWalker* target;
    CWalker* swallower;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {&grandchild, nullptr, {"grandchild", "child", "main", "grandchild got the key"}},
      {&grandchild, &child, {"grandchild", "child"}},
      {&popup, nullptr, {"popup", "main", "popup got the key"}},  // an owned popup's parent is its owner
      // Outside the main window's tree the main window is asked last.
      {&stranger, nullptr, {"stranger", "main", "stranger got the key"}},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    // Only these two are reset, since no row of the table names another window as the swallower.
    main.swallow = child.swallow = 0;
    if (c.swallower) c.swallower->swallow = WM_KEYDOWN;
    // Posted, because a sent message goes straight to the window procedure and would miss the pump
    // and its walk. One call of the pump then handles this one message.
    c.target->PostMessage(WM_KEYDOWN, 0x74 /* VK_F5 */, 1);  // a key that gives no WM_CHAR
    EXPECT_TRUE(AfxPumpMessage());
    EXPECT_EQ(g_seen, c.want) << c.target->name;
  }
  // The code travels in the wParam of WM_QUIT, and the pump leaves that message in m_msgCur, where
  // the 4 can be read after it returned FALSE.
  PostQuitMessage(4);
  EXPECT_FALSE(AfxPumpMessage()) << "WM_QUIT ends the pump";
  EXPECT_EQ(app.m_msgCur.wParam, 4u);
  // Cleared while the windows still exist, so the application holds no pointer to a dead one when
  // it is destroyed.
  app.m_pMainWnd = nullptr;
}

UINT g_hooked = 0;
// Only notes the code and returns; the exit then goes on as a CProcessExit exception.
void record_exit(UINT code) { g_hooked = code; }

class CExitingWnd : public CWnd {
 public:
  afx_msg void OnTimer(UINT_PTR) {
    AfxExitProcess(3);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CExitingWnd, CWnd)
  ON_WM_TIMER()
END_MESSAGE_MAP()

class CExitingApp : public CWinApp {
 public:
  // There is no return statement because AfxExitProcess leaves the function by an exception.
  BOOL InitInstance() override {
    AfxMessageBox("This program does not support the mode 640x480", MB_OK);
    AfxExitProcess(5);
  }
};

TEST_F(Application, AnExitFromAHandlerIsSeenByTheHookAndUnwinds) {
  // The hook is shared by the whole process, so the former one is kept and put back at the end.
  AFX_EXIT_HOOK previous = AfxSetExitProcessHook(record_exit);
  {
    CExitingWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "exits", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    g_hooked = 0;
    try {
      // SendMessage calls the handler before it returns, so the exception passes through the
      // window procedure up to this try block. A normal return would mean the exit was ignored.
      w.SendMessage(WM_TIMER, 1000);
      ADD_FAILURE() << "the handler went on after the exit";
    } catch (const CProcessExit& e) {
      EXPECT_EQ(e.m_nExitCode, 3u);
    }
    EXPECT_EQ(g_hooked, 3u);
    EXPECT_TRUE(IsWindow(w.m_hWnd)) << "the window is still there for the test";
    w.DestroyWindow();
  }
  {
    CExitingApp app;
    g_hooked = 0;
    char line[] = "";
    // Here the exception does not reach the test: AfxWinMain catches it and returns its code, 5.
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, line, SW_SHOW), 5);
    EXPECT_EQ(g_hooked, 5u);
  }
  AfxSetExitProcessHook(previous);
}

TEST_F(Application, CommandLinesBecomeShellCommands) {
  struct Case {
    const char* line;
    BOOL embedded;
    BOOL automated;
    int command;
    const char* file;
  };
  // The fourth row joins several rules: "-" starts a switch as "/" does, quotes keep the space in
  // "My Presets.prs", and the first file name wins, so "other" is dropped. A file name turns the
  // command from FileNew into FileOpen.
  const Case cases[] = {
      {"", FALSE, FALSE, CCommandLineInfo::FileNew, ""},
      {"test", FALSE, FALSE, CCommandLineInfo::FileOpen, "test"},
      {"/Embedding", TRUE, FALSE, CCommandLineInfo::FileNew, ""},
      {"-automation \"My Presets.prs\" other", FALSE, TRUE, CCommandLineInfo::FileOpen, "My Presets.prs"},
      {"/Unregserver", FALSE, FALSE, CCommandLineInfo::AppUnregister, ""},
  };
  for (const Case& c : cases) {
    CWinApp app("Line");
    // m_lpCmdLine wants writable text and keeps only the pointer, so this copy has to live as long
    // as the parsing.
    std::string line = c.line;
    app.m_lpCmdLine = line.data();
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(info.m_bRunEmbedded, c.embedded) << c.line;
    EXPECT_EQ(info.m_bRunAutomated, c.automated) << c.line;
    EXPECT_EQ(info.m_nShellCommand, c.command) << c.line;
    EXPECT_STREQ(info.m_strFileName, c.file) << c.line;
  }
  // Doing nothing counts as success. A command that cannot be carried out returns FALSE, by which
  // a program knows to end its start.
  CWinApp app("Line");
  CCommandLineInfo nothing;
  nothing.m_nShellCommand = CCommandLineInfo::FileNothing;
  EXPECT_TRUE(app.ProcessShellCommand(nothing));
  CCommandLineInfo print;
  print.m_nShellCommand = CCommandLineInfo::FilePrint;
  EXPECT_FALSE(app.ProcessShellCommand(print));
  CCommandLineInfo fresh;
  EXPECT_FALSE(app.ProcessShellCommand(fresh)) << "no template, so no main window";
}

// Reads the registry directly, so that the place and type of a value are checked without the
// profile functions that wrote it. 0xDEAD means the key did not open, 0xBAD that the value is
// missing or does not fit in four bytes. In the first case type is left as it was.
DWORD read_dword(const char* path, const char* name, DWORD* type) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xDEAD;
  DWORD v = 0, size = sizeof v;
  LONG e = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(&v), &size);
  RegCloseKey(key);
  return e == ERROR_SUCCESS ? v : 0xBAD;
}

TEST_F(Application, TheProfileLivesUnderTheRegistryKey) {
  CWinApp app("Quen Manager");
  EXPECT_EQ(app.GetProfileInt("Settings", "Active Host", 9), 9u) << "no registry key yet";
  EXPECT_FALSE(app.WriteProfileInt("Settings", "Active Host", 1));
  app.SetRegistryKey("Quenalto");
  EXPECT_STREQ(app.m_pszProfileName, "Quen Manager");

  EXPECT_TRUE(app.WriteProfileInt("Settings", "Active Host", 2));
  // The value is stored as an unsigned DWORD, so -1 becomes 0xFFFFFFFF, and the cast to int on
  // reading brings -1 back.
  EXPECT_TRUE(app.WriteProfileInt("0:Quen Alto", "Buffer", -1));
  // A backslash in a section name makes a key within a key.
  EXPECT_TRUE(app.WriteProfileInt("Presets\\Live set", "Rate", 48000));
  EXPECT_EQ(app.GetProfileInt("Settings", "Active Host", 0), 2u);
  EXPECT_EQ(static_cast<int>(app.GetProfileInt("0:Quen Alto", "Buffer", 0)), -1);
  EXPECT_EQ(app.GetProfileInt("Presets\\Live set", "Rate", 0), 48000u);
  EXPECT_EQ(app.GetProfileInt("Settings", "Missing", 5), 5u);
  EXPECT_EQ(app.GetProfileInt("No Section", "Active Host", 6), 6u);
  EXPECT_EQ(app.GetProfileInt("Settings", nullptr, 7), 7u);

  DWORD type = 0;
  // The path is built from the registry key, the profile name and the section, in this order,
  // under Software.
  EXPECT_EQ(read_dword("Software\\Quenalto\\Quen Manager\\Settings", "Active Host", &type), 2u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));

  EXPECT_TRUE(app.WriteProfileString("Settings", "Name", "Studio A"));
  EXPECT_STREQ(app.GetProfileString("Settings", "Name"), "Studio A");
  EXPECT_EQ(app.GetProfileInt("Settings", "Name", 3), 3u) << "a text is not a number";
  EXPECT_STREQ(app.GetProfileString("Settings", "Active Host", "none"), "none");
  // A null text deletes the entry, so the next read falls back to its default.
  EXPECT_TRUE(app.WriteProfileString("Settings", "Name", nullptr));
  EXPECT_STREQ(app.GetProfileString("Settings", "Name", "gone"), "gone");
}

TEST_F(Application, MessageBoxesTakeTheApplicationsNameAndAnIcon) {
  CWinApp app("Quen Manager");
  struct Case {
    const char* text;
    UINT type;
    const char* style;
  };
  // A box without an icon gets one by its buttons: MB_OK adds the exclamation mark, 0x30, and
  // MB_YESNO the question mark, 0x20 + 4 = 0x24. An icon given by the caller stays, as in 0x1000 +
  // 0x10, and MB_RETRYCANCEL gets none.
  const Case cases[] = {
      {"OLE initialization failed.", MB_OK, "0x00000030"},
      {"Replace the preset?", MB_YESNO, "0x00000024"},
      {"\tCable check", MB_ICONHAND | MB_SYSTEMMODAL, "0x00001010"},
      {"Retry?", MB_RETRYCANCEL, "0x00000005"},
  };
  AfxMessageBox(100);
  EXPECT_NE(mfc_test::read_log("messagebox").find("text=\"OLE initialization failed.  Make sure"), std::string::npos)
      << "a prompt by its string id";
  for (const Case& c : cases) {
    AfxMessageBox(c.text, c.type);
    std::string log = mfc_test::read_log("messagebox");
    EXPECT_NE(log.find(std::string("caption=\"Quen Manager\" text=\"") + c.text + "\" style=" + c.style),
              std::string::npos)
        << log;
  }
}

}  // namespace

namespace {

TEST_F(Application, WithoutAMainWindowTheActiveWindowStandsForIt) {
  CWinApp app("Sheet only");
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  CWnd sheet;
  ASSERT_TRUE(sheet.CreateEx(0, nullptr, "Quen Alto Control Panel", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 100,
                             100, nullptr, nullptr));
  // The window is only borrowed as an answer: m_pMainWnd stays null, so the result follows the
  // active window.
  sheet.SetActiveWindow();
  EXPECT_EQ(AfxGetMainWnd(), &sheet);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  sheet.DestroyWindow();
}

}  // namespace

namespace {

class CThrowingApp : public CWinApp {
 public:
  // The exception leaves before any result exists, so no return statement is needed.
  BOOL InitInstance() override { AfxThrowArchiveException(CArchiveException::endOfFile); }
};

TEST_F(Application, AnExceptionOutOfTheStartIsToldAndEndsTheProgram) {
  CThrowingApp app;
  char line[] = "";
  // The exception must stop inside AfxWinMain, which shows its text in a message box and returns
  // -1.
  EXPECT_EQ(AfxWinMain(nullptr, nullptr, line, SW_SHOW), -1);
  EXPECT_NE(mfc_test::read_log("messagebox").find("The end of the archive was reached unexpectedly."),
            std::string::npos);
}

}  // namespace
