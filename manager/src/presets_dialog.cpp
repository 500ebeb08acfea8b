#include "presets_dialog.h"

#include <winreg.h>

#include "desk_sheet.h"
#include "manager.h"
#include "preset_names.h"

namespace {

constexpr UINT kList = 2201, kName = 1001, kAdd = 4, kUpdate = 3, kDelete = 5, kRecall = 6;
constexpr char kPresetsKey[] = "Software\\Quenalto\\Quen Manager\\Presets";

// A preset's key under HKEY_CURRENT_USER (the name is checked first: one
// key, never a path).
std::string PresetKeyPath(const std::string& name) { return std::string(kPresetsKey) + "\\" + name; }

bool CreatePresetKey(const std::string& name) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, PresetKeyPath(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      &disposition) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

bool DeletePresetKey(const std::string& name) {
  HKEY presets = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPresetsKey, 0, KEY_ALL_ACCESS, &presets) != ERROR_SUCCESS) return false;
  bool deleted = RegDeleteKeyA(presets, name.c_str()) == ERROR_SUCCESS;
  RegCloseKey(presets);
  return deleted;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDeskPresetsDlg, CDialog)
  ON_LBN_SELCHANGE(kList, OnSelectPreset)
  ON_BN_CLICKED(kAdd, OnAdd)
  ON_BN_CLICKED(kUpdate, OnUpdateSettings)
  ON_BN_CLICKED(kDelete, OnDelete)
  ON_BN_CLICKED(kRecall, OnRecall)
END_MESSAGE_MAP()

CDeskPresetsDlg::CDeskPresetsDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CDeskPresetsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kList, m_list);
  DDX_Control(pDX, kName, m_name);
}

BOOL CDeskPresetsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HKEY presets = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPresetsKey, 0, KEY_ALL_ACCESS, &presets) == ERROR_SUCCESS) {
    DWORD count = 0;
    RegQueryInfoKeyA(presets, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    // A name that cannot be read is passed over; the ones after it are still listed.
    for (DWORD i = 0; i < count; ++i) {
      char name[256];
      DWORD length = sizeof name;
      if (RegEnumKeyExA(presets, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
      if (name[0] != '.') m_list.AddString(name);
    }
    RegCloseKey(presets);
  }
  m_list.SetCurSel(0);
  return TRUE;
}

std::string CDeskPresetsDlg::EditText() const {
  CString text;
  m_name.GetWindowText(text);
  return std::string(text.GetString());
}

std::string CDeskPresetsDlg::SelectedName() const {
  int at = m_list.GetCurSel();
  if (at < 0) return {};
  CString text;
  m_list.GetText(at, text);
  return std::string(text.GetString());
}

void CDeskPresetsDlg::FlashNameField() {
  // On, off, on, off, 200 ms apart.
  for (int i = 0; i < 4; ++i) {
    if (i > 0) Sleep(200);
    m_name.FlashWindow(i % 2 == 0);
  }
}

bool CDeskPresetsDlg::AcceptName(const std::string& name, const char* emptyText) {
  switch (CheckPresetName(name)) {
    case PresetNameFault::none: return true;
    case PresetNameFault::empty:
      AfxMessageBox(emptyText);
      FlashNameField();
      return false;
    case PresetNameFault::invalid: AfxMessageBox("Please type a valid name for the presets"); return false;
    case PresetNameFault::tooLong:
      AfxMessageBox("Please type a name of at most 40 characters for the presets");
      return false;
  }
  return false;
}

void CDeskPresetsDlg::OnSelectPreset() {
  int at = m_list.GetCurSel();
  if (at < 0) return;
  CString text;
  m_list.GetText(at, text);
  m_name.SetWindowText(text);
}

void CDeskPresetsDlg::OnAdd() {
  std::string name = EditText();
  if (!AcceptName(name, "Please type a name for the presets")) return;
  if (!CreatePresetKey(name)) return;
  // A name already stored is stored again, and listed twice until the dialog opens again.
  m_list.SetCurSel(m_list.AddString(name.c_str()));
  Settings().StorePreset(name);
}

void CDeskPresetsDlg::OnUpdateSettings() {
  std::string name = SelectedName();
  if (!name.empty()) Settings().StorePreset(name);
}

void CDeskPresetsDlg::OnRecall() {
  std::string name = SelectedName();
  if (name.empty()) return;
  CardSettings& s = Settings();
  s.RecallPreset(name);
  s.ApplyCardSettings();
  if (m_sheet != nullptr) m_sheet->ReactivatePage();
}

void CDeskPresetsDlg::OnCancel() { OnChangeName(); }

void CDeskPresetsDlg::OnChangeName() {
  int at = m_list.GetCurSel();
  std::string old = SelectedName();
  if (old.empty()) return;
  std::string name = EditText();
  if (!AcceptName(name, "Please type a new name for the presets")) return;
  if (!CreatePresetKey(name)) return;
  // The stored values move to the new name as they are; the snapshot (what
  // the card has now) is left alone. Read before the old key goes, so a
  // rename onto the same name keeps them.
  CardSettings& s = Settings();
  std::vector<int> values = s.StoredPreset(old);
  DeletePresetKey(old);
  s.StorePresetValues(name, values);
  // A rename onto another preset's name took that preset's place: its
  // entry goes, so the list names each preset once.
  int other = m_list.FindStringExact(-1, name.c_str());
  if (other != LB_ERR && other != at) {
    m_list.DeleteString(other);
    if (other < at) --at;
  }
  m_list.DeleteString(at);
  m_list.SetCurSel(m_list.InsertString(at, name.c_str()));
}

void CDeskPresetsDlg::OnDelete() {
  int at = m_list.GetCurSel();
  std::string name = SelectedName();
  if (name.empty()) return;
  if (!DeletePresetKey(name)) return;
  m_list.DeleteString(at);
  m_name.SetWindowText("");
}
