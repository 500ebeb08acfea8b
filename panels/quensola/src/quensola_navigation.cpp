// The QuenSola face's 77 navigation rows: for each focusable widget the rows
// that Tab, Shift+Tab and Ctrl with Left, Right, Up and Down move the focus to.
#include "quensola_navigation.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace quensola {
namespace {

struct Row {
  const char* name;
  const char* targets;  // Tab, Shift+Tab, Left, Right, Up, Down
};

constexpr Row kRows[] = {
    {"L1", "K1 RST L8 L2 P1 K1"},       {"L2", "M2 P1 L1 L3 P2 M2"},        {"L3", "K2 P2 L2 L4 P3 K2"},
    {"L4", "M4 P3 L3 L5 P4 M4"},        {"L5", "K3 P4 L4 L6 P5 K3"},        {"L6", "M6 P5 L5 L7 P6 M6"},
    {"L7", "K4 P6 L6 L8 P7 K4"},        {"L8", "M8 P7 L7 SEL0 P8 M8"},      {"K1", "M1 L1 F17 F1 L1 M1"},
    {"K2", "M3 L3 F2 F3 L3 M3"},        {"K3", "M5 L5 F4 F5 L5 M5"},        {"K4", "M7 L7 F6 F7 L7 M7"},
    {"K5", "M9 SEL0 F8 F10 SEL0 M9"},   {"M1", "S1 K1 F17 F1 K1 S1"},       {"M2", "S2 L2 F1 F2 L2 S2"},
    {"M3", "S3 K2 F2 F3 K2 S3"},        {"M4", "S4 L4 F3 F4 L4 S4"},        {"M5", "S5 K3 F4 F5 K3 S5"},
    {"M6", "S6 L6 F5 F6 L6 S6"},        {"M7", "S7 K4 F6 F7 K4 S7"},        {"M8", "S8 L8 F7 F8 L8 S8"},
    {"M9", "S9 K5 F8 F10 K5 S9"},       {"M10", "S10 F11 P8 S10 F11 ROUT"}, {"M11", "S11 F12 S10 S11 F12 PRES"},
    {"M12", "S12 F13 S11 S12 F13 ADV"}, {"M13", "S13 F14 S12 S13 F14 SEL1"}, {"M14", "S14 F15 S13 S14 F15 SEL2"},
    {"S1", "F1 M1 F17 F1 M1 P1"},       {"S2", "F2 M2 F1 F2 M2 P2"},        {"S3", "F3 M3 F2 F3 M3 P3"},
    {"S4", "F4 M4 F3 F4 M4 P4"},        {"S5", "F5 M5 F4 F5 M5 P5"},        {"S6", "F6 M6 F5 F6 M6 P6"},
    {"S7", "F7 M7 F6 F7 M7 P7"},        {"S8", "F8 M8 F7 F8 M8 P8"},        {"S9", "F10 M9 F8 F10 M9 SEL0"},
    {"S10", "F12 M10 M10 M11 F11 ROUT"}, {"S11", "F13 M11 M11 M12 F12 PRES"}, {"S12", "F14 M12 M12 M13 F13 ADV"},
    {"S13", "F15 M13 M13 M14 F14 SEL1"}, {"S14", "MON M14 M14 HOLD F15 SEL2"}, {"F1", "P1 S1 K1 M2 L1 P1"},
    {"F2", "P2 S2 M2 K2 L2 P2"},        {"F3", "P3 S3 K2 M4 L3 P3"},        {"F4", "P4 S4 M4 K3 L4 P4"},
    {"F5", "P5 S5 K3 M6 L5 P5"},        {"F6", "P6 S6 M6 K4 L6 P6"},        {"F7", "P7 S7 K4 M8 L7 P7"},
    {"F8", "P8 S8 M8 K5 L8 P8"},        {"F9", "ROUT S9 K5 M10 S9 M10"},    {"F10", "ROUT S9 K5 F11 S9 M10"},
    {"F11", "M10 CLK F10 F12 ROUT M10"}, {"F12", "M11 S10 F11 F13 PRES M11"}, {"F13", "M12 S11 F12 F14 ADV M12"},
    {"F14", "M13 S12 F13 F15 SEL1 M13"}, {"F15", "M14 S13 F14 F16 SEL2 M14"}, {"F16", "F17 CTR F15 F17 MON HOLD"},
    {"F17", "HOLD F16 F16 K1 CTR RST"}, {"P1", "L2 F1 RST P2 S1 L1"},       {"P2", "L3 F2 P1 P3 S2 L2"},
    {"P3", "L4 F3 P2 P4 S3 L3"},        {"P4", "L5 F4 P3 P5 S4 L4"},        {"P5", "L6 F5 P4 P6 S5 L5"},
    {"P6", "L7 F6 P5 P7 S6 L6"},        {"P7", "L8 F7 P6 P8 S7 L7"},        {"P8", "SEL0 F8 P7 M10 S8 L8"},
    {"CLK", "F11 SEL2 SEL2 ROUT HOLD MON"}, {"ROUT", "PRES F9 SEL0 PRES M10 F11"}, {"PRES", "ADV ROUT ROUT ADV M11 F12"},
    {"ADV", "SEL1 PRES PRES SEL1 M12 F13"}, {"SEL0", "K5 P8 L8 ROUT S9 K5"},  {"SEL1", "SEL2 ADV ADV SEL2 M13 F14"},
    {"SEL2", "CLK SEL1 SEL1 CLK M14 F15"}, {"HOLD", "RST F17 S14 RST F16 CLK"}, {"RST", "L1 HOLD HOLD P1 F17 CLK"},
    {"MON", "CTR S14 F15 CTR CLK F16"}, {"CTR", "F16 MON MON F1 CLK F17"},
};
constexpr int kCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));

