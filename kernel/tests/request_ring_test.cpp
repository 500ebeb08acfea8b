// The driver request ring end to end: requests posted in the kernel (by the
// ring control codes and by a kernel caller), taken by the service's drain
// loop in another process and answered through IOCTL_SIGNAL_EVENT.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

#include "device_console.h"
#include "quen/driver_ioctl.h"
#include "quen/request_ring.h"
#include "ring_probe.h"

namespace quenphys_test {
namespace {

using namespace quen;

// The service's drain loop (bin/service_drain_child) in a process of its own.
class Drain {
 public:
  Drain(const BootedMachine& pc, const std::string& answer)
      : child_(pc.as_service(), "service_drain_child", {answer}, pc.root() / "drain.stderr") {
    auto line = child_.read_line();
    ready_ = line && *line == "ready";
  }
  ~Drain() { child_.close_input(); }
  bool ready() const { return ready_; }
  // The next request it took, as "CODE CARD VALUE1 VALUE2".
  std::string next() {
    auto line = child_.read_line();
    return line && line->rfind("request ", 0) == 0 ? line->substr(8) : "none: " + line.value_or("(nothing)");
  }

 private:
  Child child_;
  bool ready_ = false;
};

// Builds the same text as Drain::next returns, so a posted request and a taken one compare as
// strings.
std::string request(uint32_t code, uint32_t card, uint32_t value1, uint32_t value2) {
  std::ostringstream text;
  text << code << ' ' << card << ' ' << value1 << ' ' << value2;
  return text.str();
}

class RequestRing : public ::testing::Test {
 protected:
  // Must come first in each test, since the other helpers use what it creates. The service console
  // has the service's account; the probe console is an ordinary user's and is switched to the
  // probe driver's device.
  void boot(double clock_rate) {
    pc_ = std::make_unique<BootedMachine>(MachineOptions{.clock_rate = clock_rate});
    ASSERT_EQ(pc_->error(), "");
    service_ = std::make_unique<Console>(*pc_, true);
    probe_ = std::make_unique<Console>(*pc_, false);
    ASSERT_TRUE(service_->opened());
    ASSERT_TRUE(probe_->open_device(ring_probe::kDeviceName));
  }
  // Maps the ring into the service console, to watch its counts.
  void watch_ring() {
    // The address holds in the service console's process only, so the counts are read through
    // service_ and not through probe_.
    Reply r = service_->ioctl(IOCTL_MAP_RING, {}, 4);
    ASSERT_TRUE(r.ok && r.word(0) != 0) << r;
    ring_ = r.word(0);
  }
  // 0xDEAD stands for a count that could not be read; it is far above the counts these tests
  // expect.
  uint32_t write_count() { return service_->peek(ring_ + 4 * REQUEST_RING_WORD_WRITE_COUNT).value_or(0xDEAD); }
  uint32_t read_count() { return service_->peek(ring_ + 4 * REQUEST_RING_WORD_READ_COUNT).value_or(0xDEAD); }
  bool write_count_reaches(uint32_t n) {
    // Waits up to 6000 times 5 ms, about 30 s. The count must equal n exactly, so no further post
    // may be under way that could carry it past n.
    for (int i = 0; i < 6000 && write_count() != n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return write_count() == n;
  }
  // A request posted by a kernel caller, waiting in the probe console's thread `id`.
  void post_async(uint32_t id, uint32_t code, uint32_t card, uint32_t value1) {
    // Returns without the answer, which is collected later with done(id); requests waiting
    // together need different ids.
    ASSERT_TRUE(probe_->start(id, ring_probe::kPost, {code, card, value1, 0}, 4));
  }
  // Blocks until the request is answered, refused or timed out.
  Reply post(uint32_t code, uint32_t card, uint32_t value1) {
    return probe_->ioctl(ring_probe::kPost, {code, card, value1, 0}, 4);
  }

  // The machine is declared before the consoles, so they are destroyed first, while it still
  // exists.
  std::unique_ptr<BootedMachine> pc_;
  std::unique_ptr<Console> service_, probe_;
  uint32_t ring_ = 0;
};

TEST_F(RequestRing, RingCodesAreDrainedAndAnsweredWithTheirMasksAndResults) {
  boot(1);
  Console user(*pc_, false);
  {
    Drain drain(*pc_, "success");
    ASSERT_TRUE(drain.ready());
    // The first four codes exchange their last two words: {0, 0x3, 0x5} is taken as card 0, value1
    // 5, value2 3. The last code keeps the order it was given.
    struct Case {
      uint32_t code;
      std::vector<uint32_t> input;  // card, then two words
      std::string posted;
    } cases[] = {
        {IOCTL_RING_REQUEST_1, {0, 0x3, 0x5}, request(REQUEST_ALLOCATE, 0, 0x5, 0x3)},  // input mask first
        {IOCTL_RING_REQUEST_3, {1, 0x1, 0x0}, request(REQUEST_START, 1, 0x0, 0x1)},
        {IOCTL_RING_REQUEST_4, {1, 0x1, 0x0}, request(REQUEST_STOP, 1, 0x0, 0x1)},
        {IOCTL_RING_REQUEST_2, {0, 0x3, 0x5}, request(REQUEST_RELEASE, 0, 0x5, 0x3)},
        {IOCTL_RING_REQUEST_7, {9, 0x2601, 2}, request(REQUEST_SET_CONTROL, 9, 0x2601, 2)},  // no card test
    };
    for (const Case& c : cases) {
      Reply r = user.ioctl(c.code, c.input, 4);
      EXPECT_EQ(r.words, std::vector<uint32_t>{DRIVER_OK}) << std::hex << c.code << ": " << r;
      EXPECT_EQ(drain.next(), c.posted) << std::hex << c.code;
    }
    // A kernel caller's rate in Hz travels in 0.1 Hz.
    EXPECT_EQ(probe_->ioctl(ring_probe::kSampleRate, {1, 48000}, 4).words, std::vector<uint32_t>{1});
    // 48000 Hz times 10 is 480000.
    EXPECT_EQ(drain.next(), request(REQUEST_SET_RATE, 1, 480000, 0));
  }
  // The first drain ended with the block above; two at once would take requests from the same
  // ring. A failure answer reads as DRIVER_NOT_READY, the same word as a time-out.
  Drain refusing(*pc_, "failure");
  ASSERT_TRUE(refusing.ready());
  EXPECT_EQ(user.ioctl(IOCTL_RING_REQUEST_1, {2, 1, 1}, 4).words, std::vector<uint32_t>{DRIVER_NOT_READY});
  EXPECT_EQ(refusing.next(), request(REQUEST_ALLOCATE, 2, 1, 1));
}

TEST_F(RequestRing, PostsAreTakenInTheOrderTheyWerePostedOneAnswerEach) {
  boot(1);
  watch_ring();
  for (uint32_t id = 1; id <= 5; ++id) {
    post_async(id, REQUEST_SET_CONTROL, 0, 100 + id);
    // Each post must be in the ring before the next thread starts, or the threads could reach it
    // in any order and the check below would prove nothing.
    ASSERT_TRUE(write_count_reaches(id));
  }
  // Started after all five posts, so it finds them queued; it must get to them before their waits
  // run out.
  Drain drain(*pc_, "success");
  ASSERT_TRUE(drain.ready());
  for (uint32_t id = 1; id <= 5; ++id) EXPECT_EQ(drain.next(), request(REQUEST_SET_CONTROL, 0, 100 + id, 0));
  for (uint32_t id = 1; id <= 5; ++id) {
    auto r = probe_->done(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->words, std::vector<uint32_t>{DRIVER_OK}) << id;
  }
  EXPECT_EQ(read_count(), 5u);
}

TEST_F(RequestRing, UnansweredRequestTimesOutAndItsLateAnswerIsIgnored) {
  boot(20);
  Console user(*pc_, false);
  Reply r = user.ioctl(IOCTL_RING_REQUEST_1, {0, 1, 2}, 4);
  EXPECT_EQ(r.words, std::vector<uint32_t>{DRIVER_NOT_READY}) << r;
  EXPECT_GE(r.ms, 10000u) << "it waited its 10 s";
  // An answer for no waiting request signals nothing and still succeeds.
  EXPECT_TRUE(service_->ioctl(IOCTL_SIGNAL_EVENT, {12345}, 0).ok);
  // The entry stayed, withdrawn: the service takes it late as code 0, which
  // it refuses, so what its caller was told failed is not done after all.
  Drain drain(*pc_, "success");
  ASSERT_TRUE(drain.ready());
  EXPECT_EQ(drain.next(), request(0, 0, 2, 1));
  EXPECT_EQ(user.ioctl(IOCTL_RING_REQUEST_1, {0, 1, 2}, 4).words, std::vector<uint32_t>{DRIVER_OK});
  EXPECT_EQ(drain.next(), request(REQUEST_ALLOCATE, 0, 2, 1));
}

TEST_F(RequestRing, FiftyPostsFillTheRingAndTheFiftyFirstIsRefusedAtOnce) {
  boot(20);
  watch_ring();
  for (uint32_t id = 0; id < REQUEST_RING_CAPACITY; ++id) post_async(id, REQUEST_SET_CONTROL, 0, id);
  ASSERT_TRUE(write_count_reaches(REQUEST_RING_CAPACITY));
  Reply refused = post(REQUEST_SET_CONTROL, 0, 50);
  EXPECT_EQ(refused.words, std::vector<uint32_t>{DRIVER_NOT_READY}) << refused;
  EXPECT_LT(refused.ms, 10000u) << "no wait for the service";
  EXPECT_EQ(write_count(), REQUEST_RING_CAPACITY) << "not written";
  for (uint32_t id = 0; id < REQUEST_RING_CAPACITY; ++id) {
    auto r = probe_->done(id);
    ASSERT_TRUE(r) << id;
    EXPECT_EQ(r->words, std::vector<uint32_t>{DRIVER_NOT_READY}) << id;
  }
  // Still full after the time-outs; the service then takes all fifty, once
  // each, every one withdrawn.
  EXPECT_EQ(post(REQUEST_SET_CONTROL, 0, 51).words, std::vector<uint32_t>{DRIVER_NOT_READY});
  Drain drain(*pc_, "success");
  ASSERT_TRUE(drain.ready());
  std::set<std::string> taken;
  for (uint32_t i = 0; i < REQUEST_RING_CAPACITY; ++i) taken.insert(drain.next());
  for (uint32_t id = 0; id < REQUEST_RING_CAPACITY; ++id)
    EXPECT_TRUE(taken.count(request(0, 0, id, 0))) << id;
  EXPECT_EQ(post(REQUEST_SET_CONTROL, 0, 52).words, std::vector<uint32_t>{DRIVER_OK});
  EXPECT_EQ(drain.next(), request(REQUEST_SET_CONTROL, 0, 52, 0));
}

TEST_F(RequestRing, GarbageWrittenIntoTheMappedRingHarmsNeitherDriverNorService) {
  boot(5);
  Drain drain(*pc_, "success");
  ASSERT_TRUE(drain.ready());
  // Shows the ring working before it is overwritten, so a later failure comes from the garbage.
  ASSERT_EQ(post(REQUEST_SET_CONTROL, 0, 1).words, std::vector<uint32_t>{DRIVER_OK});
  EXPECT_EQ(drain.next(), request(REQUEST_SET_CONTROL, 0, 1, 0));
  watch_ring();
  const uint32_t garbage[] = {0xFFFFF000, 0x7FFFFFFF, 0xFFFFFFFF, 0x12345678, 0xDEADBEEF, 0xFFFFFFFF, 0xFFFFFFF0};
  // Word i lies at byte 4 * i. The drain is running meanwhile, so it may also meet a ring that is
  // only partly overwritten.
  for (uint32_t i = 0; i < 7; ++i) ASSERT_TRUE(service_->poke(ring_ + 4 * i, garbage[i]));
  for (uint32_t i = 7; i < REQUEST_RING_BYTES / 4; ++i) ASSERT_TRUE(service_->poke(ring_ + 4 * i, 0xA5A5A5A5));

  // Posts are refused while the counts make no sense; the service's reader
  // sets them right, and the ring works again.
  bool answered = false;
  // A refused post still succeeds as a call and only its word differs, hence r.ok is asserted on
  // each try and the word decides whether to go on.
  for (int i = 0; i < 200 && !answered; ++i) {
    Reply r = post(REQUEST_SET_CONTROL, 0, 2);
    ASSERT_TRUE(r.ok) << r;
    answered = r.word(0) == DRIVER_OK;
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(answered);
  // The next line is the accepted post, so no garbage entry was handed on as a request.
  EXPECT_EQ(drain.next(), request(REQUEST_SET_CONTROL, 0, 2, 0));
  EXPECT_TRUE(pc_->host_alive());
  EXPECT_NE(pc_->log("quenalto").find("reading on from the write count"), std::string::npos);
}

TEST_F(RequestRing, RingIsUnmappedOnlyAtItsOwnAddressAndAtCleanup) {
  boot(1);
  watch_ring();
  EXPECT_EQ(service_->ioctl(IOCTL_MAP_RING, {}, 4).words, std::vector<uint32_t>{ring_}) << "mapped once";
  EXPECT_EQ(service_->views_of("poolQuan"), 1);
  // A page above, a page below and two unrelated addresses: the call succeeds for each, so only
  // the count of views shows that nothing was unmapped.
  for (uint32_t wrong : {ring_ + 4096, ring_ - 4096, 0x10000u, 4u})
    EXPECT_TRUE(service_->ioctl(IOCTL_UNMAP_RING, {wrong}, 0).ok) << wrong;
  EXPECT_EQ(service_->views_of("poolQuan"), 1);
  EXPECT_TRUE(service_->ioctl(IOCTL_UNMAP_RING, {ring_}, 0).ok);
  EXPECT_EQ(service_->views_of("poolQuan"), 0);
  // The new view may lie elsewhere, so ring_ is read afresh. This one is left mapped for closing
  // the device to remove.
  watch_ring();
  EXPECT_EQ(service_->views_of("poolQuan"), 1);
  ASSERT_TRUE(service_->close_device());
  EXPECT_EQ(service_->views_of("poolQuan"), 0);
}

}  // namespace
}  // namespace quenphys_test
