// The procedures behind every panel's face tables: laws, read-out texts,
// the clock table, meter arithmetic, clip lamps and needles.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "face_tables.h"

namespace face {

// A law is a chain of straight segments laid end to end. With segments of 10 and 5 positions,
// position 12 skips the first and reads the second at its own position 2. Negative positions read
// as 0, and a law without segments gives 0.
float ApplyLaw(const Law& law, int position) {
  if (law.count <= 0) return 0;
  int p = std::max(position, 0);
  for (int i = 0; i < law.count; ++i) {
    const Segment& s = law.segments[i];
    if (p < s.positions) return s.start + s.step * static_cast<float>(p);
    p -= s.positions;
  }
  // Past the end the value stays at the last segment's last position, which is positions - 1 steps
  // from its start.
  const Segment& last = law.segments[law.count - 1];
  return last.start + last.step * static_cast<float>(last.positions - 1);
}

// An index outside the table, including the -1 of LawOfSlot, gives 0.
float ApplyLaw(const FaceTables& t, int law, int position) {
  if (law < 0 || law >= t.lawCount) return 0;
  return ApplyLaw(t.laws[law], position);
}

// Both slot bounds are inclusive, and the first matching row wins.
static const KnobSlotRow* RowOfSlot(const FaceTables& t, int slot) {
  for (int i = 0; i < t.knobSlotRowCount; ++i)
    if (slot >= t.knobSlots[i].firstSlot && slot <= t.knobSlots[i].lastSlot) return &t.knobSlots[i];
  return nullptr;
}

int LawOfSlot(const FaceTables& t, int slot, int sourceValue) {
  const KnobSlotRow* row = RowOfSlot(t, slot);
  if (row == nullptr) return -1;
  // A negative law in the row means that the source value, 0 to 2, is itself the law index. Other
  // source values give -1, no law.
  if (row->law >= 0) return row->law;
  return sourceValue >= 0 && sourceValue <= 2 ? sourceValue : -1;
}

// The format must contain exactly one floating-point conversion, since value is the sole argument.
// The number is cut at 63 characters; the suffix is added afterwards and is not limited.
std::string ReadoutText::Render() const {
  if (textOnly) return text;
  char number[64];
  std::snprintf(number, sizeof number, format.c_str(), value);
  return number + text;
}

static ReadoutText Number(const char* format, float value, const char* suffix = "") {
  ReadoutText r;
  r.format = format;
  r.value = value;
  r.text = suffix;
  return r;
}

static ReadoutText TextOnly(const char* text) {
  ReadoutText r;
  r.textOnly = true;
  r.text = text;
  return r;
}

ReadoutText KnobReadout(const FaceTables& t, int slot, int position, int sourceValue) {
  const KnobSlotRow* row = RowOfSlot(t, slot);
  int law = LawOfSlot(t, slot, sourceValue);
  if (row == nullptr || law < 0) return TextOnly("");
  float v = ApplyLaw(t, law, position);
  switch (row->form) {
    case KnobForm::Gain: return Number("%4.1f", v);
    case KnobForm::F51: return Number("%5.1f", v);
    case KnobForm::F52: return Number("%5.2f", v);
    case KnobForm::F30: return Number("%3.0f", v);
    case KnobForm::F40: return Number("%4.0f", v);
    case KnobForm::Frequency:
      if (v < 1000) return Number("%3.0f", v);
      // One decimal below 10000, none from there on: 2500 shows as 2.5k and 16000 as 16k, padded
      // to three places before the k.
      return Number(v < 10000 ? "%3.1f" : "%3.0f", v / 1000, "k");
    case KnobForm::OffOr30:
      if (v < 1) return TextOnly("Off");
      return Number("%3.0f", v);
    case KnobForm::Time:
      if (v < 1000) return Number("%3.0f", v, " mS");
      // The same idea with other limits: 1500 shows as 1.5 S, 3000 as 3 S.
      return Number(v < 2000 ? "%5.1f" : "%3.0f", v / 1000, " S");
    case KnobForm::Plain30: return Number("%3.0f", v);
  }
  return TextOnly("");
}

ReadoutText FaderReadout(const FaceTables& t, int position) {
  float v = ApplyLaw(t, t.faderLaw, position);
  // The threshold is half a tenth above -70, so whatever would round to -70.0 or lower reads OFF.
  // The next line likewise turns what would print as 0.0 or -0.0 into a plain 0.
  if (v <= -69.95f) return TextOnly("OFF");
  if (std::fabs(v) < 0.05f) return TextOnly("0");
  return Number("%4.1f", v);
}

float FaderKeyValue(UINT key, float value, float minimum, float maximum) {
  const float fifth = std::trunc((maximum - minimum) / 5);  // a whole number of steps
  switch (key) {
    case VK_PRIOR: value += fifth; break;
    case VK_NEXT: value -= fifth; break;
    case VK_HOME: value = maximum; break;
    case VK_END: value = minimum; break;
    case VK_RIGHT:
    case VK_UP: value += 1; break;
    case VK_LEFT:
    case VK_DOWN: value -= 1; break;
    default: break;
  }
  // Brings overshooting steps back to the end of the range; minimum must not exceed maximum.
  return std::clamp(value, minimum, maximum);
}

bool Serves(const FaceTables& t, int type) {
  for (int i = 0; i < t.cardTitleCount; ++i)
    if (t.cards[i].type == type) return true;
  return false;
}

const char* TitleOf(const FaceTables& t, int type) {
  for (int i = 0; i < t.cardTitleCount; ++i)
    if (t.cards[i].type == type) return t.cards[i].title;
  return t.otherTitle;
}

// The card index counts from 0 but is shown from 1, and the & makes the number the menu's access
// key. Types outside 1 to 8 get an empty name. Names are cut to 12 characters, so the text fits
// the buffer.
std::string CardMenuText(const FaceTables& t, int card, int type) {
  char text[32];
  std::snprintf(text, sizeof text, "&%d:%.12s", card + 1, type >= 1 && type <= 8 ? t.modelNames[type - 1] : "");
  return text;
}

// Turns a running widget number into a group and a place in it: with counts 4 and 3, number 5 is
// group 1, member 1. Numbers from WidgetCount upwards give false and leave the outputs unwritten.
bool FindInGroups(const Group* groups, int count, int n, int* group, int* member) {
  if (n < 0) return false;
  for (int g = 0; g < count; ++g) {
    if (n < groups[g].count) {
      *group = g;
      *member = n;
      return true;
    }
    n -= groups[g].count;
  }
  return false;
}

int WidgetCount(const Group* groups, int count) {
  int n = 0;
  for (int g = 0; g < count; ++g) n += groups[g].count;
  return n;
}

int ClockCodeOfPosition(const FaceTables& t, int position) {
  if (position < 0 || position >= t.clockCount) return -1;
  return t.clock[position].code;
}

int ClockPositionOfCode(const FaceTables& t, int code) {
  if (code < 0 || code >= t.clockCodeCount) return -1;
  return t.clockPositionOfCode[code];
}

const char* ClockLabelOfCode(const FaceTables& t, int code) {
  int position = ClockPositionOfCode(t, code);
  if (position < 0) return "";
  // A position beyond the list borrows the last entry's label instead of reading past the table.
  return t.clock[std::min(position, t.clockCount - 1)].label;
}

// Adding 1 keeps the logarithm finite: a value of 0 gives about -186.6 dB, and the largest,
// 2147483647, gives exactly 0 dB.
double MeterLevelDb(long long value) {
  constexpr double kFull = 2147483648.0;
  double v = static_cast<double>(std::clamp<long long>(value, 0, 2147483647LL));
  return 20.0 * std::log10((v + 1.0) / kFull);
}

float BarLevel(double db) {
  if (!(db < -0.001)) return -0.001f;  // also what is not a number
  return static_cast<float>(db);
}

// The value is in tenths of a hertz: 441000 gives 44.1.
double ClockRateKhz(int value) { return value * 0.0001; }

double ClockRateFromCounterKhz(int counter) {
  if (counter == 0) return 3;  // no counter: shown as unlocked
  // The rate is inversely proportional to the counter, so twice the count means half the rate.
  return 2.2528e10 / counter * 0.0009091652953423463;
}

bool ClockLocked(const FaceTables& t, double khz) { return khz > t.lockedAboveKhz; }

ReadoutText ClockReadout(const FaceTables& t, double khz) {
  if (!ClockLocked(t, khz)) return TextOnly("Unlocked");
  return Number("%6.3f", static_cast<float>(khz), " kHz");
}

ReadoutText MeterReadout(double db) {
  // Written as a negated test so that a level that is not a number also shows blank; -40 itself is
  // still shown.
  if (!(db >= -40)) return TextOnly("");
  // Levels that round to 0.0 show as 0.0, not as -0.0.
  return Number("%5.1f", db > -0.05 ? 0.0f : static_cast<float>(db));
}

// Returns true only when the lamp changes. Each level above -0.5 dB restarts the hold, and the
// lamp goes out on the fifth quiet tick in a row.
bool ClipLamp::Tick(double db) {
  bool was = lit;
  if (db > -0.5) {
    lit = true;
    hold = 5;
  } else if (hold > 0 && --hold == 0) {
    lit = false;
  }
  return lit != was;
}

double Needle::Tick(double db) {
  // log10(-L) wants a level below 0: a full-scale level counts as -0.001 dB,
  // so the needle stays finite; what is not a number counts as silence.
  double level = std::isnan(db) ? -200.0 : std::clamp(db, -200.0, -0.001);
  // Converts the level to a needle position: -1 dB gives -1, -10 dB gives about -28.1.
  double m = -(27.08192 * std::log10(-level)) - 1;
  // A rise is followed at once, but a fall covers only 40 percent of the distance per tick.
  if (m < target) m += (target - m) * 0.6;
  target = m;
  double d = m - position;
  // Shows 90 percent of the move plus a kick from the previous one. Going from -20 to a steady -10
  // with step 0 shows -11, then -8.5, then -10, a small overshoot. Only the shown value is
  // clamped; position may run outside the scale.
  double shown = position + 0.9 * d + step;
  step = 0.15 * d;
  position = m;
  return std::clamp(shown, -40.0, 0.0);
}

}  // namespace face

