// CNovaView's keyboard: the focus mark around one widget, moved by the
// navigation table, and what each key does to the focused widget. Only one
// key counts at a time (the held key); Enter and Space act once per press.
// Losing the focus forgets every key that was down, since its key-up will
// go to another window.
#include <algorithm>
#include <cmath>

#include "face_navigation.h"
#include "face_tables.h"
#include "nova_view.h"

namespace {

// The groups of the focus rows.
enum Group {
  // These values must match the third column of kNovaGroups. Rows of groups not named here get an
  // empty rectangle from FocusRect and no action from ApplyKeyToFocus.
  kSources = 0, kInputKnobs = 1, kLinks = 7, kMutes = 9, kSolos = 10, kFaders = 11, kClock = 13,
  kFunctionButtons = 16, kPeakButtons = 17, kBrightness = 18,
};
// Row 204 is alone in its group and has index 0, so the knob's slot cannot come from the focus
// index.
constexpr int kBrightnessSlot = 93;
constexpr int kRepeatLockTicks = 5;

}  // namespace

// Runs before the form's own dialog handling, which would otherwise use Tab, the arrows and Enter
// itself. Apart from the lock keys, every WM_KEYDOWN and WM_KEYUP seen here is taken, whether or
// not it has an effect.
BOOL CNovaView::PreTranslateMessage(MSG* pMsg) {
  const bool taken = face::RouteFaceKey(
      *pMsg, [this](UINT key, int modifier) { OnNavKeyDown(key, modifier); },
      [this](UINT key, int modifier) { OnNavKeyUp(key, modifier); });
  return taken ? TRUE : CFormView::PreTranslateMessage(pMsg);
}

void CNovaView::OnNavKeyDown(UINT key, int modifier) {
  // Called for its side effect: a stale held key must be dropped before HoldKey, which would
  // otherwise refuse the new key.
  KeyStillHeld();
  if (!face::HoldKey(m_heldKey, key)) return;
  // For keys other than Enter this refers to the Space flag, but it is used only where pressKey is
  // true.
  bool& held = key == VK_RETURN ? m_enterHeld : m_spaceHeld;
  const bool pressKey = key == VK_RETURN || key == VK_SPACE;
  if (face::NavMove move; face::FocusMoveOfKey(key, modifier, &move)) {
    // The open list belongs to the clock selector, so it is closed before the focus moves.
    if (m_clock.IsOpen()) CloseClockList();
    DrawFocusMark(face::KeyNav(face::NovaNavigation(), m_focusRow, move));
    return;
  }
  // No held test here, so auto-repeat keeps moving a knob or fader while the key is down.
  if (modifier == 0 && face::IsPositionKey(key)) {
    ApplyKeyToFocus(key, 0, true);
  } else if (modifier != 2 && pressKey && !held) {
    ApplyKeyToFocus(key, modifier, true);
    held = true;
  } else if (modifier == 2 && pressKey) {
    // Ctrl with Enter or Space does nothing on the way down, but the key is marked as held. If
    // Ctrl is let go first, the key's auto-repeats then do not count as a press.
    held = true;
  }
}

void CNovaView::OnNavKeyUp(UINT key, int modifier) {
  const bool pressKey = key == VK_RETURN || key == VK_SPACE;
  // The key that closed a dialog opened from a button: its release only
  // lets the button go.
  if (pressKey && m_releaseOnlyButton >= 0) {
    // The ordinary release would run OnRoutingButton or OnPresetsButton again, as these act on
    // key-up.
    ShowButton(m_releaseOnlyButton, CStateButton::kOff);
    m_releaseOnlyButton = -1;
    if (key == m_heldKey) m_heldKey = 0;
    (key == VK_RETURN ? m_enterHeld : m_spaceHeld) = false;
    return;
  }
  if (!face::ReleaseKey(m_heldKey, key)) return;
  if (pressKey) {
    // The release is the second half of the press: most buttons do their work here, as with a
    // mouse click.
    ApplyKeyToFocus(key, modifier, false);
    (key == VK_RETURN ? m_enterHeld : m_spaceHeld) = false;
  }
  // Lets the next arrow press step the clock again; until then auto-repeat is blocked.
  if ((key == VK_LEFT || key == VK_RIGHT) && modifier == 0 && m_focusGroup == kClock) m_clockStepLock = false;
}

void CNovaView::OnKillFocus(CWnd* pNewWnd) {
  CFormView::OnKillFocus(pNewWnd);
  ForgetKeys();
}

// Whether the held key is still down. A key whose key-up went to another
// window (a dialog that came up meanwhile) is forgotten here, so that it
// cannot lock the face.
bool CNovaView::KeyStillHeld() {
  if (m_heldKey != 0 && (GetKeyState(static_cast<int>(m_heldKey)) & 0x8000) == 0) ForgetKeys();
  return m_heldKey != 0;
}

