// The sheet's pages. The hardware and software pages show the level meters
// (the master pair, and on the hardware pages the eight inputs) with their
// peaks, the measured rate and the cable warning, and the monitor bus's
// master dial; the hardware pages with pans have a pan dial per input.
#pragma once

#include <afxdisp.h>
#include <afxdlgs.h>

#include "hosted_wrappers.h"

enum class PageKind {
  Hardsetup, HARDALTOP, HARDMIRA, Softsetup, SOFTALTOP, SOFTMIRA, Statistic, STATALTOP, STATMIRA,
  I_O_ALTOP, TestAltop, ASIODXCONFIG
};

// Asked of a page with meters, for whoever watches the program: the timer
// ticks the page has handled since it was made (wParam 0), the cable
// warning's count of failing read-outs (1), the ticks since the page's last
// slow read-out (2), the machine time of its last tick in ms (3).
inline constexpr UINT WM_PAGE_TICKS = WM_APP + 21;

// Makes the page of that kind (the sheet owns it).
CPropertyPage* MakePage(PageKind kind);

// Every page of the sheet.
class CDeskPage : public CPropertyPage {
 public:
  explicit CDeskPage(UINT templateId) : CPropertyPage(templateId) {}

 protected:
  DECLARE_MESSAGE_MAP()
};

// A page with level meters: its timer runs while it is the active page.
class CMeterPage : public CDeskPage {
 public:
  CMeterPage(UINT templateId, bool hardware, bool inputMeters, bool masterDial, bool panDials, bool altoVariant);
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  afx_msg void OnPeakHold();
  afx_msg void OnPeakReset();
  afx_msg LRESULT OnTickCount(WPARAM, LPARAM);
  void OnMasterChange(short* value);
  BOOL OnPanChange(UINT id, short* value);
  BOOL OnPanDblClick(UINT id);

  void MeterTick(int meter);
  // Every eleventh tick: the measured rate, the status word and the cable warning.
  virtual void SlowReadout();
  void StatusReadout();
  void RateReadout();
  void ShowCableWarning();
  void ShowPeak(int meter, bool coloured);
  // What the page shows of a status word read at the slow read-out.
  virtual void ShowStatusItems(int /*status*/) {}

  bool m_hardware;      // the hardware pages' order and cable warning rule
  bool m_inputMeters;   // eight input meters beside the masters
  bool m_masterDial;
  bool m_panDials;
  bool m_altoVariant;   // Hardsetup: the master dial also centres the master pan
  bool m_hideMasters;   // the Quen Mira pages
  int m_ticks = 0;
  int m_tickTotal = 0;
  DWORD m_lastTickTime = 0;
  float m_smoothed[10] = {};
  int m_warningGuard = 2;
  UINT_PTR m_timer = 0;
  CHindic m_bars[10];
  CctText m_readouts[10];
  CctDial m_master;
  CctDial1 m_pans[8];

  DECLARE_MESSAGE_MAP()
  DECLARE_EVENTSINK_MAP()
};
