// A sampler host's kernel driver (the GsifHost stand-in, driven by the
// gsifhost tool) streams through the card driver's GSIF interface on booted
// machines whose clock the test steps: the interface found and its object,
// the control codes' answers and refusals, a session at 88.2 kHz on two
// pairs whose frames reach the card's output files exactly, the pairs the
// service gives it and takes back, a service that is not there, and the
// interface going with its device.
#include <algorithm>
#include <cstring>

#include "gsif_pc.h"
#include "kernel_control.h"
#include "quen/control_id.h"
#include "quen/mailbox.h"
#include "quen/result_codes.h"

namespace {

using namespace gsif_test;
using namespace quen;

const char* const kNova =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\n"
    "output1 = file out1.wav\noutput3 = file out3.wav\n";

// A card of another maker in the first slot: the Nova behind it is card 0,
// and its device carries the interface.
const char* const kForeignThenNova =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F31\nsubsystem_vendor_id = 0x1234\n"
    "[card1]\nslot = 2\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\n";

constexpr long long kPairs0And2 = 0x5;
constexpr long long kReferencePair = 2;
constexpr long long kPeriodBytes = 1024;
constexpr long long kRing = 0x10000;

// Callbacks due once the reference pair's counter has reached `units` since
// the start: the first period fills up to one period past the boundary it
// rounds the counter up to, with three more above 48 kHz; then one per period.
// `burst` is how many calls the first period made.
long long callbacks_due(long long units, long long burst) {
  if (burst == 0) return 0;
  const long long rounded = 4 * (burst - 4);  // the boundary, in units
  return units / 4 + 4 + (units < rounded ? 1 : 0);
}

// Waits, asking the host, until `done(report line)` holds; the last line.
template <class Done>
std::string report_when(GsifPc& pc, Done done) {
  const auto give_up = std::chrono::steady_clock::now() + kRealBound;
  std::string line = pc.host({"report"});
  while (!done(line) && std::chrono::steady_clock::now() < give_up) line = pc.host({"report"});
  return line;
}

// The output counter of `pair` of card 0, in 32-frame units.
class Counter {
 public:
  Counter() {
    SharedMemoryInfo smi{};
    if (kx_get_shared_memory(0, 0, &smi))
      positions_ = reinterpret_cast<const volatile uint32_t*>(static_cast<uintptr_t>(smi.words[SMI_POSITIONS]));
  }
  bool ok() const { return positions_ != nullptr; }
  long long units(uint32_t pair) const { return positions_[RING_PAIRS + pair] >> 8 & 0x1FFFF; }
  // The card's time counter (MIB + 2144), in 32-frame units: it moves whenever the card has run.
  uint32_t time() const { return positions_[24] >> 8 & 0xFFFFFF; }

