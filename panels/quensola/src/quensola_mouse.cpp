// The QuenSola face under the mouse: the hit order of a button press, the
// release acting on the button pressed, fader and pan drags, and double
// clicks on a pan or the clock selector.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "quensola_navigation.h"
#include "quensola_view.h"

using namespace quensola;

// The navigation row of a face button (level switch n as -1 - n) and of a fader.
int CNovaView::RowOfButton(int b) {
  char name[8];
  if (b < 0) std::snprintf(name, sizeof name, "L%d", -b);
  else if (b < kMuteButton) std::snprintf(name, sizeof name, "K%d", b - kLinkButton + 1);
  else if (b < kSoloButton) std::snprintf(name, sizeof name, "M%d", b - kMuteButton + 1);
  else if (b < kPeakButton) std::snprintf(name, sizeof name, "S%d", b - kSoloButton + 1);
  else {
    const char* named[] = {"HOLD", "RST", "ROUT", "PRES", "ADV", "MON", "CTR"};
    std::snprintf(name, sizeof name, "%s", named[std::min(b - kPeakButton, 6)]);
  }
  return NavRowOf(name);
}

int CNovaView::RowOfFader(int f) {
  char name[8];
  std::snprintf(name, sizeof name, f < kFaderCount ? "F%d" : "P%d", f < kFaderCount ? f + 1 : f - kFaderCount + 1);
  return NavRowOf(name);
}

// While a key works the face the mouse does nothing on it. A key whose
// release never came (the focus went elsewhere) no longer counts.
bool CNovaView::KeyWorksTheFace() const {
  return m_heldKey != 0 && (GetKeyState(static_cast<int>(m_heldKey)) & 0x8000) != 0;
}

void CNovaView::OnLButtonDown(UINT flags, CPoint client) {
  if (KeyWorksTheFace()) return CFormView::OnLButtonDown(flags, client);
  CPoint p = FacePoint(client);
  SetCapture();
  m_captured = true;
  // 1. The clock selector's face.
  CRect clock = m_clock.GetRect();
  if (clock.PtInRect(p)) {
    if (m_listByClick && m_clock.IsOpen()) {
      m_clock.SetOpen(FALSE);
      m_listByClick = false;
      Invalidate(FALSE);
    } else {
      m_listByClick = true;
      OnClockSelectorClick(p.x - clock.left);
    }
    return;
  }
  // 2. The list opened by a click.
  CRect list = m_clock.GetListRect();
  if (m_clock.IsOpen() && m_listByClick && list.PtInRect(p)) {
    OnClockListPick(p.y - list.top);
    return;
  }
  if (m_clock.IsOpen()) {
    m_clock.SetOpen(FALSE);
    m_listByClick = false;
    Invalidate(FALSE);
  }
  // 3. Level switches, selector texts, buttons, then faders and pans.
  for (int k = 0; k < 8; ++k)
    if (m_levels[k].GetRect().PtInRect(p)) {
      SetFocusRow(RowOfButton(-1 - k));
      CLedSwitch probe = m_levels[k];
      ChooseLevel(k, probe.HitTest(p.x));
      return;
    }
  for (int s = 0; s < 3; ++s) {
    CRect r = m_selectorTexts[s].GetRect();
    if (r.PtInRect(p)) {
      SetFocusRow(NavRowOf(s == 0 ? "SEL0" : s == 1 ? "SEL1" : "SEL2"));
      ToggleSelector(s);
      return;
    }
  }
  for (int b = 0; b < static_cast<int>(m_buttons.size()); ++b) {
    if (!m_buttons[b].GetRect().PtInRect(p)) continue;
    m_pressedButton = b;
    SetFocusRow(RowOfButton(b));
    if (b < kMuteButton)
      PressLinkButton(b - kLinkButton);
    else if (b < kSoloButton)
      PressMuteButton(flags, b - kMuteButton);
    else if (b < kPeakButton)
      PressSoloButton(b - kSoloButton);
    else if (b == kPeakButton)
      TogglePeakHold();
    else if (b == kResetButton)
      ResetPeaks();
    else if (b == kMonitorMuteButton)
      PressMonitorMute();
    else if (b == kMonoButton)
      PressMono();
    else
      ShowButton(b, CStateButton::kPressed);
    return;
  }
  for (int f = 0; f < static_cast<int>(m_faders.size()); ++f) {
    if (!m_faders[f].GetRect().PtInRect(p)) continue;
    m_dragFader = f;
    m_lastApplied[f] = m_faders[f].GetValue();
    // A focused fader takes the point at once; another only takes the focus.
    if (FocusRow() == RowOfFader(f)) {
      OnMouseMove(MK_LBUTTON, client);
    } else {
      SetFocusRow(RowOfFader(f));
    }
    return;
  }
}

