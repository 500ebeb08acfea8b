// Reading the machine description: every key, the default machine, and a
// clear error naming the file and line for each kind of damage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "machine_description.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

TEST(MachineDescription, ReadsEveryKeyOfACard) {
  // The header is [Card7] but the slot is 5, so the two must not be mixed up; the capitals in
  // Card7 and Nova check that case is ignored.
  const char* text = R"(
[machine]
clock_rate = 8
[Card7]
slot = 5
subsystem_id = 0x7F32
board = Nova
vendor_id = 0x1234
device_id = 0x5678
subsystem_vendor_id = 0xDF1C
revision = 3
status_bits = 0x405004
dsp_version = 0x0204
external_rate = 96000
adat_in = none
wordclock_in = 44100
input1 = tone 997.5 -3.5
input2 = file sounds/in put.wav
input3 = loopback 6
input4 = silence
output2 = file /abs/out.wav
output3 = none
midi_in = loopback
midi_out = raw midi/out.bin
timecode = stopped
timecode_start = 4000000000
)";
  // The base directory need not exist, since parsing only joins paths and opens none of the files.
  auto d = parse_machine_description(text, "m.ini", "/base");
  EXPECT_EQ(d.clock_rate, 8);
  ASSERT_EQ(d.cards.size(), 1u);
  const CardConfig& c = d.cards[0];
  EXPECT_EQ(c.slot, 5u);
  EXPECT_EQ(c.subsystem_id, 0x7F32);
  // Needs both the shared subsystem id and the board key to have been read.
  EXPECT_TRUE(c.nova_board());
  EXPECT_EQ(c.vendor_id, 0x1234);
  EXPECT_EQ(c.device_id, 0x5678);
  EXPECT_EQ(c.revision, 3);
  EXPECT_EQ(c.status_bits, 0x405004u);
  EXPECT_EQ(c.dsp_version, 0x0204u);
  // S/PDIF has no key of its own and takes 96000; "none" gives ADAT 0, and word clock keeps its
  // 44100.
  EXPECT_EQ(c.digital_inputs, (DigitalInputs{96000, 0, 44100})) << "external_rate, unless the input's own key says";
  EXPECT_EQ(c.inputs[0].kind, InputSource::Kind::Tone);
  EXPECT_EQ(c.inputs[0].frequency_hz, 997.5);
  EXPECT_EQ(c.inputs[0].level_dbfs, -3.5);
  EXPECT_EQ(c.inputs[1].kind, InputSource::Kind::File);
  // The space belongs to the name, and the relative path is joined to the base.
  EXPECT_EQ(c.inputs[1].file, fs::path("/base/sounds/in put.wav"));
  EXPECT_EQ(c.inputs[2].kind, InputSource::Kind::Loopback);
  // Pair 6 in the text is index 5 here.
  EXPECT_EQ(c.inputs[2].output_pair, 5u);
  EXPECT_EQ(c.inputs[3].kind, InputSource::Kind::Silence);
  EXPECT_EQ(c.inputs[4].kind, InputSource::Kind::Silence) << "unnamed inputs are silent";
  EXPECT_EQ(c.outputs[0].kind, OutputSink::Kind::None);
  // An absolute path is kept as written, without the base.
  EXPECT_EQ(c.outputs[1].file, fs::path("/abs/out.wav"));
  EXPECT_EQ(c.midi_in.kind, MidiSource::Kind::Loopback);
  EXPECT_EQ(c.midi_out.kind, MidiSink::Kind::Raw);
  EXPECT_EQ(c.midi_out.file, fs::path("/base/midi/out.bin"));
  EXPECT_FALSE(c.timecode_running);
  // Above 2147483647, so this would fail if the value went through a signed 32-bit integer.
  EXPECT_EQ(c.timecode_start, 4000000000u);
}

TEST(MachineDescription, TheDefaultMachineHasFourCardsAndBothBoardsOfTheSharedId) {
  auto d = load_machine_description(SIM_DEFAULT_MACHINE);
  EXPECT_EQ(d.clock_rate, 1);
  ASSERT_EQ(d.cards.size(), kMaxCards);
  std::vector<std::pair<uint16_t, Board>> ids;
  // The id is paired with the board because two of the cards have the same id and differ only in
  // the board.
  for (const auto& c : d.cards) ids.emplace_back(c.subsystem_id, c.board);
  EXPECT_EQ(ids, (std::vector<std::pair<uint16_t, Board>>{
                     {0x7F32, Board::Nova}, {0x7F32, Board::AltoPlus}, {0x7F31, Board::Standard}, {0x7F35, Board::Standard}}));
  // Strictly rising slots also mean that no two cards share one.
  for (size_t i = 1; i < d.cards.size(); ++i) EXPECT_LT(d.cards[i - 1].slot, d.cards[i].slot);
}

