/*
 * Turns the host's word messages into typed values and keeps the settings they add up to.
 * parse_message checks word width, code, header count and length in that order, then a one-word or
 * block parser checks the fields and converts channel fields to host channel numbers.
 * DspState::apply stores each parsed message over the previous one of its kind, channel or code,
 * so the order of application decides the final settings. A message that fails a check yields only
 * a reason and leaves the settings as they were.
 */
#include "dsp_messages.h"

#include <algorithm>
#include <cstdio>

#include "card.h"

namespace sim::dsp {
namespace {

constexpr uint32_t kWordMask = 0xFFFFFF;

// Block messages: code, total words (header included), and the count the
// header carries (the main block says 27 but travels as 63 words).
struct BlockFormat {
  uint32_t code;
  uint32_t words;
  uint32_t header_count;
  const char* name;
};
// parse_message compares both numbers of a row with the message before parse_block indexes its
// words, so a row's word count must cover every index its case reads and match the array it copies
// into.
constexpr BlockFormat kBlocks[] = {
    {0xC0, 63, 0x1B, "main block"},    {0xC4, 26, 26, "monitor mix"},  {0xC5, 14, 14, "routing"},
    {0xC7, 6, 6, "compressor"},        {0xC8, 17, 17, "equaliser"},    {0xCA, 53, 53, "reverb taps"},
    {0xCB, 11, 11, "reverb"},          {0xCC, 4, 4, "input section"},  {0xCD, 3, 3, "channel level"},
    {0xCE, 3, 3, "reverb send"},       {0xCF, 4, 4, "pan"},            {0xD0, 3, 3, "start"},
};

const BlockFormat* block_format(uint32_t code) {
  for (const auto& f : kBlocks)
    if (f.code == code) return &f;
  return nullptr;
}

// One-word codes and the bits their data may use.
struct OneWordFormat {
  uint32_t code;
  uint32_t data_mask;
};
// A data bit outside the mask refuses the whole message instead of being dropped. Codes 0x8C to
// 0x95 have no row, so they are refused as unknown although parse_message routes them here.
constexpr OneWordFormat kOneWords[] = {
    {0x83, 0x3F3F},  // stop: input pairs << 8 | output pairs
    {0x84, 0xFFFF},  // output reference levels, one bit per output
    {0x85, 0x000F},  // option bits
    {0x86, 0x0003},  // inputs 3 and 4 from S/PDIF
    {0x87, 0x0155},  // stereo links of input pairs 1/2 .. 9/10
    {0x88, 0x0001},  // high-rate mode: effects off
    {0x89, 0xFFFF},
    {0x8A, 0x00F8},  // option value times 8
    {0x8B, 0x007F},  // buffer size in units of 32 samples, 1-64
    {0x96, 0xFFFF},
};

const OneWordFormat* one_word_format(uint32_t code) {
  for (const auto& f : kOneWords)
    if (f.code == code) return &f;
  return nullptr;
}

// Source codes a routing byte may hold: inputs 0-9, playback channels 12-21,
// internal sources 24-29.
bool is_source(uint32_t code) { return code <= 9 || (code >= 12 && code <= 21) || (code >= 24 && code <= 29); }

// The longest result, 0xffffffff, takes 11 bytes with its terminator and fits the buffer. The #
// flag adds no prefix to zero, which prints as plain 0.
std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%#x", value);
  return text;
}

// Inputs by number, other channels in hex.
std::string channel_text(uint32_t channel) { return is_input(channel) ? std::to_string(channel) : hex(channel); }

// The host channel of a channel field (channel less one), when it is one of
// the allowed kinds.
std::optional<uint32_t> channel_of(uint32_t field, bool inputs, bool playback, bool buses) {
  // Field 0 is input 1, 0x40 is playback channel 0x41 and 0x80 is bus 0x81. A field between the
  // ranges, such as 10, gives channel 11, which is no kind and yields nothing.
  const uint32_t channel = field + 1;
  if ((inputs && is_input(channel)) || (playback && is_playback(channel)) || (buses && is_bus(channel)))
    return channel;
  return std::nullopt;
}

// The empty message is what marks a refusal for callers; the text only explains it.
ParseResult refuse(std::string why) { return {std::nullopt, std::move(why)}; }

ParseResult parse_one_word(uint32_t header) {
  const uint32_t code = header >> 16;
  const OneWordFormat* format = one_word_format(code);
  if (format == nullptr) return refuse("unknown one-word code " + hex(code));
  const uint32_t data = header & 0xFFFF;
  if ((data & ~format->data_mask) != 0) return refuse("one-word " + hex(code) + ": data " + hex(data) + " not valid");
  // The mask lets 0 to 127 through, so the range of 1 to 64 needs these two checks. A count of 64
  // gives 64 * 32 = 2048 samples, the largest size accepted.
  if (code == 0x8B && data == 0) return refuse("buffer size of 0");
  if (code == 0x8B && data > 64) return refuse("buffer size above 2048 samples");
  return {OneWord{code, data}, {}};
}

// Expects w to have exactly the length listed for f. The fixed indices and the copies into the
// fixed-size arrays below check no bounds themselves.
ParseResult parse_block(const BlockFormat& f, std::span<const uint32_t> w) {
  const std::string name = f.name;
  switch (f.code) {
    case 0xC0: {
      MainBlock m;
      std::copy(w.begin(), w.end(), m.words.begin());
      if (std::any_of(w.begin() + 27, w.end(), [](uint32_t x) { return x != 0; }))
        return refuse("main block: words 27-62 not zero");
      return {m, {}};
    }
    case 0xC4: {
      MonitorMix m;
      std::copy(w.begin(), w.end(), m.words.begin());
      for (uint32_t i = 1; i < 26; ++i) {
        // Words 11, 12, 23 and 24 belong to no source and must be zero. The others hold two gain
        // bytes, so they may not exceed 0xFFFF.
        const bool used = i <= 10 || (i >= 13 && i <= 22) || i == 25;
        if (w[i] > (used ? 0xFFFFu : 0u)) return refuse("monitor mix: word " + std::to_string(i) + " not valid");
      }
      return {m, {}};
    }
    case 0xC5: {
      Routing r;
      std::copy(w.begin(), w.end(), r.words.begin());
      // Both bytes must be known sources: 0x0C0D names 12 and 13 and passes, while 0x0A00 is
      // refused because 10 lies in a gap between the source ranges.
      for (uint32_t i = 1; i < 14; ++i)
        if (w[i] > 0xFFFF || !is_source(w[i] >> 8) || !is_source(w[i] & 0xFF))
          return refuse("routing: word " + std::to_string(i) + " holds no pair of sources");
      return {r, {}};
    }
    case 0xC7:
    case 0xC8: {
      // Both blocks pack word 1 alike: 0x0201 means field 2, hence input 3, with a bypass byte of
      // 1. The width check keeps the shifted field within one byte.
      if (w[1] > 0xFFFF) return refuse(name + ": word 1 not valid");
      const auto channel = channel_of(w[1] >> 8, true, false, false);
      if (!channel) return refuse(name + ": not an input");
      if (f.code == 0xC7) return {Compressor{*channel, w[1] & 0xFF, w[2], w[3], w[4], w[5]}, {}};
      // Five consecutive words fill a band in the member order of Biquad, a1, a2, b0, b1, b2, so
      // reordering that struct would silently swap coefficients.
      auto band = [&](unsigned first) { return Biquad{w[first], w[first + 1], w[first + 2], w[first + 3], w[first + 4]}; };
      return {Equaliser{*channel, w[1] & 0xFF, band(2), band(7), band(12)}, {}};
    }
    case 0xCA: {
      if (w[52] != 0) return refuse("reverb taps: word 52 not zero");
      ReverbTaps t;
      std::copy(w.begin(), w.end(), t.words.begin());
      return {t, {}};
    }
    case 0xCB: {
      // Reverb::bypass treats any nonzero word as on, so other values are stopped here.
      if (w[10] > 1) return refuse("reverb: bypass not 0 or 1");
      Reverb r;
      std::copy(w.begin(), w.end(), r.words.begin());
      return {r, {}};
    }
    case 0xCC: {
      const auto channel = w[1] <= 0xFF ? channel_of(w[1], true, false, false) : std::nullopt;
      if (!channel) return refuse("input section: not an input");
      // Only bits 0-9, 16 and 17 may be set. For example, 0x101B2 gives gain byte 178, reference
      // level 1 and gain_changed set, with level_changed clear.
      if ((w[2] & ~0x303FFu) != 0) return refuse("input section: word 2 not valid");
      InputSection s{*channel, w[2] & 0xFF, (w[2] >> 8) & 3, (w[2] & 0x10000) != 0, (w[2] & 0x20000) != 0, w[3]};
      if (s.reference_level > 2) return refuse("input section: reference level 3");
      // Two separate code ranges are valid, and the bytes between them, 165 to 177, are refused
      // like those below 128 or above 224.
      const bool gain_code = s.gain_byte >= 178 && s.gain_byte <= 224;  // 178 + 0..46
      const bool alt_code = s.gain_byte >= 128 && s.gain_byte <= 164;   // 128 + 0..36
      if (!gain_code && !alt_code) return refuse("input section: gain byte " + std::to_string(s.gain_byte));
      return {s, {}};
    }
    case 0xCD: {
      // The low byte may only be 0 or 1, the meter point. Word 1 of 0x4001 therefore means
      // playback channel 0x41, post fader.
      if (w[1] > 0xFFFF || (w[1] & 0xFF) > 1) return refuse("channel level: word 1 not valid");
      const auto channel = channel_of(w[1] >> 8, true, true, true);
      if (!channel) return refuse("channel level: no such channel");
      // Bit 23 is the sign of a 24-bit word. ChannelLevel::gain divides the word as unsigned, so a
      // negative level would come out as a large gain.
      if (w[2] > 0x7FFFFF) return refuse("channel level: negative level");
      return {ChannelLevel{*channel, (w[1] & 1) != 0, w[2]}, {}};
    }
    case 0xCE: {
      const auto channel = w[1] <= 0xFF ? channel_of(w[1], true, true, false) : std::nullopt;
      if (!channel) return refuse("reverb send: no such channel");
      return {ReverbSend{*channel, w[2]}, {}};
    }
    case 0xCF: {
      const auto channel = w[1] <= 0xFF ? channel_of(w[1], true, false, false) : std::nullopt;
      if (!channel) return refuse("pan: not an input");
      return {Pan{*channel, w[2], w[3]}, {}};
    }
    case 0xD0:
      // Each of the two bytes in a pairs word may use its low six bits only.
      if ((w[1] & ~0x3F3Fu) != 0 || (w[2] & ~0x3F3Fu) != 0) return refuse("start: pairs not valid");
      return {Start{w[1], w[2]}, {}};
  }
  // Reached only if kBlocks gains a code that has no case above.
  return refuse("unknown code " + hex(f.code));
}

}  // namespace

