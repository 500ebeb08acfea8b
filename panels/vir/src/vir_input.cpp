// The Vir face's keyboard and mouse: a focus mark on one of 115 navigation
// rows moved by Tab and Ctrl+arrows through the navigation table, keys that
// act on the focused widget, and the mouse on the same widgets.
#include <algorithm>
#include <cmath>

#include "face_navigation.h"
#include "vir_log.h"
#include "vir_view.h"

using namespace vir;

namespace {

// lround takes halves away from zero, so 2.5 becomes 3, where a plain cast would cut 2.9 down to
// 2.
int rounded_value(float value) { return static_cast<int>(std::lround(value)); }

// The focus colour of a background colour index.
COLORREF focus_colour(int index) {
  // A COLORREF is 0x00BBGGRR, with red in the low byte, so 0xFF0000 is blue and 0x0000FF is red.
  constexpr COLORREF green = 0x00FF00, blue = 0xFF0000, red = 0x0000FF, yellow = 0x00FFFF, white = 0xFFFFFF;
  struct Span {
    int last;
    COLORREF colour;
  };
  // Each span reaches from just after the one before it to its own `last`, so the entries must
  // stay in ascending order. Index 12 fails 1, 3 and 11 and stops at 15, which is white; anything
  // above 47 drops out of the loop to white as well.
  static const Span kSpans[] = {{1, blue},   {3, red},    {11, green}, {15, white}, {18, yellow}, {20, blue},
                                {28, red},   {30, white}, {32, red},   {33, yellow}, {37, red},   {39, white},
                                {42, yellow}, {47, white}};
  for (const Span& s : kSpans)
    if (index <= s.last) return s.colour;
  return white;
}

}  // namespace

// ---- rows of widgets ----

int CVirView::RowOfKnob(int knob) const {
  // Rows 0-3 are the input gain switches, so knob 0 sits on row 4 and knob 39 on row 43. Group 1
  // of ApplyKeyToFocus uses its offset as the knob number and depends on this order.
  if (knob < 40) return knob + 4;
  switch (knob) {
    case 40: return 44;
    case 42: return 45;
    case 44: return 46;
    case 46: return 83;
    case 47: return 84;
    case 48: return 85;
    case 51: return 113;
    case 52: return 114;
  }
  // Knob numbers such as 41 or 49 have no row of their own.
  return -1;
}

int CVirView::KnobOfRow(int row) const {
  // The inverse is found by searching RowOfKnob, so the mapping is kept in one place. A row that
  // holds no knob gives -1.
  for (int knob = 0; knob < kKnobIndexCount; ++knob)
    if (KnobExists(knob) && RowOfKnob(knob) == row) return knob;
  return -1;
}

int CVirView::RowOfButton(int button) const {
  // The tests run in ascending order of button number, and each relies on the ones above having
  // taken the lower buttons, so they can't be reordered. The solo button kSolo1 + 2, for example,
  // falls through to row 62.
  if (button <= kLink34) return 47 + button;
  if (button < kCompSwitch1) return 49 + button - kMeterPoint1;
  if (button <= kReverbSwitch) return 97 + button - kCompSwitch1;
  if (button <= kReverbPresets) return 88 + button - kCompPresets1;
  if (button < kSolo1) return 53 + button - kMute1;
  if (button < kPeakHold) return 60 + button - kSolo1;
  if (button <= kPeakReset) return 111 + button - kPeakHold;
  return 106 + button - kPatchBay;
}

