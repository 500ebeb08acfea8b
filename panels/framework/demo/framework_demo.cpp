// The framework's demonstration panel: the shared application and frame with
// a face showing one skin widget of every kind, worked with the mouse. It
// tells what happens as "panel: " lines of the machine's debug log.
#include <cmath>
#include <cstdio>
#include <functional>

#include "demo_ids.h"
#include "panel_app.h"
#include "skin_widgets.h"

namespace {

// Widget positions below are given in units of this face. MapFace scales them to the client area
// for drawing.
constexpr int kFaceWidth = 736, kFaceHeight = 376;
// Five sixths of pi, or 150 degrees in radians. The knob style takes it with both signs, for a
// range of 300 degrees.
constexpr float kSweep = 2.6179938f;

// Each name is ended by a zero and padded with spaces to 12 bytes, so name n starts at byte 12 *
// n: "S/PDIF L", the ninth, is at 96. A new name must keep the padding exact or all later names
// shift.
const char kRoutes[] =  // 24 names in slots of 12
    "Analog 1\0   Analog 2\0   Analog 3\0   Analog 4\0   Analog 5\0   Analog 6\0   Analog 7\0   Analog 8\0   "
    "S/PDIF L\0   S/PDIF R\0   PB 1\0       PB 2\0       PB 3\0       PB 4\0       PB 5\0       PB 6\0       "
    "PB 7\0       PB 8\0       PB 9\0       PB 10\0      Monitor L\0  Monitor R\0  Mute\0       Test\0       ";
// Nine names in slots of 8 without terminators: "Int 44.1" fills its slot and runs straight into
// "Int 48". Readers must go by the slot width given in m_stepStyle, not by a zero.
const char kClocks[] = "Int 32  Int 44.1Int 48  Int 88.2Int 96  WC      WC 96   WC 2x   S/PDIF  ";

}  // namespace