double from_fixed(uint32_t word) {
  // Moving bit 23 up to bit 31 lets the signed shift back copy the sign through the top byte. So
  // 0x800000 becomes -1.0 and 0x400000 becomes 0.5.
  const int32_t value = static_cast<int32_t>((word & kWordMask) << 8) >> 8;
  return value / 8388608.0;
}

bool is_input(uint32_t channel) { return channel >= 1 && channel <= 10; }
bool is_playback(uint32_t channel) { return channel >= 0x41 && channel <= 0x4A; }
bool is_bus(uint32_t channel) { return channel == 0x81 || channel == 0x82; }

// Each ring takes two words, inputs from word 1 and outputs from word 13, six rings each. The low
// byte of the first word belongs to the address, so sizes are multiples of 256. A ring number of 6
// or more gives 0.
uint32_t MainBlock::ring_size(bool output, unsigned n) const {
  return n < 6 ? words[(output ? 13 : 1) + 2 * n] & 0xFFFF00 : 0;
}

uint32_t MainBlock::ring_address(bool output, unsigned n) const {
  if (n >= 6) return 0;
  const unsigned i = (output ? 13 : 1) + 2 * n;
  // The address is split 8 + 24 bits: words 0x001012 and 0x345678 give address 0x12345678, and
  // ring_size reads 0x1000 from the first.
  return (words[i] & 0xFF) << 24 | (words[i + 1] & kWordMask);
}

