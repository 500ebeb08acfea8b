// One card of a simulated PC: its PCI identity, what its DSP reports, and what
// its converters are connected to.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace sim {

// The board behind subsystem id 0x7F32, which two card lines share.
enum class Board { Standard, AltoPlus, Nova };

inline constexpr unsigned kPairs = 6;  // ring pairs of the card buffer block

// The digital inputs that can carry a clock, and what each receives: a
// sample rate in Hz, or 0 for nothing (no cable, or no signal on it).
enum class DigitalInput { Spdif, Adat, WordClock };
inline constexpr unsigned kDigitalInputs = 3;
using DigitalInputs = std::array<uint32_t, kDigitalInputs>;
// The guitar jacks of a Vireo Nova's inputs 7 and 8: whether an instrument is
// plugged in. The card reports jack n in status bit 13 + n.
inline constexpr unsigned kGuitarJacks = 2;
inline constexpr unsigned kFirstGuitarJackInput = 7;
inline constexpr unsigned kFirstGuitarStatusBit = 13;
using GuitarJacks = std::array<bool, kGuitarJacks>;
inline GuitarJacks guitar_jacks_of(uint32_t status_bits) {
  GuitarJacks jacks{};
  for (unsigned j = 0; j < kGuitarJacks; ++j) jacks[j] = (status_bits >> (kFirstGuitarStatusBit + j) & 1) != 0;
  return jacks;
}

inline constexpr uint32_t kMinDigitalRateHz = 8000;
inline constexpr uint32_t kMaxDigitalRateHz = 192000;

// "spdif", "adat", "wordclock".
std::string_view digital_input_name(DigitalInput input);
std::optional<DigitalInput> digital_input_named(std::string_view name);
// "none" or 0: nothing; a whole number of Hz within 8000-192000.
std::optional<uint32_t> digital_rate(std::string_view text);
inline constexpr uint16_t kSharedSubsystemId = 0x7F32;

// What feeds an input converter pair.
struct InputSource {
  enum class Kind { Silence, Tone, File, Loopback };
  Kind kind = Kind::Silence;
  double frequency_hz = 0;        // Tone
  double level_dbfs = 0;          // Tone, at most 0
  std::filesystem::path file;     // File: a sound file (any format libsndfile reads)
  unsigned output_pair = 0;       // Loopback: the output pair (0-based) of the same card
};

// Where an output converter pair goes.
struct OutputSink {
  enum class Kind { None, File };
  Kind kind = Kind::None;
  std::filesystem::path file;     // File: a 24-bit stereo WAV file, written while the pair plays
};

// What feeds the card's MIDI input.
struct MidiSource {
  enum class Kind { None, Loopback, File };
  Kind kind = Kind::None;
  std::filesystem::path file;     // File: a standard MIDI file, played over and over in its own time
};

// Where the card's MIDI output goes besides the log.
struct MidiSink {
  enum class Kind { None, File, Raw };
  Kind kind = Kind::None;
  std::filesystem::path file;     // File: a standard MIDI file with the times; Raw: the bytes alone
};

struct CardConfig {
  unsigned slot = 0;  // PCI device number on bus 0
  uint16_t vendor_id = 0xDF1C;
  uint16_t device_id = 0x0301;
  uint16_t subsystem_vendor_id = 0xDF1C;
  uint16_t subsystem_id = 0x7F30;
  uint8_t revision = 1;
  Board board = Board::Standard;

  uint32_t status_bits = 0;      // bits 1-23 reported in MIB word 16 (bit 0 is the DSP's own)
  uint32_t dsp_version = 0x0102; // MIB word 14
  DigitalInputs digital_inputs{48000, 48000, 48000};  // by DigitalInput

  std::array<InputSource, kPairs> inputs{};
  std::array<OutputSink, kPairs> outputs{};
  MidiSource midi_in{};
  MidiSink midi_out{};

  bool timecode_running = true;  // the time code the DSP reports
  uint32_t timecode_start = 0;   // its position at firmware start, in sample frames

  bool nova_board() const { return subsystem_id == kSharedSubsystemId && board == Board::Nova; }
};

}  // namespace sim
