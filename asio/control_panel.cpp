// controlPanel: brings the master card's mixer panel or card manager forward
// when it runs, else starts the program that shows it.
#include <windows.h>

#include <string>
#include <vector>

#include "asio_driver.h"

namespace quenasio {

using namespace quen;

namespace {

// The titles the programs give the window that shows a card of this type:
// the mixer panel's ("model, two blanks, Control Panel") before the card
// manager's sheet ("model Control Panel").
std::vector<std::string> window_titles(uint32_t type) {
  switch (type) {
    case CARD_VIREO_DUO: return {"Vireo Duo  Control Panel"};
    case CARD_VIREO_KAPPA: return {"Vireo Kappa  Control Panel"};
    case CARD_VIREO_NOVA: return {"Vireo Nova  Control Panel"};
    case CARD_QUEN_ALTO_PLUS: return {"Quen Alto+  Control Panel", "Quen Alto+ Control Panel"};
    case CARD_QUEN_SOLA: return {"Quen Sola  Control Panel", "Quen Sola Control Panel"};
    case CARD_QUEN_MIRA:
    case CARD_MIRA_V2: return {"Quen Mira Control Panel"};
    default: return {"Quen Alto  Control Panel", "Quen Alto Control Panel"};
  }
}

const char* program_of(uint32_t type) {
  switch (type) {
    case CARD_VIREO_DUO:
    case CARD_VIREO_KAPPA: return "\\Vir.exe";
    case CARD_VIREO_NOVA: return "\\Nova.exe";
    default: return "\\QuenMngr.exe";
  }
}

// The installation folder, "Path" under Software\Quenalto\Settings of the
// user, else of the machine; empty when neither holds a usable text.
std::string installation_folder() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY key;
    if (RegOpenKeyExA(root, "Software\\Quenalto\\Settings", 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    char value[MAX_PATH + 1] = {};
    DWORD type = 0, size = MAX_PATH;
    const LONG e = RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (e != ERROR_SUCCESS || type != REG_SZ) continue;
    value[std::min<DWORD>(size, MAX_PATH)] = 0;  // the stored text need not end in a NUL
    std::string folder = value;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    if (!folder.empty()) return folder;
  }
  return {};
}

void bring_forward(HWND window) {
  ShowWindow(window, SW_MINIMIZE);
  SendMessageA(window, WM_ACTIVATEAPP, 0, 0);
  ShowWindow(window, SW_RESTORE);
}

}  // namespace

ASIOError AsioDriver::controlPanel() {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  const CardNode* master = cards_.master();
  if (!master) return ASE_OK;
  for (const std::string& title : window_titles(master->type())) {
    if (HWND window = FindWindowA(nullptr, title.c_str())) {
      bring_forward(window);
      return ASE_OK;
    }
  }
  const std::string folder = installation_folder();
  if (folder.empty()) return ASE_OK;
  const std::string program = folder + program_of(master->type());
  if (program.size() >= MAX_PATH) return ASE_OK;
  // The program by its own path, never a command line to be searched.
  std::string command = "\"" + program + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  return ASE_OK;
}

}  // namespace quenasio