uint32_t MainBlock::rate_dhz() const {
  switch (clock_source()) {
    case 0: return 320000;
    case 4: return 441000;
    case 8: return 480000;
    // The two high rates arrive in Hz and are scaled, 96000 becoming 960000, while a word such as
    // 441000 is already in 0.1 Hz and passes unchanged.
    case 12: return rate_word() == 96000 || rate_word() == 88200 ? rate_word() * 10 : rate_word();
    default: return 0;  // S/PDIF, ADAT, word clock
  }
}

std::optional<uint32_t> Routing::source_of(uint32_t destination) const {
  uint32_t word = 0;
  bool high = false;
  if (destination == 9 || destination == 10) {
    word = 11, high = destination == 9;
  } else if (is_playback(destination)) {
    // Two playback channels share a word, the odd-numbered one in the high byte: 0x43 gives word 2
    // high, and 0x44 gives word 2 low.
    word = (destination - 0x41) / 2 + 1, high = (destination - 0x41) % 2 == 0;
  } else if (is_bus(destination)) {
    word = 5, high = destination == 0x81;
  } else {
    return std::nullopt;
  }
  return high ? words[word] >> 8 : words[word] & 0xFF;
}

namespace {
// Input n sits at word n, and playback channels 0x41 to 0x4A at words 13 to 22. Bus 0x82 has no
// word in this message, so it yields nothing.
std::optional<uint32_t> mix_word(const std::array<uint32_t, 26>& words, uint32_t source) {
  if (is_input(source)) return words[source];
  if (is_playback(source)) return words[source - 0x41 + 13];
  if (source == 0x81) return words[25];
  return std::nullopt;
}
}  // namespace

