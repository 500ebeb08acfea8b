// What the QuenSola face's widgets do when worked, by the mouse or the
// keyboard: faders and their law, pans, links that live in the panel,
// mutes and solos on the monitor mix's on switches (1: the channel sounds),
// the monitor Mute and Mono, the level switches, the digital-input panel's
// selectors with their interlocks, and the clock selector.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "face_host.h"
#include "quensola_view.h"
#include "routing_dialog.h"

using namespace quensola;

namespace {

// Strip of a mute or solo button's input partner, -1 for none (strips 0-7).
int partner_of(int strip) { return strip < 8 ? strip ^ 1 : -1; }

}  // namespace

bool CNovaView::PairLinked(int strip) const { return strip >= 0 && strip < 10 && m_links[strip / 2] != 0; }

// ---- faders and pans ----

void CNovaView::SetFaderGain(int fader) {
  CFader& f = m_faders[fader];
  int position = static_cast<int>(f.GetValue() + 0.499f);
  if (!m_suppressSend) {
    Set(GainOf(fader), position);
    if (SecondGainOf(fader) != 0) Set(SecondGainOf(fader), position);
  }
  face::ShowReadout(m_faderReadouts[fader], FaderText(position));
  Redraw([&](CDC* dc) {
    f.Draw(dc);
    m_faderReadouts[fader].Draw(dc, m_pFace);
  });
}

void CNovaView::FollowLinkedFader(int fader) {
  int partner = -1;
  if (fader < 10 && PairLinked(fader)) partner = fader ^ 1;
  if (fader == 15 || fader == 16) partner = 31 - fader;
  if (partner >= 0) m_faders[partner].SetValue(m_faders[fader].GetValue());
  SetFaderGain(fader);
  if (partner >= 0) SetFaderGain(partner);
}

void CNovaView::WritePan(int pan) {
  CFader& f = m_faders[T.gainFaderCount + pan];
  Redraw([&](CDC* dc) { f.Draw(dc); });
  if (!m_suppressSend) Set(PanOf(pan), static_cast<int>(f.GetValue() + 0.5f));
}

void CNovaView::ResetOnDoubleClick(int pan) {
  m_faders[T.gainFaderCount + pan].SetValue(50);
  WritePan(pan);
}

void CNovaView::PressMono() {
  ShowButton(kMonoButton, CStateButton::kOn);
  for (int pan = 0; pan < kPanCount; ++pan) ResetOnDoubleClick(pan);
}

void CNovaView::ReleaseMono() { ShowButton(kMonoButton, CStateButton::kOff); }

// ---- links: panel flags; linking copies the odd channel to the even one ----

void CNovaView::PressLinkButton(int pair) {
  ShowButton(kLinkButton + pair, CStateButton::kPressed);
  if (pair == 4) return;
  m_links[pair] ^= 1;
  int odd = 2 * pair, even = odd + 1;
  if (!m_links[pair]) {
    ClearSolo(odd);
    ClearSolo(even);
    return;
  }
  m_solo[even] = m_solo[odd];
  ShowButton(kSoloButton + even, m_solo[even] ? CStateButton::kOn : CStateButton::kOff);
  int from = (odd + 1) << 16, to = (even + 1) << 16;
  // Each copy step reads the odd channel; a step whose read fails is left out.
  auto copy = [&](int parameter) {
    int value = 0;
    if (!Get(from | parameter, &value)) return;
    Set(to | parameter, value);
    Notify(to | parameter);
  };
  copy(0xC403);
  Set(from | 0xC402, 0);
  Notify(from | 0xC402);
  Set(to | 0xC402, 100);
  Notify(to | 0xC402);
  copy(0x2301);
  copy(0xC401);
  int word = 0;
  if (Get(0xFF8400, &word)) {
    int bit = (word >> (7 + odd + 1)) & 1;  // input n is bit 7 + n
    word = (word & ~(1 << (7 + even + 1))) | bit << (7 + even + 1);
    Set(0xFF8400, word & 0xFFFF);
    Notify(0xFF8400);
  }
  copy(0x0102);
}