const std::vector<std::array<int, 6>>& Targets() {
  static const std::vector<std::array<int, 6>> targets = [] {
    std::vector<std::array<int, 6>> t(kCount);
    for (int r = 0; r < kCount; ++r) {
      std::istringstream in(kRows[r].targets);
      std::string name;
      for (int c = 0; c < 6; ++c) t[r][c] = in >> name ? NavRowOf(name.c_str()) : -1;
    }
    return t;
  }();
  return targets;
}

}  // namespace

int NavRowCount() { return kCount; }

const char* NavRowName(int row) { return row >= 0 && row < kCount ? kRows[row].name : ""; }

int NavRowOf(const char* name) {
  for (int r = 0; r < kCount; ++r)
    if (std::strcmp(kRows[r].name, name) == 0) return r;
  return -1;
}

int NavTarget(int row, NavMove move) {
  if (move == NavMove::CtrlTab) return 0;
  if (row < 0 || row >= kCount) row = 0;  // no focus: L1 stands for it
  return Targets()[row][static_cast<int>(move)];
}

NavKind KindOf(int row, int* number) {
  const char* name = NavRowName(row);
  struct Prefix {
    const char* text;
    NavKind kind;
  } prefixes[] = {{"SEL", NavKind::Selector}, {"CLK", NavKind::Clock}, {"ROUT", NavKind::Routing},
                  {"PRES", NavKind::Presets},  {"ADV", NavKind::Advanced}, {"HOLD", NavKind::PeakHold},
                  {"RST", NavKind::PeakReset}, {"MON", NavKind::MonitorMute}, {"CTR", NavKind::Mono},
                  {"L", NavKind::Level},       {"K", NavKind::Link},  {"M", NavKind::Mute},
                  {"S", NavKind::Solo},        {"F", NavKind::Fader}, {"P", NavKind::Pan}};
  for (const Prefix& p : prefixes) {
    size_t n = std::strlen(p.text);
    if (std::strncmp(name, p.text, n) != 0) continue;
    const char* digits = name + n;
    if (*digits != 0 && (*digits < '0' || *digits > '9')) continue;
    *number = *digits ? std::atoi(digits) - (p.kind == NavKind::Selector ? 0 : 1) : 0;
    return p.kind;
  }
  *number = 0;
  return NavKind::Level;
}

}  // namespace quensola
