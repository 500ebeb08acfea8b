#include "presets_dialog.h"

#include "afxdlgs.h"

namespace presets {

namespace {

constexpr char kNotDefault[] = "Not allowed to edit Default Preset";
constexpr char kNoSelection[] = "There isn't any selected Presets";
constexpr char kDefineName[] = "Please, define new name";

std::string ToString(const CString& s) { return std::string(static_cast<LPCSTR>(s)); }

}  // namespace

BEGIN_MESSAGE_MAP(CPresetsDlg, CDialog)
  ON_BN_CLICKED(IDC_CHANGE_NAME, OnChangeName)
  ON_BN_CLICKED(IDC_CHANGE_PARAMETERS, OnChangeParameters)
  ON_BN_CLICKED(IDC_DELETE_PRESET, OnDelete)
  ON_BN_CLICKED(IDC_ADD_PRESET, OnAdd)
  ON_BN_CLICKED(IDC_RECALL_PRESET, OnRecall)
  ON_BN_CLICKED(IDC_CLOSE_PRESETS, OnClosePresets)
  ON_LBN_SELCHANGE(IDC_PRESET_LIST, OnSelectPreset)
  ON_LBN_KILLFOCUS(IDC_PRESET_LIST, OnListKillFocus)
END_MESSAGE_MAP()

CPresetsDlg::CPresetsDlg(const PresetPanel& panel, int type, int strip, PresetTarget& target, LinkQuery* links,
                         CWnd* parent)
    : CDialog(IDD_PRESETS, parent), panel_(panel), type_(type), strip_(strip), target_(target), links_(links) {}

CPresetsDlg::~CPresetsDlg() = default;

void CPresetsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PRESET_LIST, list_);
  DDX_Control(pDX, IDC_PRESET_NAME, edit_);
}

BOOL CPresetsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (type_ < 0 || static_cast<size_t>(type_) >= panel_.dialog_types.size()) return FALSE;
  const PresetType& type = panel_.dialog_types[type_];
  const std::string path = TypeKeyPath(panel_.device, type.key);
  edit_.LimitText(kMaxTypedName);
  key_ = RegistryKey::Open(path);
  if (!key_.is_open()) {
    key_ = RegistryKey::Create(path);
    if (!key_.is_open()) return FALSE;
    key_.WriteCount(0);
  }
  auto n = key_.ReadCount();
  if (!n) {
    key_.Close();
    return FALSE;
  }
  int count = std::clamp(*n, 0, kMaxPresets);
  empty_ = count == 0;
  if (empty_) {
    edit_.SetWindowText(type.default_name.c_str());
    edit_.SendMessage(EM_SETREADONLY, TRUE);
  } else {
    for (int i = 0; i < count; ++i) list_.AddString(key_.ReadText(PresetNameKey(i)).value_or("").c_str());
  }
  if (CWinApp* app = AfxGetApp()) {
    if (HICON icon = app->LoadIcon(IDI_PANEL)) {
      SetIcon(icon, TRUE);
      SetIcon(icon, FALSE);
    }
  }
  selection_ = -1;
  return TRUE;
}

void CPresetsDlg::ShowMessage(const std::string& text, const std::string& caption) {
  MessageBox(text.c_str(), caption.c_str(), MB_OK);
}

std::string CPresetsDlg::EditText() const {
  CString text;
  edit_.GetWindowText(text);
  return ToString(text);
}

std::string CPresetsDlg::AppTitle() const {
  LPCSTR name = AfxGetAppName();
  return name ? name : "";
}

int CPresetsDlg::ReadCount() const { return std::max(0, key_.ReadCount().value_or(0)); }

bool CPresetsDlg::FindPresetName(const std::string& name, int n) {
  return presets::FindPresetName(key_, name, n,
                                 [this](const std::string& t, const std::string& c) { ShowMessage(t, c); });
}

void CPresetsDlg::StoreParameters(int entry) {
  key_.WriteText(PresetValueKey(entry), BuildPresetValue(panel_, type_, strip_, target_));
}

void CPresetsDlg::OnChangeParameters() {
  if (!empty_ && selection_ == 0) return ShowMessage(kNotDefault, panel_.caption);
  if (selection_ < 0) return ShowMessage(kNoSelection, panel_.caption);
  StoreParameters(selection_);
}

void CPresetsDlg::OnAdd() {
  std::string text = EditText();
  if (text.empty()) return ShowMessage(kDefineName, panel_.caption);
  if (text.front() == ' ') return ShowMessage(kDefineName, AppTitle());
  int n = ReadCount();
  if (n > 0 && FindPresetName(text, n))
    return ShowMessage("There is already this presets name.\nPlease, select other name", kSearchCaption);
  if (n >= kMaxPresets) return ShowMessage("Number of names not more than 100", panel_.caption);
  list_.AddString(text.c_str());
  selection_ = list_.GetCount() - 1;
  list_.SetCurSel(selection_);
  if (!key_.WriteText(PresetNameKey(n), text, REG_EXPAND_SZ)) ShowMessage("Error of writing of new name", panel_.caption);
  if (n == 0) edit_.SendMessage(EM_SETREADONLY, FALSE);
  StoreParameters(n);
  empty_ = false;
  if (!key_.WriteCount(n + 1)) ShowMessage("Error of writing number of Presets", panel_.caption);
}

void CPresetsDlg::OnChangeName() {
  if (selection_ == 0) return ShowMessage(kNotDefault, panel_.caption);
  if (selection_ < 0) return ShowMessage(kNoSelection, panel_.caption);
  std::string text = EditText();
  if (text.empty() || text.front() == ' ') return ShowMessage(kDefineName, AppTitle());
  int n = ReadCount();
  if (n > 0 && FindPresetName(text, n))
    return ShowMessage("There is already this presets name.\nPlease, define other name", kSearchCaption);
  list_.DeleteString(selection_);
  list_.InsertString(selection_, text.c_str());
  list_.SetCurSel(selection_);
  key_.WriteText(PresetNameKey(selection_), text);
}

