// The QuenSola face: the shared face tables' rows for the Quen Alto, Quen
// Alto+ and Quen Sola cards, and what only this face has (level switches,
// the digital-input panel, the status lights, the 16 routing rows).
#pragma once

#include "face_tables.h"

namespace quensola {

const face::FaceTables& Tables();

// Numbers of the face's button list (Tables().buttonGroups in order).
enum Button {
  kLinkButton = 0,    // 0-4 links of pairs 1/2 .. 9/10
  kMuteButton = 5,    // 5-18 mutes of strips 1-14
  kSoloButton = 19,   // 19-32 solos of strips 1-14
  kPeakButton = 33,
  kResetButton = 34,
  kRoutingButton = 35,
  kPresetsButton = 36,
  kAdvancedButton = 37,
  kMonitorMuteButton = 38,
  kMonoButton = 39,
};
// Numbers of the face's fader list: 0-9 inputs, 10-14 playback pairs,
// 15 and 16 monitor, 17-24 pans of inputs 1-8.
inline constexpr int kFaderCount = 17, kPanCount = 8;
inline constexpr int kStripCount = 14;

// The on switch of a strip (0 .. 13) and, for a pair strip, its second channel (else 0).
int OnSwitchOf(int strip);
int SecondOnSwitchOf(int strip);
// The 20 on switches: inputs 1-10, playback 1-10.
int OnSwitch(int k);
inline constexpr int kOnSwitchCount = 20;

// The gain controls a fader (0 .. 16) writes: first and second (0 for none).
int GainOf(int fader);
int SecondGainOf(int fader);
int PanOf(int pan);  // 0 .. 7

// The digital-input panel's selectors: 0 digital input 9/10, 1 inputs 1-8, 2 optical output.
inline constexpr int kSelectorIds[3] = {0xFF8501, 0xFF8503, 0xFF8502};
const char* SelectorText(int selector, int value);

// The clock selector's list text for the optical-output selector's value.
const char* ClockNames(int opticalOutput);

// Routing rows: 0-9 the outputs (two rows a word: even rows bits 8-15, odd
// rows bits 0-7), 10-14 the recording pairs, 15 the monitor bus.
inline constexpr int kRoutingRows = 16;
int RoutingWordOf(int row);
// The rows a routing word serves: up to two, -1 for none.
void RowsOfRoutingWord(int id, int rows[2]);
// The value of a row within its word, and the word with the row's value put in.
int RowValue(int row, int word);
int WithRowValue(int row, int word, int value);

// The routing dialog's three lists: 24 single sources (outputs), 8 pair
// sources (recording pairs), 13 pair sources (the monitor bus).
int ListOfRow(int row);
int ListSize(int list);
// The value a list position stands for, and the first position showing a
// row's value (its byte or word within the control), 0 when none does.
int ValueAt(int list, int position);
int PositionOfValue(int list, int value);

// Whether a number read from a preset may go to a control: gains 0-255,
// pans 0-100, on switches 0/1, routing bytes and pairs the lists offer, the
// level word's 16 bits; other controls are the service's to check.
bool PresetNumberFits(int id, int value);

// The fader law's read-out of a fader position 0 .. 255.
face::ReadoutText FaderText(int position);

// Places of the widgets only this face has.
inline constexpr face::Point kLevelSwitch = {3, 31};  // + 47 n
inline constexpr int kStripStep = 47;
inline constexpr face::Point kStripLabel = {3, 5};
inline constexpr face::Point kAdatLight = {14, 43};
inline constexpr face::Point kLockLight = {388, 43};
inline constexpr face::Point kSelectorText[3] = {{378, 5}, {581, 135}, {630, 135}};
inline constexpr face::Point kClockFace = {682, 135}, kClockList = {627, 113}, kClockReadout = {682, 147};
inline constexpr face::Point kNeedles[2] = {{454, 29}, {585, 29}};

}  // namespace quensola