// ---- routing ----

#include "routing_tables.h"

namespace face {

// An evenNext source owns two neighbouring codes: with code 4, outputs 0, 2, 4 get 4 and outputs
// 1, 3, 5 get 5. An output or item out of range gives -1.
int RoutingCodeOfItem(const RoutingTables& t, int output, int item) {
  if (output < 0 || output >= t.rowCount || item < 0 || item >= t.sourceCount) return -1;
  const RoutingSource& s = t.sources[item];
  return s.code + (s.evenNext && output % 2 == 1 ? 1 : 0);
}

int RoutingItemOfCode(const RoutingTables& t, int code) {
  for (int i = 0; i < t.sourceCount; ++i) {
    const RoutingSource& s = t.sources[i];
    // Both codes of a pair lead back to the same item, so the item does not tell which of the two
    // was set.
    if (code == s.code || (s.evenNext && code == s.code + 1)) return i;
  }
  return t.silenceItem;
}

std::string RoutingNames(const RoutingTables& t) {
  std::string names;
  for (int i = 0; i < t.sourceCount; ++i) {
    std::string name = t.sources[i].name;
    bool last = i == t.sourceCount - 1;
    // Names are padded or cut to one length, so with the two tabs each entry but the last fills
    // nameSlot characters. nameSlot must be at least 2, or the subtraction goes negative and turns
    // into a huge size.
    name.resize(static_cast<size_t>(t.nameSlot - 2), ' ');
    names += last ? name : name + "\t\t";
  }
  return names;
}

}  // namespace face
