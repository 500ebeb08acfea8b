// The QuenSola panel's main view: the mixer face of one Quen Alto, Quen
// Alto+ or Quen Sola card, built from the face tables, polled every 70 ms
// and kept in step with the card. The class keeps the Nova panel's name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "afxext.h"
#include "afxwin.h"
#include "color_dialog.h"
#include "face_host.h"
#include "face_tables.h"
#include "panel_page.h"
#include "quensola_tables.h"
#include "quenthk.h"
#include "skin_widgets.h"

inline constexpr UINT WM_CONTROL_CHANGED = 0x4000;  // wParam card, lParam control identifier
inline constexpr UINT WM_PANEL_REPORT = WM_APP + 21;  // logs the face's state as "panel: " lines
// One command per card in index order: the card is the command minus ID_CARD_FIRST, so 32773 asks
// for card 1. The four identifiers match the four entries of m_cardTypes.
inline constexpr UINT ID_CARD_FIRST = 32772, ID_CARD_LAST = 32775;
inline constexpr UINT ID_EXPORT_PRESETS = 32771, ID_IMPORT_PRESETS = 32777, ID_ALL_COLOURS = 32776,
                      ID_SILVER = 32779, ID_RED = 32780, ID_GOLD = 32781, ID_BLUE = 32782;
inline constexpr UINT ID_ALWAYS_ON_TOP_QUENSOLA = 32778;

class CRoutingDlg;

// The colour dialog's data for the QuenSola faces.
const ColorPanel& QuenSolaColorPanel();

// Changes on the card reach the face through OnControlChanged, either as WM_CONTROL_CHANGED or
// straight from Notify, so both take the same drawing path. Changes by mouse or key go the other
// way, to the card. The routing dialog keeps a plain pointer to this view and works on its routing
// cache and source names, so the view must outlive it.
class CNovaView : public CFormView, public PanelSession {
  DECLARE_DYNCREATE(CNovaView)
 public:
  CNovaView();
  ~CNovaView() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;

  void RefreshFromCard();
  BOOL FindCards();
  void SelectCard(int card);
  // Choosing a card whose type this panel does not serve, such as a Nova, changes nothing: the
  // card shown before stays.
  void OnCardSelect(int card);

  // ---- strip logic ----
  void SetFaderGain(int fader);
  void FollowLinkedFader(int fader);
  void WritePan(int pan);
  void ResetOnDoubleClick(int pan);
  // Pair p covers inputs 2p and 2p+1, counted from 0. Linking pans the first fully left (0) and
  // the second fully right (100) and gives the second the first's gain: pair 1 with input 3 at 200
  // sets input 4 to 200 too.
  void PressLinkButton(int pair);
  void ReleaseLinkButton(int pair);
  // Shift makes the press switch the other 19 strips; the release still toggles this one. From all
  // on, Shift+click on input 5 therefore ends with all 20 off, and a second one brings them all
  // back.
  void PressMuteButton(UINT flags, int strip);
  void ReleaseMuteButton(int strip);
  void SetOtherMutes(int strip);
  void ToggleMute(int strip);
  void OnMuteButton(int strip);
  void PressSoloButton(int strip);
  void OnSoloButton(int strip);
  void SetSolo(int strip);
  void PressMonitorMute();
  void ReleaseMonitorMute();
  void PressMono();
  void ReleaseMono();
  // Input levels share control 0xFF8400 with the output levels: input n, counted from 0, has bit 8
  // + n, set for +4 dB and clear for -10 dB. A write must keep the other bits. A linked partner
  // follows, so -10 dB on input 3 while linked with 4 clears 0x0C00.
  void ChooseLevel(int input, int light);
  void ToggleSelector(int selector);
  void ApplySelector(int selector);
  void BuildSourceNames();
  void UpdateClockSourceNames();
  void OnClockSelectorClick(int x);
  // Only a click in the open list writes the clock; moving the pointer over an item just lights
  // it.
  void OnClockListPick(int y);
  void TogglePeakHold();
  void ApplyPeakHold();
  void ResetPeaks();
  void ReleasePeakResetButton();

