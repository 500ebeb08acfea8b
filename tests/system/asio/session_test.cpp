// What an ASIO host sees of the driver around the streaming: latencies,
// positions and times over ten minutes, the rate and clock-source switches
// and their refusal, the reset request after another program's change, the
// pairs shared with other clients, and hosts with faulty habits.
#include <chrono>
#include <cmath>
#include <thread>

#include <windows.h>

#include "asio_pc.h"

namespace {

using asio_test::Host;
using asio_test::Lockstep;
using asio_test::word_after;
using kx_system_test::KxPc;

// A Vireo Nova, the master.
const char* const kNova = "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\n"
                          "input1 = tone 1000 -12\n";

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pc_.error(), "");
    client_ = kx_open(nullptr, 0);
    ASSERT_GT(client_, 0);
  }
  int control(int card, quen::ControlId id) {
    int v = -1;
    EXPECT_EQ(kx_get_control(client_, card, id, &v), 1) << std::hex << id;
    return v;
  }
  KxPc pc_{kNova};
  int client_ = 0;
};

TEST_F(Session, LatenciesFollowTheBufferSizeAndTheOutputReadyHabit) {
  ASSERT_EQ(kx_set_control(client_, 0, quen::SET_DSP_BUFFER_SIZE, 256), 1);
  ASSERT_EQ(kx_set_control(client_, 0, 0x2A08, 0), 1);
  {
    Host host({"--outputs", "0,1", "--switches", "3"});
    ASSERT_EQ(host.wait(), 0) << host.all();
    // 44.1 kHz: no high-rate extra; 0x2A08 = 0 adds 64.
    EXPECT_EQ(host.lines_starting("latencies").at(0), "latencies 318 414") << host.all();
  }
  {
    Host host({"--outputs", "0,1", "--switches", "3", "--no-output-ready"});
    ASSERT_EQ(host.wait(), 0) << host.all();
    EXPECT_EQ(host.lines_starting("latencies").at(0), "latencies 318 734") << "64 + 64 + 2 x 256 + 94";
  }
}

TEST_F(Session, PositionsAndTimesStayMonotonicOverTenMinutesAt96kHzAndALateTimerCatchesUp) {
  ASSERT_EQ(kx_set_control(client_, 0, quen::SET_DSP_BUFFER_SIZE, 256), 1);
  constexpr int64_t kSwitches = 96000LL * 600 / 256;
  Host host({"--outputs", "0,1", "--inputs", "0,1", "--rate", "96000", "--switches", std::to_string(kSwitches),
             "--wait-for-go", "--stall-at", "1000", "--stall-ms", "20"});
  ASSERT_NE(host.read_until("ready"), "") << host.all();
  EXPECT_EQ(control(0, quen::SET_CARD_SYNC_MODE), 4) << "96 kHz internal";
  SharedMemoryInfo smi{};
  ASSERT_TRUE(kx_get_shared_memory(0, 0, &smi));
  const auto* counter = reinterpret_cast<const volatile uint32_t*>(static_cast<uintptr_t>(smi.words[SMI_POSITIONS])) + 6;
  const auto* card_time = reinterpret_cast<const volatile uint32_t*>(kx_get_mib_address(0, 0) + 2144);
  k32::clock::set_manual(true);
  ASSERT_TRUE(asio_test::settle_cards({card_time}));
  host.send("go");
  const std::string started = host.read_until("started ");
  ASSERT_NE(started, "");
  Lockstep step(host, {counter}, card_time, 256, 96000);
  const bool ok = step.run(kSwitches, 20);
  k32::clock::set_manual(false);
  ASSERT_TRUE(ok) << step.failure();
  ASSERT_EQ(host.wait(), 0);

  // Sample 0 is the pair's first frame, which the card plays once the
  // service has started the pair: the switch times count from then.
  const double start_ns = step.started_us() * 1e3;
  ASSERT_GE(start_ns, word_after(started, "started") * 1e6);
  int64_t n = 0, last_time = 0, last_position = -1, last_stamp = 0, latest = 0;
  int wrong = 0;
  for (const auto& line : host.lines_starting("switch ")) {
    ++n;
    const int64_t sample = word_after(line, "sample");
    const int64_t time = word_after(line, "time");
    const int64_t position = word_after(line, "position");
    const int64_t stamp = word_after(line, "stamp");
    // The first switch is made at the start, before the card plays sample 0
    // (the service starts the pair on its next tick, which on a loaded
    // machine may come many stepped milliseconds later): its time may be
    // early, never late. From the second on, the times follow the card.
    const double off = time - (start_ns + sample / 96000.0 * 1e9);
    const bool time_wrong = n == 1 ? off > 40e6 : std::fabs(off) > 40e6;
    if (wrong < 5 && (word_after(line, "switch") != n || sample != (n - 1) * 256 || time < last_time ||
                      position < last_position || stamp < last_stamp || position < sample || time_wrong)) {
      ADD_FAILURE() << "after " << last_time << " / " << last_position << ": " << line << " (" << off / 1e6
                    << " ms off the card's time)";
      ++wrong;
    }
    latest = std::max(latest, position - sample);
    last_time = time;
    last_position = position;
    last_stamp = stamp;
  }
  // (The host stops after the tick that made its last switch, which may have made one more.)
  EXPECT_GE(n, kSwitches) << "one switch per buffer of card time";
  // 20 ms at 96 kHz is 7.5 buffers: the tick after the stall makes the
  // switches that were due, the first of them with the card buffers ahead.
  EXPECT_GE(latest, 4 * 256) << "the catch-up after the stalled timer";
  EXPECT_GT(last_position, (int64_t{1} << 32) / 1000) << "past the counter's wrap, many times";
}