void CNovaView::ReleaseLinkButton(int pair) {
  ShowButton(kLinkButton + pair, m_links[pair] ? CStateButton::kOn : CStateButton::kOff);
}

// ---- mutes ----

void CNovaView::PressMuteButton(UINT flags, int strip) {
  ShowButton(kMuteButton + strip, CStateButton::kPressed);
  if (PairLinked(strip) && partner_of(strip) >= 0) ShowButton(kMuteButton + partner_of(strip), CStateButton::kPressed);
  if (flags & MK_SHIFT) SetOtherMutes(strip);
}

void CNovaView::ReleaseMuteButton(int strip) {
  if (strip < 8)
    OnMuteButton(strip);
  else
    ToggleMute(strip);
}

void CNovaView::SetOtherMutes(int strip) {
  int on = 0;
  if (!Get(OnSwitchOf(strip), &on)) return;
  int others = on == 1 ? 0 : 1;
  for (int k = 0; k < kOnSwitchCount; ++k) {
    int id = OnSwitch(k);
    // A pair strip's second channel goes with its first, as on every write.
    if (id == OnSwitchOf(strip) || id == SecondOnSwitchOf(strip)) continue;
    Set(id, others);
  }
  for (int s = 0; s < kStripCount; ++s)
    if (s != strip) Notify(OnSwitchOf(s));
  if (others == 1)
    for (int s = 0; s < kStripCount; ++s)
      if (m_solo[s]) ClearSolo(s);
}

void CNovaView::ClearSolo(int strip) {
  m_solo[strip] = 0;
  ShowButton(kSoloButton + strip, CStateButton::kOff);
}

void CNovaView::ToggleMute(int strip) {
  int on = 0;
  if (!Get(OnSwitchOf(strip), &on)) return;
  int partner = PairLinked(strip) ? partner_of(strip) : -1;
  int now = on != 0 ? 0 : 1;
  Set(OnSwitchOf(strip), now);
  if (SecondOnSwitchOf(strip) != 0) Set(SecondOnSwitchOf(strip), now);
  if (partner >= 0) Set(OnSwitchOf(partner), now);
  if (now == 0) {
    ClearSolo(strip);
    if (partner >= 0) ClearSolo(partner);
  } else {
    for (int s = 0; s < kStripCount; ++s)
      if (s != strip && s != partner && m_solo[s]) ClearSolo(s);
  }
  Notify(OnSwitchOf(strip));
}

void CNovaView::OnMuteButton(int strip) {
  ToggleMute(strip);
  int partner = PairLinked(strip) ? partner_of(strip) : -1;
  if (partner < 0) return;
  int on = 0;
  if (Get(OnSwitchOf(strip), &on)) Set(OnSwitchOf(partner), on);
  Notify(OnSwitchOf(partner));
}

// ---- solos ----

void CNovaView::PressSoloButton(int strip) {
  ShowButton(kSoloButton + strip, CStateButton::kPressed);
  if (PairLinked(strip) && partner_of(strip) >= 0) ShowButton(kSoloButton + partner_of(strip), CStateButton::kPressed);
}

void CNovaView::OnSoloButton(int strip) { SetSolo(strip); }

void CNovaView::RememberSwitches() {
  for (int k = 0; k < kOnSwitchCount; ++k) {
    int value = 1;
    Get(OnSwitch(k), &value);
    m_soloMemory[k] = value;
  }
  m_haveSoloMemory = true;
}

