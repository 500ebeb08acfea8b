// The Vir panel's main view: the 600 x 500 face of one Vireo Duo or Vireo
// Kappa card, built from the Vir face tables, polled every 70 ms and kept
// in step with the card through the service's notifications.
#pragma once

#include <map>
#include <vector>

#include "afxwin.h"
#include "afxext.h"
#include "advanced_dialog.h"
#include "face_host.h"
#include "face_tables.h"
#include "patch_bay.h"
#include "preset_values.h"
#include "preset_panel.h"
#include "quenthk.h"
#include "skin_widgets.h"
#include "vir_tables.h"

inline constexpr UINT WM_CONTROL_CHANGED = 0x4000;  // wParam card, lParam control identifier
inline constexpr UINT WM_VIR_REPORT = WM_APP + 21;  // logs the face's state as "panel: " lines
inline constexpr UINT ID_CARD_FIRST = 32772, ID_CARD_LAST = 32775;
inline constexpr UINT ID_EXPORT_PRESETS = 32783, ID_IMPORT_PRESETS = 32784;
inline constexpr UINT ID_BACKGROUND_FIRST = 32785, ID_BACKGROUND_LAST = 32788, ID_ALL_COLORS = 32789;
inline constexpr UINT ID_VIR_ALWAYS_ON_TOP = 32782;

