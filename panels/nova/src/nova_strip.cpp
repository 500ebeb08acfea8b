// CNovaView's strip logic: what each control of the face writes to the
// card. Every write goes to the current card through the client library and
// is shown back from what the card then holds. The procedures read the face
// tables only, so a panel with other rows gets the same behaviour.
#include <algorithm>
#include <cmath>

#include "nova_view.h"
#include "nova_ids.h"
#include "routing_dialog.h"
#include "settings_pages.h"

namespace {

int index_in(const int* list, int count, int value) {
  for (int i = 0; i < count; ++i)
    if (list[i] == value) return i;
  return -1;
}

// The channel byte of an identifier moved to another block/item: 0xCC0000 | tail.
int on_channel(int id, int tail) { return (id & 0xFF0000) | tail; }

}  // namespace

// ---- helpers ----

void CNovaView::Write(int id, int value) {
  Set(id, value);
  OnControlChanged(m_card, id);
}

void CNovaView::ShowButton(int button, int state) {
  if (button < 0 || button >= static_cast<int>(m_buttons.size())) return;
  m_buttons[button].SetState(state);
  Redraw([&](CDC* dc) { m_buttons[button].Draw(dc); });
}

// Strips 0 .. 2 * (links - 1) - 1 are the inputs with a link button of
// their own; the always-linked pair and the playback pairs are not.
bool CNovaView::PairLinked(int strip) const {
  int inputs = 2 * (T.linkCount - 1);
  return strip >= 0 && strip < inputs && m_links[strip / 2] == 1;
}

int CNovaView::PartnerOf(int strip) const { return PairLinked(strip) ? (strip ^ 1) : -1; }

void CNovaView::WriteMute(int strip, int value) {
  Set(T.muteIds[strip], value);
  if (T.pairedMuteIds[strip] != 0) Set(T.pairedMuteIds[strip], value);
  m_mutes[strip] = value;
  OnControlChanged(m_card, T.muteIds[strip]);
}

void CNovaView::ClearSolo(int strip) {
  m_solo[strip] = 0;
  ShowButton(T.soloButtons[strip], CStateButton::kOff);
}

int CNovaView::KnobIdOfSlot(int slot) const {
  int i = index_in(T.faceKnobSlots, T.faceKnobCount, slot);
  return i < 0 ? 0 : T.faceKnobIds[i];
}

// ---- faders and pans ----

void CNovaView::SetFaderGain(int f) {
  if (f < 0 || f >= T.gainFaderCount) return;
  CFader& fader = m_faders[f];
  int value = static_cast<int>(fader.GetValue() + 0.499f);
  if (!m_inNotification) {
    Set(T.faderIds[f], value);
    if (T.pairedFaderIds[f] != 0) Set(T.pairedFaderIds[f], value);
  }
  ShowReadout(m_faderReadouts[f], face::FaderReadout(T, value));
  Redraw([&](CDC* dc) {
    fader.Draw(dc);
    m_faderReadouts[f].Draw(dc, m_pFace);
  });
}

void CNovaView::FollowLinkedFader(int f) {
  int inputs = 2 * T.linkCount;  // input faders, the always-linked pair included
  int partner = -1;
  if (f >= 0 && f < inputs && m_links[f / 2] == 1) partner = f ^ 1;
  if (f == T.gainFaderCount - 2) partner = f + 1;  // the monitor buses move together
  if (f == T.gainFaderCount - 1) partner = f - 1;
  if (partner >= 0) {
    m_faders[partner].SetValue(m_faders[f].GetValue());
    SetFaderGain(partner);
  }
  SetFaderGain(f);
}

void CNovaView::WritePan(int pan) {
  if (pan < 0 || pan >= T.panCount) return;
  CFader& slider = m_faders[T.gainFaderCount + pan];
  Set(T.panIds[pan], static_cast<int>(slider.GetValue() + 0.5f));
  Redraw([&](CDC* dc) { slider.Draw(dc); });
}

void CNovaView::ResetOnDoubleClick(int pan) {
  if (pan < 0 || pan >= T.panCount) return;
  m_faders[T.gainFaderCount + pan].SetValue(63);
  WritePan(pan);
}

