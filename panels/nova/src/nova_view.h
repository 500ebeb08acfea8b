// The Nova panel's main view: the mixer face of one Vireo Nova card, built
// from the face tables, polled every 70 ms and kept in step with the card.
#pragma once

#include <array>
#include <functional>
#include <map>

#include "afxwin.h"
#include "afxext.h"
#include "advanced_dialog.h"
#include "face_host.h"
#include "face_tables.h"
#include "quenthk.h"
#include "skin_widgets.h"

// Messages of the view besides the service's notification.
inline constexpr UINT WM_CONTROL_CHANGED = 0x4000;  // wParam card, lParam control identifier
inline constexpr UINT WM_NOVA_REPORT = WM_APP + 21;  // logs the face's state as "panel: " lines
inline constexpr UINT WM_NOVA_TIMED_TICK = WM_APP + 22;  // runs one tick; returns how long it took, in ns
inline constexpr UINT ID_CARD_FIRST = 32772, ID_CARD_LAST = 32775;
inline constexpr UINT ID_EXPORT_PRESETS = 32786, ID_IMPORT_PRESETS = 32787;
inline constexpr UINT ID_ALL_COLORS = 32780, ID_BACKGROUND_FIRST = 32782, ID_BACKGROUND_LAST = 32785;

class CNovaView : public CFormView, public PanelSession {
  DECLARE_DYNCREATE(CNovaView)
 public:
  CNovaView();
  ~CNovaView() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;

  void RefreshFromCard();
  BOOL FindCards();
  void SelectCard(int card);
  void OnCardSelect(int card);

  // ---- strip logic: what each face control writes to the card ----
  // Every write goes to the current card and is shown back from it.
  void SetFaderGain(int fader);
  void FollowLinkedFader(int fader);
  void WritePan(int pan);
  void ResetOnDoubleClick(int pan);
  void ChangeKnob(int slot);
  void ChangeLinkedKnob(int slot);
  void SetInputMode(int value, int input);
  void PressLinkButton(int pair);
  void ReleaseLinkButton(int pair);
  void PressMuteButton(UINT flags, int strip);
  void SetOtherMutes(int strip);
  void ToggleMute(int strip);
  void OnMuteButton(int strip);
  void PressSoloButton(int strip);
  void OnSoloButton(int strip);
  void SetSolo(int strip);
  void TogglePeakHold();
  void ApplyPeakHold();
  void ResetPeaks();
  void ReleasePeakResetButton();
  void OnClockSelectorClick(int x, int y);
  void OpenClockList();
  void OnClockListPick(int y);
  void PressRoutingButton();
  void OnRoutingButton();
  void PressPresetsButton();
  void OnPresetsButton();
  void OpenPresetsDialog(int type, int strip);
  void PressAdvancedButton();
  void OnAdvancedButton();
  // Operations of the shared strips whose widgets the Nova face does not show.
  void ToggleMeterPoint(int strip);
  void ToggleEffectSwitch(int sw);
  void OpenStripPresets(int row);

  // The routing cache the Routing dialog shares (outputs 1 to 10).
  int* RoutingCache() { return m_routing; }
  void SetRoutingDialog(CWnd* dialog) { m_routingDialog = dialog; }
  // What the Advanced dialog's pages read through.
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
  afx_msg LRESULT OnTimedTick(WPARAM, LPARAM);
  afx_msg void OnCardCommand(UINT id);
  afx_msg void OnUpdateCardCommand(CCmdUI* pCmdUI);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnBackgroundCommand(UINT id);
  afx_msg void OnUpdateBackgroundCommand(CCmdUI* pCmdUI);
  afx_msg void OnAllColors();
  afx_msg void OnUpdateAllColors(CCmdUI* pCmdUI);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnExportPresets();
  afx_msg void OnImportPresets();
  DECLARE_MESSAGE_MAP()

 private:
  const face::FaceTables& T;
  class PresetsTarget;
  friend class PresetsTarget;

  // drawing
  CBitmap* Bitmap(UINT id) { return m_bitmaps.Get(id); }
  void MapFace(CDC* dc);
  bool FitClient(int attempts);
  template <typename Draw>
  void Redraw(Draw draw) {
    face::DrawOnClient(this, [this](CDC* dc) { MapFace(dc); }, draw);
  }
  void BuildWidgets();
  void LoadSkin(int skin);
  // background
  int BitsPerPixel() const;
  void ShowBackground(int colour);
  void SelectBackground(int entry);
  void ApplyBackgroundColor();
  void RedrawFocusMark();
  void ShowReadout(CReadout& readout, const face::ReadoutText& text);

  // the card
  bool Get(int id, int* value);
  void Set(int id, int value);
  void ShowControl(int id, int value);
  bool ShowKnob(int id, int value);
  bool ShowSource(int id, int value);
  bool ShowFader(int id, int value);
  void ShowClockRate(double khz, bool force);
  void ShowGuitarLabels(int input);

