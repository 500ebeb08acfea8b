// What every panel's main view does the same way around its face: fitting
// the frame to the face, mapping the face's units onto the client, showing
// a read-out text, and the per-card panel settings in the registry
// (HKEY_LOCAL_MACHINE "SOFTWARE\Quenalto\Cards\card N\Parameters\").
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "afxwin.h"
#include "face_tables.h"
#include "panel_app.h"
#include "quenthk.h"
#include "skin_widgets.h"

namespace face {

using ::PanelLog;
// Appends a printf piece (at most 63 characters) to a text.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The bitmaps a view draws with, each loaded from its resource on first use.
class BitmapCache {
 public:
  CBitmap* Get(UINT id);

 private:
  std::map<UINT, CBitmap> m_bitmaps;
};

// The re-entry guard of a view's timer tick.
class TickGuard {
 public:
  // With `messageOnce` a tick that comes while one runs tells so once until
  // a tick has run again; otherwise every such tick tells so.
  explicit TickGuard(bool messageOnce) : m_messageOnce(messageOnce) {}
  // Runs `tick` unless one is in progress; false when one is.
  template <typename Tick>
  bool Run(Tick&& tick) {
    if (m_inTick) return false;
    m_inTick = true;
    tick();
    m_inTick = false;
    m_busyShown = false;
    return true;
  }
  // The timer's tick: runs `tick`, or tells the user in `owner` that the
  // last one still runs.
  template <typename Tick>
  void OnTimer(HWND owner, Tick&& tick) {
    if (Run(tick)) return;
    if (m_messageOnce && m_busyShown) return;
    m_busyShown = true;
    ::MessageBoxA(owner, "Last message still is been processing", "Error OnTimer", MB_OK);
  }