void CNovaView::OnLButtonUp(UINT flags, CPoint client) {
  if (KeyWorksTheFace()) {
    if (m_captured) ReleaseCapture();
    m_captured = false;
    return CFormView::OnLButtonUp(flags, client);
  }
  m_dragFader = -1;
  int b = m_pressedButton;
  m_pressedButton = -1;
  if (m_captured) {
    ReleaseCapture();
    m_captured = false;
  }
  if (b < 0) return;
  if (b < kMuteButton)
    ReleaseLinkButton(b - kLinkButton);
  else if (b < kSoloButton)
    ReleaseMuteButton(b - kMuteButton);
  else if (b < kPeakButton)
    OnSoloButton(b - kSoloButton);
  else if (b == kPeakButton)
    ApplyPeakHold();
  else if (b == kResetButton)
    ReleasePeakResetButton();
  else if (b == kMonitorMuteButton)
    ReleaseMonitorMute();
  else if (b == kMonoButton)
    ReleaseMono();
  else if (b == kRoutingButton)
    OnRoutingButton();
  else if (b == kPresetsButton)
    OnPresetsButton();
  else if (b == kAdvancedButton)
    OnAdvancedButton();
}

void CNovaView::OnMouseMove(UINT flags, CPoint client) {
  if (KeyWorksTheFace()) return CFormView::OnMouseMove(flags, client);
  CPoint p = FacePoint(client);
  if (m_dragFader >= 0 && flags == MK_LBUTTON) {
    CFader& f = m_faders[m_dragFader];
    float value = f.ValueFromPoint(p.x, p.y);
    if (std::fabs(value - m_lastApplied[m_dragFader]) < 1) return;
    m_lastApplied[m_dragFader] = value;
    if (m_dragFader >= T.gainFaderCount)
      WritePan(m_dragFader - T.gainFaderCount);
    else if (m_dragFader >= 10 && m_dragFader <= 14)
      SetFaderGain(m_dragFader);
    else
      FollowLinkedFader(m_dragFader);
    return;
  }
  CRect list = m_clock.GetListRect();
  if (m_clock.IsOpen() && list.PtInRect(p)) {
    int item = m_clock.ItemFromY(p.y - list.top);
    if (item != m_clock.GetHighlight()) {
      m_clock.SetHighlight(item);
      Redraw([&](CDC* dc) { m_clock.DrawList(dc, m_pFace); });
    }
  }
}

// A double click resets a pan or opens the clock list; anywhere else it is
// the second press it stands for, so that a quick second click on a button
// is not lost.
void CNovaView::OnLButtonDblClk(UINT flags, CPoint client) {
  CPoint p = FacePoint(client);
  for (int pan = 0; pan < kPanCount; ++pan)
    if (m_faders[T.gainFaderCount + pan].GetRect().PtInRect(p)) {
      ResetOnDoubleClick(pan);
      return;
    }
  if (m_clock.GetRect().PtInRect(p)) {
    if (!m_clock.IsOpen()) {
      m_listByClick = true;
      m_clock.SetOpen(TRUE);
      Redraw([&](CDC* dc) { m_clock.DrawList(dc, m_pFace); });
    }
    return;
  }
  OnLButtonDown(flags, client);
}