void CVirView::DrawFocusMark(int row) {
  // A row out of range leaves both the old mark and m_navRow as they are.
  if (row < 0 || row >= kNavRows) return;
  Redraw([&](CDC* dc) {
    // The old mark is wiped by restoring only its four one-pixel edges, which leaves the widget
    // inside the frame untouched. m_navRow must still hold the old row here, so it is set only
    // after the drawing.
    if (m_navRow >= 0) {
      Rect r = FocusRect(m_navRow);
      RestoreBackground(dc, m_pFace, r.x, r.y, r.w, 1);
      RestoreBackground(dc, m_pFace, r.x, r.y + r.h - 1, r.w, 1);
      RestoreBackground(dc, m_pFace, r.x, r.y, 1, r.h);
      RestoreBackground(dc, m_pFace, r.x + r.w - 1, r.y, 1, r.h);
    }
    Rect r = FocusRect(row);
    CPen pen(PS_SOLID, 1, focus_colour(m_background));
    CPen* old = dc->SelectObject(&pen);
    // LineTo leaves out its end point; the following line starts there and fills it. With x 5 and
    // width 10 the frame covers columns 5 to 14, the same pixels the wiping above restores.
    dc->MoveTo(r.x, r.y);
    dc->LineTo(r.x + r.w - 1, r.y);
    dc->LineTo(r.x + r.w - 1, r.y + r.h - 1);
    dc->LineTo(r.x, r.y + r.h - 1);
    dc->LineTo(r.x, r.y);
    // The pen has to leave the DC before its destructor runs, as GDI does not delete a selected
    // object.
    dc->SelectObject(old);
  });
  m_navRow = row;
}

void CVirView::MoveFocus(int row) { DrawFocusMark(row); }

// ---- keyboard ----

BOOL CVirView::PreTranslateMessage(MSG* pMsg) {
  // TRUE ends the handling of the message, so a key taken here reaches neither the dialog's own
  // Tab handling nor a child control.
  const bool taken = face::RouteFaceKey(
      *pMsg, [this](UINT key, int modifier) { OnNavKeyDown(key, modifier); },
      [this](UINT key, int modifier) { OnNavKeyUp(key, modifier); });
  return taken ? TRUE : CFormView::PreTranslateMessage(pMsg);
}

void CVirView::OnNavKeyDown(UINT key, int modifier) {
  // The mouse handlers return at once while m_heldKey is nonzero, so a held key also keeps the
  // mouse from acting.
  if (!face::HoldKey(m_heldKey, key)) return;
  // Focus moves are tested first, so Tab or Ctrl with an arrow never changes the widget it leaves.
  if (face::NavMove move; face::FocusMoveOfKey(key, modifier, &move)) {
    CloseLists();
    KeyNav(key, modifier);
    return;
  }
  if (modifier == 2) return;
  // A Return or Space already marked down is no new press, so a repeated key-down can't press the
  // button or toggle the source twice. Position keys have no such mark.
  bool enter = key == VK_RETURN && !m_enterDown, space = key == VK_SPACE && !m_spaceDown;
  if (modifier == 0 && (enter || space || face::IsPositionKey(key)))
    ApplyKeyToFocus(key, modifier, true);
  else if (modifier == 1 && (enter || space))
    ApplyKeyToFocus(key, modifier, true);
  if (key == VK_RETURN) m_enterDown = true;
  if (key == VK_SPACE) m_spaceDown = true;
}

void CVirView::OnNavKeyUp(UINT key, int modifier) {
  if (!face::ReleaseKey(m_heldKey, key)) return;
  if (key == VK_RETURN || key == VK_SPACE) {
    // Only Return and Space need the key-up half: it reaches ReleaseButton, where mutes, solos and
    // effect switches change their controls.
    ApplyKeyToFocus(key, modifier, false);
    if (key == VK_RETURN) m_enterDown = false;
    if (key == VK_SPACE) m_spaceDown = false;
  }
}