std::optional<uint32_t> MonitorMix::left(uint32_t source) const {
  const auto word = mix_word(words, source);
  return word ? std::optional(*word >> 8) : std::nullopt;
}

std::optional<uint32_t> MonitorMix::right(uint32_t source) const {
  const auto word = mix_word(words, source);
  return word ? std::optional(*word & 0xFF) : std::nullopt;
}

// Bit 18 is cleared first, or the flag would add 0.125 to the gain. Both 0x200000 and 0x240000
// give 1.0.
double InputSection::trim() const { return (trim_word & ~0x40000u) / 2097152.0; }

ParseResult parse_message(std::span<const uint32_t> words) {
  if (words.empty()) return refuse("no words");
  // Checking every word first guarantees that the code taken from the header fits in 8 bits and
  // that no later step meets stray high bits.
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i] > kWordMask) return refuse("word " + std::to_string(i) + " is not a 24-bit DSP word");
  const uint32_t header = words[0];
  const uint32_t code = header >> 16;
  if (code >= 0x80 && code <= 0xBF) {
    if (words.size() != 1) return refuse("one-word " + hex(code) + " with " + std::to_string(words.size()) + " words");
    return parse_one_word(header);
  }
  const BlockFormat* format = block_format(code);
  if (format == nullptr) return refuse("unknown code " + hex(code));
  // The header count is compared with its own column, not with the real length, because the two
  // differ for the main block: 0xC0001B is its only valid header.
  if ((header & 0xFFFF) != format->header_count)
    return refuse(std::string(format->name) + ": header count " + std::to_string(header & 0xFFFF));
  if (words.size() != format->words)
    return refuse(std::string(format->name) + ": " + std::to_string(words.size()) + " words, not " +
                  std::to_string(format->words));
  return parse_block(*format, words);
}