  // per-card settings
  void OpenCardSettings();
  void StoreCardSettings();
  DWORD ReadSetting(const char* name, DWORD fallback);
  void WriteSetting(const char* name, DWORD value);
  void LoadPeakHold();
  void ApplyStoredSolo();
  // strip logic helpers
  void Write(int id, int value);
  void ShowButton(int button, int state);
  bool PairLinked(int strip) const;
  int PartnerOf(int strip) const;
  void WriteMute(int strip, int value);
  void ClearSolo(int strip);
  void CloseClockList();
  void ChangeGuitarInput(int k, int guitar);
  int KnobIdOfSlot(int slot) const;
  void ReleaseFunctionButton(int button);

  void Tick();
  void RunTick();

  // keyboard
  void OnNavKeyDown(UINT key, int modifier);
  void OnNavKeyUp(UINT key, int modifier);
  void ApplyKeyToFocus(UINT key, int modifier, bool press);
  void DrawFocusMark(int row);
  CRect FocusRect(int row) const;
  void ForgetKeys();
  bool KeyStillHeld();
  void TickClockRepeatLock();
  // mouse
  void TurnDraggedKnob(float value);
  void WriteDraggedFader(int fader);

  face::BitmapCache m_bitmaps;
  CBitmap m_skins[4];
  CBitmap m_skin;
  CBitmap* m_pFace = &m_skin;
  int m_format = 2;
  std::vector<unsigned char> m_faceBuffer;
  int m_colour = 10;
  bool m_tinted = false;

  // styles filled from the tables
  std::vector<FaderStyle> m_faderStyles;
  std::vector<ButtonBitmaps> m_buttonStyles;
  std::vector<KnobStyle> m_knobStyles;
  LevelMeterStyle m_meterStyles[2]{};
  NeedleMeterStyle m_needleStyle{};
  LedSwitchSet m_sourceSet{}, m_guitarSet{};
  ReadoutStyle m_readoutStyle{}, m_wideReadoutStyle{}, m_meterReadoutStyle{}, m_labelStyle{}, m_clockReadoutStyle{};
  StepSelectorStyle m_clockStyle{};
  UINT m_clipIds[3], m_lockIds[3], m_phantomIds[3];

  // the widgets
  std::vector<CFader> m_faders;
  std::vector<CStateButton> m_buttons;
  std::vector<CKnob> m_knobs;  // by slot; empty slots stay unset
  std::vector<bool> m_knobExists;
  std::vector<CLevelMeter> m_meters;
  std::vector<CIndicator> m_clipLamps;
  std::vector<face::ClipLamp> m_clips;
  std::vector<CReadout> m_faceKnobReadouts, m_faderReadouts, m_meterReadouts;
  CReadout m_labels[4], m_clockReadout;
  CIndicator m_lock, m_phantom;
  CNeedleMeter m_needles[2];
  face::Needle m_needleState[2];
  CLedSwitch m_sources[8], m_guitarSources[2];
  CStepSelector m_clock;

  // panel state
  int m_client = 0;
  int m_card = 0;
  int m_cardCount = 0;
  int m_cardTypes[4] = {-1, -1, -1, -1};
  int m_novaCount = 0;
  int m_cardType = -1;
  int m_links[5] = {0, 0, 0, 0, 1};
  int m_guitar[2] = {-1, -1};
  int m_otherSource[2] = {0, 0};
  int m_sourceValues[8] = {0};
  int m_solo[14] = {0};
  int m_peakHold = 0;
  int m_lastRate = -1, m_lastLock = -1, m_lastPhantom = -1;
  face::ClockRateShown m_clockShown;
  std::vector<kx_control_node_type> m_meterNodes;
  std::vector<double> m_levels;
  std::vector<float> m_shownMeterReadouts;
  double m_drawnNeedle[2] = {1, 1};
  int m_linkPressing = -1;
  bool m_fullRedraw = false;
  face::TickGuard m_tickGuard{false};
  HKEY m_settings = nullptr;
  CFont m_font, m_smallFont;
  unsigned m_ticks = 0;
  int m_routing[10] = {0};

  // strip logic state
  int m_mutes[14] = {0};
  // Mutes saved when a solo went on, per card; none while no solo is on.
  int m_savedMutes[4][14] = {};
  bool m_haveSavedMutes[4] = {false, false, false, false};
  int m_otherGain[2] = {0, 0};
  bool m_inNotification = false;
  // The stored other-kind gains of inputs 7 and 8 start from their gains on the first tick.
  bool m_firstTick = true;
  CWnd* m_routingDialog = nullptr;
  AdvancedPanel m_advancedPanel;
  bool m_advancedDown = false;
  // keyboard
  int m_focusRow = -1, m_focusGroup = -1, m_focusIndex = -1;
  CRect m_markRect;
  UINT m_heldKey = 0;
  bool m_enterHeld = false, m_spaceHeld = false;
  bool m_clockStepLock = false;
  int m_clockRepeatTicks = 0;
  int m_releaseOnlyButton = -1;
  // mouse
  bool m_captured = false;
  int m_pressedButton = -1;
  int m_dragKnob = -1, m_dragFader = -1;
  float m_lastSent[32] = {};
};