// The view does the work around the widgets itself: it hit-tests them, holds the mouse capture and
// draws them. Mouse points are compared with widget rectangles unscaled, which works because
// FitFrame brings the client area to the face's size, making one pixel one face unit.
class CWidgetView : public CFormView {
  DECLARE_DYNCREATE(CWidgetView)
 public:
  CWidgetView();
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  // Claims the background as erased, since OnDraw covers the face with its bitmap anyway; erasing
  // first would only flicker.
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg LRESULT OnLevels(WPARAM left, LPARAM right);
  afx_msg LRESULT OnReport(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void MapFace(CDC* dc);
  void FitFrame();
  void ShowFaderValue(CDC* dc);
  void Redraw(const std::function<void(CDC*)>& draw);

  CBitmap m_face, m_track, m_cap, m_capMask, m_panTrack, m_panCap, m_panCapMask, m_ball, m_ballMask, m_meter, m_peak,
      m_vu, m_needle, m_needleMask, m_linkOn, m_linkOff, m_linkPressed, m_linkMask, m_muteOn, m_muteOff,
      m_mutePressed, m_muteMask, m_ledOn, m_ledOff, m_ledMask;
  // Kept as a pointer member because m_ledSet takes the address of the pointer, not of the bitmap.
  CBitmap* m_pFace = &m_face;
  UINT m_lampIds[3] = {IDB_LAMP_ON, IDB_LAMP_OFF, IDB_LAMP_MASK};

  // The styles and bitmap sets are handed to the widgets by address, so they are members that live
  // as long as the widgets do. Some are shared: both level meters use m_meterStyle and both
  // readouts m_readoutStyle, so a change there affects the pair.
  FaderStyle m_faderStyle{}, m_panStyle{};
  KnobStyle m_knobStyle{};
  LevelMeterStyle m_meterStyle{};
  NeedleMeterStyle m_needleStyle{};
  ButtonBitmaps m_linkSet{}, m_muteSet{};
  LedSwitchSet m_ledSet{};
  ReadoutStyle m_readoutStyle{};
  ListSelectorStyle m_listStyle{};
  StepSelectorStyle m_stepStyle{};

  CFader m_fader, m_pan;
  CKnob m_knob;
  CLevelMeter m_left, m_right;
  CNeedleMeter m_vuMeter;
  CStateButton m_link, m_mute;
  CLedSwitch m_source;
  CIndicator m_lock;
  CReadout m_faderReadout, m_knobReadout;
  CListSelector m_route;
  CStepSelector m_clock;

  // Set while a fader is held, from button down to button up; null means that mouse moves are
  // ignored. m_pressing does the same for a held button.
  CFader* m_dragging = nullptr;
  CStateButton* m_pressing = nullptr;
  // Left and right level in dB, 0 or below once set by OnLevels. They are only stored there;
  // OnTimer carries them to the meters.
  float m_levels[2] = {-12.0f, -6.0f};
  // Keeps the "ticking" line to one, after the first tick has been drawn.
  bool m_ticking = false;
};

IMPLEMENT_DYNCREATE(CWidgetView, CFormView)

BEGIN_MESSAGE_MAP(CWidgetView, CFormView)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(WM_DEMO_LEVELS, OnLevels)
  ON_MESSAGE(WM_DEMO_REPORT, OnReport)
END_MESSAGE_MAP()

CWidgetView::CWidgetView() : CFormView(MAKEINTRESOURCEA(IDD_FACE)) {
  struct Load {
    CBitmap* b;
    UINT id;
  };
  // Pairs each bitmap member with its resource. The lamp's three bitmaps are not here: m_lock is
  // given their ids through m_lampIds.
  const Load loads[] = {{&m_face, IDB_FACE},          {&m_track, IDB_TRACK},         {&m_cap, IDB_CAP},
                        {&m_capMask, IDB_CAP_MASK},   {&m_panTrack, IDB_PAN_TRACK},  {&m_panCap, IDB_PAN_CAP},
                        {&m_panCapMask, IDB_PAN_CAP_MASK}, {&m_ball, IDB_BALL},      {&m_ballMask, IDB_BALL_MASK},
                        {&m_meter, IDB_METER},        {&m_peak, IDB_PEAK},           {&m_vu, IDB_VU},
                        {&m_needle, IDB_NEEDLE},      {&m_needleMask, IDB_NEEDLE_MASK}, {&m_linkOn, IDB_LINK_ON},
                        {&m_linkOff, IDB_LINK_OFF},   {&m_linkPressed, IDB_LINK_PRESSED}, {&m_linkMask, IDB_LINK_MASK},
                        {&m_muteOn, IDB_MUTE_ON},     {&m_muteOff, IDB_MUTE_OFF},    {&m_mutePressed, IDB_MUTE_PRESSED},
                        {&m_muteMask, IDB_MUTE_MASK}, {&m_ledOn, IDB_LED_ON},        {&m_ledOff, IDB_LED_OFF},
                        {&m_ledMask, IDB_LED_MASK}};
  for (const Load& l : loads) l.b->LoadBitmap(l.id);

  m_faderStyle = {&m_track, &m_cap, &m_capMask, 6, 107, 6, 13, 12, 120, 12, 26, 0, 67};
  m_panStyle = {&m_panTrack, &m_panCap, &m_panCapMask, 8, 4, 30, 4, 38, 8, 16, 8, 0, 127};
  m_knobStyle = {34, 27, 17, 15, 10.0f, 7.0f, 2.0f, 0.0f, 100.0f, -kSweep, kSweep, 255};
  m_meterStyle = {54, 6, 1, 1, &m_meter, &m_peak, -53.0f, 0.0f, 40.0f};
  m_needleStyle = {&m_vu, &m_needle, &m_needleMask, 118, 76, 58, 74, 58.0f, 34.0f, -40.0f, 0.0f, -0.88357294f, 0.88357294f};
  m_linkSet = {&m_linkOn, &m_linkOff, &m_linkPressed, &m_linkMask, 22, 12};
  m_muteSet = {&m_muteOn, &m_muteOff, &m_mutePressed, &m_muteMask, 17, 8};
  m_ledSet = {&m_ledOn, &m_ledOff, &m_ledMask, &m_pFace, 3, 40, 12, 5, 10, 11};
  m_readoutStyle = {RGB(0, 0, 0), 0xEAEA00, {0, 0, 0, 0}, 1, 0, 20, 11};
  m_listStyle = {60, 12, 30, 70, 76, 24, 6, {0, 0}, kRoutes, 12, 10, 10};
  m_stepStyle = {50, 12, 44, 100, 9, kClocks, 8, 20};

  m_fader.Init(&m_faderStyle, 60, 120);
  m_pan.Init(&m_panStyle, 40, 300);
  m_knob.Init(&m_knobStyle, 150, 140);
  m_left.Init(&m_meterStyle, 110, 120);
  m_right.Init(&m_meterStyle, 120, 120);
  m_vuMeter.Init(&m_needleStyle, 270, 60);
  m_link.Init(&m_linkSet, 270, 200);
  m_mute.Init(&m_muteSet, 310, 200);
  m_source.Init(&m_ledSet, 340, 230);
  m_lock.Init(m_lampIds, 420, 62);
  m_faderReadout.Init(&m_readoutStyle, 56, 100);
  m_knobReadout.Init(&m_readoutStyle, 156, 120);
  m_route.Init(&m_listStyle, 530, 70, 520, 84);
  m_clock.Init(&m_stepStyle, 620, 70, 626, 84);

  // Position 55 is the one that ShowFaderValue turns into 0 dB.
  m_fader.SetValue(55);
  m_pan.SetValue(63);
  m_knob.SetValue(50);
  m_knobReadout.SetFormat("%3.0f");
  m_knobReadout.SetValue(50);
  m_faderReadout.SetFormat("%4.1f");
  m_route.SetSelection(8);
  m_clock.SetSelection(1);
  // Agrees with the starting right level of -6 dB, for which OnTimer sets state 1 as well.
  m_lock.SetState(1);
  m_source.SetState(2);
}

void CWidgetView::MapFace(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  // Must come before the two extents, which GDI ignores in its fixed mapping modes. With a client
  // area of 1472 by 752, for instance, everything would be drawn at twice the size.
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowExt(kFaceWidth, kFaceHeight);
  dc->SetViewportExt(client.Width(), client.Height());
}

// The view's client must be the face's size: the frame is moved until it is.
void CWidgetView::FitFrame() { FitViewClient(this, kFaceWidth, kFaceHeight, 5); }

void CWidgetView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  GetParentFrame()->SetWindowText("Quen Framework Panel");
  // Done before the client area is measured, so that the "started" line tells the fitted size.
  FitFrame();
  CRect client;
  GetClientRect(&client);
  SetTimer(1000, 70, nullptr);
  PanelLog("started view=%dx%d", client.Width(), client.Height());
  OnReport(0, 0);
}