TEST_F(Session, RateAndClockSwitchesAndTheirRefusal) {
  // Refused while 0x2A06 says so: nothing changes.
  ASSERT_EQ(kx_set_control(client_, 0, 0x2A06, 1), 1);
  const int mode = control(0, quen::SET_CARD_SYNC_MODE);
  {
    Host host({"--list", "--rate", "48000"});
    ASSERT_EQ(host.wait(), 0) << host.all();
    EXPECT_EQ(host.lines_starting("set rate").at(0), "set rate 48000.0 refused");
  }
  EXPECT_EQ(control(0, quen::SET_CARD_SYNC_MODE), mode);
  ASSERT_EQ(kx_set_control(client_, 0, 0x2A06, 0), 1);

  // A rate between the table's rows on a Vireo Nova goes to 0x2602 in 0.1 Hz.
  {
    Host host({"--list", "--rate", "64000"});
    ASSERT_EQ(host.wait(), 0) << host.all();
    EXPECT_EQ(host.lines_starting("set rate").at(0), "set rate 64000.0 ok");
  }
  EXPECT_EQ(control(0, quen::SET_CARD_SAMPLE_RATE), 640000);

  // S/PDIF, once the first ten seconds after init have passed.
  {
    Host host({"--list", "--clock-source", "1", "--clock-source-delay", "10000"});
    ASSERT_EQ(host.wait(), 0) << host.all();
    EXPECT_EQ(host.lines_starting("set clock").at(0), "set clock 1 ok");
  }
  EXPECT_EQ(control(0, quen::SET_CARD_SYNC_MODE), 3);
  {
    Host host({"--list"});
    ASSERT_EQ(host.wait(), 0) << host.all();
    EXPECT_EQ(host.lines_starting("clock 1").at(0), "clock 1 SPDIF current");
  }
}

TEST_F(Session, AnotherClientsBufferSizeChangeLeadsToAResetAndANewDriver) {
  ASSERT_EQ(kx_set_control(client_, 0, quen::SET_DSP_BUFFER_SIZE, 256), 1);
  Host host({"--outputs", "0,1", "--quiet", "--max-resets", "1"});
  ASSERT_NE(host.read_until("started"), "") << host.all();
  ASSERT_EQ(kx_set_control(client_, 0, quen::SET_DSP_BUFFER_SIZE, 512), 1);
  ASSERT_NE(host.read_until("reset request"), "") << host.all();
  ASSERT_NE(host.read_until("buffer 512 512 512 0"), "") << "the host made the driver afresh\n" << host.all();
  ASSERT_NE(host.read_until("started"), "") << host.all();
}