// ---- knobs ----

void CNovaView::ChangeKnob(int slot) {
  int id = KnobIdOfSlot(slot);
  if (id == 0) return;
  int value = static_cast<int>(std::lround(m_knobs[slot].GetValue()));
  int held = 0;
  if (Get(id, &held) && held == value) return;
  Write(id, value);  // the read-out is formatted as the value is shown back
}

void CNovaView::ChangeLinkedKnob(int slot) {
  ChangeKnob(slot);
  // Only the input knobs (slots below 80) have a partner of the same kind.
  if (slot < 0 || slot >= 80 || m_links[(slot / 2) % 4] != 1) return;
  int partner = slot ^ 1;
  if (!m_knobExists[partner]) return;
  m_knobs[partner].SetValue(m_knobs[slot].GetValue());
  ChangeKnob(partner);
}

// ---- input source ----

void CNovaView::SetInputMode(int value, int input) {
  if (input < 0 || input >= T.sourceCount || value < 0 || value > 2) return;
  m_sourceValues[input] = value;
  int held = -1;
  Get(T.sourceIds[input], &held);
  bool guitar = input >= 6 && m_guitar[input - 6] == 1;
  int partner = PartnerOf(input);
  if (partner >= 0 && partner < T.sourceCount && (value != held || guitar)) {
    m_sourceValues[partner] = value;
    Write(T.sourceIds[partner], value);
    OnControlChanged(m_card, T.faceKnobIds[partner]);
  }
  Write(T.sourceIds[input], value);
  OnControlChanged(m_card, T.faceKnobIds[input]);
}

// Inputs 7 and 8 change between their analog and guitar inputs.
void CNovaView::ChangeGuitarInput(int k, int guitar) {
  int input = 6 + k;
  int slot = T.faceKnobSlots[input];
  m_guitar[k] = guitar;
  ShowGuitarLabels(k);
  Redraw([&](CDC* dc) {
    m_labels[k].Draw(dc, m_pFace);
    m_labels[2 + k].Draw(dc, m_pFace);
  });
  int pair = input / 2;
  if (guitar == 1 && m_links[pair] == 1) {
    ShowButton(T.linkButtons[pair], CStateButton::kPressed);
    // Only the odd channel has a link identifier.
    Set(T.linkIds[pair], 0);
    m_links[pair] = 0;
    ShowButton(T.linkButtons[pair], CStateButton::kOff);
  }
  // The gains of the two kinds change places.
  int previous = static_cast<int>(std::lround(m_knobs[slot].GetValue()));
  m_knobs[slot].SetValue(std::clamp(static_cast<float>(m_otherGain[k]), m_knobs[slot].GetMin(), m_knobs[slot].GetMax()));
  int gain = static_cast<int>(std::lround(m_knobs[slot].GetValue()));
  m_otherGain[k] = previous;
  Set(T.faceKnobIds[input], gain);
  // So do the sources.
  int value = m_otherSource[k];
  if (guitar == 1 && value != 1) value = 2;
  value = std::clamp(value, 0, 2);
  int held = 0;
  if (Get(T.sourceIds[input], &held)) m_otherSource[k] = held;
  Redraw([&](CDC* dc) {
    CRect r = m_sources[input].GetRect();
    RestoreBackground(dc, m_pFace, r.left, r.top, r.Width(), r.Height());
  });
  if (guitar != 1) Set(T.sourceIds[input], value);
  SetInputMode(value, input);
}

// ---- links ----

