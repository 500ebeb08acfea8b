// What the Vir face's controls do: knob and fader commits with their
// linked partners, the input gain switches of both models, stereo links,
// mutes, solos, meter points, effect switches, peak hold, the two step
// selectors and the analog / S/PDIF source of inputs 3 and 4. Every write
// is followed by the view's own notification for the written control.
#include <algorithm>
#include <cmath>

#include "vir_log.h"
#include "vir_view.h"

using namespace vir;

namespace {

int rounded(float value) { return static_cast<int>(std::lround(value)); }

// The link (0 inputs 1-2, 1 inputs 3-4) of a knob's input, -1 for none.
int knob_link(int knob) {
  if (knob == 51 || knob == 52) return 1;
  // Knobs below 40 lie in rows of four, one per input, so the low two bits are the input: knob 6
  // is input 2 and belongs to link 1.
  if (knob < 40) return (knob & 3) < 2 ? 0 : 1;
  return -1;
}

int knob_partner(int knob) {
  // 51 and 52 need their own cases because flipping the low bit of 51 would give 50; for the
  // others it works, as with 6 and 7.
  if (knob == 51) return 52;
  if (knob == 52) return 51;
  return knob ^ 1;
}

}  // namespace

int CVirView::LinkedPartner(int strip) const {
  // Strips from 4 up and unlinked inputs give -1, which callers must test before using it as an
  // index.
  if (strip < 0 || strip >= 4 || !m_links[strip / 2]) return -1;
  return strip ^ 1;
}

// ---- knobs and faders ----

void CVirView::CommitKnob(int knob) {
  int id = KnobControl(knob, m_cardType);
  if (id == 0) return;
  int position = rounded(m_knobs[knob].GetValue());
  int now = 0;
  // A knob moved within the same whole step writes nothing and notifies nobody, so a drag can call
  // this on every move. If the control can't be read, the write goes ahead.
  if (Get(id, &now) && now == position) return;
  Set(id, position);
  // Both controls are written before either is notified, so a handler never finds the pair half
  // changed.
  if (int paired = KnobPairedControl(knob); paired != 0) Set(paired, position);
  OnControlChanged(m_card, id);
  if (int paired = KnobPairedControl(knob); paired != 0) OnControlChanged(m_card, paired);
  ShowKnobReadout(knob);
}

void CVirView::CommitKnobLinked(int knob) {
  CommitKnob(knob);
  int link = knob_link(knob);
  // The partner takes the unrounded knob value and is committed by itself, so it is written only
  // where its own control differs.
  if (link < 0 || !m_links[link]) return;
  int partner = knob_partner(knob);
  m_knobs[partner].SetValue(m_knobs[knob].GetValue());
  CommitKnob(partner);
}

void CVirView::CommitFaderLinked(int fader) {
  // Faders from 4 up always move in pairs; the first four follow the link of their inputs, so
  // fader 3 asks link 1.
  bool linked = fader >= 4 || m_links[fader / 2];
  if (linked) {
    int partner = fader ^ 1;
    m_faders[partner].SetValue(m_faders[fader].GetValue());
    SetFaderGain(partner);
  }
  SetFaderGain(fader);
}

void CVirView::SetFaderGain(int fader) {
  int position = rounded(m_faders[fader].GetValue());
  Set(GainFaderControl(fader), position);
  ShowReadout(m_faderReadouts[fader], m_faderModes[fader].Show(position));
  Redraw([&](CDC* dc) {
    m_faders[fader].Draw(dc);
    m_faderReadouts[fader].Draw(dc, m_pFace);
  });
}

void CVirView::SetPan(int input) {
  Set(PanControl(input), rounded(m_faders[12 + input].GetValue()));
  Redraw([&](CDC* dc) { m_faders[12 + input].Draw(dc); });
}

void CVirView::ResetPan(int input) {
  // 63 is the middle of the 0 to 127 pan range, rounded down.
  m_faders[12 + input].SetValue(63);
  SetPan(input);
}

// ---- input gain switches ----