// Vir's navigation table has a column a move: Tab, Shift+Tab, then Ctrl with Left, Right, Up and Down.
void CVirView::KeyNav(UINT key, int modifier) {
  face::NavMove move{};
  if (!face::FocusMoveOfKey(key, modifier, &move)) return;
  if (move == face::NavMove::First) {
    MoveFocus(0);
    return;
  }
  // Without a focus yet the move starts from row 0, so the first Tab lands where the table leads
  // from row 0, not on row 0 itself.
  int row = m_navRow < 0 ? 0 : m_navRow;
  // The Ctrl moves use their enum value less one, so Left, Right, Up and Down must be numbered 3
  // to 6 to meet columns 2 to 5.
  int column = move == face::NavMove::Tab ? 0 : move == face::NavMove::BackTab ? 1 : static_cast<int>(move) - 1;
  MoveFocus(NavNext(row, column, m_source == 1));
}

// The knob keys' value in steps, not yet clamped.
int CVirView::KnobKey(int knob, UINT key) {
  int lo = static_cast<int>(m_knobs[knob].GetMin()), hi = static_cast<int>(m_knobs[knob].GetMax());
  int value = rounded_value(m_knobs[knob].GetValue());
  switch (key) {
    // Page keys move a fifth of the range in whole steps: a range of 36 gives 7. The sum may pass
    // the ends, which KnobFromKeys needs to see before it clamps.
    case VK_PRIOR: return value + (hi - lo) / 5;
    case VK_NEXT: return value - (hi - lo) / 5;
    case VK_END: return lo;
    case VK_HOME: return hi;
    case VK_LEFT: return value - 1;
    case VK_RIGHT: return value + 1;
    case VK_UP: return (hi - lo) / 2;
  }
  return value;
}

void CVirView::KnobFromKeys(int knob, UINT key, bool linked) {
  if (knob < 0 || !KnobShown(knob)) return;
  // KnobKey returns the present value for these two keys, so going on would only commit it again.
  if (key == VK_RETURN || key == VK_SPACE) return;
  int value = KnobKey(knob, key);
  CKnob& k = m_knobs[knob];
  if (knob < 4 && m_cardType == kDuo) {
    // The Duo's gain knob runs over its ends into the next switch position.
    int position = m_switchValues[knob] & 3;
    // Position 0 is the top one and 2 the bottom one. One step over the maximum at position 1
    // selects position 0 and puts the knob at 6; one step under the minimum selects position 2 and
    // puts it at 40. At the outer ends, and for a stored 3, no switch is made and the clamp below
    // holds the knob at its end.
    if (value > k.GetMax() && position > 0 && position <= 2) {
      SetInputGainSwitch(position - 1, knob);
      value = 6;
    } else if (value < k.GetMin() && position < 2) {
      SetInputGainSwitch(position + 1, knob);
      value = 40;
    }
  }
  // The commit functions read the position back from the knob, so it must be set before they run.
  // The limits are read again here, after a possible switch change.
  k.SetValue(std::clamp(static_cast<float>(value), k.GetMin(), k.GetMax()));
  Redraw([&](CDC* dc) { DrawKnob(dc, knob); });
  if (linked)
    CommitKnobLinked(knob);
  else
    CommitKnob(knob);
}

void CVirView::FaderFromKeys(int fader, UINT key) {
  CFader& f = m_faders[fader];
  int lo = static_cast<int>(f.GetMin()), hi = static_cast<int>(f.GetMax());
  int value = rounded_value(f.GetValue());
  switch (key) {
    case VK_PRIOR: value += (hi - lo) / 5; break;
    case VK_NEXT: value -= (hi - lo) / 5; break;
    case VK_END: value = lo; break;
    case VK_HOME: value = hi; break;
    case VK_LEFT:
    case VK_DOWN: value -= 1; break;
    case VK_RIGHT:
    case VK_UP: value += 1; break;
    // Any other key, Return and Space included, leaves without a write.
    default: return;
  }
  f.SetValue(std::clamp(static_cast<float>(value), f.GetMin(), f.GetMax()));
  // The pans come after the gain faders in m_faders, and SetPan wants the input number: fader 13
  // is the pan of input 1.
  if (fader < kGainFaderCount)
    CommitFaderLinked(fader);
  else
    SetPan(fader - kGainFaderCount);
}

