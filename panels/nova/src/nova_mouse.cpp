// CNovaView's mouse: capture from a button down on the face to the button
// up, first-match hit-testing of the widgets on the face, knob and fader
// drags, double clicks and the clock list. The actions are the strip logic's.
#include <cmath>

#include "nova_view.h"

namespace {

bool in(const CRect& r, CPoint p) { return r.PtInRect(p) != FALSE; }

// Focus rows of the widgets the mouse reaches.
constexpr int kFirstKnobRow = 8, kFirstLinkRow = 93, kFirstMuteRow = 107, kFirstSoloRow = 121, kFirstFaderRow = 135;
constexpr int kClockRow = 164, kRoutingRow = 199, kPeakHoldRow = 202, kBrightnessRow = 204, kBrightnessSlot = 93;

}  // namespace

void CNovaView::OnLButtonDown(UINT flags, CPoint point) {
  // While a key is held the mouse does nothing on the face.
  if (KeyStillHeld()) return CFormView::OnLButtonDown(flags, point);
  SetFocus();
  SetCapture();
  m_captured = true;
  CRect clock = m_clock.GetRect();
  if (in(clock, point)) {
    DrawFocusMark(kClockRow);
    if (m_clock.IsOpen())
      CloseClockList();
    else
      OnClockSelectorClick(point.x - clock.left, point.y - clock.top);
    return;
  }
  if (m_clock.IsOpen()) {
    CRect list = m_clock.GetListRect();
    if (in(list, point)) {
      OnClockListPick(point.y - list.top);
      return;
    }
    CloseClockList();
  }
  // Source switches; inputs 7 and 8 show their two-lamp switch for the guitar.
  for (int k = 0; k < T.sourceCount; ++k) {
    bool guitar = k >= 6 && m_guitar[k - 6] == 1;
    CLedSwitch& sw = guitar ? m_guitarSources[k - 6] : m_sources[k];
    if (!in(sw.GetRect(), point)) continue;
    DrawFocusMark(k);
    int lamp = sw.HitTest(point.x);
    SetInputMode(guitar ? lamp + 1 : lamp, k);
    return;
  }
  for (int i = 0; i < T.faceKnobCount; ++i) {
    int slot = T.faceKnobSlots[i];
    if (in(m_knobs[slot].GetRect(), point)) {
      m_dragKnob = slot;
      int row = slot == kBrightnessSlot ? kBrightnessRow : kFirstKnobRow + slot;
      if (m_focusRow != row) return DrawFocusMark(row);
      // On the focused knob the click turns it to the pointer, a little past
      // it in the direction of the change.
      CKnob& knob = m_knobs[slot];
      float value = knob.ValueFromPoint(point.x, point.y);
      value += value > knob.GetValue() ? 0.02f : value < knob.GetValue() ? -0.02f : 0.0f;
      TurnDraggedKnob(value);
      return;
    }
  }
  for (int g = 0, n = 0; g < T.buttonGroupCount; ++g)
    for (int k = 0; k < T.buttonGroups[g].count; ++k, ++n) {
      if (!T.buttonGroups[g].onFace || !in(m_buttons[n].GetRect(), point)) continue;
      m_pressedButton = n;
      for (int i = 0; i < T.linkCount; ++i)
        if (T.linkButtons[i] == n) {
          DrawFocusMark(kFirstLinkRow + i);
          return PressLinkButton(i);
        }
      for (int i = 0; i < T.muteCount; ++i) {
        if (T.muteButtons[i] == n) {
          DrawFocusMark(kFirstMuteRow + i);
          return PressMuteButton(flags, i);
        }
        if (T.soloButtons[i] == n) {
          DrawFocusMark(kFirstSoloRow + i);
          return PressSoloButton(i);
        }
      }
      if (n == T.peakHoldButton) {
        DrawFocusMark(kPeakHoldRow);
        return TogglePeakHold();
      }
      if (n == T.peakResetButton) {
        DrawFocusMark(kPeakHoldRow + 1);
        return ResetPeaks();
      }
      if (n == T.routingButton) {
        DrawFocusMark(kRoutingRow);
        return PressRoutingButton();
      }
      if (n == T.presetsButton) {
        DrawFocusMark(kRoutingRow + 1);
        return PressPresetsButton();
      }
      if (n == T.advancedButton) {
        DrawFocusMark(kRoutingRow + 2);
        return PressAdvancedButton();
      }
      m_pressedButton = -1;
      return;
    }
  for (int f = 0; f < static_cast<int>(m_faders.size()) && f < 32; ++f)
    if (in(m_faders[f].GetRect(), point)) {
      m_dragFader = f;
      m_lastSent[f] = m_faders[f].GetValue();
      // A click on a fader that has not the focus only takes the focus.
      if (m_focusRow != kFirstFaderRow + f) return DrawFocusMark(kFirstFaderRow + f);
      m_faders[f].ValueFromPoint(point.x, point.y);
      m_lastSent[f] = m_faders[f].GetValue();
      WriteDraggedFader(f);
      return;
    }
}