void CVirView::SetInputGainSwitch(int position, int input) {
  // The partner is -1 when the pair isn't linked, and both loops below skip it.
  int partner = LinkedPartner(input);
  if (m_cardType == kKappa) {
    if (position != 0 && position != 1) return;
    int gain = position == 1 ? 0 : 24;  // both 0 dB
    for (int k : {input, partner}) {
      if (k < 0) continue;
      // The law is set before the notifications below, so whatever they update already finds the
      // new one.
      m_knobLaw[k] = GainLawOfSwitch(m_cardType, position);
      // A refused write is reported, but the remaining writes and notifications still run.
      if (!kx_set_control(m_client, m_card, KnobControl(k, m_cardType), gain))
        ::MessageBoxA(m_hWnd, "kx_set_controls() has returned FALSE", "Input Gain Trim", MB_OK);
      if (!kx_set_control(m_client, m_card, GainSwitchControl(k, m_cardType), position))
        ::MessageBoxA(m_hWnd, "kx_set_controls() has returned FALSE", "Input Gain Switch", MB_OK);
      OnControlChanged(m_card, KnobControl(k, m_cardType));
      OnControlChanged(m_card, GainSwitchControl(k, m_cardType));
    }
    return;
  }
  if (position < 0 || position > 2) return;
  for (int k : {input, partner}) {
    if (k < 0) continue;
    m_knobLaw[k] = position;
    int id = GainSwitchControl(k, m_cardType), now = -1;
    // Only the chosen input is spared the write when it is already in position; a linked partner
    // is still written, which brings a differing one into line.
    if (k == input && Get(id, &now) && now == position) {
      ShowKnobReadout(k);
      continue;
    }
    Set(id, position);
    OnControlChanged(m_card, id);
    // The knob's control isn't written here, yet it is notified too, as the same knob position now
    // falls under another gain law.
    OnControlChanged(m_card, KnobControl(k, m_cardType));
  }
}

// ---- copies between the inputs of a pair ----

// Copies input `from` to `to` as a stereo link does, each control read from
// the one and written to the other; a control that cannot be read is left.
void CVirView::CopyInput(int from, int to, bool withGain, bool withDigitalGain) {
  auto copy = [&](int fromId, int toId) {
    int value = 0;
    if (!Get(fromId, &value)) return;
    Write(toId, value);
  };
  // The input number, counted from 1, goes above the low 16 bits: input 2 with 0x0205 gives
  // 0x030205.
  auto id_of = [](int input, int low) { return ((input + 1) << 16) | low; };
  copy(id_of(from, 0x0205), id_of(to, 0x0205));
  copy(id_of(from, 0x0305), id_of(to, 0x0305));
  copy(MuteControl(from), MuteControl(to));
  // The pans are not copied but set to opposite ends, so the pair becomes the two sides of a
  // stereo signal.
  Write(PanControl(from), 0);
  Write(PanControl(to), 127);
  // Only the lamp is set here; the caller must have put the partner's solo state into m_solo
  // first.
  ShowButton(kSolo1 + to, m_solo[to] ? CStateButton::kOn : CStateButton::kOff);
  copy(MeterPointControl(from), MeterPointControl(to));
  copy(GainFaderControl(from), GainFaderControl(to));
  copy(GainSwitchControl(from, m_cardType), GainSwitchControl(to, m_cardType));
  m_knobLaw[to] = m_knobLaw[from];
  // Row 0 holds the input gains and is left out without `withGain`. Row 3 from input 2 to 3 copies
  // knob 14 to knob 15.
  for (int row = withGain ? 0 : 1; row < 10; ++row) copy(KnobControl(row * 4 + from, m_cardType), KnobControl(row * 4 + to, m_cardType));
  // The two ids are fixed, so the flag suits only a copy from input 2 to 3, as ApplySourceMode
  // makes.
  if (withDigitalGain) copy(0x030104, 0x040104);
}

// ---- buttons ----

void CVirView::PressLink(int q) {
  if (q == 1 && m_source == 1) return;  // forced on in S/PDIF mode
  // Stays set until ReleaseButton clears it and sends the link's notification; that is why the
  // link control is written here with Set and not Write.
  m_linkPressing = q;
  int left = 2 * q, right = left + 1;
  int linked = 0;
  Get(LinkControl(q), &linked);
  if (linked == 1) {
    Set(LinkControl(q), 0);
    m_links[q] = 0;
    m_solo[left] = m_solo[right] = 0;
    ShowButton(kSolo1 + left, CStateButton::kOff);
    ShowButton(kSolo1 + right, CStateButton::kOff);
    ShowButton(kLink12 + q, CStateButton::kOff);
    return;
  }
  m_solo[right] = m_solo[left];
  m_links[q] = 1;
  Set(LinkControl(q), 1);
  ShowButton(kLink12 + q, CStateButton::kOn);
  CopyInput(left, right, m_source == 0, false);
}

