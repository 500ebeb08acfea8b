// The presets dialog (template 138) and the log window (template 192) of
// the mixer panels, and the File menu's Export and Import of preset files.
// Each panel passes its tables (PresetPanel) and what its presets are built
// from and applied to (PresetTarget, LinkQuery).
#pragma once

#include "afxwin.h"
#include "preset_file.h"
#include "preset_panel.h"

namespace presets {

enum : UINT {
  IDD_PRESETS = 138,
  IDC_PRESET_LIST = 1151,
  IDC_PRESET_NAME = 1152,
  IDC_CHANGE_NAME = 1153,
  IDC_CHANGE_PARAMETERS = 1154,
  IDC_DELETE_PRESET = 1155,
  IDC_ADD_PRESET = 1156,
  IDC_RECALL_PRESET = 1157,
  IDC_CLOSE_PRESETS = 1158,
  IDD_LOG = 192,
  IDC_LOG_LIST = 1245,
  IDI_PANEL = 128,
};

class CPresetsDlg : public CDialog {
 public:
  // `type` is the dialog's type number, `strip` the strip it was opened for.
  CPresetsDlg(const PresetPanel& panel, int type, int strip, PresetTarget& target, LinkQuery* links = nullptr,
              CWnd* parent = nullptr);
  ~CPresetsDlg() override;

  bool FindPresetName(const std::string& name, int n);
  int selection() const { return selection_; }
  bool empty_mode() const { return empty_; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Shows a message box; tests record the messages instead.
  virtual void ShowMessage(const std::string& text, const std::string& caption);
  // After a Routing recall: the panel re-reads its routing (Routing dialog).
  virtual void RoutingRecalled() {}

  afx_msg void OnChangeName();
  afx_msg void OnChangeParameters();
  afx_msg void OnDelete();
  afx_msg void OnAdd();
  afx_msg void OnRecall();
  afx_msg void OnClosePresets();
  afx_msg void OnSelectPreset();
  afx_msg void OnListKillFocus();
  DECLARE_MESSAGE_MAP()

 private:
  std::string EditText() const;
  std::string AppTitle() const;
  int ReadCount() const;
  void StoreParameters(int entry);

  const PresetPanel& panel_;
  int type_;
  int strip_;
  PresetTarget& target_;
  LinkQuery* links_;
  CListBox list_;
  CEdit edit_;
  RegistryKey key_;
  int selection_ = -1;
  bool empty_ = false;
};

// The modeless log window: lines appended at the end; OK destroys it (and
// the object), Cancel only hides it.
class CLogDlg : public CDialog {
 public:
  CLogDlg();
  ~CLogDlg() override;
  // Makes and shows the modeless window with its caption (not an overload of
  // CDialog::Create, whose template-name form calls back through the class).
  BOOL Open(const char* title, CWnd* parent = nullptr);
  void AddLine(const std::string& line);
  // Shows the last line and takes the focus.
  void Finish();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void PostNcDestroy() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()

 private:
  CListBox list_;
};

// The File menu's "&Export Presets..." and "&Import Presets...": a file
// dialog, then the export or import with its log window.
void OnExportPresets(CWnd* owner);
void OnImportPresets(CWnd* owner);
// Imports a file; interactive: with the log window and a message box for
// every error, captioned "Import".
ImportResult ImportPresetsFile(const std::string& path, bool interactive, CWnd* owner = nullptr);

}  // namespace presets
