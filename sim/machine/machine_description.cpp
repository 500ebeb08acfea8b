/*
 * Turns the text of a machine description into cards sorted by slot; the first error ends the work
 * with a DescriptionError. The text is first gathered into sections of entries that remember their
 * line, and only then interpreted, so a check made after a whole card has been read can still
 * point at the line to blame. The helpers that read a value take its entry for the same reason.
 * The digital input names and rates at the end also serve the cable files, so both accept the same
 * spellings.
 */
#include "machine_description.h"

#include <ini_text.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

namespace sim {
namespace {

using ini_text::lower;
using ini_text::trim;

// The first word of `s` and the rest, trimmed.
std::pair<std::string_view, std::string_view> split_word(std::string_view s) {
  // Trimming first puts the word at index 0: "tone 997.5 -3.5" gives "tone" and "997.5 -3.5", and
  // an empty text gives two empty views. Both results point into the caller's text, which must
  // outlive them.
  s = trim(s);
  size_t end = 0;
  while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
  return {s.substr(0, end), trim(s.substr(end))};
}

struct Entry {
  std::string key;  // lower case
  std::string value;
  int line;
};

// One [section] with its entries in the order written; line is that of the header.
struct Section {
  std::string name;
  int line;
  std::vector<Entry> entries;
};

class Reader {
 public:
  Reader(const std::string& origin, std::filesystem::path base_dir) : origin_(origin), base_(std::move(base_dir)) {}

  // Never returns, which is why the callers go straight on to use a value after their check.
  [[noreturn]] void fail(int line, const std::string& what) const {
    throw DescriptionError(origin_ + ":" + std::to_string(line) + ": " + what);
  }

  std::vector<Section> sections(std::string_view text) const {
    std::vector<Section> out;
    // An unnamed section catches keys written before the first header, so out.back() below always
    // exists. Its name matches neither machine nor card, so the parser passes over it.
    out.push_back({"", 0, {}});
    auto fail = [this](int line, const std::string& what) { this->fail(line, what); };
    auto section = [&](int line, const std::string& written) {
      std::string name = lower(written);
      // The names compared are in lower case, so [Card0] and [card0] count as the same section.
      for (const auto& s : out)
        if (s.name == name) fail(line, "section [" + name + "] twice (first at line " + std::to_string(s.line) + ")");
      out.push_back({name, line, {}});
    };
    auto value = [&](int line, std::string key, std::string value) {
      auto& entries = out.back().entries;
      // Only the current section is searched; the same key may appear in several sections.
      for (const auto& e : entries)
        if (e.key == key) fail(line, "key '" + key + "' twice (first at line " + std::to_string(e.line) + ")");
      entries.push_back({std::move(key), std::move(value), line});
    };
    ini_text::read(text, section, value, fail);
    return out;
  }

  long long integer(const Entry& e, long long lo, long long hi) const {
    std::string_view v = e.value;
    int base = 10;
    // A bare "0x" is too short for this branch, stays decimal and is refused below, because
    // reading stops at the x.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
      base = 16;
      v.remove_prefix(2);
    }
    long long n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
    // from_chars stops quietly at the first character it cannot use, so the end must be checked
    // too: "12ab" would otherwise pass as 12.
    if (v.empty() || ec != std::errc() || end != v.data() + v.size())
      fail(e.line, e.key + " is not a whole number: '" + e.value + "'");
    // Callers cast the result to narrower types, so their limits have to be enforced here, before
    // the cast can cut off bits.
    if (n < lo || n > hi)
      fail(e.line, e.key + " = " + e.value + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return n;
  }

  double number(const Entry& e, std::string_view text, double lo, double hi, const char* what) const {
    std::string s(text);
    double d = 0;
    size_t used = 0;
    try {
      d = std::stod(s, &used);
    } catch (const std::exception&) {
      // stod throws on text that is no number and on overflow; zero characters used makes the
      // check below report either with its line.
      used = 0;
    }
    // An empty text needs its own test, as 0 used equals its size of 0. stod also reads "nan" and
    // "inf"; a NaN would slip through both comparisons of the range check.
    if (s.empty() || used != s.size() || !std::isfinite(d))
      fail(e.line, e.key + ": " + what + " is not a number: '" + s + "'");
    if (d < lo || d > hi) fail(e.line, e.key + ": " + what + " " + s + " is out of range");
    return d;
  }