void CVirView::PressMuteShift(int strip) {
  // Shift on a mute brings every strip to one state. With this strip unmuted the others are muted
  // now, and ReleaseMute then mutes this one on button-up; with it muted, all end up unmuted.
  int value = m_mutes[strip] ? 0 : 1;
  for (int s = 0; s < kStripCount; ++s)
    if (s != strip) Write(MuteControl(s), value);
  if (value == 0) {
    SetSolo(strip, 0);
    if (int partner = LinkedPartner(strip); partner >= 0) SetSolo(partner, 0);
  }
}

void CVirView::ReleaseMute(int strip) {
  int partner = LinkedPartner(strip);
  if (m_mutes[strip]) {
    Write(MuteControl(strip), 0);
    // Unmuting a strip ends the solos of the others, apart from its partner; muting it ends its
    // own solo instead.
    for (int s = 0; s < kStripCount; ++s)
      if (s != strip && s != partner) SetSolo(s, 0);
  } else {
    Write(MuteControl(strip), 1);
    SetSolo(strip, 0);
    if (partner >= 0) SetSolo(partner, 0);
  }
  // Reads m_mutes after the writes above, so it relies on Write having brought the new state into
  // m_mutes.
  if (partner >= 0) Write(MuteControl(partner), m_mutes[strip]);
}

void CVirView::SetSolo(int strip, int on) {
  // Changes only the flag and the lamp; the mutes that make a solo audible are the caller's task.
  m_solo[strip] = on;
  ShowButton(kSolo1 + strip, on ? CStateButton::kOn : CStateButton::kOff);
}

void CVirView::ReleaseSolo(int strip) {
  int partner = LinkedPartner(strip);
  if (m_solo[strip]) {
    SetSolo(strip, 0);
    if (partner >= 0) SetSolo(partner, 0);
    if (m_soloMemory)
      for (int s = 0; s < kStripCount; ++s) Write(MuteControl(s), m_savedMutes[s]);
    return;
  }
  // The mutes must be saved before the loop below overwrites them, as ending the solo writes them
  // back.
  for (int s = 0; s < kStripCount; ++s) m_savedMutes[s] = m_mutes[s];
  m_soloMemory = true;
  for (int s = 0; s < kStripCount; ++s) {
    // A partner of -1 matches no strip, so an unlinked solo leaves a single strip unmuted.
    bool soloed = s == strip || s == partner;
    SetSolo(s, soloed ? 1 : 0);
    Write(MuteControl(s), soloed ? 0 : 1);
  }
}

void CVirView::PressButton(int button, bool shift) {
  if (button == kLink12 || button == kLink34) {
    PressLink(button - kLink12);
    return;
  }
  // The flag flips on the press, and ReleaseButton then applies it.
  if (button == kPeakHold) m_peakHold = !m_peakHold;
  if (button == kPeakReset && m_peakHold) {
    Redraw([&](CDC* dc) {
      for (CLevelMeter& m : m_meters) {
        m.ResetPeak();
        m.Draw(dc);
      }
    });
  }
  if (button >= kMute1 && button < kMute1 + kStripCount && shift) PressMuteShift(button - kMute1);
  // While the dialog is open its button stays lit instead of showing a press.
  if (button == kAdvanced && AdvancedOpen()) {
    ShowButton(button, CStateButton::kOn);
    return;
  }
  ShowButton(button, CStateButton::kPressed);
}