void CVirView::ApplyKeyToFocus(UINT key, int modifier, bool down) {
  if (m_navRow < 0) return;
  int group = NavGroupOf(m_navRow);
  int offset = m_navRow - kNavGroupStarts[group];
  bool action = key == VK_RETURN || key == VK_SPACE;
  // Key-down presses and key-up releases, as the two mouse button messages do; modifier 1 stands
  // for Shift.
  auto button_key = [&](int button) {
    if (!action) return;
    if (down)
      PressButton(button, modifier == 1);
    else
      ReleaseButton(button);
  };
  switch (group) {
    case 0: {  // input gain switches
      if (!down || (key != VK_LEFT && key != VK_RIGHT)) return;
      if (m_cardType == kKappa) {
        SetInputGainSwitch(key == VK_LEFT ? 1 : 0, offset);
      } else {
        // The Duo steps through positions 0 to 2 without wrapping: Right takes 1 to 2, while Left
        // at 0 gives -1 and is dropped.
        int position = m_switchValues[offset] & 3;
        int next = position + (key == VK_LEFT ? -1 : 1);
        if (position <= 2 && next >= 0 && next <= 2) SetInputGainSwitch(next, offset);
      }
      return;
    }
    case 1: if (down) KnobFromKeys(offset, key, true); return;
    // Groups 2, 3 and 4 hold one knob each, numbers 40, 42 and 44; group 3 gives 40 + 2 * 1 = 42.
    case 2: case 3: case 4: if (down) KnobFromKeys(40 + 2 * (group - 2), key, false); return;
    case 5: if (offset == 1 && m_source == 1) return; button_key(kLink12 + offset); return;
    case 6: button_key(kMeterPoint1 + offset); return;
    case 7: button_key(kMute1 + offset); return;
    case 8: button_key(kSolo1 + offset); return;
    case 9: if (down) FaderFromKeys(offset, key); return;
    case 10: if (down) KnobFromKeys(46 + offset, key, false); return;
    case 11:
      if (down && (key == VK_LEFT || key == VK_RIGHT)) StepSelector(offset, key == VK_LEFT ? -1 : 1);
      return;
    case 12: {
      // These are button numbers in row order; they must agree with the rows RowOfButton gives
      // from kCompPresets1 on.
      static const int kButtons[9] = {15, 16, 17, 18, 19, 20, 21, 22, 23};
      button_key(kButtons[offset]);
      return;
    }
    case 13: button_key(kCompSwitch1 + offset); return;
    case 14: button_key(kPatchBay + offset); return;
    case 15: {
      // Acts on key-down only, so that one press toggles the source once and the key-up doesn't
      // toggle it back.
      if (!down || !action) return;
      int source = 0;
      Get(kSourceControl3, &source);
      ApplySourceMode(source == 1 ? 0 : 1);
      SourceModeChanged();
      MoveFocus(m_navRow);
      return;
    }
    case 16: button_key(kPeakHold + offset); return;
    case 17: if (down) KnobFromKeys(51 + offset, key, true); return;
  }
}

// ---- mouse ----