std::string block_name(const Message& message) {
  // The visitor needs an overload for each alternative of Message, so a new message type fails to
  // compile until it is named here and in Keeper below.
  struct Namer {
    std::string operator()(const MainBlock&) const { return "main block"; }
    std::string operator()(const Routing&) const { return "routing"; }
    std::string operator()(const MonitorMix&) const { return "monitor mix"; }
    std::string operator()(const InputSection& m) const { return "input section " + channel_text(m.channel); }
    std::string operator()(const Compressor& m) const { return "compressor " + channel_text(m.channel); }
    std::string operator()(const Equaliser& m) const { return "equaliser " + channel_text(m.channel); }
    std::string operator()(const ChannelLevel& m) const { return "level " + channel_text(m.channel); }
    std::string operator()(const Pan& m) const { return "pan " + channel_text(m.channel); }
    std::string operator()(const ReverbSend& m) const { return "reverb send " + channel_text(m.channel); }
    std::string operator()(const Reverb&) const { return "reverb"; }
    std::string operator()(const ReverbTaps&) const { return "reverb taps"; }
    std::string operator()(const OneWord& m) const { return "one-word " + hex(m.code); }
    std::string operator()(const Start&) const { return "start"; }
  };
  return std::visit(Namer{}, message);
}

// The reason for each refusal is appended to refusals_, which grows with every bad message and is
// not cleared here.
bool DspState::apply(std::span<const uint32_t> words) {
  ParseResult parsed = parse_message(words);
  if (!parsed.message) {
    refusals_.push_back(std::move(parsed.refusal));
    return false;
  }
  // Messages with a channel replace only that channel's entry, and one-word messages only their
  // code's entry. A Start is accepted but leaves nothing stored.
  struct Keeper {
    DspState& s;
    void operator()(const MainBlock& m) { s.main_block_ = m; }
    void operator()(const Routing& m) { s.routing_ = m; }
    void operator()(const MonitorMix& m) { s.monitor_mix_ = m; }
    void operator()(const InputSection& m) { s.input_sections_[m.channel] = m; }
    void operator()(const Compressor& m) { s.compressors_[m.channel] = m; }
    void operator()(const Equaliser& m) { s.equalisers_[m.channel] = m; }
    void operator()(const ChannelLevel& m) { s.levels_[m.channel] = m; }
    void operator()(const Pan& m) { s.pans_[m.channel] = m; }
    void operator()(const ReverbSend& m) { s.sends_[m.channel] = m; }
    void operator()(const Reverb& m) { s.reverb_ = m; }
    void operator()(const ReverbTaps& m) { s.reverb_taps_ = m; }
    void operator()(const OneWord& m) { s.one_words_[m.code] = m.data; }
    void operator()(const Start&) {}
  };
  std::visit(Keeper{*this}, *parsed.message);
  return true;
}

// A refused message does not stop the run; those after it are still applied.
size_t DspState::apply_all(const std::vector<std::vector<uint32_t>>& messages) {
  size_t refused = 0;
  for (const auto& words : messages) refused += apply(words) ? 0 : 1;
  return refused;
}

size_t DspState::apply_all(const std::vector<DspMessage>& messages) {
  size_t refused = 0;
  for (const auto& message : messages) refused += apply(message.words) ? 0 : 1;
  return refused;
}

std::optional<uint32_t> DspState::one_word(uint32_t code) const {
  // An empty result means no such message was applied, which differs from one applied with data 0.
  auto it = one_words_.find(code);
  return it == one_words_.end() ? std::nullopt : std::optional(it->second);
}

}  // namespace sim::dsp