  // The Routing, Presets and Advanced buttons' dialogs.
  void OnRoutingButton();
  void OnPresetsButton();
  void OpenRoutingPresets();
  void OnAdvancedButton();

  // ---- keyboard ----
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnNavKeyDown(UINT key);
  void OnNavKeyUp(UINT key);
  void ApplyKeyToFocus(UINT key, bool shift, bool down);
  void SetFocusRow(int row);
  int FocusRow() const { return m_focus; }

  // What the dialogs and pages share with the view.
  int Client() const override { return m_client; }
  int Card() const override { return m_card; }
  int CardCount() const override { return m_cardCount; }
  int CardType(int index) const override { return index >= 0 && index < 4 ? m_cardTypes[index] : -1; }
  bool MeterValue(int node, int* value) const override;
  // Holds kRoutingRows words, one a row. Two output rows on the same control each have their own
  // copy, so a change of that control has to update both.
  int* RoutingCache() { return m_routing; }
  // Does not check `list`, which must be 0 to 2. The routing dialog copies the names, so after
  // they change it needs RefreshAll.
  const std::vector<std::string>& SourceNames(int list) const { return m_sourceNames[list]; }
  // The preset flags: solos 0-13, peak hold 14, links 15-19, selectors 20-22.
  int PresetState(int index) const;
  void SetPresetState(int index, int value);
  void ShowControlOf(int id) { Notify(id); }
  bool ReadControl(int id, int* value) { return Get(id, value); }
  void WriteControl(int id, int value) { Set(id, value); }

 protected:
  void DoDataExchange(CDataExchange*) override {}
  afx_msg LRESULT OnControlChanged(WPARAM card, LPARAM id);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg LRESULT OnReport(WPARAM, LPARAM);
  afx_msg void OnCardCommand(UINT id);
  afx_msg void OnUpdateCardCommand(CCmdUI* pCmdUI);
  afx_msg void OnBackgroundCommand(UINT id);
  afx_msg void OnAllColours();
  afx_msg void OnExportPresets();
  afx_msg void OnImportPresets();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  const face::FaceTables& T;

  // drawing
  CBitmap* Bitmap(UINT id) { return m_bitmaps.Get(id); }
  void MapFace(CDC* dc);
  template <typename Draw>
  void Redraw(Draw draw) {
    face::DrawOnClient(this, [this](CDC* dc) { MapFace(dc); }, draw);
  }
  void BuildWidgets();
  void LoadSkin(int skin);
  // The skin of colour index `colour`, tinted by its tint list.
  void ShowBackground(int colour);
  int BitsPerPixel() const;
  void ShowButton(int button, int state);
  void DrawLevelSwitch(int input);
  CPoint FacePoint(CPoint client) const;
  bool KeyWorksTheFace() const;

  // the card
  bool Get(int id, int* value);
  void Set(int id, int value);
  // Calls the handler directly instead of posting, so the face is up to date when this returns.
  void Notify(int id) { OnControlChanged(m_card, id); }
  void ShowControl(int id, int value);
  bool ShowFader(int id, int value);
  void ShowLevelSwitches(int word);
  // A code that is not among the selector's six shows the first position, "Int 32": code 4 does
  // so, while the card keeps the 4.
  void ShowClockPosition(int code);
  void ShowClockRate(double khz, bool force);
  double MeasuredRate(double zeroCounterKhz);
  void ShowStatusLights(int status);
  void ShowAdatLights(bool on);
  CRect FocusRect(int row) const;
  void DrawFocusMark(CDC* dc);
  void CloseClockList();
  static int RowOfButton(int button);
  static int RowOfFader(int fader);
  bool PairLinked(int strip) const;  // strips 0-9 of the inputs
  void ClearSolo(int strip);
  void RememberSwitches();

  // per-card settings
  void OpenCardSettings();
  void StoreCardSettings();
  void ApplyStoredSolo();
  void LoadPeakHold();