void CWidgetView::OnDestroy() {
  KillTimer(1000);
  CFormView::OnDestroy();
}

LRESULT CWidgetView::OnReport(WPARAM, LPARAM) {
  const PanelState& panel = Panel();
  // The check mark as the menu shows it once its popup has been updated.
  CFrameWnd* frame = GetParentFrame();
  // Stays -1 if the frame has no menu, which the log line thereby keeps apart from 0 for
  // unchecked.
  int checked = -1;
  if (CMenu* menu = frame->GetMenu()) {
    CMenu* options = menu->GetSubMenu(1);
    // MFC sets check marks only when a popup is about to show, so that message is sent by hand:
    // the popup's handle, its position 1 and FALSE for "not the system menu". Without it
    // GetMenuState could report an outdated mark.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(options->m_hMenu), MAKELPARAM(1, FALSE));
    checked = (options->GetMenuState(ID_ALWAYS_ON_TOP, MF_BYCOMMAND) & MF_CHECKED) ? 1 : 0;
  }
  PanelLog("flags small=%d class=%d charset=%d resize=%d topmost=%d checked=%d", panel.smallFonts,
            panel.languageClass, CharsetOfLanguageClass(panel.languageClass), panel.resizeNeeded, panel.topmost, checked);
  return 0;
}

LRESULT CWidgetView::OnLevels(WPARAM left, LPARAM right) {
  // Tenths of a dB below 0 become a negative level: 35 gives -3.5. The change shows at the next
  // timer tick.
  m_levels[0] = -static_cast<float>(left) / 10;
  m_levels[1] = -static_cast<float>(right) / 10;
  return 0;
}

void CWidgetView::OnDraw(CDC* pDC) {
  MapFace(pDC);
  // The face goes first because it covers everything. The selectors' lists go last, so that an
  // open list lies over the widgets drawn before it.
  CopyBitmap(pDC, 0, 0, kFaceWidth, kFaceHeight, m_pFace);
  m_fader.Draw(pDC);
  m_pan.Draw(pDC);
  m_knob.Draw(pDC, m_pFace, &m_ball, &m_ballMask);
  m_left.Draw(pDC);
  m_right.Draw(pDC);
  m_vuMeter.Draw(pDC);
  m_link.Draw(pDC);
  m_mute.Draw(pDC);
  m_source.Draw(pDC);
  m_lock.Draw(pDC, m_pFace);
  ShowFaderValue(pDC);
  m_knobReadout.Draw(pDC, m_pFace);
  m_route.DrawFace(pDC);
  m_route.DrawList(pDC, m_pFace);
  m_clock.DrawFace(pDC);
  m_clock.DrawList(pDC, m_pFace);
}

