// Control identifiers, DSP fixed point, message lengths and card types.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "card_type.h"
#include "quen/card_types.h"
#include "quen/control_id.h"
#include "quen/mailbox.h"

namespace {

using namespace quen;
using quenalto::card_type_from_subsystem;
using quenalto::settle_card_type;

// An identifier packs channel, block and parameter into its three low bytes, so 0x4AC403 splits
// into 0x4A, 0xC4 and 0x03. Its class is the same number with only the parameter byte cleared.
TEST(ControlId, FieldsAndClass) {
  struct Case {
    ControlId id;
    uint32_t channel, block, parameter;
    ControlId identifier_class;
  } cases[] = {
      {SET_CARD_SYNC_MODE, 0x00, 0x26, 0x01, 0x2600},
      {0x0A0401, 0x0A, 0x04, 0x01, 0x0A0400},       // fader of input 10
      {0x4AC403, 0x4A, 0xC4, 0x03, 0x4AC400},       // monitor switch of playback 10
      {0xFFC01A, 0xFF, 0xC0, 0x1A, MAIN_BLOCK_WORDS},
      {0x820401, 0x82, 0x04, 0x01, 0x820400},
      {0x00000000, 0, 0, 0, 0},
      {STOP_SERVICE, 0xEE, 0xEE, 0xEE, 0xEEEEEE00},  // keeps its top byte: no item's class
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id);
    EXPECT_EQ(control_channel(c.id), c.channel);
    EXPECT_EQ(control_block(c.id), c.block);
    EXPECT_EQ(control_parameter(c.id), c.parameter);
    EXPECT_EQ(control_class(c.id), c.identifier_class);
    // Only STOP_SERVICE has a non-zero top byte, and that alone makes it ill-formed.
    EXPECT_EQ(is_well_formed(c.id), c.id != STOP_SERVICE);
    // The three fields do not carry the top byte, so only a well-formed id can be rebuilt from
    // them.
    if (is_well_formed(c.id)) {
      EXPECT_EQ(control_id(c.channel, c.block, c.parameter), c.id);
    }
  }
}

