// The card manager's presets dialog: named copies of the settings snapshot
// under the profile's "Presets" key, one subkey per preset. Add stores the
// current settings under a new name, Update settings over the selected one,
// Recall settings applies the selected one to the card, Change name (also
// the Escape key) renames it, Delete removes it. Names beginning with a
// full stop are kept but not listed.
#pragma once

#include <afxwin.h>

#include <string>

class CDesk12PropSheet;

class CDeskPresetsDlg : public CDialog {
 public:
  enum { IDD = 201 };
  explicit CDeskPresetsDlg(CWnd* parent = nullptr);

  // The sheet whose active page shows a recall (may stay null).
  CDesk12PropSheet* m_sheet = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Escape and "Change name" carry the same id: both rename.
  void OnCancel() override;

  afx_msg void OnSelectPreset();
  afx_msg void OnAdd();
  afx_msg void OnChangeName();
  afx_msg void OnUpdateSettings();
  afx_msg void OnDelete();
  afx_msg void OnRecall();
  DECLARE_MESSAGE_MAP()

 private:
  std::string EditText() const;
  // The selected preset's name; empty when none is selected.
  std::string SelectedName() const;
  // Checks a typed name, telling the user what is wrong with it;
  // `emptyText` is what an empty field shows.
  bool AcceptName(const std::string& name, const char* emptyText);
  void FlashNameField();

  CListBox m_list;
  CEdit m_name;
};
