/*
 * Models the DSP from the host's side: words and commands change its state at once, while audio,
 * counters, MIDI and MIBs move only when run_until advances time in 1 ms periods. A session has a
 * fixed order: download blocks, start, a six-word announcement, the command that opens the
 * mailboxes, then MOB commits and MIB hand-backs. Each step is ignored unless the one before it
 * succeeded. Frames are counted from a rebase point (epoch_us_, epoch_frames_), which has to move
 * whenever the rate changes or the clock stands still.
 */
#include "dsp.h"

#include <algorithm>
#include <span>

#include "dsp_messages.h"
#include "mob_parser.h"
#include "quen/mailbox.h"

namespace sim {
namespace {

using firmware::Family;

constexpr size_t kMailboxBytes = 4096;
constexpr uint32_t kMinMailboxWords = 1024;
constexpr size_t kMaxMessages = 4096;
constexpr uint32_t kMinRateDhz = 80000;    // 8 kHz
constexpr uint32_t kMaxRateDhz = 2000000;  // 200 kHz

// MIB word indices.
constexpr unsigned kInputStates = 1;
constexpr unsigned kOutputStates = 7;
constexpr unsigned kPeriodCount = 13;
constexpr unsigned kVersion = 14;
constexpr unsigned kStatusWord = 16;
constexpr unsigned kBusTotal = 17;
constexpr unsigned kBusGood = 18;
constexpr unsigned kBusPeaks = 26;  // buses 1 and 2
constexpr unsigned kInputPeaks = 29;
constexpr unsigned kPlaybackPeaks = 33;  // where all but the Nova firmware put output peaks 1-6
constexpr unsigned kOutputPeaks = 41;

constexpr uint32_t kMobFree = 1u << 0;
constexpr uint32_t kNoExternalSignal = 1u << 2;

// Signal state of a pair for MIB words 1-12: 0 silent, 1 signal, 3 full scale.
uint32_t signal_state(uint32_t left, uint32_t right) {
  uint32_t peak = std::max(left, right);
  uint32_t state = peak == 0 ? 0 : peak >= 0x7FFFFF ? 3 : 1;
  return state << 16;
}

}  // namespace

// Config and memory are held by reference and must outlive the DSP. The digital inputs and status
// bits are copied, so plugging cables later leaves the description unchanged.
Dsp::Dsp(const CardConfig& config, const HostMemory& memory)
    : config_(config),
      memory_(memory),
      digital_inputs_(config.digital_inputs),
      status_bits_(config.status_bits),
      audio_(config, memory),
      midi_(config.midi_in, config.midi_out, "card in slot " + std::to_string(config.slot)) {}

unsigned Dsp::pairs() const {
  if (!firmware_) return 0;
  switch (*firmware_) {
    case Family::Mira: return 4;
    case Family::Vire: return 3;
    default: return 5;
  }
}

bool Dsp::has_midi() const {
  return firmware_ && (*firmware_ == Family::Plus || *firmware_ == Family::Vire || *firmware_ == Family::Vnov);
}

// --- host port ---

void Dsp::data(uint32_t word) {
  if (firmware_) {
    // Only kAnnounceFirst opens an announcement; after it, any five words are collected. A wrong
    // sixth word drops all six without stopping the firmware. Any other word outside an
    // announcement halts the firmware and goes to the loader as the first download word.
    if (!announcing_.empty() || word == kAnnounceFirst) {
      announcing_.push_back(word);
      if (announcing_.size() == 6) {
        if (word == kAnnounceLast) std::copy_n(announcing_.begin(), 6, announced_.emplace().begin());
        announcing_.clear();
      }
      return;
    }
    // Download words while the firmware runs: the host is loading again.
    halt();
  }
  switch (loader_.feed(word)) {
    case BlockLoader::Verdict::Accepted: status_ ^= kStatusBit3; break;
    case BlockLoader::Verdict::Rejected: status_ ^= kStatusBit4; break;
    case BlockLoader::Verdict::None: break;
  }
}

void Dsp::command(uint32_t command) {
  switch (command) {
    case kCmdReset:
      reset();
      break;
    case kCmdStart:
      start_firmware();
      break;
    case kCmdHandshake:
      if (firmware_) status_ ^= kStatusBit3;
      break;
    case kCmdAnnounced:
      if (firmware_) open_mailboxes();
      break;
    case kCmdMibBack:
      if (mailboxes_) dsp_owns_mib_ = true;
      break;
    case kCmdMobCommit:
      if (mailboxes_) take_mob();
      break;
    default:
      break;  // unknown commands are ignored
  }
}

void Dsp::halt() {
  audio_.stop_all();
  // The counters must be written before mailboxes_ is cleared, because write_counters does nothing
  // without mailboxes.
  write_counters();
  firmware_.reset();
  mailboxes_ = false;
  dsp_owns_mib_ = false;
  announcing_.clear();
  announced_.reset();
  midi_.reset(now_us_);
  loader_.reset();
}

void Dsp::reset() {
  halt();
  status_ = 0;
  rate_dhz_ = 480000;
  clock_word_ = 8;
  rate_word_ = 0;
}

void Dsp::start_firmware() {
  if (firmware_) return;
  auto family = loader_.image();
  if (!family) return;  // nothing complete to start
  loader_.reset();
  status_ &= ~(kStatusBit3 | kStatusBit4 | kStatusBit5);
  // By now the loader is emptied and bits 3 to 5 are cleared, so the host sees bit 5 stay low and
  // must download an image again.
  if (*family == Family::Vnov && !config_.nova_board()) return;  // the Nova image finds no Nova hardware
  firmware_ = family;
  if (*family == Family::Vnov) status_ |= kStatusBit5 | kStatusBit3;
  rate_dhz_ = 480000;
  clock_word_ = 8;
  rate_word_ = 0;
  frames_ = 0;
  audio_.reset_mix();
  rebase_clock();
}

void Dsp::open_mailboxes() {
  if (!announced_) return;
  const auto w = *announced_;
  // An announcement serves one command only, even when it is refused below.
  announced_.reset();
  // Each address is split over two words: w[1] = 0x040012 and w[2] = 0x345678 give 0x0400 = 1024
  // words at bus address 0x12345678.
  const uint32_t mib_words = w[1] >> 8 & 0xFFFF;
  const uint32_t mob_words = w[3] >> 8 & 0xFFFF;
  const uint64_t mib = (w[1] & 0xFF) << 24 | (w[2] & 0xFFFFFF);
  const uint64_t mob = (w[3] & 0xFF) << 24 | (w[4] & 0xFFFFFF);
  // Adjacent mailboxes are allowed: 0x1000 and 0x2000 do not overlap, since 0x2000 < 0x1000 + 4096
  // is false.
  const bool overlap = mib < mob + kMailboxBytes && mob < mib + kMailboxBytes;
  if (mib_words < kMinMailboxWords || mob_words < kMinMailboxWords || overlap || !dma(mib, kMailboxBytes) ||
      !dma(mob, kMailboxBytes))
    return;  // no usable mailboxes: the DSP does not answer
  mailboxes_ = true;
  mib_bus_ = mib;
  mob_bus_ = mob;
  dsp_owns_mib_ = false;  // the answer counts as the first hand-over
  midi_.reset(now_us_);
  midi_.publish(dma(mib_bus_, kMailboxBytes));
  write_counters();
  // The toggle comes last, after the MIDI and counter words are in the MIB.
  status_ ^= kStatusBit4;
}

void Dsp::take_mob() {
  const uint8_t* mob = dma(mob_bus_, kMailboxBytes);
  if (!mob) return;
  std::array<uint32_t, kMailboxWords> words;
  // A DSP word sits in the upper 24 bits of its 32-bit host word.
  for (unsigned i = 0; i < kMailboxWords; ++i) words[i] = HostMemory::load32(mob + 4 * i) >> 8;
  mailbox_words_ += kMailboxWords;
  for (auto& m : parse_mob(words, now_us_)) {
    // Acting comes before logging, because the message is moved into the log.
    act(m);
    if (messages_.size() == kMaxMessages) messages_.pop_front();
    messages_.push_back(std::move(m));
  }
}

void Dsp::act(const DspMessage& m) {
  const uint32_t header = m.words[0];
  switch (m.code) {
    case dsp_code::kMainBlock:
      // main_block reads up to word 26, so a shorter message is dropped whole.
      if (m.words.size() >= 27) main_block(m.words);
      break;
    case dsp_code::kStart:
      // Inputs are in bits 8-13 and outputs in bits 0-5: 0x000301 starts input pairs 0 and 1 and
      // output pair 0.
      if (m.words.size() >= 2) audio_.start(m.words[1] >> 8 & 0x3F, m.words[1] & 0x3F, pairs());
      break;
    case dsp_code::kStop:
      audio_.stop(header >> 8 & 0x3F, header & 0x3F);
      write_counters();
      break;
    default:
      // The mixer's blocks; words that form no message change nothing.
      if (auto parsed = dsp::parse_message(m.words); parsed.message) audio_.apply(*parsed.message);
      break;
  }
}

void Dsp::main_block(const std::vector<uint32_t>& w) {
  for (unsigned n = 0; n < kPairs; ++n) {
    for (bool output : {false, true}) {
      // Output ring 2, for example, is in words 17 and 18. The first word's low byte is the top of
      // the bus address; its upper 16 bits are passed on in place, unshifted, as the size.
      const uint32_t desc = w[(output ? 13 : 1) + 2 * n];
      const uint32_t low = w[(output ? 14 : 2) + 2 * n];
      audio_.set_ring(output, n, uint64_t{desc & 0xFF} << 24 | (low & 0xFFFFFF), desc & 0xFFFF00);
    }
  }
  clock_word_ = w[25] & 0xF;
  rate_word_ = w[26];
  set_rate(clock_rate_dhz());
}

// The sample clock the clock word asks for, in 0.1 Hz; 0 for none.
uint32_t Dsp::clock_rate_dhz() const {
  uint32_t dhz = 0;
  switch (clock_word_) {
    case 0: dhz = 320000; break;
    case 4: dhz = 441000; break;
    case 8: dhz = 480000; break;
    // A rate word of 96000 becomes 960000, while 441000 is already in 0.1 Hz and stays.
    case 12: dhz = rate_word_ >= 200000 ? rate_word_ : rate_word_ * 10; break;  // 0.1 Hz, or Hz for the high rates
    case 1: dhz = digital_inputs_[static_cast<unsigned>(DigitalInput::Spdif)] * 10; break;
    case 2: dhz = digital_inputs_[static_cast<unsigned>(DigitalInput::Adat)] * 10; break;
    case 3: dhz = digital_inputs_[static_cast<unsigned>(DigitalInput::WordClock)] * 10; break;
    default: break;
  }
  // A rate outside the limits counts as no clock, which makes advance stand still.
  return dhz < kMinRateDhz || dhz > kMaxRateDhz ? 0 : dhz;
}

void Dsp::plug(DigitalInput input, uint32_t rate_hz) {
  digital_inputs_[static_cast<unsigned>(input)] = rate_hz;
  if (firmware_) set_rate(clock_rate_dhz());
}

void Dsp::plug_guitar(unsigned jack, bool plugged) {
  if (jack >= kGuitarJacks) return;
  const uint32_t bit = 1u << (kFirstGuitarStatusBit + jack);
  status_bits_ = plugged ? status_bits_ | bit : status_bits_ & ~bit;
}


// --- time ---

void Dsp::rebase_clock() {
  epoch_us_ = now_us_;
  epoch_frames_ = frames_;
}

void Dsp::set_rate(uint32_t rate_dhz) {
  if (rate_dhz == rate_dhz_) return;
  // Rebase before changing the rate, or the time already played would be counted again at the new
  // one.
  rebase_clock();
  rate_dhz_ = rate_dhz;
}

void Dsp::run_until(uint64_t now_us) {
  if (!powered_) {
    powered_ = true;
    now_us_ = now_us;
    rebase_clock();
    return;
  }
  if (now_us <= now_us_) return;
  if (now_us - now_us_ > kMaxCatchUpUs) {
    now_us_ = now_us - kMaxCatchUpUs;
    // The skipped time yields no frames and no periods.
    rebase_clock();
  }
  while (now_us_ < now_us) {
    // The boundary lies strictly ahead: 2300 gives 3000 and 3000 gives 4000, so the loop always
    // moves on.
    const uint64_t boundary = (now_us_ / kPeriodUs + 1) * kPeriodUs;
    const uint64_t end = std::min(now_us, boundary);
    advance(end);
    // Set before end_of_period, which hands this time to MIDI.
    now_us_ = end;
    if (end == boundary) end_of_period();
  }
}

void Dsp::advance(uint64_t until_us) {
  if (!firmware_ || rate_dhz_ == 0 || !dma_) {
    // rebase_clock reads now_us_, so it is set first. Moving the epoch keeps idle time from being
    // played in a burst once the clock returns.
    now_us_ = until_us;
    rebase_clock();
    return;
  }
  // Counting from the epoch keeps fractions: at 44.1 kHz nine periods give 396 frames and the
  // tenth brings 441. The product needs 128 bits, since at 48 kHz it would pass 64 bits after
  // about 444 days without a rebase.
  const uint64_t target =
      epoch_frames_ + static_cast<uint64_t>(static_cast<unsigned __int128>(until_us - epoch_us_) * rate_dhz_ / 10'000'000);
  if (target > frames_) {
    audio_.run(target - frames_, rate_dhz_ / 10.0);
    frames_ = target;
  }
  write_counters();
}

void Dsp::write_counters() {
  if (!mailboxes_) return;
  uint8_t* mib = dma(mib_bus_, kMailboxBytes);
  if (!mib) return;
  audio_.write_counters(mib);
  // The time counter steps once per 32 frames and wraps at 24 bits: 4800 frames give 150, stored
  // as 0x9600.
  HostMemory::store32(mib + quen::MIB_TIME_COUNTER, static_cast<uint32_t>(frames_ / 32 & 0xFFFFFF) << 8);
  mailbox_words_ += 2 * kPairs + 1;
}

MidiPort::TimeCode Dsp::time_code() const {
  const uint32_t position = config_.timecode_start + (config_.timecode_running ? static_cast<uint32_t>(frames_) : 0);
  return {position, (rate_dhz_ + 5) / 10, config_.timecode_running};
}

void Dsp::end_of_period() {
  if (!firmware_ || !mailboxes_) return;
  uint8_t* mib = dma(mib_bus_, kMailboxBytes);
  const uint8_t* mob = dma(mob_bus_, kMailboxBytes);
  if (!mib || !mob) return;
  // MIDI is served every period, whoever owns the MIB.
  if (has_midi()) midi_.serve(mib, mob, now_us_, time_code());
  if (dsp_owns_mib_ && !silent_) write_mib(mib);
}

void Dsp::write_mib(uint8_t* mib) {
  std::array<uint32_t, kMailboxWords> w{};
  const auto levels = audio_.take_levels();
  for (unsigned p = 0; p < kPairs; ++p) {
    w[kInputStates + p] = signal_state(levels.input[2 * p], levels.input[2 * p + 1]);
    w[kOutputStates + p] = signal_state(levels.output[2 * p], levels.output[2 * p + 1]);
  }
  // The quotient fits 24 bits even at the lowest rate: 225280000000 / 80000 = 2816000.
  const uint64_t k = *firmware_ == Family::Vire ? 225'280'000'000ull : 204'800'000'000ull;
  w[kPeriodCount] = rate_dhz_ ? static_cast<uint32_t>(k / rate_dhz_) : 0;
  w[kVersion] = config_.dsp_version;
  w[kStatusWord] = (status_bits_ & ~kMobFree) | kMobFree | (digital_inputs_[static_cast<unsigned>(DigitalInput::Spdif)] ? 0 : kNoExternalSignal);
  // Every transfer of the period succeeds: the rings, the counters, the MOB
  // words read and this MIB.
  w[kBusTotal] = w[kBusGood] =
      static_cast<uint32_t>(std::min<uint64_t>(levels.bus_words + mailbox_words_ + kMailboxWords, 0xFFFFFF));
  mailbox_words_ = 0;
  w[kBusPeaks] = levels.bus[0];
  w[kBusPeaks + 1] = levels.bus[1];
  for (unsigned ch = 0; ch < 10; ++ch) {
    w[kInputPeaks + ch] = levels.input[ch];
    w[kOutputPeaks + ch] = levels.output[ch];
  }
  // Must follow the loop above: words 33-38 are also where it put the peaks of inputs 5-10, and
  // outputs 1-6 replace them here.
  if (*firmware_ != Family::Vnov)
    for (unsigned ch = 0; ch < 6; ++ch) w[kPlaybackPeaks + ch] = levels.output[ch];
  for (unsigned i = 0; i < kMailboxWords; ++i) HostMemory::store32(mib + 4 * i, (w[i] & 0xFFFFFF) << 8);
  // No further MIB is written until the host gives this one back with kCmdMibBack.
  dsp_owns_mib_ = false;
  ++mibs_;
  status_ ^= kStatusBit4;
}

}  // namespace sim