 private:
  bool m_messageOnce;
  bool m_inTick = false;
  bool m_busyShown = false;
};

// The cards the service reports (at most four): their count in *count and
// types in types[0 .. 3] (-1 where unknown); the last one `serves` accepts
// in *card, which keeps its value when none does. Returns how many it accepts.
int FindCards(int client, const std::function<bool(int type)>& serves, int* count, int types[4], int* card);

// What the measured clock's read-out last showed.
struct ClockRateShown {
  double khz = -1;
  bool unlocked = false;
  // Whether a rate is to be shown: always when forced, else a locked rate
  // that moved by more than `step` or came after "Unlocked", and "Unlocked"
  // once. Remembers what is shown.
  bool Update(bool locked, double rate, double step, bool force);
};

// Resizes the view's frame, up to `attempts` times, until the view's client
// is width x height; false when the last attempt still missed it.
inline bool FitClient(CView* view, int width, int height, int attempts) {
  return FitViewClient(view, width, height, attempts);
}
// The start's fitting: where the panel's settings say the face needs its
// own size and five attempts miss it, the user is told (in a box titled
// `title`) that the graphic mode is not supported and the program ends;
// otherwise the frame is fitted once more.
void FitFaceOrExit(CView* view, int width, int height, const char* title);

// The colour format of the screen: 0 for 16 bits a pixel, 1 for 24, 2 for
// 32 (and a screen that does not say), and the bits a pixel of a format.
int ScreenFormat();
inline int BitsPerPixelOfFormat(int format) { return format == 0 ? 16 : format == 1 ? 24 : 32; }

// The panel's two Arial fonts in the charset of its language class (14 and
// 12 units high, `pitch` their pitch and family); the first is the panel's
// font that the dialogs take.
void CreatePanelFonts(CFont& font, CFont& smallFont, BYTE pitch);

// The start found no card the panel serves: `text` is shown in a box titled
// `title`, the connection to the service is closed and the program ends.
void ExitForNoCard(HWND view, int client, const char* text, const char* title);

// The fader and button styles of the tables' style rows, with their bitmaps.
std::vector<FaderStyle> FaderStyles(const FaceTables& t, BitmapCache& bitmaps);
std::vector<ButtonBitmaps> ButtonStyles(const FaceTables& t, BitmapCache& bitmaps);
// Places the widgets of the groups in order, each with its group's style.
template <typename Widget, typename Style>
void InitGroups(std::vector<Widget>& widgets, std::vector<Style>& styles, const Group* groups, int count) {
  size_t n = 0;
  for (int g = 0; g < count; ++g)
    for (int k = 0; k < groups[g].count; ++k, ++n) {
      const Point p = PlaceOf(groups[g], k);
      widgets[n].Init(&styles[groups[g].style], p.x, p.y);
    }
}
// Maps a width x height face onto the view's whole client, transparent
// text in `font` when it is made.
void MapFace(CWnd* view, CDC* dc, int width, int height, CFont* font);
// Draws on the view's client, mapped by `map` first.
template <typename Map, typename Draw>
void DrawOnClient(CWnd* view, Map&& map, Draw&& draw) {
  CClientDC dc(view);
  map(&dc);
  draw(&dc);
}
// Puts a read-out text into a read-out widget.
void ShowReadout(CReadout& readout, const ReadoutText& text);

// The meters of a face with their read-outs, clip lamps and the two needles
// the last two meters drive, as the tick shows them.
// Each list holds one entry a meter of the tables, the read-outs one a
// read-out.
struct MeterSet {
  CLevelMeter* meters;
  CIndicator* clipLamps;
  ClipLamp* clips;
  CReadout* readouts;      // by the tables' meterReadoutOf
  float* shownReadouts;    // what each read-out shows, to draw only changes
  double* levels;          // each meter's level in dB
  CNeedleMeter* needles;                // two
  Needle* needleState;                  // two
  double* drawnNeedle;                  // two
};
// The meter lists, one entry a meter or read-out of the tables: nothing
// measured or shown yet.
void SizeMeterLists(const FaceTables& t, std::vector<CLevelMeter>& meters, std::vector<CIndicator>& clipLamps,
                    std::vector<ClipLamp>& clips, std::vector<double>& levels, std::vector<CReadout>& readouts,
                    std::vector<float>& shownReadouts, std::vector<kx_control_node_type>& nodes);
// Places the meters of the tables and their clip lamps above them.
void InitMeters(const FaceTables& t, std::vector<CLevelMeter>& meters, std::vector<CIndicator>& clipLamps,
                LevelMeterStyle styles[2], UINT clipIds[3]);
// Reads every meter node in one request into the levels and the bars; false
// when the request failed.
bool ReadMeters(const FaceTables& t, int client, int card, std::vector<kx_control_node_type>& nodes,
                const MeterSet& m);
// Draws what changed since the last tick: the bars (every one, or only those
// with a read-out), the read-outs, the clip lamps (with peak hold the held
// peak counts) and the needles.
void ShowMeters(const FaceTables& t, CDC* dc, CBitmap* face, bool peakHold, bool onlyWithReadouts, const MeterSet& m);

// The settings key of a card, made when missing; null when it cannot be opened.
HKEY OpenCardSettings(int card);
// A DWORD setting, `fallback` when the key, the value or its type is missing.
DWORD ReadSetting(HKEY key, const char* name, DWORD fallback);
void WriteSetting(HKEY key, const char* name, DWORD value);
// The card's "BkgColor" (0 .. 47; a missing value or one out of range is
// written as 10) and the skin it shows: the four menu colours 6, 23, 18
// and 32 stand for skins 0 to 3, every other colour shows skin 0.
DWORD BackgroundColour(HKEY key);
// A Card select menu entry (`first` the command of card 0): the card's
// model name, enabled for the types the panel serves and checked for the
// `checked` card; entries past the cards are disabled.
void UpdateCardMenuItem(const FaceTables& t, CCmdUI* item, UINT first, int cardCount, const int types[4],
                        int checked);
// Closes a settings key; null after.
void CloseCardSettings(HKEY& key);
// The service is gone: the panel's settings are stored by `store` and their
// key closed, "meters failed" is logged and the program ends.
void ExitAfterMeterFailure(HKEY& key, const std::function<void()>& store);
// The view's end: its timer stopped, its settings stored by `store` and
// closed, its connection to the service closed.
void EndSession(CWnd* view, UINT timer, HKEY& key, int& client, const std::function<void()>& store);

}  // namespace face
