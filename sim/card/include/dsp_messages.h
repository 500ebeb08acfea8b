// What the DSP understands of the messages the host sends it: each message
// format decoded into typed fields, with a refusal for words that do not
// form a valid message, and the settings the DSP holds once it has applied a
// sequence of them ("which level word does output 3 have", "equaliser of
// input 2").
//
// Channels are named as the host names them: inputs 1-10, playback channels
// 0x41-0x4A, monitor buses 0x81 and 0x82. The messages carry the channel
// less one.
//
// Formats (words after the header; every word is a 24-bit DSP word):
//   0xC0 main block     63 words: 1-24 ring sizes and bus addresses, 25 clock,
//                       26 rate, 27-62 zero
//   0xC4 monitor mix    26 words: L << 8 | R gains of inputs (1-10),
//                       playback channels (13-22) and bus 1 (25)
//   0xC5 routing        14 words: two 8-bit source codes per word
//   0xC7 compressor     6 words: channel << 8 | bypass, threshold, ratio,
//                       attack, release
//   0xC8 equaliser      17 words: channel << 8 | bypass, then five
//                       coefficients per band: high shelf, peaking, low shelf
//   0xCA reverb taps    53 words
//   0xCB reverb         11 words: decay gain, two wet levels, four damping
//                       coefficients, modulation depth, oscillator, bypass
//   0xCC input section  4 words: channel, gain byte and reference level, trim
//   0xCD channel level  3 words: channel << 8 | meter point, level
//   0xCE reverb send    3 words: channel, send
//   0xCF pan            4 words: channel, left, right
//   0xD0 start          3 words: pairs, flag-1 pairs
//   0x83-0x96           one word, data in the low 16 bits
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace sim {

struct DspMessage;

namespace dsp {

// A 1.23 fixed-point DSP word as a number (-1.0 to just under 1.0).
double from_fixed(uint32_t word);

// Host channel numbers of each kind.
bool is_input(uint32_t channel);
bool is_playback(uint32_t channel);
bool is_bus(uint32_t channel);

struct MainBlock {
  std::array<uint32_t, 63> words{};  // words[0] is the header

  uint32_t clock_source() const { return words[25] & 0xF; }
  bool professional() const { return (words[25] & 0x80) != 0; }
  uint32_t rate_word() const { return words[26]; }
  // Ring size in bytes and bus address of input (false) or output (true) ring n.
  uint32_t ring_size(bool output, unsigned n) const;
  uint32_t ring_address(bool output, unsigned n) const;
  // The sample rate in 0.1 Hz the clock word asks for; 0 for an external
  // clock. With source 12 the rate word holds 96000 or 88200 (Hz) for the
  // two high rates, any other value a rate in 0.1 Hz.
  uint32_t rate_dhz() const;
};

struct Routing {
  std::array<uint32_t, 14> words{};  // words[0] is the header
  // The source code of a destination: 9 and 10, 0x41-0x4A, 0x81 and 0x82.
  std::optional<uint32_t> source_of(uint32_t destination) const;
};

struct MonitorMix {
  std::array<uint32_t, 26> words{};
  // Left and right gain bytes of a source (inputs, playback channels, bus 1).
  std::optional<uint32_t> left(uint32_t source) const;
  std::optional<uint32_t> right(uint32_t source) const;
};

struct InputSection {
  uint32_t channel = 0;
  uint32_t gain_byte = 0;        // bits 0-7 of word 2
  uint32_t reference_level = 0;  // bits 8-9 of word 2, 0-2
  bool gain_changed = false;     // bit 16
  bool level_changed = false;    // bit 17
  uint32_t trim_word = 0;        // word 3
  // Trim as a linear gain (2^21 is unity; bit 18 is a flag, not gain).
  double trim() const;
};

struct Compressor {
  uint32_t channel = 0;
  uint32_t bypass = 0;
  uint32_t threshold = 0, ratio = 0, attack = 0, release = 0;  // words 2-5
};

struct Biquad {
  uint32_t a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;  // each divided by 2 a0
  bool operator==(const Biquad&) const = default;
};

struct Equaliser {
  uint32_t channel = 0;
  uint32_t bypass = 0;
  Biquad high_shelf, peaking, low_shelf;  // words 2-6, 7-11, 12-16
};

struct ChannelLevel {
  uint32_t channel = 0;
  bool post_fader = false;  // meter point
  uint32_t level_word = 0;
  // The fader gain, 2^22 being unity; 0 when muted or off.
  double gain() const { return level_word / 4194304.0; }
};

struct Pan {
  uint32_t channel = 0;
  uint32_t left_word = 0, right_word = 0;
  double left() const { return from_fixed(left_word); }
  double right() const { return from_fixed(right_word); }
};

struct ReverbSend {
  uint32_t channel = 0;
  uint32_t send_word = 0;
  double send() const { return from_fixed(send_word); }
};

struct Reverb {
  std::array<uint32_t, 11> words{};
  bool bypass() const { return words[10] != 0; }
};

struct ReverbTaps {
  std::array<uint32_t, 53> words{};
};

// A one-word message: code 0x83-0x96, its data the low 16 bits.
struct OneWord {
  uint32_t code = 0;
  uint32_t data = 0;
};

struct Start {
  uint32_t pairs = 0;  // inputs << 8 | outputs
  uint32_t flag1 = 0;
};

using Message = std::variant<MainBlock, Routing, MonitorMix, InputSection, Compressor, Equaliser, ChannelLevel, Pan,
                             ReverbSend, Reverb, ReverbTaps, OneWord, Start>;

struct ParseResult {
  std::optional<Message> message;  // set when the words form a valid message
  std::string refusal;             // why they do not
};

// One message: its words as DSP words, header first.
ParseResult parse_message(std::span<const uint32_t> words);

// A short name of what a message sets: "main block", "routing", "level 0x41",
// "equaliser 3", "one-word 0x87", ... One name per DSP block of a card.
std::string block_name(const Message& message);

// The settings the DSP holds: the last message it took for each block.
class DspState {
 public:
  // Applies one message; false when it does not parse (the reason is kept
  // and nothing changes).
  bool apply(std::span<const uint32_t> words);
  // Applies each message, oldest first; returns how many were refused.
  size_t apply_all(const std::vector<std::vector<uint32_t>>& messages);
  size_t apply_all(const std::vector<DspMessage>& messages);

  const MainBlock* main_block() const { return main_block_ ? &*main_block_ : nullptr; }
  const Routing* routing() const { return routing_ ? &*routing_ : nullptr; }
  const MonitorMix* monitor_mix() const { return monitor_mix_ ? &*monitor_mix_ : nullptr; }
  const Reverb* reverb() const { return reverb_ ? &*reverb_ : nullptr; }
  const ReverbTaps* reverb_taps() const { return reverb_taps_ ? &*reverb_taps_ : nullptr; }
  const InputSection* input_section(uint32_t channel) const { return find(input_sections_, channel); }
  const Compressor* compressor(uint32_t channel) const { return find(compressors_, channel); }
  const Equaliser* equaliser(uint32_t channel) const { return find(equalisers_, channel); }
  const ChannelLevel* level(uint32_t channel) const { return find(levels_, channel); }
  const Pan* pan(uint32_t channel) const { return find(pans_, channel); }
  const ReverbSend* reverb_send(uint32_t channel) const { return find(sends_, channel); }
  // The data of the last one-word message of a code.
  std::optional<uint32_t> one_word(uint32_t code) const;
  const std::vector<std::string>& refusals() const { return refusals_; }

 private:
  template <typename T>
  static const T* find(const std::map<uint32_t, T>& map, uint32_t channel) {
    auto it = map.find(channel);
    return it == map.end() ? nullptr : &it->second;
  }

  std::optional<MainBlock> main_block_;
  std::optional<Routing> routing_;
  std::optional<MonitorMix> monitor_mix_;
  std::optional<Reverb> reverb_;
  std::optional<ReverbTaps> reverb_taps_;
  std::map<uint32_t, InputSection> input_sections_;
  std::map<uint32_t, Compressor> compressors_;
  std::map<uint32_t, Equaliser> equalisers_;
  std::map<uint32_t, ChannelLevel> levels_;
  std::map<uint32_t, Pan> pans_;
  std::map<uint32_t, ReverbSend> sends_;
  std::map<uint32_t, uint32_t> one_words_;
  std::vector<std::string> refusals_;
};

}  // namespace dsp
}  // namespace sim