// The rows sit on both ends of each range and just outside them: inputs are 0x01 to 0x0A, outputs
// 0x41 to 0x4A and monitor buses 0x81 to 0x82. Neighbours such as 0x0B, 0x40 and 0x83 belong to no
// kind.
TEST(ControlId, ChannelKinds) {
  struct Case {
    uint32_t channel;
    bool input, output, bus;
  } cases[] = {
      {0x00, false, false, false}, {0x01, true, false, false},  {0x0A, true, false, false},
      {0x0B, false, false, false}, {0x40, false, false, false}, {0x41, false, true, false},
      {0x4A, false, true, false},  {0x4B, false, false, false}, {0x81, false, false, true},
      {0x82, false, false, true},  {0x83, false, false, false}, {0xFF, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(is_input_channel(c.channel), c.input);
    EXPECT_EQ(is_output_channel(c.channel), c.output);
    EXPECT_EQ(is_monitor_bus(c.channel), c.bus);
  }
  // Inputs and outputs are numbered from 1, so output 10 is 0x40 + 10 = 0x4A.
  EXPECT_EQ(input_channel(7), 0x07u);
  EXPECT_EQ(output_channel(1), 0x41u);
  EXPECT_EQ(output_channel(10), 0x4Au);
}

// The value is scaled by 2^23, rounded and kept as a 24-bit two's complement word: 0.5 becomes
// 4194304 or 0x400000, and -0.5 becomes 0xC00000. Halves round upwards, so -0.5 steps must give 0;
// std::round goes away from zero and would give 0xFFFFFF. NaN fails every comparison with the
// limits, so clamping alone does not settle it, and the expected word is 0.
TEST(DspFixed, ClampsRoundsAndWrapsToTwentyFourBits) {
  struct Case {
    double value;
    uint32_t word;
  } cases[] = {
      {0.0, 0x000000},
      {0.5, 0x400000},
      {-0.5, 0xC00000},
      {-1.0, 0x800000},
      {-3.0, 0x800000},                  // clamped below
      {0.99999988079071, 0x7FFFFF},      // the largest value
      {1.0, 0x7FFFFF},                   // clamped above
      {1e9, 0x7FFFFF},
      {1.0 / 8388608, 0x000001},         // one step
      {0.4 / 8388608, 0x000000},         // under half a step rounds down
      {0.5 / 8388608, 0x000001},         // half a step rounds up
      {-0.5 / 8388608, 0x000000},        // -0.5 steps rounds up to 0
      {-0.6 / 8388608, 0xFFFFFF},        // -0.6 steps rounds to -1
      {-1.0 / 8388608, 0xFFFFFF},
      {std::numeric_limits<double>::infinity(), 0x7FFFFF},
      {-std::numeric_limits<double>::infinity(), 0x800000},
      {std::nan(""), 0x000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(dsp_fixed(c.value), c.word);
  }
}

// One-word messages use their low bits for data, so 0x830102 has length 1 and not 0x102. In block
// messages the low bits hold the word count, header included: 0xC5000E is 14 words. A length of 0
// ends the walk through a mailbox, as ScriptedCard does when it reads a MOB.
TEST(DspMessage, LengthInTheMailbox) {
  struct Case {
    uint32_t header, length;
  } cases[] = {
      {0x830102, 1},           // stop: data in the low 16 bits
      {0x860003, 1},           // input source and stereo link are one word too
      {0x870155, 1},
      {0x8B0010, 1},
      {0x960001, 1},
      {0xBF1234, 1},
      {MAIN_BLOCK_HEADER, 63},  // travels as 63 words whatever its header says
      {0xC5000E, 14},
      {0xC70006, 6},
      {0xD00003, 3},
      {0x000000, 0},            // the terminator
      {0xCC0000, 0},            // a block of no words starts nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.header);
    EXPECT_EQ(message_length(c.header), c.length);
  }
  EXPECT_EQ(dsp_header(MSG_ROUTING, 14), 0xC5000Eu);
  // A mailbox word holds the 24-bit DSP word in its upper bits. Writing shifts left by 8, and
  // reading drops the low byte, here 0x7F.
  EXPECT_EQ(to_mailbox_word(0xC5000E), 0xC5000E00u);
  EXPECT_EQ(from_mailbox_word(0xC5000E7F), 0xC5000Eu);
}

// The type is settled in two steps: the subsystem id and the nova probe pick a first type, then
// the status word refines it. For 0x7F32 without the probe, bit 22 chooses CARD_QUEN_SOLA over
// CARD_QUEN_ALTO_PLUS and bit 14 sets sub_type; with neither bit the card has no ADAT port. With
// the probe, the same id stays CARD_VIREO_NOVA even though bit 22 is set.
TEST(CardType, FromSubsystemThenFromTheStatusWord) {
  constexpr uint32_t kBit14 = 1u << 14, kBit22 = 1u << 22;
  struct Case {
    uint32_t subsystem;
    bool nova_probe;
    uint32_t status_word;
    uint32_t type;
    bool sub_type, no_adat;
  } cases[] = {
      {0x7F31, false, kBit22, CARD_QUEN_MIRA, false, false},
      {0x7F33, false, 0, CARD_MIRA_V2, false, false},
      {0x7F32, false, kBit22 | kBit14, CARD_QUEN_SOLA, true, false},
      {0x7F32, false, kBit14, CARD_QUEN_ALTO_PLUS, true, false},
      {0x7F32, false, 0, CARD_QUEN_ALTO_PLUS, false, true},
      {0x7F32, true, kBit22, CARD_VIREO_NOVA, false, false},
      {0x7F34, false, kBit22, CARD_VIREO_KAPPA, false, false},
      {0x7F35, false, 0, CARD_VIREO_DUO, false, false},
      {0x7F35, false, kBit22, CARD_VIREO_KAPPA, false, false},
      {0x1234, false, kBit22, CARD_QUEN_ALTO, false, false},  // unknown cards are Quen Alto
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.subsystem << " " << c.status_word);
    const auto settled = settle_card_type(card_type_from_subsystem(c.subsystem, c.nova_probe), c.status_word);
    EXPECT_EQ(settled.type, c.type);
    EXPECT_EQ(settled.sub_type, c.sub_type);
    EXPECT_EQ(settled.no_adat_port, c.no_adat);
  }
}

// The loop steps through the codes by one, so each number from CARD_QUEN_ALTO to CARD_VIREO_NOVA
// needs an entry; a gap would fail here.
TEST(CardType, ModelsOfEachCode) {
  for (uint32_t code = CARD_QUEN_ALTO; code <= CARD_VIREO_NOVA; ++code) {
    const CardTypeInfo* info = card_type_info(code);
    // This is an ASSERT because the next line dereferences info.
    ASSERT_NE(info, nullptr) << code;
    EXPECT_EQ(info->code, code);
  }
  EXPECT_EQ(card_type_info(0), nullptr);
  EXPECT_EQ(card_type_info(9), nullptr);  // a client-only code
  EXPECT_EQ(card_type_info(CARD_QUEN_SOLA)->family, FirmwareFamily::QuenAltoPlus);
  EXPECT_EQ(card_type_info(CARD_VIREO_KAPPA)->pairs, 3u);
  EXPECT_FALSE(card_type_info(CARD_MIRA_V2)->midi_port);
}

}  // namespace