void CPresetsDlg::OnDelete() {
  selection_ = list_.GetCurSel();
  if (selection_ == 0) return ShowMessage("You can't delete Default Presets", panel_.caption);
  if (selection_ < 0) return ShowMessage(kNoSelection, panel_.caption);
  list_.DeleteString(selection_);
  int n = ReadCount();
  if (selection_ + 1 < n) {
    list_.SetCurSel(selection_);
    for (int i = selection_ + 1; i < n; ++i) {
      key_.WriteText(PresetNameKey(i - 1), key_.ReadText(PresetNameKey(i)).value_or(""));
      key_.WriteText(PresetValueKey(i - 1), key_.ReadText(PresetValueKey(i)).value_or(""));
    }
  } else {
    selection_ -= 1;
    list_.SetCurSel(selection_);
  }
  key_.WriteCount(n - 1);
  key_.DeleteValue(PresetNameKey(n - 1));
  key_.DeleteValue(PresetValueKey(n - 1));
  edit_.SetWindowText("");
}

void CPresetsDlg::OnRecall() {
  if (selection_ < 0) return ShowMessage(kNoSelection, panel_.caption);
  std::string value = key_.ReadText(PresetValueKey(selection_)).value_or("");
  RecallPresetValue(panel_, type_, strip_, value, target_, links_);
  if (panel_.dialog_types[type_].routing) RoutingRecalled();
}

void CPresetsDlg::OnClosePresets() {
  key_.Close();
  EndDialog(IDOK);
}

void CPresetsDlg::OnSelectPreset() {
  selection_ = list_.GetCurSel();
  if (selection_ < 0) return;
  CString text;
  list_.GetText(selection_, text);
  edit_.SetWindowText(text);
}

void CPresetsDlg::OnListKillFocus() { selection_ = list_.GetCurSel() >= 0 ? list_.GetCurSel() : selection_; }


// --- The log window ---

BEGIN_MESSAGE_MAP(CLogDlg, CDialog)
END_MESSAGE_MAP()

CLogDlg::CLogDlg() : CDialog(IDD_LOG) {}
CLogDlg::~CLogDlg() = default;

BOOL CLogDlg::Open(const char* title, CWnd* parent) {
  if (!CDialog::Create(IDD_LOG, parent)) return FALSE;
  SetWindowText(title);
  ShowWindow(SW_SHOW);
  return TRUE;
}

void CLogDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LOG_LIST, list_);
}

BOOL CLogDlg::OnInitDialog() { return CDialog::OnInitDialog(); }

void CLogDlg::PostNcDestroy() { delete this; }

void CLogDlg::OnOK() { DestroyWindow(); }

void CLogDlg::OnCancel() { ShowWindow(SW_HIDE); }

void CLogDlg::AddLine(const std::string& line) { list_.AddString(line.c_str()); }

void CLogDlg::Finish() {
  list_.SetTopIndex(std::max(0, list_.GetCount() - 1));
  SetFocus();
}

// --- File menu ---

namespace {

constexpr char kFilter[] = "Presets Files (*.prs)|*.prs|All files(*.*)|*.*||";

// The chosen file, with ".prs" when it has no extension; empty when cancelled.
std::string ChooseFile(bool open, CWnd* owner) {
  CFileDialog dialog(open, nullptr, nullptr, OFN_HIDEREADONLY | (open ? OFN_FILEMUSTEXIST : 0), kFilter, owner);
  if (dialog.DoModal() != IDOK) return {};
  std::string path = ToString(dialog.GetPathName());
  if (dialog.GetFileExt().IsEmpty()) path += ".prs";
  return path;
}

void CannotOpen(CWnd* owner) {
  ::MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, "Can not open the file", "Error of opening", MB_OK);
}

}  // namespace

void OnExportPresets(CWnd* owner) {
  std::string path = ChooseFile(false, owner);
  if (path.empty()) return;
  // The file is made first, so that a folder that cannot be written is said at once.
  if (!WriteWholeFile(path, "")) return CannotOpen(owner);
  auto* log = new CLogDlg;
  if (!log->Open("Exporting procedure", owner)) {
    delete log;
    log = nullptr;
  }
  std::string text = ExportPresets([log](const std::string& line) {
    if (log) log->AddLine(line);
  });
  if (!WriteWholeFile(path, text)) CannotOpen(owner);
  if (log) log->Finish();
}

ImportResult ImportPresetsFile(const std::string& path, bool interactive, CWnd* owner) {
  auto text = ReadWholeFile(path);
  if (!text) {
    if (interactive) CannotOpen(owner);
    return {};
  }
  if (!interactive) return ImportPresets(*text, nullptr, nullptr, false);
  auto* log = new CLogDlg;
  if (!log->Open("Importing procedure", owner)) {
    delete log;
    log = nullptr;
  }
  HWND box_owner = owner ? owner->GetSafeHwnd() : nullptr;
  ImportResult result = ImportPresets(
      *text,
      [log](const std::string& line) {
        if (log) log->AddLine(line);
      },
      [box_owner](const std::string& text, const std::string& caption) {
        ::MessageBoxA(box_owner, text.c_str(), caption.c_str(), MB_OK);
      },
      true);
  if (log) log->Finish();
  return result;
}

void OnImportPresets(CWnd* owner) {
  std::string path = ChooseFile(true, owner);
  if (path.empty()) return;
  if (!ReadWholeFile(path)) return CannotOpen(owner);
  ImportPresetsFile(path, true, owner);
}

}  // namespace presets