  std::filesystem::path path(const Entry& e, std::string_view text) const {
    // Without this check an empty name would resolve to the base directory itself.
    if (text.empty()) fail(e.line, e.key + ": a file name is missing");
    std::filesystem::path p{std::string(text)};
    return p.is_absolute() ? p : base_ / p;
  }

  InputSource input(const Entry& e) const {
    auto [kind, rest] = split_word(e.value);
    InputSource src;
    std::string k = lower(kind);
    if (k == "silence" && rest.empty()) {
      src.kind = InputSource::Kind::Silence;
    } else if (k == "tone") {
      // Splitting twice leaves anything after the level in extra, so a third word is refused
      // instead of ignored.
      auto [freq, level] = split_word(rest);
      auto [db, extra] = split_word(level);
      if (freq.empty() || db.empty() || !extra.empty())
        fail(e.line, e.key + ": expected 'tone FREQUENCY_HZ LEVEL_DBFS'");
      src.kind = InputSource::Kind::Tone;
      src.frequency_hz = number(e, freq, 1, 96000, "frequency");
      src.level_dbfs = number(e, db, -200, 0, "level");
    } else if (k == "file") {
      src.kind = InputSource::Kind::File;
      // The whole remainder is the path, so names with spaces need no quotes.
      src.file = path(e, rest);
    } else if (k == "loopback") {
      // integer() reads a whole entry, so the number is wrapped in one that keeps the original key
      // and line for the error message.
      Entry pair{e.key, std::string(rest), e.line};
      src.kind = InputSource::Kind::Loopback;
      // Pairs are written from 1 and stored from 0: "loopback 6" becomes 5. The lower limit of 1
      // keeps the subtraction from wrapping around.
      src.output_pair = static_cast<unsigned>(integer(pair, 1, kPairs)) - 1;
    } else {
      fail(e.line, e.key + ": expected silence, tone FREQUENCY_HZ LEVEL_DBFS, file PATH or loopback OUTPUT_PAIR: '" +
                       e.value + "'");
    }
    return src;
  }

  OutputSink output(const Entry& e) const {
    auto [kind, rest] = split_word(e.value);
    std::string k = lower(kind);
    OutputSink sink;
    if (k == "none" && rest.empty()) {
      sink.kind = OutputSink::Kind::None;
    } else if (k == "file") {
      sink.kind = OutputSink::Kind::File;
      sink.file = path(e, rest);
    } else {
      fail(e.line, e.key + ": expected none or file PATH: '" + e.value + "'");
    }
    return sink;
  }

  MidiSource midi_source(const Entry& e) const {
    auto [kind, rest] = split_word(e.value);
    const std::string k = lower(kind);
    MidiSource source;
    if (k == "none" && rest.empty()) {
      source.kind = MidiSource::Kind::None;
    } else if (k == "loopback" && rest.empty()) {
      source.kind = MidiSource::Kind::Loopback;
    } else if (k == "file" && !rest.empty()) {
      // A missing path is caught by the condition above, so "midi_in = file" gets the message that
      // lists the accepted forms, not the one from path().
      source.kind = MidiSource::Kind::File;
      source.file = path(e, rest);
    } else {
      fail(e.line, "midi_in: expected none, loopback or file PATH: '" + e.value + "'");
    }
    return source;
  }

  MidiSink midi_sink(const Entry& e) const {
    auto [kind, rest] = split_word(e.value);
    const std::string k = lower(kind);
    MidiSink sink;
    if (k == "none" && rest.empty()) {
      sink.kind = MidiSink::Kind::None;
    } else if ((k == "file" || k == "raw") && !rest.empty()) {
      sink.kind = k == "file" ? MidiSink::Kind::File : MidiSink::Kind::Raw;
      sink.file = path(e, rest);
    } else {
      fail(e.line, "midi_out: expected none, file PATH or raw PATH: '" + e.value + "'");
    }
    return sink;
  }

  uint32_t rate(const Entry& e) const {
    const auto hz = digital_rate(e.value);
    // Tests whether there is a rate at all; a rate of 0 is valid and means no signal.
    if (!hz) fail(e.line, e.key + " must be none, 0 (no signal) or 8000 to 192000 Hz: '" + e.value + "'");
    return *hz;
  }