  void Tick();

  face::BitmapCache m_bitmaps;
  CBitmap m_skin;
  CBitmap* m_pFace = &m_skin;
  int m_format = 2;
  std::vector<unsigned char> m_faceBuffer;

  // The styles stand before the widgets so that they are constructed earlier and destroyed later
  // than the widgets drawn with them.
  std::vector<FaderStyle> m_faderStyles;
  std::vector<ButtonBitmaps> m_buttonStyles;
  LevelMeterStyle m_meterStyles[2]{};
  NeedleMeterStyle m_needleStyle{};
  LedSwitchSet m_levelSet{};
  ReadoutStyle m_readoutStyle{}, m_labelStyle{}, m_selectorStyle{}, m_clockReadoutStyle{};
  StepSelectorStyle m_clockStyle{};
  UINT m_clipIds[3], m_lockIds[3];

  std::vector<CFader> m_faders;
  std::vector<CStateButton> m_buttons;
  std::vector<CLevelMeter> m_meters;
  std::vector<CIndicator> m_clipLamps;
  std::vector<face::ClipLamp> m_clips;
  std::vector<CReadout> m_faderReadouts, m_meterReadouts;
  CReadout m_labels[8], m_selectorTexts[3], m_clockReadout;
  CIndicator m_lock, m_adat[8];
  CLedSwitch m_levels[8];
  CNeedleMeter m_needles[2];
  face::Needle m_needleState[2];
  CStepSelector m_clock;
  char m_clockNames[49] = {};

  // panel state
  int m_client = 0;
  int m_card = 0;
  int m_cardCount = 0;
  int m_cardTypes[4] = {-1, -1, -1, -1};
  int m_servedCount = 0;
  int m_cardType = -1;
  // Inputs 9/10 start linked. The links are the panel's own state, not a control of the card, so
  // they cannot be read back from it.
  int m_links[5] = {0, 0, 0, 0, 1};
  int m_selectors[3] = {1, 1, 0};
  int m_monitor = 1;
  int m_solo[14] = {0};
  // Zero means off here, so these initial zeros must not be written back as remembered switches
  // before m_haveSoloMemory is set.
  int m_soloMemory[quensola::kOnSwitchCount] = {0};
  bool m_haveSoloMemory = false;  // taken on the current card
  int m_peakHold = 0;
  int m_lastRate = -1, m_lastLock = -1, m_lastAdat = -1;
  double m_khz = 0;
  face::ClockRateShown m_clockShown;
  std::vector<kx_control_node_type> m_meterNodes;
  std::vector<double> m_levelsDb;
  std::vector<float> m_shownMeterReadouts;
  double m_drawnNeedle[2] = {1, 1};
  bool m_fullRedraw = false;
  face::TickGuard m_tickGuard{false};
  bool m_suppressSend = false;
  HKEY m_settings = nullptr;
  CFont m_font, m_smallFont;
  unsigned m_ticks = 0;
  int m_routing[quensola::kRoutingRows] = {0};
  std::vector<std::string> m_sourceNames[3];
  CRoutingDlg* m_routingDialog = nullptr;
  // A held arrow key would otherwise step the clock at the keyboard's repeat rate; five ticks of
  // 70 ms make it wait about 350 ms.
  int m_clockKeyLock = 0;  // ticks since a clock step by key, 0 when released
  bool m_clockHoldLock = false;
  // -1 means that no row has the focus and no mark is drawn, as after the start until the first
  // navigation key.
  int m_focus = -1;
  UINT m_heldKey = 0;
  bool m_enterHeld = false, m_spaceHeld = false;
  int m_colour = 10;  // the card's background colour index

  // mouse
  bool m_captured = false;
  // Index 0 is a real button, so -1 stands for none; m_dragFader works alike.
  int m_pressedButton = -1;
  int m_dragFader = -1;
  float m_lastApplied[25] = {};
  bool m_listByClick = false;
};