void CWidgetView::ShowFaderValue(CDC* dc) {
  // Positions 0 to 67 shown as decibels: 55 is 0 dB, a step below 20 is 2 dB.
  float v = m_fader.GetValue();
  // Three slopes: half a dB a step from 20 up, 2 dB from 8 to 20 and 4 dB below 8. So 67 gives 6
  // dB, 20 gives -17.5, 19 gives -18, 8 gives -40 and 4 gives -54.
  float db = v >= 20 ? (v - 55) * 0.5f : v >= 8 ? -40 + (v - 8) * 2 : -70 + v * 4;
  if (v <= 0) {
    m_faderReadout.SetText(1, "OFF");
  } else {
    // Takes the readout back from the "OFF" text to figures when the fader leaves the bottom.
    m_faderReadout.ShowNumber();
    m_faderReadout.SetValue(db);
  }
  m_faderReadout.Draw(dc, m_pFace);
}

// Draws at once, outside WM_PAINT. A new client DC starts without the face's mapping, so MapFace
// has to run before the callback draws.
void CWidgetView::Redraw(const std::function<void(CDC*)>& draw) {
  CClientDC dc(this);
  MapFace(&dc);
  draw(&dc);
}

void CWidgetView::OnTimer(UINT_PTR id) {
  if (id != 1000) {
    CFormView::OnTimer(id);
    return;
  }
  m_left.SetLevel(m_levels[0]);
  m_right.SetLevel(m_levels[1]);
  // One needle serves both channels and follows the louder: -12 and -6 give -6.
  m_vuMeter.SetLevel(std::max(m_levels[0], m_levels[1]));
  // Only the right level counts here, and exactly -3.0 still gives state 1.
  m_lock.SetState(m_levels[1] > -3.0f ? 0 : 1);
  Redraw([&](CDC* dc) {
    m_left.DrawChange(dc);
    m_right.DrawChange(dc);
    m_vuMeter.DrawNeedle(dc);
    m_lock.Update(dc, m_pFace);
  });
  if (!m_ticking) PanelLog("ticking");
  m_ticking = true;
}