TEST(MachineDescription, CardsComeInSlotOrderAndOtherSectionsAreLeftAlone) {
  // The cards are written with slot 9 before slot 2, and card1 before card0, so the result can
  // only come from sorting. The mode key would be an error in a card section, but [display] is not
  // looked into.
  auto d = parse_machine_description("[display]\nmode = headless\n[card1]\nslot = 9\nsubsystem_id = 0x7F30\n"
                                     "[card0]\nslot = 2\nsubsystem_id = 0x7F31\n",
                                     "m.ini", ".");
  ASSERT_EQ(d.cards.size(), 2u);
  EXPECT_EQ(d.cards[0].slot, 2u);
  EXPECT_EQ(d.cards[1].slot, 9u);
}

// One faulty text and the error it must cause. The message has to begin with where and contain
// says somewhere, so says needs only a telling part of it.
struct Damage {
  const char* text;
  const char* where;  // "origin:line:"
  const char* says;
};

class DamagedDescription : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedDescription, NamesTheFileAndLine) {
  const auto& c = GetParam();
  try {
    parse_machine_description(c.text, "bad.ini", ".");
    // Reached only when the text was accepted. An exception of another type is not caught below,
    // and GoogleTest reports it as a failure.
    FAIL() << "accepted: " << c.text;
  } catch (const DescriptionError& e) {
    std::string m = e.what();
    EXPECT_EQ(m.rfind(c.where, 0), 0u) << m;
    EXPECT_NE(m.find(c.says), std::string::npos) << m;
  }
}

constexpr const char* kCard = "[card0]\nslot = 1\nsubsystem_id = 0x7F30\n";

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedDescription,
    ::testing::Values(
        Damage{"[machine\n", "bad.ini:1:", "section header"},
        Damage{"[machine]\nclock_rate = fast\n", "bad.ini:2:", "not a number"},
        Damage{"[card0]\nslot = 1\nslot = 2\n", "bad.ini:3:", "twice"},
        Damage{"[card0]\nslot 1\n", "bad.ini:2:", "key = value"},
        Damage{"\n[card0]\nsubsystem_id = 0x7F30\n", "bad.ini:2:", "no slot"},
        Damage{"[card0]\nslot = 1\n", "bad.ini:1:", "no subsystem_id"},
        Damage{"[card0]\nslot = 32\nsubsystem_id = 0x7F30\n", "bad.ini:2:", "out of range"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F32\n", "bad.ini:3:", "board"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\nboard = nova\n", "bad.ini:4:", "only for"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = big\n", "bad.ini:4:", "alto+ or nova"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\ncolour = red\n", "bad.ini:4:", "unknown key"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\ninput7 = silence\n", "bad.ini:4:", "unknown key"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\ninput1 = tone 1000\n", "bad.ini:4:", "tone"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\ninput1 = tone 1000 +3\n", "bad.ini:4:", "out of range"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\ninput1 = noise\n", "bad.ini:4:", "expected silence"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\ninput1 = loopback 7\n", "bad.ini:4:", "out of range"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\ninput1 = file\n", "bad.ini:4:", "file name"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\noutput1 = speaker\n", "bad.ini:4:", "none or file"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\nstatus_bits = 0x1\n", "bad.ini:4:", "bit 0"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\nexternal_rate = 100\n", "bad.ini:4:", "external_rate"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\nspdif_in = 48 kHz\n", "bad.ini:4:", "spdif_in must be"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\nmidi_in_in = none\n", "bad.ini:4:", "unknown key"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\nmidi_in = file\n", "bad.ini:4:", "none, loopback or file"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\nmidi_in = keyboard\n", "bad.ini:4:", "none, loopback or file"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\nmidi_out = speaker\n", "bad.ini:4:", "none, file PATH or raw"},
        Damage{"[card0]\nslot = 1\nsubsystem_id = 0x7F30\n[card1]\nslot = 1\nsubsystem_id = 0x7F31\n", "bad.ini:4:",
               "slot 1 is taken"},
        Damage{"[card0]\nslot=1\nsubsystem_id=0x7F30\n[card1]\nslot=2\nsubsystem_id=0x7F30\n[card2]\nslot=3\n"
               "subsystem_id=0x7F30\n[card3]\nslot=4\nsubsystem_id=0x7F30\n[card4]\nslot=5\nsubsystem_id=0x7F30\n",
               "bad.ini:13:", "more than 4 cards"}));

TEST(MachineDescription, ALoadedFileIsNamedInItsErrors) {
  // The process id keeps test runs going on at the same time from using the same file.
  fs::path file = fs::temp_directory_path() / ("simmachine-" + std::to_string(::getpid()) + ".ini");
  {
    // The block ends the stream's life, so the text is written out and the file closed before it
    // is loaded.
    std::ofstream out(file);
    // One more than the largest accepted value, 0xFFFFFF.
    out << kCard << "dsp_version = 0x1000000\n";
  }
  try {
    load_machine_description(file);
    FAIL();
  } catch (const DescriptionError& e) {
    // The errors start with the path just as it was passed in, followed by the line.
    EXPECT_EQ(std::string(e.what()).rfind(file.string() + ":4:", 0), 0u) << e.what();
  }
  fs::remove(file);
  // With the file gone, the failure to open it must come as the same exception type as a fault in
  // the text.
  EXPECT_THROW(load_machine_description(file), DescriptionError);
}

}  // namespace
}  // namespace sim