void CNovaView::SetSolo(int strip) {
  int partner = PairLinked(strip) ? partner_of(strip) : -1;
  auto notify_all = [&] {
    for (int s = 0; s < kStripCount; ++s) Notify(OnSwitchOf(s));
  };
  if (!m_solo[strip]) {
    RememberSwitches();
    for (int k = 0; k < kOnSwitchCount; ++k) {
      int id = OnSwitch(k);
      bool sounds = id == OnSwitchOf(strip) || id == SecondOnSwitchOf(strip) ||
                    (partner >= 0 && id == OnSwitchOf(partner));
      Set(id, sounds ? 1 : 0);
    }
    notify_all();
    m_solo[strip] = 1;
    ShowButton(kSoloButton + strip, CStateButton::kOn);
    if (partner >= 0) {
      m_solo[partner] = 1;
      ShowButton(kSoloButton + partner, CStateButton::kOn);
    }
    return;
  }
  // A solo shown without a memory of this card only goes off.
  if (m_haveSoloMemory) {
    for (int k = 0; k < kOnSwitchCount; ++k) Set(OnSwitch(k), m_soloMemory[k]);
    notify_all();
  }
  ClearSolo(strip);
  if (partner >= 0) ClearSolo(partner);
}

// ---- monitor Mute ----

void CNovaView::PressMonitorMute() {
  ShowButton(kMonitorMuteButton, CStateButton::kPressed);
  m_monitor = m_monitor == 1 ? 0 : 1;
}

void CNovaView::ReleaseMonitorMute() {
  Set(0x81C403, m_monitor);
  Set(0x82C403, m_monitor);
  ShowButton(kMonitorMuteButton, m_monitor != 1 ? CStateButton::kOn : CStateButton::kOff);
}

// ---- level switches: bits 8-15 of 0xFF8400, +4dB set ----

void CNovaView::ChooseLevel(int input, int light) {
  if (!face::Serves(T, m_cardType)) return;
  int word = 0;
  if (!Get(0xFF8400, &word)) return;
  auto put = [&](int k) {
    int bit = 1 << (8 + k);
    word = light == 0 ? (word | bit) : (word & ~bit);
  };
  put(input);
  if (PairLinked(input)) put(partner_of(input));
  Set(0xFF8400, word & 0xFFFF);
  Notify(0xFF8400);
}

// ---- peak hold ----

void CNovaView::TogglePeakHold() {
  m_peakHold ^= 1;
  ShowButton(kPeakButton, CStateButton::kPressed);
}

void CNovaView::ApplyPeakHold() {
  for (CLevelMeter& m : m_meters) m.SetPeakHold(m_peakHold);
  ShowButton(kPeakButton, m_peakHold ? CStateButton::kOn : CStateButton::kOff);
}

void CNovaView::ResetPeaks() {
  ShowButton(kResetButton, CStateButton::kPressed);
  for (CLevelMeter& m : m_meters) m.ResetPeak();
  for (face::ClipLamp& c : m_clips) c = face::ClipLamp();
  Redraw([&](CDC* dc) {
    for (int i = 0; i < T.meterCount; ++i) {
      m_clipLamps[i].SetState(0);
      m_clipLamps[i].Draw(dc, m_pFace);
    }
  });
}

void CNovaView::ReleasePeakResetButton() { ShowButton(kResetButton, CStateButton::kOff); }

// ---- the digital-input panel ----

void CNovaView::ToggleSelector(int selector) {
  if (selector == 0 && !(m_selectors[1] == 1 || m_lastAdat != 1)) return;
  if (selector == 1 && !(m_selectors[0] == 1 || m_lastLock != 1)) return;
  m_selectors[selector] ^= 1;
  ApplySelector(selector);
}

void CNovaView::ApplySelector(int s) {
  int value = m_selectors[s] ? 1 : 0;
  m_selectors[s] = value;
  Set(kSelectorIds[s], value);
  m_selectorTexts[s].SetText(1, SelectorText(s, value));
  if (s == 2) {
    UpdateClockSourceNames();
  } else {
    BuildSourceNames();
    if (s == 1) {
      for (int k = 0; k < 8; ++k) {
        char label[16];
        std::snprintf(label, sizeof label, value == 0 ? "ADAT %d" : "An %d In", k + 1);
        m_labels[k].SetText(1, label);
      }
      m_lastAdat = -1;  // the next tick sets the lights from the status word
      Redraw([&](CDC* dc) {
        for (CReadout& l : m_labels) l.Draw(dc, m_pFace);
        for (CIndicator& light : m_adat) {
          light.SetVisible(value == 0);
          light.Draw(dc, m_pFace);
        }
      });
    }
    if (m_routingDialog != nullptr && m_routingDialog->GetSafeHwnd() != nullptr) m_routingDialog->RefreshAll();
  }
  Redraw([&](CDC* dc) { m_selectorTexts[s].Draw(dc, m_pFace); });
}