  // "spdif_in" -> DigitalInput::Spdif.
  static std::optional<DigitalInput> digital_input_key(std::string_view key) {
    constexpr std::string_view suffix = "_in";
    // The key must be longer than the suffix, so "_in" alone is no input. "midi_in" passes here
    // but leaves "midi", which names no digital input, and so reaches its own branch in card().
    if (key.size() <= suffix.size() || key.substr(key.size() - suffix.size()) != suffix) return std::nullopt;
    return digital_input_named(key.substr(0, key.size() - suffix.size()));
  }

  // "input3" -> 2 when the key is `prefix` and a pair number.
  static std::optional<unsigned> pair_key(std::string_view key, std::string_view prefix) {
    // Exactly one character may follow the prefix, so "input12" is no pair key. With six pairs the
    // digits 1 to 6 are accepted; this form only works for up to nine pairs.
    if (key.size() != prefix.size() + 1 || key.substr(0, prefix.size()) != prefix) return std::nullopt;
    char c = key.back();
    if (c < '1' || c > '0' + static_cast<int>(kPairs)) return std::nullopt;
    return static_cast<unsigned>(c - '1');
  }

  CardConfig card(const Section& s) const {
    CardConfig c;
    // These point into s.entries and stay null while the key has not been seen. The defaults in
    // CardConfig are valid values, so they cannot show that a key is missing.
    const Entry* slot = nullptr;
    const Entry* subsystem = nullptr;
    const Entry* board = nullptr;
    // Rates from an input's own key wait here until all entries are read, so external_rate cannot
    // overwrite them, whichever comes first in the section.
    std::array<std::optional<uint32_t>, kDigitalInputs> received;
    for (const auto& e : s.entries) {
      if (e.key == "slot") {
        c.slot = static_cast<unsigned>(integer(e, 0, 31));
        slot = &e;
      } else if (e.key == "subsystem_id") {
        c.subsystem_id = static_cast<uint16_t>(integer(e, 0, 0xFFFF));
        subsystem = &e;
      } else if (e.key == "board") {
        std::string b = lower(e.value);
        if (b == "alto+")
          c.board = Board::AltoPlus;
        else if (b == "nova")
          c.board = Board::Nova;
        else
          fail(e.line, "board must be alto+ or nova: '" + e.value + "'");
        board = &e;
      } else if (e.key == "vendor_id") {
        c.vendor_id = static_cast<uint16_t>(integer(e, 0, 0xFFFF));
      } else if (e.key == "device_id") {
        c.device_id = static_cast<uint16_t>(integer(e, 0, 0xFFFF));
      } else if (e.key == "subsystem_vendor_id") {
        c.subsystem_vendor_id = static_cast<uint16_t>(integer(e, 0, 0xFFFF));
      } else if (e.key == "revision") {
        c.revision = static_cast<uint8_t>(integer(e, 0, 0xFF));
      } else if (e.key == "status_bits") {
        long long bits = integer(e, 0, 0xFFFFFF);
        if (bits & 1) fail(e.line, "status_bits: bit 0 is the DSP's own (MOB free)");
        c.status_bits = static_cast<uint32_t>(bits);
      } else if (e.key == "dsp_version") {
        c.dsp_version = static_cast<uint32_t>(integer(e, 0, 0xFFFFFF));
      } else if (e.key == "external_rate") {
        c.digital_inputs.fill(rate(e));
      } else if (auto digital = digital_input_key(e.key)) {
        received[static_cast<unsigned>(*digital)] = rate(e);
      } else if (e.key == "midi_in") {
        c.midi_in = midi_source(e);
      } else if (e.key == "midi_out") {
        c.midi_out = midi_sink(e);
      } else if (e.key == "timecode") {
        std::string v = lower(e.value);
        if (v != "running" && v != "stopped") fail(e.line, "timecode must be running or stopped: '" + e.value + "'");
        c.timecode_running = v == "running";
      } else if (e.key == "timecode_start") {
        c.timecode_start = static_cast<uint32_t>(integer(e, 0, 0xFFFFFFFF));
      } else if (auto p = pair_key(e.key, "input")) {
        c.inputs[*p] = input(e);
      } else if (auto q = pair_key(e.key, "output")) {
        c.outputs[*q] = output(e);
      } else {
        fail(e.line, "unknown key '" + e.key + "' in [" + s.name + "]");
      }
    }
    // external_rate is what every digital input receives unless its own key says otherwise.
    for (unsigned i = 0; i < kDigitalInputs; ++i)
      if (received[i]) c.digital_inputs[i] = *received[i];
    // A missing key has no line of its own, so the error points at the section header.
    if (!slot) fail(s.line, "[" + s.name + "] has no slot");
    if (!subsystem) fail(s.line, "[" + s.name + "] has no subsystem_id");
    // The shared id alone does not tell the two boards apart, so board is required with it and
    // refused with any other id. This has to wait until the loop ends, as the keys may come in any
    // order.
    if (c.subsystem_id == kSharedSubsystemId && !board)
      fail(subsystem->line, "subsystem_id 0x7F32 needs board = alto+ or nova");
    if (c.subsystem_id != kSharedSubsystemId && board)
      fail(board->line, "board is only for subsystem_id 0x7F32");
    return c;
  }