void CNovaView::PressLinkButton(int pair) {
  if (pair < 0 || pair >= T.linkCount) return;
  ShowButton(T.linkButtons[pair], CStateButton::kPressed);
  m_linkPressing = pair;
  if (pair == T.linkCount - 1) return;
  if (pair == 3 && (m_guitar[0] == 1 || m_guitar[1] == 1)) return;
  int odd = 2 * pair, even = odd + 1;
  int linked = 0;
  Get(T.linkIds[pair], &linked);
  if (linked == 1) {
    m_links[pair] = 0;
    Write(T.linkIds[pair], 0);
    ClearSolo(odd);
    ClearSolo(even);
    return;
  }
  m_links[pair] = 1;
  m_solo[even] = m_solo[odd];
  Write(T.linkIds[pair], 1);
  // The even channel takes the odd one's settings.
  int value = 0;
  Get(T.muteIds[odd], &value);
  WriteMute(even, value);
  m_faders[T.gainFaderCount + odd].SetValue(0);
  Write(T.panIds[odd], 0);
  m_faders[T.gainFaderCount + even].SetValue(127);
  Write(T.panIds[even], 127);
  ShowButton(T.soloButtons[even], m_solo[odd] ? CStateButton::kOn : CStateButton::kOff);
  value = 0;
  Get(on_channel(T.muteIds[odd], 0x2301), &value);
  Write(on_channel(T.muteIds[even], 0x2301), value);
  value = 0;
  Get(T.faderIds[odd], &value);
  Write(T.faderIds[even], value);
  value = 0;
  Get(T.sourceIds[odd], &value);
  Write(T.sourceIds[even], value);
  value = 0;
  Get(T.faceKnobIds[odd], &value);
  Write(T.faceKnobIds[even], value);
}

void CNovaView::ReleaseLinkButton(int pair) {
  m_linkPressing = -1;
  if (pair < 0 || pair >= T.linkCount) return;
  if (pair == T.linkCount - 1) {
    ShowButton(T.linkButtons[pair], CStateButton::kOn);
    return;
  }
  if (pair == 3 && (m_guitar[0] == 1 || m_guitar[1] == 1)) {
    ShowButton(T.linkButtons[pair], CStateButton::kOff);
    return;
  }
  OnControlChanged(m_card, T.linkIds[pair]);
}

// ---- mute ----

void CNovaView::PressMuteButton(UINT flags, int strip) {
  if (strip < 0 || strip >= T.muteCount) return;
  ShowButton(T.muteButtons[strip], CStateButton::kPressed);
  if (int partner = PartnerOf(strip); partner >= 0) ShowButton(T.muteButtons[partner], CStateButton::kPressed);
  if ((flags & MK_LBUTTON) && (flags & MK_SHIFT)) SetOtherMutes(strip);
}

void CNovaView::SetOtherMutes(int strip) {
  int value = 0;
  Get(T.muteIds[strip], &value);
  int inverse = value == 1 ? 0 : 1;
  for (int s = 0; s < T.muteCount; ++s)
    if (s != strip) WriteMute(s, inverse);
  if (inverse == 0)
    for (int s = 0; s < T.muteCount; ++s)
      if (m_buttons[T.soloButtons[s]].GetState() == CStateButton::kOn) ClearSolo(s);
}

void CNovaView::ToggleMute(int strip) {
  if (strip < 0 || strip >= T.muteCount) return;
  int value = 0;
  Get(T.muteIds[strip], &value);
  int partner = PartnerOf(strip);
  if (value == 1) {
    Set(T.muteIds[strip], 0);  // a pair strip's second channel follows when it is shown back
    m_mutes[strip] = 0;
    for (int s = 0; s < T.muteCount; ++s)
      if (s != strip && s != partner) ClearSolo(s);
  } else {
    Set(T.muteIds[strip], 1);
    m_mutes[strip] = 1;
    ClearSolo(strip);
    if (T.pairedMuteIds[strip] != 0) Set(T.pairedMuteIds[strip], 1);
    if (partner >= 0) {
      WriteMute(partner, 1);
      ClearSolo(partner);
    }
  }
  OnControlChanged(m_card, T.muteIds[strip]);
}

void CNovaView::OnMuteButton(int strip) {
  ToggleMute(strip);
  if (int partner = PartnerOf(strip); partner >= 0) WriteMute(partner, m_mutes[strip]);
}

// ---- solo ----

void CNovaView::PressSoloButton(int strip) {
  if (strip < 0 || strip >= T.muteCount) return;
  ShowButton(T.soloButtons[strip], CStateButton::kPressed);
  if (int partner = PartnerOf(strip); partner >= 0) ShowButton(T.soloButtons[partner], CStateButton::kPressed);
}

void CNovaView::OnSoloButton(int strip) { SetSolo(strip); }