void CVirView::ReleaseButton(int button) {
  if (button == kLink12 || button == kLink34) {
    int q = button - kLink12;
    // Matches the refusal in PressLink: a press that did nothing gets no notification on release.
    if (q == 1 && m_source == 1) return;
    m_linkPressing = -1;
    OnControlChanged(m_card, LinkControl(q));
    return;
  }
  if (button >= kMeterPoint1 && button < kMeterPoint1 + 4) {
    int k = button - kMeterPoint1;
    int value = m_effects[button] == 1 ? 0 : 1;
    Write(MeterPointControl(k), value);
    if (int partner = LinkedPartner(k); partner >= 0) Write(MeterPointControl(partner), value);
    return;
  }
  if (button >= kCompSwitch1 && button <= kReverbSwitch) {
    int value = m_effects[button] == 1 ? 0 : 1;
    Write(EffectSwitchControl(button), value);
    if (button < kReverbSwitch) {
      // The switches below the reverb's come in blocks of four, one per input. For kCompSwitch1 +
      // 6 the input is 2, and with partner 3 the other switch is kCompSwitch1 + 7.
      int input = (button - kCompSwitch1) % 4;
      if (int partner = LinkedPartner(input); partner >= 0) Write(EffectSwitchControl(button - input + partner), value);
    }
    return;
  }
  // Preset strips count from 1. The call returns only after the dialog has closed, and OpenPresets
  // sets the button's look itself.
  if (button >= kCompPresets1 && button < kCompPresets1 + 4) return OpenPresets(1, button - kCompPresets1 + 1, button);
  if (button >= kEqPresets1 && button < kEqPresets1 + 4) return OpenPresets(2, button - kEqPresets1 + 1, button);
  if (button == kReverbPresets) return OpenPresets(3, 1, button);
  if (button == kPresets) return OpenPresets(0, 1, button);
  if (button == kPatchBay) return OpenPatchBay();
  if (button == kAdvanced) return OpenAdvanced();
  if (button >= kMute1 && button < kMute1 + kStripCount) return ReleaseMute(button - kMute1);
  if (button >= kSolo1 && button < kSolo1 + kStripCount) {
    int strip = button - kSolo1;
    ReleaseSolo(strip);
    return;
  }
  if (button == kPeakHold) {
    ApplyPeakHold(false);
    return;
  }
  if (button == kPeakReset) ShowButton(button, CStateButton::kOff);
}

// ---- selectors ----

// which: 0 the reverb type, 1 the clock.
void CVirView::StepSelector(int which, int step) {
  CStepSelector& s = which == 0 ? m_reverb : m_clock;
  int last = which == 0 ? 2 : 5;
  int position = s.GetSelection() + step;
  // A step past either end is dropped, without wrapping round.
  if (position < 0 || position > last) return;
  ChooseSelector(which, position);
}

void CVirView::ChooseSelector(int which, int item) {
  CStepSelector& s = which == 0 ? m_reverb : m_clock;
  s.SetSelection(item);
  // The reverb item is written as it is, while a clock position is first turned into the card's
  // code.
  Write(which == 0 ? kReverbType : kClockSource, which == 0 ? item : ClockCodeOfPosition(item));
  Redraw([&](CDC* dc) { s.DrawFace(dc); });
}

void CVirView::CloseLists() {
  // Runs on clicks and focus moves, so it skips the full repaint when no list is open.
  if (!m_reverb.IsOpen() && !m_clock.IsOpen()) return;
  m_reverb.SetOpen(FALSE);
  m_clock.SetOpen(FALSE);
  Invalidate(FALSE);
}

// ---- the source of inputs 3 and 4 ----

void CVirView::ApplySourceMode(int mode) {
  m_source = mode == 1 ? 1 : 0;
  ShowSourceLabels();
  ShowModelLabels();
  Set(kSourceControl3, m_source);
  Set(kSourceControl4, m_source);
  if (m_source == 1) {
    // The link state has to be kept before it is forced to 1 below; the analog branch gives it
    // back.
    m_savedLink34 = m_links[1];
    Set(LinkControl(1), 1);
    m_links[1] = 1;
    ShowButton(kLink34, CStateButton::kOn);
    // Set before CopyInput, which only shows the partner's solo lamp from m_solo.
    m_solo[3] = m_solo[2];
    CopyInput(2, 3, false, true);
  } else {
    Write(LinkControl(1), m_savedLink34);
    SetSolo(2, 0);
    SetSolo(3, 0);
    int gain = 0;
    // The S/PDIF copy left the input gain out, so on the way back to analog input 4 takes over the
    // gain of input 3.
    if (Get(KnobControl(2, m_cardType), &gain)) Write(KnobControl(3, m_cardType), gain);
  }
  // Whichever knobs and lamps the mode shows.
  Invalidate(FALSE);
  for (int knob : {2, 3, 51, 52}) ShowKnobReadout(knob);
  PanelLog("source %d", m_source);
}
