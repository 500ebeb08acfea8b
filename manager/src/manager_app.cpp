// The card manager program: one run of InitInstance does everything. It
// counts the cards, starts or brings forward the mixer panels of the cards
// they serve, shows the other cards in its sheet and runs its own loop.
#include <afxdisp.h>

#include <cstring>
#include <string>
#include <vector>

#include "desk_sheet.h"
#include "manager.h"
#include "quenthk.h"

namespace {

void BringForward(HWND window) {
  ShowWindow(window, SW_MINIMIZE);
  SendMessageA(window, WM_ACTIVATEAPP, 0, 0);
  ShowWindow(window, SW_RESTORE);
}

// The first window with one of the titles, or null.
HWND FindTitled(std::initializer_list<const char*> titles) {
  for (const char* title : titles)
    if (HWND w = FindWindowA(nullptr, title)) return w;
  return nullptr;
}

// A panel program of the card manager's own installation folder, started by
// its full path (never searched for).
void StartPanel(const char* program) {
  char self[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  std::string folder(self, n);
  size_t cut = folder.find_last_of("\\/");
  if (cut == std::string::npos) return;
  std::string path = folder.substr(0, cut + 1) + program;
  std::string command = "\"" + path + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

bool FirstTokenIsTest(const char* line) {
  if (line == nullptr) return false;
  size_t start = std::strspn(line, " \t\r\n");
  size_t length = std::strcspn(line + start, " \t\r\n");
  return length == 4 && std::strncmp(line + start, "test", 4) == 0;
}

}  // namespace

class CDeskbbApp : public CWinApp {
 public:
  CDeskbbApp() : CWinApp("Quen Manager") {}
  BOOL InitInstance() override;

 private:
  void RunLoop();
};

CDeskbbApp theApp;

BOOL CDeskbbApp::InitInstance() {
  ManagerState& m = Manager();
  // One sheet: another card manager's is brought forward instead.
  for (UINT id = 62545; id <= 62548; ++id) {
    CString title = LoadText(id);
    if (HWND other = FindWindowA(nullptr, title)) {
      BringForward(other);
      return FALSE;
    }
  }
  SetRegistryKey("Quenalto");
  if (!AfxOleInit()) {
    AfxMessageBox(LoadText(100));
    return FALSE;
  }
  AfxEnableControlContainer();
  Enable3dControls();
  LoadStdProfileSettings(0);
  m.diagnostics = FirstTokenIsTest(m_lpCmdLine);

  m.connection = kx_open(nullptr, WM_CARD_NOTIFY);
  int cards = kx_get_num_quen_cards(m.connection);
  if (cards <= 0) {
    kx_close(m.connection);
    return FALSE;
  }
  // The service serves at most four cards; a count beyond is no count.
  if (cards > kMaxManagedEntries) cards = kMaxManagedEntries;
  bool nova = false, sola = false, vir = false;
  int managed = 0;
  for (int card = 0; card < cards; ++card) {
    kx_card_type info{};
    if (kx_get_quen_card_info(m.connection, card, &info) != 1) continue;
    int type = static_cast<int>(info.type);
    if (type == 8)
      nova = true;
    else if (type == 6)
      sola = true;
    else if (type == 5 || type == 7)
      vir = true;
    else if (managed < kMaxManagedEntries)
      m.entries[managed++] = ManagedEntry{card, type, static_cast<int>(info.sub_type)};
  }
  if (nova) {
    if (HWND w = FindTitled({"Vireo Nova  Control Panel"}))
      BringForward(w);
    else
      StartPanel("Nova.exe");
  }
  if (sola) {
    // The QuenSola panel titles itself by the card it shows.
    if (HWND w = FindTitled({"Quen Sola  Control Panel", "Quen Alto  Control Panel", "Quen Alto+  Control Panel"}))
      BringForward(w);
    else
      StartPanel("QuenSola.exe");
  }
  if (vir) {
    HWND duo = FindTitled({"Vireo Duo  Control Panel"});
    if (duo) BringForward(duo);
    if (HWND kappa = FindTitled({"Vireo Kappa  Control Panel"}))
      BringForward(kappa);
    else if (!duo)
      StartPanel("Vir.exe");
  }
  if (managed == 0) {
    kx_close(m.connection);
    return FALSE;
  }
  m.selectedEntry = 0;
  if (managed > 1) {
    int stored = static_cast<int>(GetProfileInt("Settings", "Active Host", 0));
    // A stored entry that is no longer there shows the first.
    m.selectedEntry = stored >= 0 && stored < managed ? stored : 0;
  }
  m.currentCard = m.entries[m.selectedEntry].card;
  m.cardCount = managed;
  CableWarningCount() = meter_law::CableWarning{};

  auto* sheet = new CDesk12PropSheet("Quen Sola Control Panel");
  sheet->m_psh.dwFlags |= PSH_USEHICON | PSH_NOAPPLYNOW;
  sheet->m_psh.hIcon = LoadIcon(205);
  m.quit = 1;
  sheet->Create(nullptr, 0x90CA0080, 0x301);
  CRect client;
  sheet->GetClientRect(&client);
  sheet->SetWindowPos(nullptr, 0, 0, static_cast<int>(1.01 * client.Width()), static_cast<int>(1.15 * client.Height()),
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  sheet->ShowWindow(SW_RESTORE);
  m_pMainWnd = sheet;
  sheet->ReopenClientConnection();
  m.quit = 0;
  RunLoop();

  ClearDiagnosticsStatistics();
  m_pMainWnd = nullptr;
  delete sheet;
  return FALSE;
}

// The program's own loop: idle processing, every queued message (the
// service's notifications for the sheet taken aside, those of one pass
// handled as one), then a wait of at most 50 ms that a message ends early.
void CDeskbbApp::RunLoop() {
  ManagerState& m = Manager();
  LONG idle = 0;
  while (!m.quit) {
    OnIdle(idle);
    idle = 50;
    bool notified = false;
    LPARAM control = 0;
    MSG msg;
    while (!m.quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        m.quit = 1;
        break;
      }
      if (msg.message == WM_CARD_NOTIFY && msg.hwnd == m.notifyWindow && msg.hwnd != nullptr) {
        if (msg.lParam != 0x5801 && msg.lParam != 0x5401) {
          notified = true;
          control = msg.lParam;
        }
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (m.sheet != nullptr && m.sheet->TakeLateNotifications()) notified = true;
    if (notified && m.sheet != nullptr && !m.quit) m.sheet->OnCardNotify(0, control ? control : 1);
    if (m.quit) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}