void CNovaView::SetSolo(int strip) {
  if (strip < 0 || strip >= T.muteCount) return;
  int partner = PartnerOf(strip);
  if (partner >= 0) m_solo[partner] = m_solo[strip];
  auto soloed = [&](int s) { return s == strip || s == partner; };
  int card = std::clamp(m_card, 0, 3);
  if (m_solo[strip] == 0) {
    // The mutes from before the solo are kept while any solo stays on, so a
    // second solo does not save the first one's mutes as the ones to restore.
    bool anySolo = std::any_of(std::begin(m_solo), std::end(m_solo), [](int f) { return f != 0; });
    if (!anySolo || !m_haveSavedMutes[card]) {
      for (int s = 0; s < T.muteCount; ++s) {
        int value = 0;
        Get(T.muteIds[s], &value);
        m_savedMutes[card][s] = value == 1 ? 1 : 0;
      }
      m_haveSavedMutes[card] = true;
    }
    for (int s = 0; s < T.muteCount; ++s) {
      WriteMute(s, soloed(s) ? 0 : 1);
      m_solo[s] = soloed(s) ? 1 : 0;
      ShowButton(T.soloButtons[s], soloed(s) ? CStateButton::kOn : CStateButton::kOff);
    }
    return;
  }
  ClearSolo(strip);
  if (partner >= 0) ClearSolo(partner);
  // Without mutes saved on this card (the solo was only shown from the
  // stored setting) every strip is unmuted.
  for (int s = 0; s < T.muteCount; ++s) {
    int value = m_haveSavedMutes[card] ? m_savedMutes[card][s] : 0;
    Set(T.muteIds[s], value);
    m_mutes[s] = value;
    OnControlChanged(m_card, T.muteIds[s]);
  }
  m_haveSavedMutes[card] = false;
}

// ---- peaks ----

void CNovaView::TogglePeakHold() {
  ShowButton(T.peakHoldButton, CStateButton::kPressed);
  m_peakHold = m_peakHold ? 0 : 1;
}

void CNovaView::ApplyPeakHold() {
  for (CLevelMeter& m : m_meters) m.SetPeakHold(m_peakHold);
  m_buttons[T.peakHoldButton].SetState(m_peakHold ? CStateButton::kOn : CStateButton::kOff);
  if (GetSafeHwnd() == nullptr) return;
  Redraw([&](CDC* dc) {
    m_buttons[T.peakHoldButton].Draw(dc);
    for (CLevelMeter& m : m_meters) m.Draw(dc);
  });
}

void CNovaView::ResetPeaks() {
  ShowButton(T.peakResetButton, CStateButton::kPressed);
  if (!m_peakHold) return;
  for (CLevelMeter& m : m_meters) m.ResetPeak();
  Redraw([&](CDC* dc) {
    for (CLevelMeter& m : m_meters) m.Draw(dc);
  });
}

void CNovaView::ReleasePeakResetButton() { ShowButton(T.peakResetButton, CStateButton::kOff); }

// ---- clock selector ----

void CNovaView::OnClockSelectorClick(int x, int y) {
  int position = m_clock.GetSelection();
  int last = T.clockCount - 1;
  int part = m_clock.HitPart(x);
  int step = part == 0 ? -1 : part == 2 ? 1 : 0;
  if (step == 0) {
    if (m_clock.IsOpen()) CloseClockList();
    return;
  }
  int next = position + step;
  if (next < 0 || next > last) {
    if (!m_clock.IsOpen()) OpenClockList();
    return;
  }
  m_clock.SetSelection(next);
  Write(0x2601, face::ClockCodeOfPosition(T, next));
  if (m_clock.IsOpen()) CloseClockList();
}

void CNovaView::OpenClockList() {
  m_clock.SetOpen(TRUE);
  Redraw([&](CDC* dc) { m_clock.DrawList(dc, m_pFace); });
}