// Runs no release action for the forgotten key. m_releaseOnlyButton is left alone, so a button
// waiting for its release can still be let go.
void CNovaView::ForgetKeys() {
  m_heldKey = 0;
  m_enterHeld = m_spaceHeld = false;
  m_clockStepLock = false;
}

// ---- the focus mark ----

CRect CNovaView::FocusRect(int row) const {
  int group = 0, index = 0;
  if (!face::GroupOfRow(face::NovaNavigation(), row, &group, &index)) return CRect();
  CRect r;
  switch (group) {
    case kSources: {
      // Inputs 6 and 7 have a second switch, shown in guitar mode, whose arrays count from 0: row
      // 7 reads m_guitar[1].
      bool guitar = index >= 6 && m_guitar[index - 6] == 1;
      r = guitar ? m_guitarSources[index - 6].GetRect() : m_sources[index].GetRect();
      break;
    }
    case kInputKnobs: r = m_knobs[index].GetRect(); break;
    case kLinks: r = m_buttons[T.linkButtons[index]].GetRect(); break;
    case kMutes: r = m_buttons[T.muteButtons[index]].GetRect(); break;
    case kSolos: r = m_buttons[T.soloButtons[index]].GetRect(); break;
    case kFaders: r = m_faders[index].GetRect(); break;
    case kClock: r = m_clock.GetRect(); break;
    case kFunctionButtons: {
      const int buttons[] = {T.routingButton, T.presetsButton, T.advancedButton};
      r = m_buttons[buttons[index]].GetRect();
      break;
    }
    case kPeakButtons: r = m_buttons[index == 0 ? T.peakHoldButton : T.peakResetButton].GetRect(); break;
    case kBrightness: r = m_knobs[kBrightnessSlot].GetRect(); break;
    default: return CRect();
  }
  // Puts the mark one pixel outside the widget. The default case returns before this, since an
  // empty rectangle would grow to 2 by 2 and no longer count as empty.
  r.InflateRect(1, 1);
  return r;
}

// A row of 0 or more moves the mark there, -1 does nothing, and any other negative row removes the
// mark but keeps m_focusRow, so RedrawFocusMark can bring it back.
void CNovaView::DrawFocusMark(int row) {
  if (row == -1) return;
  CRect next = row >= 0 ? FocusRect(row) : CRect();
  Redraw([&](CDC* dc) {
    const CRect& old = m_markRect;
    // If the mark stays where it is, its edges are simply painted over. Otherwise the four
    // one-pixel strips are restored from the face.
    if (!old.IsRectEmpty() && (row < 0 || old != next)) {
      RestoreBackground(dc, m_pFace, old.left, old.top, old.Width(), 1);
      RestoreBackground(dc, m_pFace, old.left, old.bottom - 1, old.Width(), 1);
      RestoreBackground(dc, m_pFace, old.left, old.top, 1, old.Height());
      RestoreBackground(dc, m_pFace, old.right - 1, old.top, 1, old.Height());
    }
    if (row >= 0 && !next.IsRectEmpty()) {
      COLORREF colour = face::FocusColour(m_colour);
      dc->FillSolidRect(next.left, next.top, next.Width(), 1, colour);
      dc->FillSolidRect(next.left, next.bottom - 1, next.Width(), 1, colour);
      dc->FillSolidRect(next.left, next.top, 1, next.Height(), colour);
      dc->FillSolidRect(next.right - 1, next.top, 1, next.Height(), colour);
    }
  });
  if (row < 0) {
    m_markRect.SetRectEmpty();
    return;
  }
  // Stored only after the drawing, which needs the old rectangle to erase the old mark.
  m_markRect = next;
  m_focusRow = row;
  // With -1 as the group, ApplyKeyToFocus falls to its default case and ignores keys.
  if (!face::GroupOfRow(face::NovaNavigation(), row, &m_focusGroup, &m_focusIndex)) m_focusGroup = m_focusIndex = -1;
}

void CNovaView::RedrawFocusMark() {
  m_markRect.SetRectEmpty();  // the face under it was drawn again
  if (m_focusRow >= 0) DrawFocusMark(m_focusRow);
}

// ---- keys on the focused widget ----

