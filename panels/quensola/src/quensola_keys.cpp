// The QuenSola face under the keyboard: the held-key guard, Tab and Ctrl
// with the arrows moving the focus by the navigation table, the keys' actions
// on the focused widget, the clock selector's two key locks, and the focus mark.
#include <algorithm>

#include "face_navigation.h"
#include "face_tables.h"
#include "quensola_navigation.h"
#include "quensola_view.h"

using namespace quensola;

namespace {

bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

BOOL CNovaView::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd == m_hWnd && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)) {
    if (msg->message == WM_KEYDOWN)
      OnNavKeyDown(static_cast<UINT>(msg->wParam));
    else
      OnNavKeyUp(static_cast<UINT>(msg->wParam));
    return TRUE;
  }
  return CFormView::PreTranslateMessage(msg);
}

void CNovaView::OnNavKeyDown(UINT key) {
  if (face::IsModifierKey(key)) return;
  if (m_heldKey != 0 && m_heldKey != key) return;  // another key is down
  bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL);
  if (key == VK_TAB || (ctrl && face::IsArrowKey(key))) {
    m_heldKey = key;
    CloseClockList();
    NavMove move = key == VK_TAB ? (ctrl ? NavMove::CtrlTab : shift ? NavMove::ShiftTab : NavMove::Tab)
                   : key == VK_LEFT ? NavMove::Left
                   : key == VK_RIGHT ? NavMove::Right
                   : key == VK_UP ? NavMove::Up
                                  : NavMove::Down;
    SetFocusRow(NavTarget(m_focus, move));
    return;
  }
  bool enterOrSpace = key == VK_RETURN || key == VK_SPACE;
  if (enterOrSpace) {
    bool& held = key == VK_RETURN ? m_enterHeld : m_spaceHeld;
    if (held || ctrl) return;
    held = true;
    m_heldKey = key;
    ApplyKeyToFocus(key, shift, true);
    return;
  }
  if (shift || ctrl) return;
  if (face::IsPositionKey(key)) {
    m_heldKey = key;
    ApplyKeyToFocus(key, false, true);
  }
}

void CNovaView::OnNavKeyUp(UINT key) {
  if (key == m_heldKey) m_heldKey = 0;
  if (key == VK_RETURN || key == VK_SPACE) {
    bool& held = key == VK_RETURN ? m_enterHeld : m_spaceHeld;
    if (!held) return;
    held = false;
    ApplyKeyToFocus(key, false, false);
  }
  // The clock's hold lock goes with the arrow's release.
  int number = 0;
  if ((key == VK_LEFT || key == VK_RIGHT) && !Held(VK_SHIFT) && !Held(VK_CONTROL) && m_focus >= 0 &&
      KindOf(m_focus, &number) == NavKind::Clock)
    m_clockHoldLock = false;
}

