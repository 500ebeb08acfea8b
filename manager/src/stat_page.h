// The Advanced page (STATALTOP, and Statistic of the Quen Alto): versions,
// the S/PDIF channel-status mode, the rate-mismatch warning, the PCI bus
// efficiency, and in diagnostics mode the card's PCI and buffer counters.
// A left double click then a right one within a second turns diagnostics
// mode on; either double click turns it off. The Quen Mira's (STATMIRA) has
// the TDIF port's options (emphasis, format rate, channel swap) instead of
// the S/PDIF channel status and the presets.
#pragma once

#include "hosted_wrappers.h"
#include "pages.h"

class CStatPage : public CDeskPage {
 public:
  explicit CStatPage(UINT templateId)
      : CDeskPage(templateId), m_quenAlto(templateId == 143), m_mira(templateId == 174) {}
  ~CStatPage() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  afx_msg void OnChannelStatus();
  afx_msg void OnTdifOption(UINT id);
  afx_msg void OnWarning();
  afx_msg void OnPresets();
  afx_msg void OnRestoreDefaults();
  afx_msg void OnResetMaximums();
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);

  void Tick();
  void ApplyDiagnostics();

  bool m_quenAlto;  // Statistic: its rate always from 2.048e10
  bool m_mira;      // STATMIRA: the TDIF options in place of the S/PDIF status and presets
  CctText m_usage;
  int m_warningGuard = 2;
  UINT_PTR m_timer = 0;
  DWORD m_leftDoubleClick = 0;
  bool m_leftSeen = false;

  DECLARE_MESSAGE_MAP()
};
