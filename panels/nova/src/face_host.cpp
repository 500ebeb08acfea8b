// The frame fitting, face mapping, read-out and settings helpers every
// panel's main view uses.
#include "face_host.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "panel_app.h"

namespace face {

// The piece is formatted in a local buffer before the text grows, so an argument may point into
// the text itself. A longer piece is cut.
void Append(std::string& out, const char* format, ...) {
  char text[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  out += text;
}

CBitmap* BitmapCache::Get(UINT id) {
  // Map entries never move when others are added, so the pointers handed out stay good for as long
  // as the cache lives; the style lists hold them.
  auto [it, added] = m_bitmaps.try_emplace(id);
  if (added) it->second.LoadBitmap(id);
  return &it->second;
}

int FindCards(int client, const std::function<bool(int type)>& serves, int* count, int types[4], int* card) {
  *count = std::clamp(kx_get_num_quen_cards(client), 0, 4);
  int served = 0;
  // The count was cut to four because types has four places. Only the first *count of them are
  // written.
  for (int c = 0; c < *count; ++c) {
    kx_card_type info{};
    types[c] = kx_get_quen_card_info(client, c, &info) ? static_cast<int>(info.type) : -1;
    if (serves(types[c])) {
      *card = c;
      ++served;
    }
  }
  return served;
}

bool ClockRateShown::Update(bool locked, double rate, double step, bool force) {
  if (locked) {
    // The rate is compared with the last one shown, not the last one measured, so slow drift adds
    // up. With a step of 0.01 and 48.000 shown, 48.006 is passed over and 48.012 is shown.
    if (!force && !unlocked && std::fabs(rate - khz) <= step) return false;
    khz = rate;
    unlocked = false;
  } else {
    if (!force && unlocked) return false;
    unlocked = true;
    khz = -1;
  }
  return true;
}

void FitFaceOrExit(CView* view, int width, int height, const char* title) {
  // With resizeNeeded at 0 the first fitting is skipped, and the program cannot end here.
  if (Panel().resizeNeeded != 0 && !FitClient(view, width, height, 5)) {
    ::MessageBoxA(view->GetSafeHwnd(),
                  "This Graphic mode is not supported.\nPlease, set fonts size less then 140 dpi\n"
                  "(Desktop>Properties>Settings)",
                  title, MB_OK);
    AfxExitProcess(0);
  }
  // The result is ignored: a miss at this point leaves the frame as it is.
  FitClient(view, width, height, 5);
}

int ScreenFormat() {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  // Windows requires dmSize to be set before this call. A depth other than 16 or 24, such as 8,
  // also ends up as format 2.
  int bits = EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) ? static_cast<int>(mode.dmBitsPerPel) : 32;
  return bits == 16 ? 0 : bits == 24 ? 1 : 2;
}

void CreatePanelFonts(CFont& font, CFont& smallFont, BYTE pitch) {
  BYTE charset = CharsetOfLanguageClass(Panel().languageClass);
  font.CreateFont(14, 5, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  DEFAULT_QUALITY, pitch, "Arial");
  smallFont.CreateFont(12, 4, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, pitch, "Arial");
  // Only the address is kept, so the caller's font object must outlive every use of the panel's
  // font.
  Panel().panelFont = &font;
}

void ExitForNoCard(HWND view, int client, const char* text, const char* title) {
  ::MessageBoxA(view, text, title, MB_OK | MB_ICONERROR);
  // A client of 0 means there is no connection to close.
  if (client != 0) kx_close(client);
  AfxExitProcess(0);
}

std::vector<FaderStyle> FaderStyles(const FaceTables& t, BitmapCache& bitmaps) {
  std::vector<FaderStyle> styles;
  for (int i = 0; i < t.faderStyleCount; ++i) {
    const FaderStyleRow& r = t.faderStyles[i];
    // The values are matched by position, so their order must follow the fields of FaderStyle. A
    // style's index in the list is the number a Group names in its style field.
    styles.push_back({bitmaps.Get(r.track), bitmaps.Get(r.cap), bitmaps.Get(r.capMask), r.startX, r.startY, r.endX,
                      r.endY, r.width, r.height, r.capWidth, r.capHeight, r.minimum, r.maximum});
  }
  return styles;
}

std::vector<ButtonBitmaps> ButtonStyles(const FaceTables& t, BitmapCache& bitmaps) {
  std::vector<ButtonBitmaps> styles;
  for (int i = 0; i < t.buttonStyleCount; ++i) {
    const ButtonStyleRow& r = t.buttonStyles[i];
    styles.push_back({bitmaps.Get(r.on), bitmaps.Get(r.off), bitmaps.Get(r.pressed), bitmaps.Get(r.mask), r.width,
                      r.height});
  }
  return styles;
}

void SizeMeterLists(const FaceTables& t, std::vector<CLevelMeter>& meters, std::vector<CIndicator>& clipLamps,
                    std::vector<ClipLamp>& clips, std::vector<double>& levels, std::vector<CReadout>& readouts,
                    std::vector<float>& shownReadouts, std::vector<kx_control_node_type>& nodes) {
  meters.resize(t.meterCount);
  clipLamps.resize(t.meterCount);
  clips.resize(t.meterCount);
  // This is the level of a meter value of 0: 20 log10(1 / 2^31) is about -186.6 dB.
  levels.assign(t.meterCount, -186.6);
  readouts.resize(t.meterReadoutCount);
  // 1000 lies far from both a level in dB and the 1 that stands for a blank read-out, so the first
  // ShowMeters draws each read-out it reaches.
  shownReadouts.assign(t.meterReadoutCount, 1000.0f);  // nothing shown yet
  for (int i = 0; i < t.meterCount; ++i) nodes.push_back({t.meterIds[i], 0});
}

// The lists are indexed up to meterCount without a check, so SizeMeterLists must have run first.
void InitMeters(const FaceTables& t, std::vector<CLevelMeter>& meters, std::vector<CIndicator>& clipLamps,
                LevelMeterStyle styles[2], UINT clipIds[3]) {
  for (int i = 0; i < t.meterCount; ++i) {
    meters[i].Init(&styles[t.meterStyle[i]], t.meterPlaces[i].x, t.meterPlaces[i].y);
    clipLamps[i].Init(clipIds, t.meterPlaces[i].x, t.meterPlaces[i].y - t.clipLampRise);
  }
}

void MapFace(CWnd* view, CDC* dc, int width, int height, CFont* font) {
  CRect client;
  view->GetClientRect(&client);
  // The mode comes first because GDI ignores the extents in the fixed mapping modes. Width and
  // height scale independently: on a client twice as wide as the face, x = 100 falls on pixel 200.
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowExt(width, height);
  dc->SetViewportExt(client.Width(), client.Height());
  dc->SetBkMode(TRANSPARENT);
  if (font != nullptr && font->GetSafeHandle() != nullptr) dc->SelectObject(font);
}

void ShowReadout(CReadout& readout, const ReadoutText& text) {
  if (text.textOnly) {
    readout.SetText(1, text.text.c_str());
    return;
  }
  // A number takes its format and value first, then is shown alone or with its suffix, as " kHz"
  // behind a locked clock rate.
  readout.SetFormat(text.format.c_str());
  readout.SetValue(text.value);
  if (text.text.empty())
    readout.ShowNumber();
  else
    readout.SetText(2, text.text.c_str());
}

bool ReadMeters(const FaceTables& t, int client, int card, std::vector<kx_control_node_type>& nodes,
                const MeterSet& m) {
  nodes.resize(static_cast<size_t>(t.meterCount));
  // The request puts its answers into the same nodes, so identifiers and values are set afresh
  // each time.
  for (int i = 0; i < t.meterCount; ++i) nodes[i] = {static_cast<uint32_t>(t.meterIds[i]), 0};
  // Failure returns before any level is touched, so the levels and bars keep their last state.
  if (kx_get_controls(client, card, t.meterCount, nodes.data()) == 0) return false;
  for (int i = 0; i < t.meterCount; ++i) {
    // A value with bit 31 set is no level.
    long long v = static_cast<uint32_t>(nodes[i].value) > 0x7FFFFFFFu ? 0 : nodes[i].value;
    // The full value 2^31 - 1 gives 0 dB, and 2^30 - 1, half of that scale, about -6.02 dB.
    m.levels[i] = MeterLevelDb(v);
    m.meters[i].SetLevel(BarLevel(m.levels[i]));
  }
  return true;
}

void ShowMeters(const FaceTables& t, CDC* dc, CBitmap* face, bool peakHold, bool onlyWithReadouts, const MeterSet& m) {
  for (int i = 0; i < t.meterCount; ++i) {
    int r = t.meterReadoutOf[i];
    // This also passes over the clip lamp, so the hold of a lamp without a read-out does not count
    // down in such a call.
    if (onlyWithReadouts && r < 0) continue;
    CLevelMeter& meter = m.meters[i];
    meter.DrawChange(dc);
    double level = m.levels[i];
    double shown = peakHold ? std::max<double>(meter.GetPeak(), level) : level;
    if (r >= 0) {
      ReadoutText text = MeterReadout(shown);
      // A blank read-out is keyed as 1, above the 0 dB where measured levels end. Going from -39.9
      // to blank is then a change of 40.9 and is drawn, while blank to blank is none.
      float key = text.textOnly ? 1.0f : text.value;
      if (std::fabs(key - m.shownReadouts[r]) > 0.01f) {
        m.shownReadouts[r] = key;
        ShowReadout(m.readouts[r], text);
        m.readouts[r].Draw(dc, face);
      }
    }
    // Tick runs on every pass because it counts the hold; the lamp is drawn only when it changes.
    if (m.clips[i].Tick(shown)) {
      m.clipLamps[i].SetState(m.clips[i].lit ? 1 : 0);
      m.clipLamps[i].Draw(dc, face);
    }
  }
  for (int k = 0; k < 2; ++k) {
    // The needles follow the last two entries of the meter tables, 20 and 21 of 22, so the monitor
    // pair must stay at the end. They take the measured level, not the held peak.
    double shown = m.needleState[k].Tick(m.levels[t.meterCount - 2 + k]);
    // The needle's own position has already advanced, and the comparison is with the last one
    // drawn, so small moves add up until they show.
    if (std::fabs(shown - m.drawnNeedle[k]) < 0.008) continue;
    m.drawnNeedle[k] = shown;
    m.needles[k].SetLevel(static_cast<float>(shown));
    m.needles[k].DrawNeedle(dc);
  }
}

HKEY OpenCardSettings(int card) {
  char path[96];
  std::snprintf(path, sizeof path, "SOFTWARE\\Quenalto\\Cards\\card %d\\Parameters\\", card);
  HKEY key = nullptr;
  // Full access under HKEY_LOCAL_MACHINE usually needs administrator rights. Without them the
  // result is null, with which ReadSetting gives its fallback and WriteSetting does nothing. The
  // caller owns the key and ends it with CloseCardSettings.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return nullptr;
  return key;
}

DWORD ReadSetting(HKEY key, const char* name, DWORD fallback) {
  if (key == nullptr) return fallback;
  DWORD value = 0, type = 0, size = sizeof value;
  // The size starts as that of a DWORD, so a longer value fails in the query and a shorter one in
  // the size test.
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return fallback;
  return value;
}

void WriteSetting(HKEY key, const char* name, DWORD value) {
  if (key != nullptr) RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

DWORD BackgroundColour(HKEY key) {
  constexpr DWORD kMissing = 0xFFFFFFFF;
  DWORD colour = ReadSetting(key, "BkgColor", kMissing);
  // The marker for a missing value is itself above 47, so one test covers both cases. Without a
  // key the result is 10 and nothing is stored.
  if (colour > 47) {
    colour = 10;
    WriteSetting(key, "BkgColor", colour);
  }
  return colour;
}

void UpdateCardMenuItem(const FaceTables& t, CCmdUI* item, UINT first, int cardCount, const int types[4],
                        int checked) {
  int card = static_cast<int>(item->m_nID - first);
  // This test must precede any use of types[card], which is filled only up to the card count.
  if (card >= cardCount) {
    item->Enable(FALSE);
    return;
  }
  item->SetText(CardMenuText(t, card, types[card]).c_str());
  item->Enable(Serves(t, types[card]));
  item->SetCheck(card == checked);
}

void CloseCardSettings(HKEY& key) {
  if (key != nullptr) RegCloseKey(key);
  // Null makes a second close do nothing and later reads and writes treat the settings as absent.
  key = nullptr;
}

void ExitAfterMeterFailure(HKEY& key, const std::function<void()>& store) {
  // The settings are stored while their key is still open.
  store();
  CloseCardSettings(key);
  PanelLog("meters failed");
  AfxExitProcess(0);
}

void EndSession(CWnd* view, UINT timer, HKEY& key, int& client, const std::function<void()>& store) {
  // The timer stops first, so it starts no new ticks while the key and the connection are being
  // closed.
  view->KillTimer(timer);
  store();
  CloseCardSettings(key);
  if (client != 0) kx_close(client);
  // The caller's client becomes 0, so a second call does not close the connection again.
  client = 0;
}

}  // namespace face
