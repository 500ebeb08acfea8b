// Control identifiers: the 32-bit names of every setting and reading of a
// card, shared by the service, the client access library, the audio drivers,
// the card manager and the mixer panels.
//
// An identifier is channel << 16 | block << 8 | parameter, bits 24-31 zero.
// The channel is 0 for card-wide settings, 0x01-0x0A for inputs 1 to 10,
// 0x41-0x4A for playback channels 1 to 10, 0x81/0x82 for the monitor buses
// and 0xFF for card-wide DSP blocks, whose parameter is the word index in the
// block's DSP message (0 = header word).
#pragma once

#include <cstdint>

namespace quen {

using ControlId = uint32_t;

constexpr ControlId control_id(uint32_t channel, uint32_t block, uint32_t parameter) {
  return (channel & 0xFF) << 16 | (block & 0xFF) << 8 | (parameter & 0xFF);
}
constexpr uint32_t control_channel(ControlId id) { return (id >> 16) & 0xFF; }
constexpr uint32_t control_block(ControlId id) { return (id >> 8) & 0xFF; }
constexpr uint32_t control_parameter(ControlId id) { return id & 0xFF; }

// The identifier class: the identifier with its parameter byte cleared. A
// control item answers the identifiers of its class. Bits 24-31 are kept, so
// an identifier with any of them set matches no item.
constexpr ControlId control_class(ControlId id) { return id & ~0xFFu; }
constexpr bool is_well_formed(ControlId id) { return (id >> 24) == 0; }

// ---- Channels --------------------------------------------------------------

inline constexpr uint32_t CHANNEL_CARD_WIDE = 0x00;
inline constexpr uint32_t CHANNEL_FIRST_INPUT = 0x01;
inline constexpr uint32_t CHANNEL_LAST_INPUT = 0x0A;
inline constexpr uint32_t CHANNEL_FIRST_OUTPUT = 0x41;
inline constexpr uint32_t CHANNEL_LAST_OUTPUT = 0x4A;
inline constexpr uint32_t CHANNEL_MONITOR_BUS_1 = 0x81;
inline constexpr uint32_t CHANNEL_MONITOR_BUS_2 = 0x82;
inline constexpr uint32_t CHANNEL_DSP_BLOCK = 0xFF;

// Input n and playback (output) channel n, n = 1 to 10.
constexpr uint32_t input_channel(uint32_t n) { return n; }
constexpr uint32_t output_channel(uint32_t n) { return 0x40 + n; }
constexpr bool is_input_channel(uint32_t channel) {
  return channel >= CHANNEL_FIRST_INPUT && channel <= CHANNEL_LAST_INPUT;
}
constexpr bool is_output_channel(uint32_t channel) {
  return channel >= CHANNEL_FIRST_OUTPUT && channel <= CHANNEL_LAST_OUTPUT;
}
constexpr bool is_monitor_bus(uint32_t channel) {
  return channel == CHANNEL_MONITOR_BUS_1 || channel == CHANNEL_MONITOR_BUS_2;
}

// ---- Blocks (bits 8-15) ------------------------------------------------------

inline constexpr uint32_t BLOCK_INPUT_SECTION = 0x01;  // per input: parameters 1-7
inline constexpr uint32_t BLOCK_COMPRESSOR = 0x02;     // inputs 1-4: parameters 1-5
inline constexpr uint32_t BLOCK_EQUALISER = 0x03;      // inputs 1-4: parameters 1-5
inline constexpr uint32_t BLOCK_FADER = 0x04;          // fader gain 0-67
inline constexpr uint32_t BLOCK_PAN = 0x05;            // 0 left .. 127 right
inline constexpr uint32_t BLOCK_MUTE = 0x06;
inline constexpr uint32_t BLOCK_REVERB = 0x07;         // card-wide: parameters 1-6
inline constexpr uint32_t BLOCK_AUX_SOURCE = 0x08;     // card-wide: auxiliary outputs 1-3
inline constexpr uint32_t BLOCK_INPUT_SOURCE = 0x21;   // inputs 3 and 4
inline constexpr uint32_t BLOCK_STEREO_LINK = 0x22;    // inputs 1, 3, 5, 7, 9
inline constexpr uint32_t BLOCK_METER_POINT = 0x23;
inline constexpr uint32_t BLOCK_OUTPUT_LEVEL = 0x2E;   // -10 dBV / +4 dBu
inline constexpr uint32_t BLOCK_REVERB_SEND = 0x41;
inline constexpr uint32_t BLOCK_PEAK = 0x51;           // per-client peak of an input or output
inline constexpr uint32_t BLOCK_BUS_PEAK = 0x52;       // per-client peak of a monitor bus
inline constexpr uint32_t BLOCK_SIGNAL_STATE = 0x59;   // channel 0: card status word
inline constexpr uint32_t BLOCK_ROUTING = 0x60;        // parameter = destination channel
inline constexpr uint32_t BLOCK_DIAGNOSTICS = 0x62;    // one-word message 0x89, any channel
inline constexpr uint32_t BLOCK_MONITOR_MIX = 0xC4;    // per source: 1 gain, 2 pan, 3 on

// Monitor mix parameters of a source channel.
inline constexpr uint32_t MONITOR_GAIN = 1;
inline constexpr uint32_t MONITOR_PAN = 2;
inline constexpr uint32_t MONITOR_ON = 3;

// Input section parameters (block 0x01, inputs 1-10).
inline constexpr uint32_t INPUT_REFERENCE_LEVEL = 1;  // 0-2
inline constexpr uint32_t INPUT_GAIN = 2;             // gain code 0-46
inline constexpr uint32_t INPUT_SIGNAL = 3;           // signal indicator, set by the service
inline constexpr uint32_t INPUT_TRIM = 4;             // 0-48, 24 = 0 dB
inline constexpr uint32_t INPUT_OPTION = 5;           // 0 or 1, kept only
inline constexpr uint32_t INPUT_ALT_GAIN = 6;         // gain code 0-36
inline constexpr uint32_t INPUT_GUITAR = 7;           // inputs 7 and 8 only, kept only

// Compressor parameters (block 0x02, inputs 1-4).
inline constexpr uint32_t COMPRESSOR_THRESHOLD = 1;  // 0-72
inline constexpr uint32_t COMPRESSOR_RATIO = 2;      // 0-36
inline constexpr uint32_t COMPRESSOR_ATTACK = 3;     // 0-44
inline constexpr uint32_t COMPRESSOR_RELEASE = 4;    // 0-43
inline constexpr uint32_t COMPRESSOR_BYPASS = 5;

// Equaliser parameters (block 0x03, inputs 1-4).
inline constexpr uint32_t EQ_TREBLE = 1;  // 0-48, 24 = 0 dB
inline constexpr uint32_t EQ_BASS = 2;
inline constexpr uint32_t EQ_MIDDLE = 3;
inline constexpr uint32_t EQ_MIDDLE_FREQUENCY = 4;  // 0-42
inline constexpr uint32_t EQ_BYPASS = 5;

// Reverb parameters (0x0701-0x0706, card-wide).
inline constexpr uint32_t REVERB_DECAY = 1;    // 0-53
inline constexpr uint32_t REVERB_LEVEL = 2;    // 0-100
inline constexpr uint32_t REVERB_DAMPING = 3;  // 0-100
inline constexpr uint32_t REVERB_BYPASS = 5;   // 0 or 1
inline constexpr uint32_t REVERB_ROOM = 6;     // 0-2

// Card-wide DSP blocks (channel 0xFF): the block is the DSP message code.
inline constexpr ControlId OUTPUT_LEVEL_BITS = 0xFF8400;
inline constexpr ControlId OPTION_BITS = 0xFF8500;  // parameters 1-4: bits 0-3
inline constexpr ControlId HIGH_RATE_FLAG = 0xFF8800;
inline constexpr ControlId MIRA_OPTION_WORD = 0xFF9600;
inline constexpr ControlId MAIN_BLOCK_WORDS = 0xFFC000;     // parameter = word 0-62
inline constexpr ControlId MONITOR_MIX_WORDS = 0xFFC400;    // parameter = word 0-25
inline constexpr ControlId ROUTING_WORDS = 0xFFC500;        // parameter = word 0-13

// ---- Card-wide settings and readings ----------------------------------------

inline constexpr ControlId SET_CARD_SYNC_MODE = 0x2601;    // clock code 0-9
inline constexpr ControlId SET_CARD_SAMPLE_RATE = 0x2602;  // 0.1 Hz, not 0
inline constexpr ControlId SET_SPDIF_PROFESSIONAL = 0x2801;
inline constexpr ControlId SET_PANEL_CARD = 0x2901;        // the card the panels show
inline constexpr ControlId SET_DSP_BUFFER_SIZE = 0x2A01;   // 32-2048 samples
inline constexpr ControlId ASIO_OPTION_FIRST = 0x2A02;     // 0x2A02-0x2A09 kept only
inline constexpr ControlId DIRECTSOUND_BUFFER = 0x2A07;    // 64-6400
inline constexpr ControlId ASIO_OPTION_LAST = 0x2A09;
inline constexpr ControlId MTC_ENABLE = 0x2A0A;
inline constexpr ControlId MTC_SAMPLE_RATE = 0x2A0B;       // 0.01 Hz
inline constexpr ControlId MTC_DROP_FRAME = 0x2A0C;
inline constexpr ControlId MTC_FRAME_RATE = 0x2A0D;
inline constexpr ControlId PANEL_OPTION_FIRST = 0x2A1A;    // 0x2A1A-0x2A1E kept only
inline constexpr ControlId PANEL_OPTION_LAST = 0x2A1E;
inline constexpr ControlId PANEL_OPTION_2B01 = 0x2B01;
inline constexpr ControlId PANEL_OPTION_2B02 = 0x2B02;
inline constexpr ControlId SELECT_CLIENT_CARD = 0x2C01;    // per client
inline constexpr ControlId SHOW_RATE_ERRORS = 0x2D01;
inline constexpr ControlId SET_OUTPUT_LEVELS = 0x2E01;     // all of outputs 1-4 at once
inline constexpr ControlId GET_MEASURED_RATE = 0x5401;     // 0.1 Hz, read only
inline constexpr ControlId GET_DRIVER_VERSION = 0x5601;    // read only
inline constexpr ControlId GET_DSP_VERSION = 0x5701;
inline constexpr ControlId CARD_SUB_TYPE = 0x5702;
inline constexpr ControlId NOVA_STATUS_FLAG = 0x5703;
inline constexpr ControlId REFUSED_CONTROL = 0x5704;       // always refused with 12
inline constexpr ControlId STATUS_BLOCK_A = 0x5800;        // words 0x01-0x1B, per client
inline constexpr ControlId STATUS_BLOCK_B = 0x5820;        // words 0x21-0x3B
inline constexpr ControlId STATUS_BLOCK_C = 0x5860;        // words 0x61-0x7B
inline constexpr ControlId STATUS_HOLD = 0x58FD;
inline constexpr ControlId GET_CLOCK_PERIOD_COUNT = 0x58FE;
inline constexpr ControlId CLEAR_STATUS = 0x58FF;
inline constexpr ControlId CARD_STATUS = 0x5901;           // channel 0; channels: signal states
inline constexpr ControlId DIAGNOSTICS = 0x6201;           // low 16 bits of message 0x89
inline constexpr ControlId NOVA_OPTION = 0x6301;           // 0-31, message 0x8A

// Request 7 with this value stops the service; it names no control.
inline constexpr ControlId STOP_SERVICE = 0xEEEEEEEE;

inline constexpr uint32_t DRIVER_VERSION = 1805;  // shown as 7.13
inline constexpr uint32_t DSP_BUFFER_SIZE_MIN = 32;
inline constexpr uint32_t DSP_BUFFER_SIZE_MAX = 2048;
inline constexpr uint32_t DSP_BUFFER_SIZE_DEFAULT = 512;

// Clock codes, the values of SET_CARD_SYNC_MODE.
inline constexpr uint32_t CLOCK_32K = 0;
inline constexpr uint32_t CLOCK_44K1 = 1;
inline constexpr uint32_t CLOCK_48K = 2;
inline constexpr uint32_t CLOCK_SPDIF = 3;
inline constexpr uint32_t CLOCK_96K = 4;
inline constexpr uint32_t CLOCK_ADAT = 5;
inline constexpr uint32_t CLOCK_WORD = 6;
inline constexpr uint32_t CLOCK_WORD_96K = 7;
inline constexpr uint32_t CLOCK_WORD_2X = 8;
inline constexpr uint32_t CLOCK_88K2 = 9;

}  // namespace quen
