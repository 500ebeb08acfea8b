// The service's reader of the driver request ring, on a ring page in this
// process written the way the driver writes it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "request_ring_reader.h"
#include "test_machine.h"

namespace quenalto {
namespace {

using quen::DriverRequest;

// The test plays the driver and advances the write count, while the reader under test advances the
// read count. Both are 64-bit running totals, and their difference is the number of requests
// waiting.
class RingPage : public test::TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    // Zeroing the page starts both counts at 0, an empty ring. The three header words after it
    // must match the layout the reader expects, or it reads nothing.
    std::memset(page_, 0, sizeof page_);
    quen::ring_store_word(page_, quen::REQUEST_RING_WORD_ENTRY_OFFSET, quen::REQUEST_RING_ENTRY_OFFSET);
    quen::ring_store_word(page_, quen::REQUEST_RING_WORD_ENTRY_SIZE, quen::REQUEST_RING_ENTRY_SIZE);
    quen::ring_store_word(page_, quen::REQUEST_RING_WORD_CAPACITY, quen::REQUEST_RING_CAPACITY);
  }

  // The driver's post: the entry, then the write count.
  void post(uint32_t code, uint32_t value = 0) {
    uint64_t written = write_count();
    // Both tokens derive from the code, so code 3 carries 6 and 7 and a swap of the two would be
    // noticed.
    const uint32_t words[6] = {code, 1, value, 0, 2 * code, 2 * code + 1};
    // The entry position is a byte offset, divided by 4 to index the page as 32-bit words.
    const uint32_t at = quen::request_ring_entry_at(written) / 4;
    for (uint32_t i = 0; i < 6; ++i) page_[at + i] = words[i];
    // The count moves last because it is what makes the entry visible to the reader.
    set_write_count(written + 1);
  }
  uint64_t write_count() const { return quen::ring_load_count(page_, quen::REQUEST_RING_WORD_WRITE_COUNT); }
  uint64_t read_count() const { return quen::ring_load_count(page_, quen::REQUEST_RING_WORD_READ_COUNT); }
  void set_write_count(uint64_t n) { quen::ring_store_count(page_, quen::REQUEST_RING_WORD_WRITE_COUNT, n); }
  void set_read_count(uint64_t n) { quen::ring_store_count(page_, quen::REQUEST_RING_WORD_READ_COUNT, n); }

  std::vector<uint32_t> drained_codes() {
    std::vector<uint32_t> codes;
    reader_.drain([&](const DriverRequest& r) { codes.push_back(r.code); });
    return codes;
  }

  alignas(4096) uint32_t page_[1024];
  // The reader is constructed before SetUp fills in the header, so it has to check the header when
  // it reads and not when it is attached.
  RequestRingReader reader_{page_};
};

TEST_F(RingPage, TakesNothingFromAnEmptyRingAndThenEachPostInOrder) {
  DriverRequest r{};
  EXPECT_FALSE(reader_.take(&r));
  post(3, 30);
  post(4, 40);
  ASSERT_TRUE(reader_.take(&r));
  EXPECT_EQ(r.code, 3u);
  EXPECT_EQ(r.value1, 30u);
  EXPECT_EQ(r.success_token, 6u);
  EXPECT_EQ(r.failure_token, 7u);
  ASSERT_TRUE(reader_.take(&r));
  EXPECT_EQ(r.code, 4u);
  EXPECT_FALSE(reader_.take(&r));
  // The failed takes before and after the posts leave the read count alone.
  EXPECT_EQ(read_count(), 2u);
}

TEST_F(RingPage, ReadCountGoesOnPastTheCapacityAndPastTheLowWord) {
  // Counts just below 50 and just below 2^32: the entry index follows the 64-bit count.
  for (uint64_t start : {uint64_t{48}, uint64_t{0xFFFFFFFE}}) {
    set_write_count(start);
    set_read_count(start);
    for (uint32_t i = 0; i < 5; ++i) post(10 + i);
    EXPECT_EQ(drained_codes(), (std::vector<uint32_t>{10, 11, 12, 13, 14})) << start;
    // The count is never reduced to an entry index: 48 goes on to 53, and 0xFFFFFFFE to
    // 0x100000003.
    EXPECT_EQ(read_count(), start + 5);
  }
  EXPECT_EQ(page_[quen::REQUEST_RING_WORD_READ_COUNT + 1], 1u) << "the high word carries";
}

// Each case spoils one header word while a request is waiting. The bad offset lies beyond the
// 4096-byte page, and the bad size and capacity describe a ring far larger than it. The reader
// must refuse before using them and leave the read count at 0.
TEST_F(RingPage, HeaderThatIsNotTheRingsIsNotRead) {
  post(1);
  struct Case {
    uint32_t word;
    uint32_t value;
  } cases[] = {
      {quen::REQUEST_RING_WORD_ENTRY_OFFSET, 4096},
      {quen::REQUEST_RING_WORD_ENTRY_SIZE, 0xFFFFFFF0},
      {quen::REQUEST_RING_WORD_CAPACITY, 1000000},
  };
  for (const Case& c : cases) {
    uint32_t saved = page_[c.word];
    page_[c.word] = c.value;
    EXPECT_FALSE(reader_.header_valid());
    EXPECT_TRUE(drained_codes().empty()) << "word " << c.word;
    EXPECT_EQ(read_count(), 0u);
    page_[c.word] = saved;
  }
  // The request posted at the start has survived all three refusals and is delivered once the
  // header is right again.
  EXPECT_EQ(drained_codes(), std::vector<uint32_t>{1});
}

// No more requests can be waiting than the ring holds. When the counts say otherwise, as 1000 - 3
// = 997 does, or 5 - 9, which wraps to a huge unsigned number, the reader delivers nothing and
// moves its count to the write count. Whatever lay between is skipped, and each case counts as one
// resynchronisation.
TEST_F(RingPage, CountsNoWriterLeavesAreSetRightAndReadingGoesOn) {
  struct Case {
    uint64_t written, read;
  } cases[] = {
      {5, 9},                    // the writer behind the reader
      {1000, 3},                 // further ahead than the ring holds
      {0xFFFFFFFF00000000, 0},   // garbage
  };
  for (const Case& c : cases) {
    set_write_count(c.written);
    set_read_count(c.read);
    EXPECT_TRUE(drained_codes().empty());
    EXPECT_EQ(read_count(), c.written) << "reads on from the write count";
    post(7);
    EXPECT_EQ(drained_codes(), std::vector<uint32_t>{7});
  }
  EXPECT_EQ(reader_.resynchronisations(), 3u);
}

// The callback refills the ring for each request taken, so a drain that ran until the ring was
// empty would never return. The limit leaves one request waiting for the next drain.
TEST_F(RingPage, OneDrainTakesAtMostTheCapacityWhileTheWriterKeepsPosting) {
  unsigned seen = 0;
  post(1);
  unsigned taken = reader_.drain([&](const DriverRequest&) {
    ++seen;
    post(1);  // every request taken is followed by another
  });
  EXPECT_EQ(taken, quen::REQUEST_RING_CAPACITY);
  EXPECT_EQ(seen, quen::REQUEST_RING_CAPACITY);
}

// A default-constructed reader has no page, and take and drain then report nothing, so callers
// need not test attached() first.
TEST(RequestRingReader, WithoutARingThereIsNothingToTake) {
  RequestRingReader reader;
  DriverRequest r{};
  EXPECT_FALSE(reader.attached());
  EXPECT_FALSE(reader.take(&r));
  EXPECT_EQ(reader.drain([](const DriverRequest&) {}), 0u);
}

}  // namespace
}  // namespace quenalto