void CNovaView::CloseClockList() {
  CRect list = m_clock.GetListRect();
  m_clock.SetOpen(FALSE);
  int slot = T.brightnessSlot;
  int knob = index_in(T.faceKnobSlots, T.faceKnobCount, slot);
  Redraw([&](CDC* dc) {
    RestoreBackground(dc, m_pFace, list.left, list.top, list.Width(), list.Height());
    m_clock.DrawFace(dc);
    if (knob >= 0) {
      m_knobs[slot].Draw(dc, m_pFace, Bitmap(IDB_BALL), Bitmap(IDB_BALL_MASK));
      m_faceKnobReadouts[knob].Draw(dc, m_pFace);
    }
    if (T.clockCoveredFader >= 0) m_faderReadouts[T.clockCoveredFader].Draw(dc, m_pFace);
  });
}

void CNovaView::OnClockListPick(int y) {
  int position = m_clock.ItemFromY(y);
  m_clock.SetSelection(position);
  CloseClockList();
  Write(0x2601, face::ClockCodeOfPosition(T, position));
}

// ---- function buttons ----

void CNovaView::PressRoutingButton() { ShowButton(T.routingButton, CStateButton::kPressed); }

void CNovaView::OnRoutingButton() {
  {
    CRoutingDlg dialog(face::NovaRouting(), m_client, m_card, m_routing, [this] { OpenPresetsDialog(4, 1); }, this);
    m_routingDialog = &dialog;
    dialog.DoModal();
  }
  m_routingDialog = nullptr;
  ReleaseFunctionButton(T.routingButton);
}

void CNovaView::PressPresetsButton() { ShowButton(T.presetsButton, CStateButton::kPressed); }

void CNovaView::OnPresetsButton() {
  ShowButton(T.presetsButton, CStateButton::kOn);
  OpenPresetsDialog(0, 1);
  ReleaseFunctionButton(T.presetsButton);
}

// The button shows pressed while Enter or Space is still held.
void CNovaView::ReleaseFunctionButton(int button) {
  bool held = (GetKeyState(VK_RETURN) & 0x8000) != 0 || (GetKeyState(VK_SPACE) & 0x8000) != 0;
  ShowButton(button, held ? CStateButton::kPressed : CStateButton::kOff);
}

void CNovaView::PressAdvancedButton() { ShowButton(T.advancedButton, CStateButton::kPressed); }

void CNovaView::OnAdvancedButton() {
  m_advancedDown = true;
  ShowButton(T.advancedButton, CStateButton::kOn);
  if (CAdvancedDlg::IsOpen()) return;
  if (m_advancedPanel.tabs.empty())
    m_advancedPanel = NovaAdvancedPanel([](PanelSession& s) { return std::make_unique<CGener>(s); },
                                        [](PanelSession& s) { return std::make_unique<COutLevels>(s); });
  CAdvancedDlg::Open(m_advancedPanel, *this, this);
}

bool CNovaView::MeterValue(int node, int* value) const {
  if (node < 0 || node >= static_cast<int>(m_meterNodes.size())) return false;
  *value = m_meterNodes[node].value;
  return true;
}

// ---- operations of the shared strips that the Nova face does not show ----

void CNovaView::ToggleMeterPoint(int strip) {
  if (strip < 0 || strip >= T.muteCount) return;
  int id = on_channel(T.muteIds[strip], 0x2301);
  int value = 0;
  Get(id, &value);
  value = value == 1 ? 0 : 1;
  Write(id, value);
  if (int partner = PartnerOf(strip); partner >= 0) Write(on_channel(T.muteIds[partner], 0x2301), value);
}

void CNovaView::ToggleEffectSwitch(int sw) {
  int inputs = 2 * (T.linkCount - 1);
  if (sw < 0 || sw > 2 * inputs) return;
  auto id_of = [&](int s) {
    if (s == 2 * inputs) return 0x0705;  // reverb in/out
    return on_channel(T.muteIds[s % inputs], s < inputs ? 0x0205 : 0x0305);
  };
  int id = id_of(sw);
  int value = 0;
  Get(id, &value);
  value = value == 1 ? 0 : 1;
  Write(id, value);
  if (sw < 2 * inputs) {
    int input = sw % inputs;
    if (int partner = PartnerOf(input); partner >= 0) Write(id_of(sw - input + partner), value);
  }
}

void CNovaView::OpenStripPresets(int row) {
  if (row < 0 || row > 16) return;
  OpenPresetsDialog(row / 8 + 1, row % 8 + 1);
}
