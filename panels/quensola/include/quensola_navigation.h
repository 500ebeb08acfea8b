// The QuenSola face's keyboard navigation table: 77 rows, one per focusable
// widget (L1-L8 level switches, K1-K5 links, M1-M14 mutes, S1-S14 solos,
// F1-F17 faders, P1-P8 pans, CLK, ROUT, PRES, ADV, SEL0-SEL2, HOLD, RST,
// MON, CTR), each with the rows its moves lead to.
#pragma once

#include <array>

namespace quensola {

enum class NavMove { Tab = 0, ShiftTab, Left, Right, Up, Down, CtrlTab };
enum class NavKind { Level, Link, Mute, Solo, Fader, Pan, Clock, Routing, Presets, Advanced, Selector, PeakHold,
                     PeakReset, MonitorMute, Mono };

int NavRowCount();
const char* NavRowName(int row);
int NavRowOf(const char* name);  // -1 for a name not in the table
// The row a move leads to; with no focus (-1) L1 stands for the focused row.
int NavTarget(int row, NavMove move);
// A row's widget kind and its 0-based number within the kind (SEL0 is 0).
NavKind KindOf(int row, int* number);

}  // namespace quensola