TEST_F(Session, AStreamingHostHoldsItsPairsAndGivesThemBack) {
  Host host({"--outputs", "2,3", "--inputs", "0,1", "--switches", "400", "--quiet"});
  ASSERT_NE(host.read_until("started"), "") << host.all();
  const int other = kx_open(nullptr, 0);
  ASSERT_GT(other, 0);
  EXPECT_EQ(kx_allocate_channels(other, 0, nullptr, 0x1, 0), static_cast<int>(quen::HM_ALREADY_ALLOCATED_ERROR));
  EXPECT_EQ(kx_allocate_channels(other, 0, nullptr, 0, 0x2), static_cast<int>(quen::HM_ALREADY_ALLOCATED_ERROR));
  EXPECT_EQ(kx_allocate_channels(other, 0, nullptr, 0, 0x1), 0) << "output pair 0 is not the host's";
  EXPECT_EQ(kx_release_channels(other, 0, 0, 0x1), 0);
  ASSERT_EQ(host.wait(), 0) << host.all();
  EXPECT_EQ(kx_allocate_channels(other, 0, nullptr, 0x1, 0x2), 0) << "free after dispose";
  EXPECT_EQ(kx_release_channels(other, 0, 0x1, 0x2), 0);

  // A pair another client holds is not offered.
  ASSERT_EQ(kx_allocate_channels(other, 0, nullptr, 0, 0x1), 0);
  Host list({"--list"});
  ASSERT_EQ(list.wait(), 0);
  EXPECT_EQ(list.lines_starting("channels").at(0), "channels 10 8");
  kx_close(other);
}

TEST_F(Session, FaultyHostHabitsCrashNothingAndLoseNoPair) {
  const std::vector<std::vector<std::string>> habits = {
      {"--clock-capacity", "3"}, {"--dispose-without-stop"}, {"--release-while-running"}};
  for (const auto& habit : habits) {
    std::vector<std::string> args = {"--outputs", "0,1,8,9", "--inputs", "0,1", "--switches", "50", "--quiet"};
    args.insert(args.end(), habit.begin(), habit.end());
    Host host(args);
    ASSERT_EQ(host.wait(), 0) << habit[0] << "\n" << host.all();
    EXPECT_EQ(host.lines_starting("can unload").at(0), "can unload yes") << habit[0];
    EXPECT_EQ(host.lines_starting("library").at(0), "library freed") << habit[0];
    if (habit[0] == "--clock-capacity") {
      EXPECT_EQ(host.lines_starting("clocks").at(0), "clocks 3") << "three of the Nova's five, no more";
    }
    EXPECT_EQ(kx_allocate_channels(client_, 0, nullptr, 0x1, 0x11), 0) << habit[0] << ": the pairs are free";
    EXPECT_EQ(kx_release_channels(client_, 0, 0x1, 0x11), 0);
  }
}

// A Vireo Kappa master: its panel is Vir.exe (a stand-in until it is built).
TEST(ControlPanel, StartsTheVirPanelFromTheInstallationFolder) {
  KxPc pc;
  ASSERT_EQ(pc.error(), "");
  const std::filesystem::path log = pc.root().parent_path() / "simpc.log";
  const char* title = "Vireo Kappa  Control Panel";
  Host host({"--list", "--control-panel"});
  // The panel runs on its own and opens on the machine's Vireo Kappa. It
  // shares the host's output, so the host's output ends when the panel does.
  EXPECT_EQ(kx_system_test::simpc({"--root", pc.root().string(), "wait-window", "--timeout", "60000", title}, log), 0);
  HWND panel = FindWindowA(nullptr, title);
  ASSERT_NE(panel, nullptr);
  PostMessageA(panel, WM_CLOSE, 0, 0);
  EXPECT_EQ(
      kx_system_test::simpc({"--root", pc.root().string(), "wait-window", "--gone", "--timeout", "60000", title}, log),
      0);
  ASSERT_EQ(host.wait(), 0) << host.all();
  EXPECT_EQ(host.lines_starting("control panel").at(0), "control panel 0");
}

}  // namespace