void CNovaView::ApplyKeyToFocus(UINT key, bool shift, bool down) {
  if (m_focus < 0) return;
  int n = 0;
  NavKind kind = KindOf(m_focus, &n);
  bool enterOrSpace = key == VK_RETURN || key == VK_SPACE;
  switch (kind) {
    case NavKind::Level:
      if (key == VK_LEFT && m_levels[n].GetState() == 2) ChooseLevel(n, 0);
      if (key == VK_RIGHT && m_levels[n].GetState() == 1) ChooseLevel(n, 1);
      return;
    case NavKind::Fader:
    case NavKind::Pan: {
      if (enterOrSpace) return;
      int fader = kind == NavKind::Fader ? n : T.gainFaderCount + n;
      CFader& f = m_faders[fader];
      f.SetValue(face::FaderKeyValue(key, f.GetValue(), f.GetMin(), f.GetMax()));
      if (kind == NavKind::Pan)
        WritePan(n);
      else if (n >= 10 && n <= 14)
        SetFaderGain(n);
      else
        FollowLinkedFader(n);
      return;
    }
    case NavKind::Clock: {
      if (key != VK_LEFT && key != VK_RIGHT) return;
      if (m_clockKeyLock > 0 || m_clockHoldLock) return;
      m_clockKeyLock = 1;
      int position = m_clock.GetSelection();
      bool right = key == VK_RIGHT;
      if ((right && position < T.clockCount - 1) || (!right && position > 0)) {
        m_clockHoldLock = true;
        CRect face = m_clock.GetRect();
        OnClockSelectorClick(right ? face.Width() - 1 : 0);
      }
      return;
    }
    default:
      break;
  }
  if (!enterOrSpace) return;
  switch (kind) {
    case NavKind::Link:
      down ? PressLinkButton(n) : ReleaseLinkButton(n);
      break;
    case NavKind::Mute:
      down ? PressMuteButton(shift ? MK_SHIFT : 0, n) : ReleaseMuteButton(n);
      break;
    case NavKind::Solo:
      down ? PressSoloButton(n) : OnSoloButton(n);
      break;
    case NavKind::Selector:
      if (down) ToggleSelector(n);
      break;
    case NavKind::PeakHold:
      down ? TogglePeakHold() : ApplyPeakHold();
      break;
    case NavKind::PeakReset:
      down ? ResetPeaks() : ReleasePeakResetButton();
      break;
    case NavKind::MonitorMute:
      down ? PressMonitorMute() : ReleaseMonitorMute();
      break;
    case NavKind::Mono:
      down ? PressMono() : ReleaseMono();
      break;
    case NavKind::Routing:
    case NavKind::Presets:
    case NavKind::Advanced: {
      int button = kind == NavKind::Routing ? kRoutingButton : kind == NavKind::Presets ? kPresetsButton
                                                                                        : kAdvancedButton;
      if (down) {
        ShowButton(button, CStateButton::kPressed);
        return;
      }
      if (kind == NavKind::Routing) OnRoutingButton();
      if (kind == NavKind::Presets) OnPresetsButton();
      if (kind == NavKind::Advanced) OnAdvancedButton();
      break;
    }
    default:
      break;
  }
}

CRect CNovaView::FocusRect(int row) const {
  int n = 0;
  switch (KindOf(row, &n)) {
    case NavKind::Level: return m_levels[n].GetRect();
    case NavKind::Link: return m_buttons[kLinkButton + n].GetRect();
    case NavKind::Mute: return m_buttons[kMuteButton + n].GetRect();
    case NavKind::Solo: return m_buttons[kSoloButton + n].GetRect();
    case NavKind::Fader: return m_faders[n].GetRect();
    case NavKind::Pan: return m_faders[T.gainFaderCount + n].GetRect();
    case NavKind::Clock: return m_clock.GetRect();
    case NavKind::Routing: return m_buttons[kRoutingButton].GetRect();
    case NavKind::Presets: return m_buttons[kPresetsButton].GetRect();
    case NavKind::Advanced: return m_buttons[kAdvancedButton].GetRect();
    case NavKind::Selector: return m_selectorTexts[n].GetRect();
    case NavKind::PeakHold: return m_buttons[kPeakButton].GetRect();
    case NavKind::PeakReset: return m_buttons[kResetButton].GetRect();
    case NavKind::MonitorMute: return m_buttons[kMonitorMuteButton].GetRect();
    case NavKind::Mono: return m_buttons[kMonoButton].GetRect();
  }
  return CRect();
}

void CNovaView::SetFocusRow(int row) {
  if (row == m_focus) return;
  int old = m_focus;
  m_focus = row;
  if (old >= 0) {
    // The old mark goes with a repaint of its place.
    CRect r = FocusRect(old);
    r.InflateRect(2, 2);
    CRect client;
    GetClientRect(&client);
    CRect shown(r.left * client.Width() / 736, r.top * client.Height() / 376, r.right * client.Width() / 736 + 1,
                r.bottom * client.Height() / 376 + 1);
    InvalidateRect(&shown, FALSE);
  }
  Redraw([&](CDC* dc) { DrawFocusMark(dc); });
}

// The focus mark: a frame round the focused widget in the colour that goes with the background.
void CNovaView::DrawFocusMark(CDC* dc) {
  if (m_focus < 0) return;
  CRect r = FocusRect(m_focus);
  r.InflateRect(2, 2);
  CBrush brush(face::FocusColour(m_colour));
  dc->FrameRect(&r, &brush);
}

void CNovaView::CloseClockList() {
  if (!m_clock.IsOpen()) return;
  m_clock.SetOpen(FALSE);
  m_listByClick = false;
  Invalidate(FALSE);
}