void CNovaView::OnLButtonUp(UINT flags, CPoint point) {
  if (KeyStillHeld()) {
    // The capture goes whatever else is skipped.
    if (m_captured) ReleaseCapture();
    m_captured = false;
    return CFormView::OnLButtonUp(flags, point);
  }
  m_dragKnob = m_dragFader = -1;
  int n = m_pressedButton;
  m_pressedButton = -1;
  if (n >= 0) {
    auto release = [&] {
      if (m_captured) ReleaseCapture();
      m_captured = false;
    };
    for (int i = 0; i < T.linkCount; ++i)
      if (T.linkButtons[i] == n) ReleaseLinkButton(i);
    int inputs = 2 * (T.linkCount - 1);
    for (int i = 0; i < T.muteCount; ++i) {
      if (T.muteButtons[i] == n) i < inputs ? OnMuteButton(i) : ToggleMute(i);
      if (T.soloButtons[i] == n) OnSoloButton(i);
    }
    if (n == T.peakHoldButton) ApplyPeakHold();
    if (n == T.peakResetButton) ReleasePeakResetButton();
    if (n == T.routingButton) {
      release();
      OnRoutingButton();
    }
    if (n == T.presetsButton) {
      release();
      OnPresetsButton();
    }
    if (n == T.advancedButton) {
      release();
      OnAdvancedButton();
    }
  }
  if (m_captured) ReleaseCapture();
  m_captured = false;
}

void CNovaView::OnMouseMove(UINT flags, CPoint point) {
  if (flags != MK_LBUTTON) return;
  if (m_dragKnob >= 0) {
    TurnDraggedKnob(m_knobs[m_dragKnob].ValueFromPoint(point.x, point.y));
    return;
  }
  if (m_dragFader >= 0) {
    int f = m_dragFader;
    float value = m_faders[f].ValueFromPoint(point.x, point.y);
    if (std::fabs(value - m_lastSent[f]) < 0.5f) return;
    m_lastSent[f] = value;
    WriteDraggedFader(f);
    return;
  }
  // The open clock list lights the item under the pointer; the selection stays.
  CRect list = m_clock.GetListRect();
  if (m_clock.IsOpen() && in(list, point)) {
    int item = m_clock.ItemFromY(point.y - list.top);
    if (item != m_clock.GetHighlight()) {
      m_clock.SetHighlight(item);
      Redraw([&](CDC* dc) { m_clock.DrawList(dc, m_pFace); });
    }
  }
}

// A knob being dragged takes a new position unless it would jump across its
// dead zone.
void CNovaView::TurnDraggedKnob(float value) {
  CKnob& knob = m_knobs[m_dragKnob];
  float change = std::fabs(value - knob.GetValue());
  if (change <= 0.01f || change >= 35.01f) return;
  knob.SetValue(std::fmin(std::fmax(value, knob.GetMin()), knob.GetMax()));
  if (m_dragKnob >= 90)
    ChangeKnob(m_dragKnob);
  else
    ChangeLinkedKnob(m_dragKnob);
}

// A fader's position written as its kind is: pans, pair faders, others with
// their linked partner.
void CNovaView::WriteDraggedFader(int f) {
  if (f >= T.gainFaderCount)
    WritePan(f - T.gainFaderCount);
  else if (T.pairedFaderIds[f] != 0)
    SetFaderGain(f);
  else
    FollowLinkedFader(f);
}

void CNovaView::OnLButtonDblClk(UINT flags, CPoint point) {
  for (int p = 0; p < T.panCount; ++p)
    if (in(m_faders[T.gainFaderCount + p].GetRect(), point)) return ResetOnDoubleClick(p);
  if (in(m_clock.GetRect(), point)) {
    if (!m_clock.IsOpen()) OpenClockList();
    return;
  }
  // A second click soon after the first comes as a double click: elsewhere
  // it acts as the click it is.
  OnLButtonDown(flags, point);
}