void CNovaView::ApplyKeyToFocus(UINT key, int modifier, bool press) {
  const int index = m_focusIndex;
  const bool pressKey = key == VK_RETURN || key == VK_SPACE;
  switch (m_focusGroup) {
    case kSources: {
      if (key != VK_LEFT && key != VK_RIGHT) return;
      bool guitar = index >= 6 && m_guitar[index - 6] == 1;
      int value = m_sourceValues[index] + (key == VK_RIGHT ? 1 : -1);
      // A guitar input has no value 0, so Left at 1 is ignored there; no input goes past 2 or
      // wraps round.
      if (value < (guitar ? 1 : 0) || value > 2) return;
      SetInputMode(value, index);
      return;
    }
    case kInputKnobs:
    case kBrightness: {
      if (!face::IsPositionKey(key)) return;
      int slot = m_focusGroup == kBrightness ? kBrightnessSlot : index;
      if (slot >= static_cast<int>(m_knobs.size()) || !m_knobExists[slot]) return;
      CKnob& knob = m_knobs[slot];
      int minimum = static_cast<int>(knob.GetMin()), maximum = static_cast<int>(knob.GetMax());
      // The knob's value is rounded to a whole position first, so the keys step between whole
      // numbers.
      int v = face::KnobKeyValue(key, static_cast<int>(std::lround(knob.GetValue())), minimum, maximum);
      // An input's gain runs on into the next source beyond either end.
      bool runsOn = slot < T.sourceCount && (slot < 6 || m_guitar[slot - 6] != 1) && key != VK_PRIOR && key != VK_NEXT;
      // Left at the minimum gives minimum - 1, which selects the next higher source value and puts
      // the knob at 40. Past the maximum it is the next lower one and 6. At the last source on
      // either side the key is ignored. Page Up and Page Down never change the source.
      if (runsOn && v < minimum) {
        if (m_sourceValues[slot] >= 2) return;
        SetInputMode(m_sourceValues[slot] + 1, slot);
        v = 40;
      } else if (runsOn && v > maximum) {
        if (m_sourceValues[slot] <= 0) return;
        SetInputMode(m_sourceValues[slot] - 1, slot);
        v = 6;
      }
      knob.SetValue(static_cast<float>(std::clamp(v, minimum, maximum)));
      if (m_focusGroup == kBrightness)
        ChangeKnob(slot);
      else
        ChangeLinkedKnob(slot);
      return;
    }
    case kLinks:
      if (!pressKey) return;
      press ? PressLinkButton(index) : ReleaseLinkButton(index);
      return;
    case kMutes:
      if (!pressKey) return;
      // The press is passed on as a left mouse click, with Shift as its shift flag. On release the
      // strips below 2 * (linkCount - 1) go through OnMuteButton and the others straight to
      // ToggleMute; a linkCount of 5 puts the border at index 8.
      if (press)
        PressMuteButton(MK_LBUTTON | (modifier == 1 ? MK_SHIFT : 0), index);
      else if (index < 2 * (T.linkCount - 1))
        OnMuteButton(index);
      else
        ToggleMute(index);
      return;
    case kSolos:
      if (!pressKey) return;
      press ? PressSoloButton(index) : OnSoloButton(index);
      return;
    case kFaders: {
      if (!face::IsPositionKey(key)) return;
      CFader& f = m_faders[index];
      f.SetValue(face::FaderKeyValue(key, std::round(f.GetValue()), f.GetMin(), f.GetMax()));
      // The faders from gainFaderCount on are pans, numbered from 0 for WritePan. A gain fader
      // with an entry in pairedFaderIds goes to SetFaderGain, the others to FollowLinkedFader.
      if (index >= T.gainFaderCount)
        WritePan(index - T.gainFaderCount);
      else if (T.pairedFaderIds[index] != 0)
        SetFaderGain(index);
      else
        FollowLinkedFader(index);
      return;
    }
    case kClock: {
      // Two locks apply: one lasts until the arrow is released, the other until its ticks have run
      // out, so quick repeated presses are held back too.
      if ((key != VK_LEFT && key != VK_RIGHT) || m_clockStepLock || m_clockRepeatTicks > 0) return;
      int position = m_clock.GetSelection();
      if ((key == VK_LEFT && position <= 0) || (key == VK_RIGHT && position >= T.clockCount - 1)) return;
      // Both locks are set before the step is made. The step itself is a click on the selector's
      // leftmost or rightmost pixel.
      m_clockStepLock = true;
      m_clockRepeatTicks = kRepeatLockTicks;
      OnClockSelectorClick(key == VK_LEFT ? 0 : m_clockStyle.faceWidth - 1, 0);
      return;
    }
    case kFunctionButtons: {
      if (!pressKey) return;
      const int buttons[] = {T.routingButton, T.presetsButton, T.advancedButton};
      // Key-down only presses the button; its function runs on key-up.
      if (press) {
        index == 0 ? PressRoutingButton() : index == 1 ? PressPresetsButton() : PressAdvancedButton();
        return;
      }
      index == 0 ? OnRoutingButton() : index == 1 ? OnPresetsButton() : OnAdvancedButton();
      // A key still down as the dialog closed keeps the button pressed.
      if (index < 2 && (GetKeyState(VK_RETURN) & 0x8000 || GetKeyState(VK_SPACE) & 0x8000))
        m_releaseOnlyButton = buttons[index];
      return;
    }
    case kPeakButtons:
      if (!pressKey) return;
      if (index == 0)
        press ? TogglePeakHold() : ApplyPeakHold();
      else
        press ? ResetPeaks() : ReleasePeakResetButton();
      return;
    default: return;
  }
}

// The clock selector's repeat lock goes on the fifth tick after it was set.
void CNovaView::TickClockRepeatLock() {
  // Stops at 0, which lifts this lock only; m_clockStepLock still waits for the key's release.
  if (m_clockRepeatTicks > 0) --m_clockRepeatTicks;
}