 private:
  const volatile uint32_t* positions_ = nullptr;
};

Frames test_signal(size_t frames) {
  Frames f;
  f.rate = 88200;
  for (size_t i = 0; i < frames; ++i) {
    // Every frame differs from its neighbours and from the frames a ring lap away, and none is silent.
    f.samples.push_back(static_cast<uint32_t>(i * 7919 + 1) & 0xFFFFFF ? static_cast<uint32_t>(i * 7919 + 1) & 0xFFFFFF : 1);
    f.samples.push_back((static_cast<uint32_t>(i * 104729 + 7) & 0xFFFFFF) | 1);
  }
  return f;
}

TEST(GsifInterface, FoundWithItsObjectOnTheFirstCardAndAnswersItsControlCodes) {
  GsifPc pc(kForeignThenNova);
  ASSERT_EQ(pc.error(), "");
  const std::string found = pc.host({"find"});
  EXPECT_EQ(found.rfind("found file quenphys.sys cards 1 object 0x", 0), 0u) << found;
  EXPECT_EQ(field(found, "unknown"), 1) << "IUnknown is taken too";
  EXPECT_EQ(field(found, "other-status"), 0xC000000D) << "another id: STATUS_INVALID_PARAMETER";
  EXPECT_EQ(field(found, "other-out"), 0) << "and null";

  struct Case {
    std::vector<std::string> args;
    std::string answer;
  };
  const Case cases[] = {
      {{"0x1000", "0"}, "result 0 0=0x7 1=0x3 4=0x10070"},
      // "Vireo Nova", 10 channels, every rate, the ring size.
      {{"0x1001", "0"}, "result 0 0=0x65726956 1=0x6F4E206F 2=0x6176 16=0xA 18=0x1F 19=0x800 20=0x4 150=0x10000"},
      {{"0x1002", "0", "0=1", "257=0x8"}, "result 2 0=0x1 257=0x8"},  // no bit 11
      {{"0x1002", "0", "0=1", "257=0x800"}, "result 2 0=0x1 257=0x800"},  // no rate
      {{"0x1002", "1", "0=1", "257=0x808"}, "result 1 0=0x1 257=0x808"},  // card 1 of 1
      {{"0x1000", "4"}, "result 1"},
      {{"0x1007", "0"}, "result 0"},
      {{"0x1006", "0", "3=5"}, "result 0 3=0x5"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"control"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(pc.host(args), c.answer) << c.args[0] << " card " << c.args[1];
  }
}

TEST(GsifSession, NovaAt88k2OnTwoPairsStreamsEveryFrameAndGivesThePairsBack) {
  GsifPc pc(kNova);
  ASSERT_EQ(pc.error(), "");
  ASSERT_EQ(pc.host({"find"}).rfind("found ", 0), 0u);
  const Frames signal = test_signal(40000);
  write_wav24(pc.root() / "signal.wav", signal);

  ASSERT_TRUE(pc.stop_clock());
  const std::string opened = pc.host_stepping({"open", "0", "0x808", std::to_string(kPairs0And2)}, 1);
  ASSERT_EQ(field(opened, "open"), 0) << opened;
  EXPECT_EQ(field(opened, "size"), kRing);
  const std::vector<long long> rings = fields_after(opened, "rings");
  ASSERT_EQ(rings.size(), 6u);
  EXPECT_EQ(rings[2] - rings[0], 2 * kRing);
  EXPECT_EQ(rings[5], 0) << "the Nova has five pairs";

  // The service gave the pairs to client 0 and set the clock for client 99.
  ASSERT_TRUE(pc.run_clock());
  const int client = kx_open(nullptr, 0);
  ASSERT_GT(client, 0);
  EXPECT_EQ(kx_allocate_channels(client, 0, nullptr, 0, 0x1), static_cast<int>(HM_ALREADY_ALLOCATED_ERROR));
  EXPECT_EQ(kx_allocate_channels(client, 0, nullptr, 0, 0x4), static_cast<int>(HM_ALREADY_ALLOCATED_ERROR));
  EXPECT_EQ(kx_allocate_channels(client, 0, nullptr, 0, 0x2), 0) << "pair 1 was not asked for";
  EXPECT_EQ(kx_release_channels(client, 0, 0, 0x2), 0);
  int clock = -1;
  EXPECT_EQ(kx_get_control(client, 0, SET_CARD_SYNC_MODE, &clock), 1);
  EXPECT_EQ(clock, static_cast<int>(CLOCK_88K2));
  Counter counter;
  ASSERT_TRUE(counter.ok());
  ASSERT_TRUE(pc.stop_clock());

  EXPECT_EQ(pc.host({"load", (pc.root() / "signal.wav").string()}), "loaded 40000 frames");
  ASSERT_EQ(pc.host_stepping({"start"}, 1), "start 0");

  // The service's own access to the driver, for ticks of the test's own.
  LineChild ticks(pc.root(), "kernel_device_child");
  ASSERT_EQ(ticks.read_line(), "ok");
  // Steps the clock by 2 ms (176 frames) and waits until the card has played them.
  auto step_and_play = [&] {
    const uint32_t time = counter.time();
    if (!pc.step(2)) return false;
    const auto give_up = std::chrono::steady_clock::now() + kRealBound;
    while (((counter.time() - time) & 0xFFFFFF) < 5 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::yield();
    return ((counter.time() - time) & 0xFFFFFF) >= 5;
  };
  // The host's report as it stands for the reference counter now: a tick of
  // the test's own has seen that counter (ticks run one at a time, so the
  // service's are done too), and the counter did not move between before
  // that tick and after the report, so no tick can have seen more.
  std::string report;
  long long units = 0;
  auto settle = [&] {
    for (long long seen = -1; seen != units;) {
      seen = counter.units(kReferencePair);
      if (ticks.ask("ioctl 0x22208B 4 0").rfind("ok 0 ", 0) != 0) return false;
      report = pc.host({"report"});
      units = counter.units(kReferencePair);
    }
    return true;
  };

  // The pairs run (the service starts them on the card after it answered);
  // the period is set while the clock stands, and the first period comes
  // with the clock stopped, at a tick that sees where the card stands.
  const auto give_up = std::chrono::steady_clock::now() + kRealBound;
  do {
    ASSERT_TRUE(step_and_play());
    ASSERT_TRUE(settle());
  } while (units == 0 && std::chrono::steady_clock::now() < give_up);
  EXPECT_EQ(field(report, "callbacks"), 0) << "no periods without a period size: " << report;
  EXPECT_EQ(pc.host({"period"}), "period 0 frames 128");
  ASSERT_TRUE(settle());
  const long long burst = field(report, "burst");
  ASSERT_GT(units, 0);
  ASSERT_EQ(field(report, "callbacks"), burst) << "at " << units << " units: " << report;
  ASSERT_EQ(field(report, "callbacks"), callbacks_due(units, burst)) << "at " << units << " units: " << report;

  // After each step the host has had every period due, checked against the card's counter.
  for (int ms = 0; ms < 400; ms += 2) {
    ASSERT_TRUE(step_and_play());
    ASSERT_TRUE(settle());
    ASSERT_EQ(field(report, "burst"), burst) << report;
    ASSERT_EQ(field(report, "callbacks"), callbacks_due(units, burst)) << "at " << units << " units: " << report;
  }
  EXPECT_GT(units * 32, 3 * 8192) << "the rings wrapped three times";
  const long long callbacks = field(report, "callbacks");
  EXPECT_EQ(field(report, "breaks"), 0) << "each offset the one after the last: " << report;
  EXPECT_EQ(field(report, "bad"), 0);
  EXPECT_EQ(field(report, "last-offset"), (callbacks - 1) * kPeriodBytes % kRing) << report;
  EXPECT_EQ(field(report, "ring-offset"), field(report, "last-offset")) << "0x1007: the offset of the last callback";
  const std::vector<long long> first = fields_after(report, "offsets");
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], static_cast<long long>(i) * kPeriodBytes) << i;
  EXPECT_GE(burst, 5) << "the first period: up to past the position, and three more at 88.2 kHz";

  EXPECT_EQ(pc.host_stepping({"stop"}, 1), "stop 0");
  const std::string stopped = pc.host({"report"});
  // What the card plays after the host's last period is no longer the host's.
  const long long written = field(stopped, "frames");
  ASSERT_GT(written, units * 32);
  ASSERT_TRUE(pc.step(10));
  EXPECT_EQ(field(pc.host({"report"}), "callbacks"), field(stopped, "callbacks")) << "no periods after a stop";
  EXPECT_EQ(pc.host_stepping({"release"}, 1), "release 0");

  ASSERT_TRUE(pc.run_clock());
  EXPECT_EQ(kx_allocate_channels(client, 0, nullptr, 0, 0x5), 0) << "a stop and a release give the pairs back";
  EXPECT_EQ(kx_release_channels(client, 0, 0, 0x5), 0);
  // The last Release frees the object while the ticks go on.
  EXPECT_EQ(pc.host({"drop", "all"}), "refs 0");
  EXPECT_EQ(pc.host({"find"}), "find failed 3") << "the interface names no object any more";
  EXPECT_EQ(kx_get_control(client, 0, SET_CARD_SYNC_MODE, &clock), 1);
  kx_close(client);
  pc.shutdown();

  // Every frame the host wrote that the card played after the first period
  // arrived exact to its 24 bits; the frames before it were the ring's silence.
  for (const char* name : {"out1.wav", "out3.wav"}) {
    SCOPED_TRACE(name);
    const Frames out = read_wav24(pc.root() / name);
    EXPECT_EQ(out.rate, 88200u);
    // The pairs may stop before the card plays past the last counter the test saw.
    ASSERT_GE(out.count(), static_cast<size_t>(units * 32));
    size_t k0 = 0;
    while (k0 < out.count() && out.samples[2 * k0] == 0 && out.samples[2 * k0 + 1] == 0) ++k0;
    EXPECT_GE(k0, static_cast<size_t>(128 * (burst - 5)));
    EXPECT_LT(k0, static_cast<size_t>(128 * (burst - 4))) << "the first period came at the counter it was made for";
    size_t wrong = 0, first_wrong = 0;
    const size_t n = std::min(out.count(), static_cast<size_t>(written));
    for (size_t f = k0; f < n; ++f)
      if (out.samples[2 * f] != signal.samples[2 * f] || out.samples[2 * f + 1] != signal.samples[2 * f + 1])
        if (wrong++ == 0) first_wrong = f;
    EXPECT_EQ(wrong, 0u) << "first wrong frame " << first_wrong << " of " << n << " from " << k0;
  }
}

TEST(GsifSession, WithoutTheServiceOpenFailsAfterItsTimeOutAndNothingHangs) {
  GsifPc pc(kNova);
  ASSERT_EQ(pc.error(), "");
  const std::string found = pc.host({"find"});
  ASSERT_EQ(found.rfind("found ", 0), 0u);
  const int client = kx_open(nullptr, 0);
  ASSERT_GT(client, 0);
  int clock_before = -1;
  ASSERT_EQ(kx_get_control(client, 0, SET_CARD_SYNC_MODE, &clock_before), 1);
  ASSERT_NE(clock_before, static_cast<int>(CLOCK_32K));
  kx_close(client);
  ASSERT_EQ(pc.simpc({"sc", "stop", GsifPc::kService}), 0);

  // The service's own access to the driver, for the ticks it would send.
  auto tick = [&] {
    return run_with_input(pc.root(), "kernel_device_child", "ioctl 0x22208B 4 0\nexit");
  };
  ASSERT_TRUE(pc.stop_clock());
  ChildProcess open(bin_dir() / "gsifhost", {"open", "0", "0x801", "1"}, {{"SIMPC_ROOT", pc.root().string()}}, true);
  std::atomic<bool> answered{false};
  std::string opened;
  std::thread reader([&] {
    opened = open.read_line();
    answered = true;
  });
  // While the open waits for the service, ticks and the object's other codes are not held up by it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(tick().find("ok 0 "), std::string::npos);
    EXPECT_EQ(pc.host({"control", "0x1007", "0"}), "result 0");
  }
  const auto give_up = std::chrono::steady_clock::now() + kRealBound;
  while (!answered && std::chrono::steady_clock::now() < give_up) ASSERT_TRUE(pc.step(250));
  reader.join();
  open.wait();
  EXPECT_EQ(field(opened, "open"), 2) << opened;
  EXPECT_GE(field(opened, "ms"), 10000) << "the service's time-out";
  EXPECT_LT(field(opened, "ms"), 10000 + 1000) << opened;
  EXPECT_NE(tick().find("ok 0 "), std::string::npos);