// The view is also what its presets are built from and applied to, what
// a recall asks about links, the PATCH BAY's host and what the Advanced
// dialog's pages read the card through.
class CVirView : public CFormView,
                 public presets::PresetTarget,
                 public presets::LinkQuery,
                 public CPatchBayDlg::Host,
                 public PanelSession {
  DECLARE_DYNCREATE(CVirView)
 public:
  CVirView();
  ~CVirView() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  BOOL FindCards();
  void SelectCard(int card);
  void OnCardSelect(int card);
  void RefreshFace();

  // Strips.
  void CommitKnob(int knob);
  void CommitKnobLinked(int knob);
  void CommitFaderLinked(int fader);
  void SetFaderGain(int fader);
  void SetPan(int input);
  void ResetPan(int input);
  void SetInputGainSwitch(int position, int input);
  void ApplySourceMode(int mode);

  // presets::PresetTarget
  bool GetControl(int id, int* value) override { return Get(id, value); }
  void SetControl(int id, int value) override { Set(id, value); }
  void ControlChanged(int id) override;
  int GetState(int index) override;
  void SetState(int index, int value) override;
  // presets::LinkQuery
  bool PairLinked(int pair) override { return pair >= 0 && pair < 2 && m_links[pair] == 1; }
  // CPatchBayDlg::Host
  int* Routing() override { return m_routing; }
  void RunPatchBayPresets() override;
  // PanelSession
  int Client() const override { return m_client; }
  int Card() const override { return m_card; }
  int CardCount() const override { return m_cardCount; }
  int CardType(int index) const override { return index >= 0 && index < 4 ? m_cardTypes[index] : -1; }
  bool MeterValue(int node, int* value) const override;

 protected:
  void DoDataExchange(CDataExchange*) override {}
  afx_msg LRESULT OnControlChanged(WPARAM card, LPARAM id);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg LRESULT OnReport(WPARAM what, LPARAM);
  afx_msg void OnCardCommand(UINT id);
  afx_msg void OnUpdateCardCommand(CCmdUI* pCmdUI);
  afx_msg void OnBackgroundCommand(UINT id);
  afx_msg void OnUpdateBackgroundCommand(CCmdUI* pCmdUI);
  afx_msg void OnAllColors();
  afx_msg void OnUpdateAllColors(CCmdUI* pCmdUI);
  afx_msg void OnExportPresets();
  afx_msg void OnImportPresets();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  DECLARE_MESSAGE_MAP()

 private:
  const face::FaceTables& T = vir::Tables();
  // drawing
  CBitmap* Bitmap(UINT id) { return m_bitmaps.Get(id); }
  void MapFace(CDC* dc);
  bool FitClient(int attempts);
  template <typename Draw>
  void Redraw(Draw draw) {
    face::DrawOnClient(this, [this](CDC* dc) { MapFace(dc); }, draw);
  }
  void BuildWidgets();
  // The skin of the card's background colour, tinted by its tint list.
  void LoadSkin();
  int BitsPerPixel() const;
  void ShowReadout(CReadout& readout, const face::ReadoutText& text);
  void DrawKnob(CDC* dc, int knob);
  void DrawFocusMark(int row);
  void DrawSwitchRow(CDC* dc, int input);
  bool KnobShown(int knob) const;
  void ShowSourceLabels();
  void ShowModelLabels();

  // the card
  bool Get(int id, int* value);
  void Set(int id, int value);
  void Write(int id, int value);  // set, then run the notification for it
  void ShowControl(int id, int value);
  void ShowGainSwitch(int input, int value);
  void ShowKnobValue(int knob, int value);
  void ShowKnobReadout(int knob);
  void ShowButton(int button, int state);
  void ShowClockRate(double khz, bool force);
  void CopyInput(int from, int to, bool withGain, bool withDigitalGain);

  // buttons
  void PressButton(int button, bool shift);
  void ReleaseButton(int button);
  void PressLink(int link);
  void ReleaseMute(int strip);
  void PressMuteShift(int strip);
  void ReleaseSolo(int strip);
  void SetSolo(int strip, int on);
  void StepSelector(int which, int step);
  void ChooseSelector(int which, int item);
  void CloseLists();
  int LinkedPartner(int strip) const;  // the linked input partner, else -1

  // keyboard and mouse
  void OnNavKeyDown(UINT key, int modifier);
  void OnNavKeyUp(UINT key, int modifier);
  void KeyNav(UINT key, int modifier);
  void ApplyKeyToFocus(UINT key, int modifier, bool down);
  int KnobKey(int knob, UINT key);
  void KnobFromKeys(int knob, UINT key, bool linked);
  void FaderFromKeys(int fader, UINT key);
  int RowOfKnob(int knob) const;
  int RowOfButton(int button) const;
  int KnobOfRow(int row) const;
  void MoveFocus(int row);

  // per-card settings
  void OpenCardSettings();
  void StoreCardSettings();
  DWORD ReadSetting(const char* name, DWORD fallback);
  void WriteSetting(const char* name, DWORD value);
  void ApplyStoredSolo();
  void ApplyPeakHold(bool fromSettings);
  void ApplyBackground(int colour);

  void Tick();

  // dialogs (vir_dialogs.cpp)
  void CheckDefaultPresets();
  void OpenPresets(int type, int strip, int button);
  void OpenPatchBay();
  void OpenAdvanced();
  void AdvancedTick();
  bool AdvancedOpen() const;
  void RoutingChanged();     // a routing control was notified
  void SourceModeChanged();  // the source of inputs 3-4 changed

  face::BitmapCache m_bitmaps;
  CBitmap m_skin;
  CBitmap* m_pFace = &m_skin;
  int m_format = 2;
  std::vector<unsigned char> m_faceBuffer;

  // styles
  FaderStyle m_faderStyles[3]{};
  ButtonBitmaps m_buttonStyles[5]{};
  KnobStyle m_knobStyles[14]{};
  LevelMeterStyle m_meterStyles[2]{};
  NeedleMeterStyle m_needleStyle{};
  LedSwitchSet m_switchSet{};
  ReadoutStyle m_valueStyles[3]{};  // 27, 33 and 45 wide
  ReadoutStyle m_switchLabelStyle{}, m_sourceLabelStyle{}, m_clockReadoutStyle{};
  StepSelectorStyle m_reverbStyle{}, m_clockStyle{};
  UINT m_lampIds[3] = {0, 0, 0};

  // widgets
  CFader m_faders[vir::kFaderCount];
  CStateButton m_buttons[vir::kButtonCount];
  CKnob m_knobs[vir::kKnobIndexCount];
  CLevelMeter m_meters[vir::kMeterCount];
  CIndicator m_clipLamps[vir::kMeterCount];
  face::ClipLamp m_clips[vir::kMeterCount];
  CReadout m_knobReadouts[vir::kKnobReadoutCount];
  CReadout m_faderReadouts[vir::kGainFaderCount];
  vir::FaderReadoutState m_faderModes[vir::kGainFaderCount];
  CReadout m_levelReadouts[6];
  CReadout m_switchLabels[4], m_sourceLabels[2], m_signalLabels[2], m_clockReadout;
  CIndicator m_signals[2];
  CNeedleMeter m_needles[2];
  face::Needle m_needleState[2];
  CLedSwitch m_switches[4];
  CStepSelector m_reverb, m_clock;

  // panel state
  int m_client = 0;
  int m_card = 0, m_prevMenuCard = 0;
  int m_cardType = -1;
  int m_cardTypes[4] = {-1, -1, -1, -1};
  int m_cardCount = 0, m_matching = 0;
  int m_source = 0;
  int m_links[2] = {0, 0};
  int m_savedLink34 = 0;
  int m_solo[vir::kStripCount] = {0};
  int m_savedMutes[vir::kStripCount] = {0};
  bool m_soloMemory = false;  // the saved mutes were taken on this card
  int m_mutes[vir::kStripCount] = {0};
  int m_effects[vir::kButtonCount] = {0};  // last notified value of each effect switch and meter point
  int m_switchValues[4] = {0};
  int m_peakHold = 0;
  int m_background = 10;
  int m_knobLaw[vir::kKnobIndexCount] = {0};
  int m_lastSignal[2] = {-1, -1};
  face::ClockRateShown m_clockShown;
  std::vector<kx_control_node_type> m_meterNodes;
  double m_levels[vir::kMeterCount] = {0};
  float m_shownLevelReadouts[6] = {1000, 1000, 1000, 1000, 1000, 1000};
  double m_drawnNeedle[2] = {1, 1};
  int m_linkPressing = -1;
  bool m_firstPaintPending = false;
  // One message for a tick that comes while the last one still runs; the
  // ticks that come while it is shown are skipped.
  face::TickGuard m_tickGuard{true};
  HKEY m_settings = nullptr;
  CFont m_font, m_smallFont;
  unsigned m_ticks = 0;
  int m_routing[3] = {0, 0, 0};
  CPatchBayDlg* m_patchBay = nullptr;  // while the PATCH BAY runs
  AdvancedPanel m_advancedPanel;
  bool m_advancedDown = false;  // the Advanced button opened the dialog that is (or was) open

  // keyboard and mouse
  int m_navRow = -1;
  UINT m_heldKey = 0;
  bool m_enterDown = false, m_spaceDown = false;
  int m_dragKnob = -1, m_dragFader = -1, m_pressedButton = -1;
  float m_lastFaderCommit = 0;
  bool m_captured = false;
  int m_keyPressedButton = -1;
};