// Tests run from top to bottom of what is seen: open lists first, because they lie over the
// widgets, then the widgets one by one. The first hit handles the click and returns, so the order
// decides where areas overlap.
void CWidgetView::OnLButtonDown(UINT, CPoint p) {
  if (m_route.IsOpen()) {
    CRect list = m_route.GetListRect();
    int bar = m_route.HitScrollBar(p.x, p.y);
    if (bar == 1 || bar == 2 || bar == 4 || bar == 5) {
      // Codes 1 and 5 move the list by one row up or down, 2 and 4 by as many rows as are visible.
      // Code 0 means that the scroll bar was not hit.
      int step = bar == 1 ? -1 : bar == 5 ? 1 : bar == 2 ? -m_route.GetVisibleCount() : m_route.GetVisibleCount();
      m_route.SetTopIndex(m_route.GetTopIndex() + step);
      // Tells the index read back from the selector, not the one asked for, so the log shows what
      // was really set.
      PanelLog("route top %d", m_route.GetTopIndex());
    } else if (bar == 0 && list.PtInRect(p)) {
      int item = m_route.ItemFromY(p.y - list.top);
      m_route.SetSelection(item);
      m_route.SetOpen(FALSE);
      PanelLog("route pick %d %s", item, m_route.Name(item).GetString());
      Redraw([&](CDC* dc) {
        m_route.DrawList(dc, m_pFace);
        OnDraw(dc);
      });
      return;
    }
    // Any hit on the bar ends here, even one that moved nothing. A click outside both bar and list
    // goes on to the widgets below, with the list still open.
    if (bar != 0) {
      Redraw([&](CDC* dc) { m_route.DrawList(dc, m_pFace); });
      return;
    }
  }
  if (m_clock.IsOpen() && m_clock.GetListRect().PtInRect(p)) {
    int item = m_clock.ItemFromY(p.y - m_clock.GetListRect().top);
    m_clock.SetSelection(item);
    m_clock.SetOpen(FALSE);
    PanelLog("clock pick %d %s", item, m_clock.Name(item).GetString());
    // The whole face is drawn again, since closing the list uncovers whatever lay beneath it.
    Redraw([&](CDC* dc) { OnDraw(dc); });
    return;
  }
  for (CFader* f : {&m_fader, &m_pan}) {
    if (!f->GetRect().PtInRect(p)) continue;
    m_dragging = f;
    // With the capture, moves and the release reach the view even when the mouse leaves it.
    SetCapture();
    // Handled as a first move, so the fader goes to the pressed point without waiting for the
    // mouse to stir.
    OnMouseMove(MK_LBUTTON, p);
    return;
  }
  if (m_knob.GetRect().PtInRect(p)) {
    // The knob acts on the press alone: there is no capture, and dragging doesn't turn it further.
    m_knob.SetValue(m_knob.ValueFromPoint(p.x, p.y));
    m_knobReadout.SetValue(m_knob.GetValue());
    PanelLog("knob %.1f", m_knob.GetValue());
    Redraw([&](CDC* dc) {
      m_knob.Draw(dc, m_pFace, &m_ball, &m_ballMask);
      m_knobReadout.Draw(dc, m_pFace);
    });
    return;
  }
  for (CStateButton* b : {&m_link, &m_mute}) {
    if (!b->GetRect().PtInRect(p)) continue;
    m_pressing = b;
    SetCapture();
    b->SetState(CStateButton::kPressed);  // pressed on the way down, acted on the way up
    Redraw([&](CDC* dc) { b->Draw(dc); });
    return;
  }
  if (m_source.GetRect().PtInRect(p)) {
    // Takes the x of the click as it is, unlike HitPart below, which wants it counted from the
    // widget's left edge.
    int lit = m_source.HitTest(p.x);
    PanelLog("source %d", lit);
    Redraw([&](CDC* dc) { m_source.Draw(dc); });
    return;
  }
  for (bool route : {true, false}) {
    CRect face = route ? m_route.GetRect() : m_clock.GetRect();
    if (!face.PtInRect(p)) continue;
    // Part 1 opens or closes the list, part 0 steps back and any other part steps forward, in both
    // selectors.
    int part = route ? m_route.HitPart(p.x - face.left) : m_clock.HitPart(p.x - face.left);
    if (route) {
      if (part == 1) {
        m_route.SetOpen(!m_route.IsOpen());
        PanelLog("route list %s", m_route.IsOpen() ? "open" : "closed");
      } else {
        m_route.SetSelection(m_route.GetSelection() + (part == 0 ? -1 : 1));
        PanelLog("route step %d", m_route.GetSelection());
      }
    } else {
      if (part == 1) {
        m_clock.SetOpen(!m_clock.IsOpen());
        PanelLog("clock list %s", m_clock.IsOpen() ? "open" : "closed");
      } else {
        m_clock.SetSelection(m_clock.GetSelection() + (part == 0 ? -1 : 1));
        PanelLog("clock step %d", m_clock.GetSelection());
      }
    }
    Redraw([&](CDC* dc) { OnDraw(dc); });
    return;
  }
}

void CWidgetView::OnMouseMove(UINT, CPoint p) {
  if (m_dragging == nullptr) return;
  // No SetValue follows, as it does for the knob, so the fader has to take on the new value within
  // this call.
  m_dragging->ValueFromPoint(p.x, p.y);
  Redraw([&](CDC* dc) {
    m_dragging->Draw(dc);
    // Only the level fader has a readout; the pan fader is drawn alone.
    if (m_dragging == &m_fader) ShowFaderValue(dc);
  });
}

void CWidgetView::OnLButtonUp(UINT, CPoint) {
  if (m_dragging != nullptr) {
    // Logged once, on release, so a drag leaves a single line with its final value. It has to come
    // before the pointer is cleared.
    PanelLog("%s %.0f", m_dragging == &m_fader ? "fader" : "pan", m_dragging->GetValue());
    m_dragging = nullptr;
    ReleaseCapture();
  }
  if (m_pressing != nullptr) {
    CStateButton* b = m_pressing;
    m_pressing = nullptr;
    ReleaseCapture();
    // The state from before the press decides: on becomes off, anything else becomes on. The
    // release point isn't tested, so the button switches wherever the mouse is let go.
    b->SetState(b->GetPrevState() == CStateButton::kOn ? CStateButton::kOff : CStateButton::kOn);
    PanelLog("%s %s", b == &m_link ? "link" : "mute", b->GetState() == CStateButton::kOn ? "on" : "off");
    Redraw([&](CDC* dc) { b->Draw(dc); });
  }
}

// ---- the program ----

class CDemoPanelApp : public CPanelApp {
 public:
  // Names the document and view classes by their run-time class, from which MFC creates the
  // objects; this is why the view needs DECLARE_DYNCREATE and a constructor without arguments.
  CDemoPanelApp() : CPanelApp(PanelData{RUNTIME_CLASS(CNovaDoc), RUNTIME_CLASS(CWidgetView)}) {}
};

CDemoPanelApp theApp;