void CVirView::OnLButtonDown(UINT flags, CPoint point) {
  if (m_heldKey != 0) return;
  // With the capture, moves and the button-up arrive even when the pointer leaves the window, so a
  // drag or a pressed button gets its end.
  SetCapture();
  m_captured = true;
  int x = point.x, y = point.y;
  // 1-3. The selectors and their lists.
  CStepSelector* selectors[2] = {&m_reverb, &m_clock};
  // The selectors come first, so a click on an item of an open list isn't taken by a widget at the
  // same place.
  for (int which = 0; which < 2; ++which) {
    CStepSelector& s = *selectors[which];
    if (s.GetRect().PtInRect(point)) {
      if (s.IsOpen()) {
        s.SetOpen(FALSE);
        Invalidate(FALSE);
        return;
      }
      // Part 0 steps back, part 1 opens the list and any other part steps forward. Opening one
      // list closes the other.
      int part = s.HitPart(x - s.GetRect().left);
      if (part == 1) {
        selectors[1 - which]->SetOpen(FALSE);
        s.SetOpen(TRUE);
        Invalidate(FALSE);
      } else {
        StepSelector(which, part == 0 ? -1 : 1);
      }
      return;
    }
    if (s.IsOpen() && s.GetListRect().PtInRect(point)) {
      ChooseSelector(which, s.ItemFromY(y - s.GetListRect().top));
      s.SetOpen(FALSE);
      Invalidate(FALSE);
      return;
    }
  }
  // 4. Knobs.
  CloseLists();
  // A click outside the selectors has closed the lists by now and still acts on the widget it
  // hits.
  for (int knob = 0; knob < kKnobIndexCount; ++knob) {
    if (!KnobShown(knob) || !m_knobs[knob].GetRect().PtInRect(point)) continue;
    int row = RowOfKnob(knob);
    // The first click on a knob without the focus only moves the focus there; the next one sets
    // the value. The faders work the same way.
    if (row != m_navRow) {
      MoveFocus(row);
      return;
    }
    CKnob& k = m_knobs[knob];
    float old = k.GetValue(), value = k.ValueFromPoint(x, y);
    // The extra 0.02 in the direction of travel helps the value over the rounding edge: from 10, a
    // click at 10.49 becomes 10.51 and commits 11.
    value += value > old ? 0.02f : value < old ? -0.02f : 0.0f;
    k.SetValue(std::clamp(value, k.GetMin(), k.GetMax()));
    Redraw([&](CDC* dc) { DrawKnob(dc, knob); });
    if (knob >= 46 && knob <= 48)
      CommitKnob(knob);
    else
      CommitKnobLinked(knob);
    m_dragKnob = knob;
    return;
  }
  // 5. Buttons.
  for (int b = 0; b < kButtonCount; ++b) {
    if (!m_buttons[b].GetRect().PtInRect(point)) continue;
    if (b == kLink34 && m_source == 1) return;
    // Remembered so that OnLButtonUp releases this button wherever the pointer is by then.
    m_pressedButton = b;
    PressButton(b, (flags & MK_SHIFT) != 0);
    MoveFocus(RowOfButton(b));
    return;
  }
  // 6. Input gain switches.
  for (int k = 0; k < 4; ++k) {
    if ((k >= 2 && m_source == 1) || !m_switches[k].GetRect().PtInRect(point)) continue;
    MoveFocus(k);
    // HitTest runs on a copy, so nothing it may change reaches the switch on the face.
    CLedSwitch probe = m_switches[k];
    int led = probe.HitTest(x);
    SetInputGainSwitch(m_cardType == kKappa ? (led == 0 ? 1 : 0) : led, k);
    return;
  }
  // 7. Faders and pans.
  for (int f = 0; f < kFaderCount; ++f) {
    if (!m_faders[f].GetRect().PtInRect(point)) continue;
    int row = 67 + f;
    if (row != m_navRow) {
      MoveFocus(row);
      return;
    }
    // The result is unused: the commit reads the fader's own value, so this call has to move the
    // fader.
    m_faders[f].ValueFromPoint(x, y);
    if (f < kGainFaderCount)
      CommitFaderLinked(f);
    else
      SetPan(f - kGainFaderCount);
    m_lastFaderCommit = m_faders[f].GetValue();
    m_dragFader = f;
    return;
  }
  // 8. The source labels.
  for (int k = 0; k < 2; ++k) {
    if (!m_sourceLabels[k].GetRect().PtInRect(point)) continue;
    int source = 0;
    Get(kSourceControl3, &source);
    ApplySourceMode(source == 1 ? 0 : 1);
    SourceModeChanged();
    MoveFocus(109 + k);
    return;
  }
}