 private:
  std::string origin_;
  std::filesystem::path base_;
};

}  // namespace

std::string_view digital_input_name(DigitalInput input) {
  switch (input) {
    case DigitalInput::Spdif: return "spdif";
    case DigitalInput::Adat: return "adat";
    case DigitalInput::WordClock: return "wordclock";
  }
  return "";
}

std::optional<DigitalInput> digital_input_named(std::string_view name) {
  const std::string n = lower(name);
  // Comparing with digital_input_name keeps the spellings in one place. It relies on the
  // enumerators running from 0 without gaps.
  for (unsigned i = 0; i < kDigitalInputs; ++i)
    if (n == digital_input_name(static_cast<DigitalInput>(i))) return static_cast<DigitalInput>(i);
  return std::nullopt;
}

std::optional<uint32_t> digital_rate(std::string_view text) {
  text = trim(text);
  if (lower(text) == "none") return 0;
  uint32_t hz = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), hz);
  // "48 kHz" reads as 48 and stops at the space, so it is refused here; a minus sign or a number
  // too large for 32 bits sets ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (hz != 0 && (hz < kMinDigitalRateHz || hz > kMaxDigitalRateHz)) return std::nullopt;
  return hz;
}

MachineDescription parse_machine_description(std::string_view text, const std::string& origin,
                                             const std::filesystem::path& base_dir) {
  Reader reader(origin, base_dir);
  MachineDescription d;
  // Header line of each card, at the same index as in d.cards. The sort below moves only the
  // cards, so it must come after the last use of these lines.
  std::vector<int> slot_lines;
  for (const auto& s : reader.sections(text)) {
    if (s.name == "machine") {
      // Other keys in [machine] are passed over without an error, unlike unknown keys in a card
      // section.
      for (const auto& e : s.entries)
        if (e.key == "clock_rate") d.clock_rate = reader.number(e, e.value, 1e-3, 1e6, "rate");
      continue;
    }
    // Any name starting with "card" is a card. The number after it is not read; only the slot key
    // sets the slot.
    if (s.name.rfind("card", 0) != 0) continue;  // other components' sections
    // Checked before the section is read, so a fifth card is reported at its header even if its
    // entries are faulty too.
    if (d.cards.size() == kMaxCards)
      reader.fail(s.line, "more than " + std::to_string(kMaxCards) + " cards");
    CardConfig c = reader.card(s);
    for (size_t i = 0; i < d.cards.size(); ++i)
      if (d.cards[i].slot == c.slot)
        reader.fail(s.line, "slot " + std::to_string(c.slot) + " is taken (line " + std::to_string(slot_lines[i]) + ")");
    d.cards.push_back(c);
    slot_lines.push_back(s.line);
  }
  std::stable_sort(d.cards.begin(), d.cards.end(), [](const CardConfig& a, const CardConfig& b) { return a.slot < b.slot; });
  return d;
}

MachineDescription load_machine_description(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DescriptionError(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  // Relative paths in the file are taken from the directory it lies in, not from the working
  // directory.
  return parse_machine_description(ss.str(), file.string(), file.parent_path());
}

}  // namespace sim
