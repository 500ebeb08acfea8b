// A booted machine for the audio tests: the default machine's four cards
// with their outputs written to files, the card inputs the test chooses, the
// alsa-utils sounds copied to C:\sounds, and the machine's programs run
// through simpc.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kx_pc.h"
#include "wav_samples.h"

namespace audio_test {

namespace fs = std::filesystem;

// Material nobody here wrote: alsa-utils' speech files, 48 kHz mono 16-bit.
inline const std::vector<std::string> kSounds = {"Front_Center", "Front_Left", "Front_Right", "Rear_Center",
                                                 "Rear_Left",    "Rear_Right", "Side_Left",   "Side_Right",
                                                 "Noise"};
inline std::string sound_path(const std::string& name) { return "/usr/share/sounds/alsa/" + name + ".wav"; }

// The default machine's cards (pairs: 5, 5, 4, 3), every output pair to
// out<card>-<pair>.wav, and `inputs` ("cardN inputM = ..." lines by section).
inline std::string four_cards(const std::string& card1_input1 = "silence", const std::string& card3_input1 = "silence") {
  std::string outputs;
  auto outs = [](int card, int pairs) {
    std::string s;
    for (int p = 1; p <= pairs; ++p)
      s += "output" + std::to_string(p) + " = file out" + std::to_string(card) + "-" + std::to_string(p) + ".wav\n";
    return s;
  };
  return "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\n" + outs(0, 5) +
         "[card1]\nslot = 2\nsubsystem_id = 0x7F32\nboard = alto+\nstatus_bits = 0x004000\ndsp_version = 0x0108\n"
         "input1 = " + card1_input1 + "\n" + outs(1, 5) +
         "[card2]\nslot = 3\nsubsystem_id = 0x7F31\ndsp_version = 0x0105\n" + outs(2, 4) +
         "[card3]\nslot = 4\nsubsystem_id = 0x7F35\nstatus_bits = 0x400000\ndsp_version = 0x0301\n"
         "external_rate = 44100\ninput1 = " + card3_input1 + "\n" + outs(3, 3);
}

struct Run {
  int code = -1;
  std::string output;
};

class AudioPc : public kx_system_test::KxPc {
 public:
  explicit AudioPc(const std::string& cards) : KxPc(cards) {
    if (!error().empty()) return;
    fs::create_directories(root() / "drive_c" / "sounds");
    for (const auto& s : kSounds)
      fs::copy_file(sound_path(s), root() / "drive_c" / "sounds" / (s + ".wav"), fs::copy_options::overwrite_existing);
  }

  // Shuts the machine down: the cards go, and their output files are complete.
  bool shutdown() { return kx_system_test::simpc({"--root", root().string(), "shutdown"}, root().parent_path() / "shutdown.txt") == 0; }

  // A program of the machine to its end, with what it printed.
  Run run(const std::vector<std::string>& args) {
    const fs::path out = root().parent_path() / ("run" + std::to_string(++runs_) + ".txt");
    std::vector<std::string> words{"--root", root().string(), "run"};
    words.insert(words.end(), args.begin(), args.end());
    Run r;
    r.code = kx_system_test::simpc(words, out);
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    r.output = s.str();
    return r;
  }

 private:
  int runs_ = 0;
};

using test_support::read_wav;

// Whether the mono `sound` (its first sound onwards) lies in both channels
// of the stereo `got`, sample for sample; where it starts, or -1.
inline long find_in_both(const std::vector<int>& sound, const std::vector<int>& got) {
  size_t first = 0;
  while (first < sound.size() && sound[first] == 0) ++first;
  if (first == sound.size()) return -1;
  for (size_t at = 0; at + (sound.size() - first) <= got.size() / 2; ++at) {
    if (got[2 * at] != sound[first] || got[2 * at + 1] != sound[first]) continue;
    size_t n = first;
    while (n < sound.size() && got[2 * (at + n - first)] == sound[n] && got[2 * (at + n - first) + 1] == sound[n]) ++n;
    if (n == sound.size()) return static_cast<long>(at);
  }
  return -1;
}

}  // namespace audio_test
