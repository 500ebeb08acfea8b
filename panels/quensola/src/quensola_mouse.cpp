// The QuenSola face under the mouse: the hit order of a button press, the
// release acting on the button pressed, fader and pan drags, and double
// clicks on a pan or the clock selector.
#include <cmath>

#include "quensola_view.h"

using namespace quensola;

void CNovaView::OnLButtonDown(UINT flags, CPoint client) {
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
      CLedSwitch probe = m_levels[k];
      ChooseLevel(k, probe.HitTest(p.x));
      return;
    }
  for (int s = 0; s < 3; ++s) {
    CRect r = m_selectorTexts[s].GetRect();
    if (r.PtInRect(p)) {
      ToggleSelector(s);
      return;
    }
  }
  for (int b = 0; b < static_cast<int>(m_buttons.size()); ++b) {
    if (!m_buttons[b].GetRect().PtInRect(p)) continue;
    m_pressedButton = b;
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
    return;
  }
}

void CNovaView::OnLButtonUp(UINT, CPoint) {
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
    if (item != m_clock.GetSelection()) {
      m_clock.SetSelection(item);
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