void CNovaView::BuildSourceNames() {
  bool adat = m_selectors[1] == 0, toslink = m_selectors[0] == 0;
  char name[32];
  std::vector<std::string> singles, pairs, stereo;
  for (int k = 1; k <= 8; ++k) {
    std::snprintf(name, sizeof name, adat ? "ADAT %d In" : "Analog %d In", k);
    singles.push_back(name);
  }
  singles.push_back(toslink ? "Toslink 9  In" : "S/PDIF Left In");
  singles.push_back(toslink ? "Toslink 10 In" : "S/PDIF Right In");
  for (int k = 1; k <= 10; ++k) {
    std::snprintf(name, sizeof name, "Playback %d", k);
    singles.push_back(name);
  }
  for (const char* n : {"Monitor L", "Monitor R", "Tone", "Silence"}) singles.push_back(n);
  for (int k = 1; k <= 7; k += 2) {
    std::snprintf(name, sizeof name, adat ? "ADAT %d,%d In" : "Analog %d,%d In", k, k + 1);
    pairs.push_back(name);
  }
  pairs.push_back(toslink ? "Toslink 9,10 In" : "S/PDIF 9,10 In");
  stereo = pairs;
  for (const char* n : {"Ch 1,2  PB", "Ch 3,4  PB", "Ch 5,6  PB", "Ch 7,8  PB", "Ch 9,10 PB"}) stereo.push_back(n);
  for (const char* n : {"Monitor", "Tone", "Silence"}) {
    pairs.push_back(n);
    stereo.push_back(n);
  }
  m_sourceNames[0] = singles;
  m_sourceNames[1] = pairs;
  m_sourceNames[2] = stereo;
}

void CNovaView::UpdateClockSourceNames() {
  std::snprintf(m_clockNames, sizeof m_clockNames, "%s", ClockNames(m_selectors[2]));
  Redraw([&](CDC* dc) { m_clock.DrawFace(dc); });
}

// ---- the clock selector ----

void CNovaView::OnClockSelectorClick(int x) {
  int position = m_clock.GetSelection();
  int part = m_clock.HitPart(x);
  auto step = [&](int to) {
    m_clock.SetSelection(to);
    Set(0x2601, face::ClockCodeOfPosition(T, to));
    Notify(0x2601);
    if (m_clock.IsOpen()) {
      m_clock.SetOpen(FALSE);
      m_listByClick = false;
      Invalidate(FALSE);
    }
  };
  auto open = [&] {
    if (m_clock.IsOpen()) return;
    m_clock.SetOpen(TRUE);
    Redraw([&](CDC* dc) { m_clock.DrawList(dc, m_pFace); });
  };
  if (part == 2) {
    if (position < T.clockCount - 1)
      step(position + 1);
    else
      open();
  } else if (part == 0) {
    if (position > 0)
      step(position - 1);
    else
      open();
  } else if (m_clock.IsOpen()) {
    m_clock.SetOpen(FALSE);
    m_listByClick = false;
    Invalidate(FALSE);
  }
}

void CNovaView::OnClockListPick(int y) {
  int position = m_clock.ItemFromY(y);
  m_clock.SetSelection(position);
  m_clock.SetOpen(FALSE);
  m_listByClick = false;
  Invalidate(FALSE);
  Set(0x2601, face::ClockCodeOfPosition(T, position));
  Notify(0x2601);
}
