// What every panel's main view does the same way around its face: fitting
// the frame to the face, mapping the face's units onto the client, showing
// a read-out text, and the per-card panel settings in the registry
// (HKEY_LOCAL_MACHINE "SOFTWARE\Quenalto\Cards\card N\Parameters\").
#pragma once

#include <vector>

#include "afxwin.h"
#include "face_tables.h"
#include "quenthk.h"
#include "skin_widgets.h"

namespace face {

// Resizes the view's frame, up to `attempts` times, until the view's client
// is width x height; false when the last attempt still missed it.
bool FitClient(CView* view, int width, int height, int attempts);
// Maps a width x height face onto the view's whole client, transparent
// text in `font` when it is made.
void MapFace(CWnd* view, CDC* dc, int width, int height, CFont* font);
// Puts a read-out text into a read-out widget.
void ShowReadout(CReadout& readout, const ReadoutText& text);

// The meters of a face with their read-outs, clip lamps and the two needles
// the last two meters drive, as the tick shows them.
struct MeterSet {
  std::vector<CLevelMeter>* meters;
  std::vector<CIndicator>* clipLamps;
  std::vector<ClipLamp>* clips;
  std::vector<CReadout>* readouts;      // by the tables' meterReadoutOf
  std::vector<float>* shownReadouts;    // what each read-out shows, to draw only changes
  std::vector<double>* levels;          // each meter's level in dB
  CNeedleMeter* needles;                // two
  Needle* needleState;                  // two
  double* drawnNeedle;                  // two
};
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
// The card's "BkgColor" (0 .. 47; a missing value is 10, a value out of range
// is rewritten as 10) and the skin it shows: the four menu colours 6, 23, 18
// and 32 stand for skins 0 to 3, every other colour shows skin 0.
DWORD BackgroundColour(HKEY key);
int SkinOfColour(DWORD colour);

}  // namespace face
