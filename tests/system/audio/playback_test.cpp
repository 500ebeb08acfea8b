// The machine's wave devices end to end: every pair of every card played by
// wavplay from alsa-utils' files arrives bit-exact in the card's output
// file; recordings by wavrec of inputs fed by such files are bit-exact; the
// service stopped and started again; an application killed mid-stream.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio_pc.h"
#include "eventually.h"
#include "test_processes.h"

namespace {

using audio_test::AudioPc;
using audio_test::find_in_both;
using audio_test::kSounds;
using audio_test::read_wav;
using audio_test::sound_path;

constexpr auto kLongWait = std::chrono::seconds(60);

using test_support::eventually;

struct Pair {
  int card;
  int pair;
};
// The default machine's wave devices, in order: 5, 5, 4 and 3 pairs.
std::vector<Pair> default_devices() {
  std::vector<Pair> d;
  const int pairs[4] = {5, 5, 4, 3};
  for (int c = 0; c < 4; ++c)
    for (int p = 0; p < pairs[c]; ++p) d.push_back({c, p});
  return d;
}

TEST(Audio, EveryPairOfEveryCardPlaysAndRecordsBitExact) {
  // Card 1's and card 3's first inputs play alsa-utils files from each start of their pair.
  AudioPc pc(audio_test::four_cards("file " + sound_path("Front_Left"), "file " + sound_path("Rear_Right")));
  ASSERT_EQ(pc.error(), "");
  auto list = pc.run({"wavplay.exe", "--list"});
  ASSERT_EQ(list.code, 0) << list.output;
  EXPECT_NE(list.output.find("out 16: 4:5,6 Vireo Kappa"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("in 5: 2:1,2 Quen Alto+"), std::string::npos) << list.output;

  const auto devices = default_devices();
  for (size_t d = 0; d < devices.size(); ++d) {
    const std::string sound = kSounds[d % kSounds.size()];
    auto r = pc.run({"wavplay.exe", "--quiet", "--device", std::to_string(d), "C:\\sounds\\" + sound + ".wav"});
    EXPECT_EQ(r.code, 0) << "device " << d << ": " << r.output;
  }
  // Recordings: 16-bit takes the upper 16 bits of the card's words, mono the left word.
  struct Recording {
    int device;
    const char* sound;
    const char* channels;
  } recordings[] = {{5, "Front_Left", "1"}, {14, "Rear_Right", "2"}};
  for (const auto& rec : recordings) {
    SF_INFO info;
    const auto sound = read_wav(sound_path(rec.sound), info);
    const std::string file = std::string("C:\\rec") + std::to_string(rec.device) + ".wav";
    auto r = pc.run({"wavrec.exe", "--quiet", "--device", std::to_string(rec.device), "--channels", rec.channels,
                     "--frames", std::to_string(sound.size()), file});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("recorded " + std::to_string(sound.size()) + " frames"), std::string::npos) << r.output;
    const auto got = read_wav(pc.root() / "drive_c" / ("rec" + std::to_string(rec.device) + ".wav"), info);
    ASSERT_EQ(info.frames, static_cast<sf_count_t>(sound.size()));
    const int channels = std::atoi(rec.channels);
    for (size_t i = 0; i < sound.size(); ++i)
      for (int c = 0; c < channels; ++c)
        ASSERT_EQ(got[i * channels + c], sound[i]) << "device " << rec.device << " frame " << i << " channel " << c;
  }

  // The cards' output files are complete once the cards have gone.
  ASSERT_TRUE(pc.shutdown());
  for (size_t d = 0; d < devices.size(); ++d) {
    SF_INFO info;
    const auto sound = read_wav(sound_path(kSounds[d % kSounds.size()]), info);
    const auto out = pc.root() / ("out" + std::to_string(devices[d].card) + "-" + std::to_string(devices[d].pair + 1) +
                                  ".wav");
    // Mono is doubled; a 16-bit sample s is s << 8 in the 24-bit file (the same word to libsndfile).
    EXPECT_GE(find_in_both(sound, read_wav(out, info)), 0) << "device " << d << " (" << out << ")";
  }
}

// One Vireo Kappa: three pairs.
class OneCardAudio : public ::testing::Test {
 protected:
  AudioPc pc_{kx_system_test::kOneCard};
};

TEST_F(OneCardAudio, WithTheServiceStoppedThereIsOneDeviceAndItOpensNot) {
  ASSERT_EQ(pc_.error(), "");
  ASSERT_TRUE(pc_.stop_service());
  auto list = pc_.run({"wavplay.exe", "--list"});
  EXPECT_NE(list.output.find("out 0: 1,2 Quenalto Audio"), std::string::npos) << list.output;
  EXPECT_EQ(list.output.find("out 1:"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("in 0: "), std::string::npos) << list.output;
  EXPECT_EQ(list.output.find("in 1:"), std::string::npos) << list.output;
  auto play = pc_.run({"wavplay.exe", "--quiet", "C:\\sounds\\Noise.wav"});
  EXPECT_EQ(play.code, 1);
  EXPECT_NE(play.output.find("refused the open: 4"), std::string::npos) << play.output;

  ASSERT_TRUE(pc_.start_service());
  list = pc_.run({"wavplay.exe", "--list"});
  EXPECT_NE(list.output.find("out 2: 5,6 Vireo Kappa"), std::string::npos) << "a new process sees every device\n"
                                                                             << list.output;
}

TEST_F(OneCardAudio, AnApplicationKilledMidStreamReleasesItsPair) {
  ASSERT_EQ(pc_.error(), "");
  const int client = kx_open(nullptr, 0);
  ASSERT_GT(client, 0);
  const auto wavplay = kx_system_test::bin_dir() / "wavplay";
  {
    test_support::ChildProcess player(wavplay, {"--quiet", "--device", "1", "C:\\sounds\\Noise.wav"},
                                      {{machine::kRootVariable, pc_.root().string()}});
    // The pair is the player's once it runs: its position counter moves.
    // (Taking the pair to see whether it is free would refuse the player's
    // own open whenever the two met.)
    SharedMemoryInfo smi{};
    ASSERT_TRUE(kx_get_shared_memory(client, 0, &smi));
    const auto* counter = reinterpret_cast<const volatile uint32_t*>(static_cast<uintptr_t>(smi.words[SMI_POSITIONS])) + 6 + 1;
    ASSERT_TRUE(eventually([&] { return *counter >= 256; }));
    EXPECT_EQ(kx_allocate_channels(client, 0, nullptr, 0, 0x2), static_cast<int>(quen::HM_ALREADY_ALLOCATED_ERROR));
    player.kill_hard();
  }
  EXPECT_TRUE(eventually([&] {
    auto r = pc_.run({"wavplay.exe", "--quiet", "--device", "1", "C:\\sounds\\Side_Left.wav"});
    return r.code == 0;
  })) << "another application plays on the pair";
  kx_close(client);
}

}  // namespace