  ASSERT_TRUE(pc.run_clock());
  ASSERT_EQ(pc.simpc({"sc", "start", GsifPc::kService}), 0);
  const int again = kx_open(nullptr, 0);
  ASSERT_GT(again, 0);
  int clock_after = -1;
  EXPECT_EQ(kx_get_control(again, 0, SET_CARD_SYNC_MODE, &clock_after), 1);
  EXPECT_EQ(clock_after, clock_before) << "the rate of the failed open was not set afterwards";

  // Opened and started without a period: the ticks go on and call nobody.
  EXPECT_EQ(field(pc.host({"open", "0", "0x804", "1"}), "open"), 0);
  EXPECT_EQ(pc.host({"start"}), "start 0");
  Counter counter;
  ASSERT_TRUE(counter.ok());
  const auto until = std::chrono::steady_clock::now() + kRealBound;
  while (counter.units(0) < 64 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  EXPECT_GE(counter.units(0), 64) << "the pair runs";
  EXPECT_EQ(field(pc.host({"report"}), "callbacks"), 0);
  EXPECT_EQ(pc.host({"period"}), "period 0 frames 128");
  auto called = [](const std::string& r) { return field(r, "callbacks") > 0; };
  EXPECT_TRUE(called(report_when(pc, called)));
  // A stop keeps the pair; a start after it brings the periods back.
  EXPECT_EQ(pc.host({"stop"}), "stop 0");
  EXPECT_EQ(kx_allocate_channels(again, 0, nullptr, 0, 0x1), static_cast<int>(HM_ALREADY_ALLOCATED_ERROR));
  EXPECT_EQ(pc.host({"start"}), "start 0");
  EXPECT_TRUE(called(report_when(pc, called)));

  // A restart of the card's device registers nothing again: the same object.
  for (const char* command : {"stop 1", "start 1"}) {
    const auto answer = ntos::kernel_control(command);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 0) << command << ": " << answer->text;
  }
  EXPECT_EQ(field(pc.host({"find"}), "object"), field(found, "object"));

  // Removing the card's device takes the interface away; the object the host
  // still holds has no more periods and goes with its last Release.
  const auto removed = ntos::kernel_control("remove 1");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->status, 0) << removed->text;
  EXPECT_EQ(pc.host({"find"}), "find failed 1");
  const long long after_removal = field(pc.host({"report"}), "callbacks");
  EXPECT_EQ(pc.host({"drop", "all"}), "refs 0");
  EXPECT_GE(field(pc.host({"report"}), "callbacks"), after_removal);
  kx_close(again);
}

}  // namespace