void CVirView::OnLButtonUp(UINT, CPoint) {
  if (m_heldKey != 0) return;
  m_dragKnob = m_dragFader = -1;
  // The button is copied and the drag state cleared first, because ReleaseButton can open a modal
  // dialog whose message loop runs before it returns. ReleaseCapture likewise brings in
  // OnCaptureChanged at once.
  int button = m_pressedButton;
  m_pressedButton = -1;
  if (m_captured) {
    m_captured = false;
    ReleaseCapture();
  }
  if (button >= 0) ReleaseButton(button);
}

void CVirView::OnCaptureChanged(CWnd*) {
  // A capture taken away ends any drag; a pressed button stays pressed
  // until the button comes up.
  m_captured = false;
  m_dragKnob = m_dragFader = -1;
}

void CVirView::OnMouseMove(UINT flags, CPoint point) {
  if (m_heldKey != 0) return;
  if (m_dragKnob >= 0 && (flags & MK_LBUTTON)) {
    CKnob& k = m_knobs[m_dragKnob];
    float value = std::clamp(k.ValueFromPoint(point.x, point.y), k.GetMin(), k.GetMax());
    float moved = std::fabs(value - k.GetValue());
    // Moves of 0.01 or less are noise, and jumps above 35 are dropped: going from 2 to 39 in one
    // move is 37, so the knob can't flip between distant ends.
    if (moved > 0.01f && moved < 35.01f) {
      k.SetValue(value);
      int knob = m_dragKnob;
      Redraw([&](CDC* dc) { DrawKnob(dc, knob); });
      if (knob >= 46 && knob <= 48)
        CommitKnob(knob);
      else
        CommitKnobLinked(knob);
    }
    return;
  }
  if (m_dragFader >= 0 && (flags & MK_LBUTTON)) {
    int f = m_dragFader;
    float value = m_faders[f].ValueFromPoint(point.x, point.y);
    // The distance is measured from the last commit, so slow movement adds up: after a commit at
    // 60, 60.25 only redraws and 60.5 writes.
    if (std::fabs(value - m_lastFaderCommit) >= 0.5f) {
      m_lastFaderCommit = value;
      if (f < kGainFaderCount)
        CommitFaderLinked(f);
      else
        SetPan(f - kGainFaderCount);
    } else {
      Redraw([&](CDC* dc) { m_faders[f].Draw(dc); });
    }
    return;
  }
  // With a selector's list open, the item under the pointer is lit; the
  // selection stays until a click.
  for (CStepSelector* s : {&m_reverb, &m_clock}) {
    if (!s->IsOpen() || !s->GetListRect().PtInRect(point)) continue;
    int item = s->ItemFromY(point.y - s->GetListRect().top);
    // An item already lit is not drawn again, which spares a redraw for each small move.
    if (item == s->GetHighlight()) continue;
    s->SetHighlight(item);
    Redraw([&](CDC* dc) { s->DrawList(dc, m_pFace); });
  }
}

// A double click resets a pan and opens a selector's list; anywhere else
// its second click is a click like the first.
void CVirView::OnLButtonDblClk(UINT flags, CPoint point) {
  if (m_heldKey != 0) return;
  // Windows sends the second click of a pair as this message instead of a button-down, so whatever
  // isn't handled here is passed on to OnLButtonDown.
  for (int k = 0; k < 4; ++k)
    if (m_faders[12 + k].GetRect().PtInRect(point)) {
      ResetPan(k);
      return;
    }
  CStepSelector* selectors[2] = {&m_reverb, &m_clock};
  for (int which = 0; which < 2; ++which)
    if (selectors[which]->GetRect().PtInRect(point)) {
      selectors[1 - which]->SetOpen(FALSE);
      selectors[which]->SetOpen(TRUE);
      Invalidate(FALSE);
      return;
    }
  OnLButtonDown(flags, point);
}
