#include "wave_stream.h"

#include <algorithm>
#include <cstring>

namespace quenlink {
namespace {

constexpr DWORD kRateWaitMs = 3000;
constexpr DWORD kCounterWaitMs = 2000;
constexpr uint64_t kReadBehind = 256;    // the recorder stays 32 frames behind the card
// Ring bytes past the counter the card may already have played (the counter
// tells units of 32 frames, and a card catching up moves many frames at once).
constexpr uint64_t kPlayingGuard = 8192;
constexpr uint32_t kCounterUnits = 0x20000;

// The rates a card of types 5, 7 and 8 can be asked for: only rates the
// card's clock table measures as themselves, so the wait for the measured
// rate can end well. Other cards take 32, 44.1 and 48 kHz.
constexpr uint32_t kWideRates[] = {32000, 33333, 44100, 46080, 48000, 50000, 61440,
                                   64000, 66666, 84672, 88200, 92160, 96000};

bool wide_rate_card(uint32_t type) {
  return type == quen::CARD_VIREO_DUO || type == quen::CARD_VIREO_KAPPA || type == quen::CARD_VIREO_NOVA;
}

}  // namespace

DWORD check_format(const WAVEFORMATEX* f, uint32_t card_type) {
  if (!f || f->wFormatTag != WAVE_FORMAT_PCM) return WAVERR_BADFORMAT;
  if (f->nChannels != 1 && f->nChannels != 2) return WAVERR_BADFORMAT;
  if (f->wBitsPerSample == 16) {
    if (f->nBlockAlign != 2 * f->nChannels) return WAVERR_BADFORMAT;
  } else if (f->wBitsPerSample > 16 && f->wBitsPerSample <= 32) {
    if (f->nBlockAlign != 4 * f->nChannels) return WAVERR_BADFORMAT;
  } else {
    return WAVERR_BADFORMAT;
  }
  const uint32_t rate = f->nSamplesPerSec;
  if (wide_rate_card(card_type)) {
    if (std::find(std::begin(kWideRates), std::end(kWideRates), rate) == std::end(kWideRates)) return WAVERR_BADFORMAT;
  } else if (rate != 32000 && rate != 44100 && rate != 48000) {
    return WAVERR_BADFORMAT;
  }
  return MMSYSERR_NOERROR;
}

WaveStream::WaveStream(Driver& driver, bool playback, const WaveDevice& device, const WAVEOPENDESC& desc, DWORD flags)
    : driver_(driver),
      playback_(playback),
      card_(device.card),
      pair_(device.pair),
      input_mask_(playback ? 0 : 1u << device.pair),
      output_mask_(playback ? 1u << device.pair : 0),
      callback_(desc.dwCallback),
      callback_flags_(HIWORD(flags) | DCB_NOSWITCH),
      handle_(reinterpret_cast<HDRVR>(desc.hWave)),
      instance_(desc.dwInstance),
      rate_(desc.lpFormat->nSamplesPerSec),
      bytes_per_sample_(desc.lpFormat->wBitsPerSample == 16 ? 2 : 4),
      channels_(desc.lpFormat->nChannels),
      block_align_(desc.lpFormat->nBlockAlign),
      ratio_(ratio_for(bytes_per_sample_, channels_)) {
  const uint32_t* smi = driver.card(card_).memory.words;
  auto address = [](uint32_t word) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(word)); };
  counter_ = reinterpret_cast<volatile uint32_t*>(address(smi[SMI_POSITIONS])) + (playback ? 6 : 0) + pair_;
  ring_ = address(smi[(playback ? SMI_OUTPUT_RING : SMI_INPUT_RING) + pair_]);
  ring_size_ = smi[playback ? SMI_OUTPUT_RING_SIZE : SMI_INPUT_RING_SIZE];
  ring_size_ -= ring_size_ % 256;
  queue_ = std::make_unique<WaveQueue>(playback, block_align_, [this](WAVEHDR* h) {
    notify(playback_ ? WOM_DONE : WIM_DATA, reinterpret_cast<DWORD_PTR>(h));
  });
}

void WaveStream::notify(UINT message, DWORD_PTR param1) {
  driver_.lock().notify({callback_, callback_flags_, handle_, message, instance_, param1});
}

DWORD WaveStream::open(Driver& driver, bool playback, UINT index, DWORD_PTR* user, const WAVEOPENDESC* desc,
                       DWORD flags) {
  if (!desc || !user) return MMSYSERR_INVALPARAM;
  const bool query = flags & WAVE_FORMAT_QUERY;
  if (!driver.ensure_initialised() && !query) return MMSYSERR_ALLOCATED;
  const WaveDevice* device = driver.wave_device(index);
  if (!device) return MMSYSERR_BADDEVICEID;
  const uint32_t type = driver.card(device->card).type.type;
  DWORD format = check_format(desc->lpFormat, type);
  if (query) return format;
  if (!device->buffers_ok) return MMSYSERR_ALLOCATED;
  if (format != MMSYSERR_NOERROR) return format;
  if (!driver.has_timer()) return MMSYSERR_ALLOCATED;
  const int client = driver.client();
  const int card = device->card;
  const uint32_t rate = desc->lpFormat->nSamplesPerSec;
  const unsigned in = playback ? 0 : 1u << device->pair;
  const unsigned out = playback ? 1u << device->pair : 0;
  for (WaveStream* open : driver.streams())
    if (open->playback() == playback && open->card_ == card && open->pair_ == device->pair) return MMSYSERR_ALLOCATED;

  // The rate: the card takes it when no pair of it runs at another; while
  // another application's open is still bringing the card to this rate,
  // the card's measured rate tells. Then the pair, then the wait until the
  // card runs at the rate. Other streams keep their ticks meanwhile.
  const int r10 = static_cast<int>(rate * 10);
  auto measured_rate = [&] {
    int measured = 0;
    if (!kx_get_control(client, card, quen::GET_MEASURED_RATE, &measured)) measured = 0;
    return static_cast<uint32_t>(measured / 10);
  };
  driver.lock().release();
  const DWORD start = timeGetTime();
  bool rate_set = false;
  for (;;) {
    if (kx_set_sample_rate(client, card, r10, r10, r10) || measured_rate() == rate) {
      rate_set = true;
      break;
    }
    if (timeGetTime() - start >= kRateWaitMs) break;
    Sleep(1);
  }
  bool allocated = rate_set && kx_allocate_channels(client, card, nullptr, in, out) == 0;
  bool at_rate = false;
  while (allocated) {
    if (measured_rate() == rate) {
      at_rate = true;
      break;
    }
    if (timeGetTime() - start >= kRateWaitMs) break;
    Sleep(1);
  }
  driver.lock().acquire();
  if (!at_rate) {
    if (allocated) kx_release_channels(client, card, in, out);
    return MMSYSERR_ALLOCATED;
  }

  WaveStream* s = new (std::nothrow) WaveStream(driver, playback, *device, *desc, flags);
  if (!s || !s->ring_ || !s->counter_ || s->ring_size_ == 0) {
    delete s;
    kx_release_channels(client, card, in, out);
    return s ? MMSYSERR_ALLOCATED : MMSYSERR_NOMEM;
  }
  driver.streams().push_back(s);
  s->stop_pair_and_wait();
  s->reset_positions();
  s->notify(playback ? WOM_OPEN : WIM_OPEN, 0);
  *user = reinterpret_cast<DWORD_PTR>(s);
  return MMSYSERR_NOERROR;
}

void WaveStream::stop_pair_and_wait() {
  kx_stop_channels(driver_.client(), card_, input_mask_, output_mask_);
  pair_running_ = false;
  wait_counter(false, kCounterWaitMs);
}

bool WaveStream::wait_counter(bool running, DWORD timeout_ms) {
  auto done = [&] { return running ? counter_word() >= 256 : counter_word() < 256; };
  if (done()) return true;
  busy_ = true;
  driver_.lock().release();
  const DWORD start = timeGetTime();
  bool ok = false;
  for (;;) {
    if (done()) {
      ok = true;
      break;
    }
    if (timeGetTime() - start >= timeout_ms) break;
    Sleep(1);
  }
  driver_.lock().acquire();
  busy_ = false;
  return ok;
}

DWORD WaveStream::close() {
  if (!queue_->empty()) return WAVERR_STILLPLAYING;
  if (playback_) zero_ring(0, ring_size_);
  if (state_ != STOPPED || pair_running_) {
    state_ = STOPPED;
    stop_pair_and_wait();
  }
  auto& list = driver_.streams();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  notify(playback_ ? WOM_CLOSE : WIM_CLOSE, 0);
  kx_release_channels(driver_.client(), card_, input_mask_, output_mask_);
  delete this;
  return MMSYSERR_NOERROR;
}

DWORD WaveStream::add(WAVEHDR* h) {
  if (!h) return MMSYSERR_INVALPARAM;
  if (!(h->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;  // linking it twice would make a cycle
  h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  if (!playback_) h->dwBytesRecorded = 0;
  if (playback_ && state_ == RUNNING && !queue_->has_data()) {
    // After a time without data the card is past what was written: the new
    // data starts a little ahead of it, with nothing owed for the idle time.
    follow_counter();
    if (transferred_ <= position()) transferred_ = position() + kPlayingGuard;
    skip_ = 0;
  }
  queue_->append(h);
  if (!playback_) return MMSYSERR_NOERROR;
  if (state_ == STOPPED) {
    prefill();
    return restart();
  }
  if (state_ == RUNNING) driver_.kick();
  return MMSYSERR_NOERROR;
}

DWORD WaveStream::pause() {
  if (state_ == RUNNING) {
    if (!wait_counter(true, kCounterWaitMs)) return MMSYSERR_HANDLEBUSY;
    follow_counter();
    // What the card has not played yet is kept aside and the ring silenced.
    // The counter tells the card's place to a unit only, and the card moves
    // on while this runs: what lies within kPlayingGuard of it stays in the
    // ring and plays; the rest is kept for the restart.
    const uint64_t p0 = position();
    const uint64_t ahead = transferred_ > p0 ? transferred_ - p0 : 0;
    held_.resize(ahead);
    for (uint64_t i = 0; i < ahead;) {
      uint64_t at = (p0 + i) % ring_size_;
      uint64_t n = std::min<uint64_t>(ahead - i, ring_size_ - at);
      std::memcpy(held_.data() + i, ring_ + at, n);
      i += n;
    }
    uint64_t keep_until = p0 + kPlayingGuard;
    for (uint64_t q = p0; q < p0 + ring_size_; q += 256) {
      follow_counter();
      keep_until = std::max(keep_until, position() + kPlayingGuard);
      if (q >= keep_until) zero_ring(q, 256);
    }
    const uint64_t plays = std::min<uint64_t>(keep_until - p0, ahead);
    held_.erase(held_.begin(), held_.begin() + plays);
    pause_end_ = p0 + plays;
    zeroed_until_ = std::max(zeroed_until_, p0 + ring_size_);
    paused_units_ = (pause_end_ + 255) / 256;
  } else if (state_ == STOPPED) {
    paused_units_ = units_;
  }
  state_ = PAUSED;
  return MMSYSERR_NOERROR;
}

DWORD WaveStream::restart() {
  if (state_ == RUNNING) return MMSYSERR_NOERROR;
  if (state_ == PAUSED && pair_running_) {
    // The held data plays on a little ahead of the card; the units the card
    // ran meanwhile are left out of the position.
    follow_counter();
    const uint64_t resume = std::max(position() + kPlayingGuard, paused_units_ * 256);
    for (uint64_t i = 0; i < held_.size();) {
      uint64_t at = (resume + i) % ring_size_;
      uint64_t n = std::min<uint64_t>(held_.size() - i, ring_size_ - at);
      std::memcpy(ring_ + at, held_.data() + i, n);
      i += n;
    }
    transferred_ = resume + held_.size();
    resumed_units_ = paused_units_ > gap_units_ ? paused_units_ - gap_units_ : 0;
    gap_units_ += resume / 256 - paused_units_;
    held_.clear();
    state_ = RUNNING;
    tick(true);
    return MMSYSERR_NOERROR;
  }
  if (state_ == STOPPED && !prefilled_) reset_positions();
  prefill();
  if (kx_start_channels(driver_.client(), card_, input_mask_, output_mask_, true, false) != 0) return MMSYSERR_ERROR;
  pair_running_ = true;
  state_ = RUNNING;
  tick(true);
  return MMSYSERR_NOERROR;
}

DWORD WaveStream::reset() {
  if (!playback_) {
    if (state_ != STOPPED) state_ = STOPPED;
    queue_->return_all();
    return stop();
  }
  if (state_ == RUNNING && !wait_counter(true, kCounterWaitMs)) return MMSYSERR_HANDLEBUSY;
  zero_ring(0, ring_size_);
  held_.clear();
  queue_->return_all();
  if (state_ != STOPPED || pair_running_) {
    state_ = STOPPED;
    stop_pair_and_wait();
  }
  state_ = STOPPED;
  reset_positions();
  return MMSYSERR_NOERROR;
}

DWORD WaveStream::stop() {
  if (state_ != STOPPED || pair_running_) {
    state_ = STOPPED;
    kx_stop_channels(driver_.client(), card_, input_mask_, output_mask_);
    pair_running_ = false;
    queue_->flush_current();
    if (!wait_counter(false, kCounterWaitMs)) return MMSYSERR_HANDLEBUSY;
  }
  reset_positions();
  return MMSYSERR_NOERROR;
}

DWORD WaveStream::break_loop() {
  queue_->break_loop();
  return MMSYSERR_NOERROR;
}

DWORD WaveStream::get_position(MMTIME* t, UINT size) {
  if (!t || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  if (state_ == RUNNING) follow_counter();
  uint64_t units = state_ == PAUSED ? paused_units_ : units_;
  units = units > gap_units_ ? units - gap_units_ : 0;
  // Until the card reaches the held data after a restart, the position stays where the pause left it.
  units = std::max(units, resumed_units_);
  // Never past what the application gave (or what was taken for it).
  uint64_t bytes = std::min<uint64_t>(ratio_.to_app(units * 256), app_bytes_);
  bytes -= bytes % block_align_;
  const uint64_t samples = bytes / block_align_;
  switch (t->wType) {
    case TIME_BYTES:
      t->u.cb = static_cast<DWORD>(bytes);
      break;
    case TIME_MS:
      t->u.ms = static_cast<DWORD>(samples * 1000 / rate_);
      break;
    default:
      t->wType = TIME_SAMPLES;
      t->u.sample = static_cast<DWORD>(samples);
      break;
  }
  return MMSYSERR_NOERROR;
}

void WaveStream::follow_counter() {
  const uint32_t word = counter_word();
  if (units_ == 0 && last_counter_ == 0 && word < 256) return;  // the card has not moved yet
  const uint32_t c = (word >> 8) & (kCounterUnits - 1);
  int64_t d = int64_t(c) - int64_t(last_counter_);
  if (d < 0) d += kCounterUnits;
  units_ += static_cast<uint64_t>(d);
  last_counter_ = c;
}

void WaveStream::reset_positions() {
  transferred_ = 0;
  zeroed_until_ = 0;
  units_ = 0;
  last_counter_ = 0;
  skip_ = 0;
  app_bytes_ = 0;
  prefilled_ = false;
  paused_units_ = 0;
  gap_units_ = 0;
  resumed_units_ = 0;
  held_.clear();
  if (playback_) zero_ring(0, ring_size_);
}

void WaveStream::zero_ring(uint64_t from, uint64_t bytes) {
  bytes = std::min<uint64_t>(bytes, ring_size_);
  for (uint64_t done = 0; done < bytes;) {
    uint64_t at = (from + done) % ring_size_;
    uint64_t n = std::min<uint64_t>(bytes - done, ring_size_ - at);
    ConvertSamples(nullptr, ring_ + at, n, bytes_per_sample_, ZERO);
    done += n;
  }
}

// Playback: the ring from the end of the data up to one ring ahead of the
// card is silence, so a late application is heard as a gap, never as old audio.
void WaveStream::keep_silence_ahead() {
  const uint64_t p = position();
  const uint64_t from = std::max(zeroed_until_, transferred_);
  const uint64_t to = p + ring_size_;
  if (to > from) zero_ring(from, to - from);
  zeroed_until_ = std::max(zeroed_until_, to);
}

uint64_t WaveStream::playback_credit() const {
  // Application bytes played: handed out minus those still ahead of the card.
  const uint64_t p = position();
  const uint64_t unplayed_ring = (transferred_ > p ? transferred_ - p : 0) + held_.size();
  const uint64_t handed = queue_->handed_out();
  const uint64_t unplayed = std::min<uint64_t>(ratio_.to_app(unplayed_ring), handed);
  const uint64_t played = handed - unplayed;
  return played > queue_->returned_bytes() ? played - queue_->returned_bytes() : 0;
}

size_t WaveStream::transfer(uint64_t ring_bytes) {
  // First the catching up: playback drops data, recording fills zeros.
  while (skip_ > 0) {
    char* data = nullptr;
    size_t n = queue_->next_data(std::max<uint64_t>(ratio_.to_app(skip_), block_align_), &data);
    if (n == 0) break;
    if (!playback_) std::memset(data, 0, n);
    const uint64_t ring = ratio_.to_ring(n);
    skip_ = skip_ > ring ? skip_ - ring : 0;
    app_bytes_ += n;
  }
  size_t moved = 0;
  uint64_t at = transferred_ % ring_size_;
  while (moved < ring_bytes) {
    const uint64_t room = std::min<uint64_t>(ring_bytes - moved, ring_size_ - at);
    char* data = nullptr;
    size_t n = queue_->next_data(ratio_.to_app(room), &data);
    if (n == 0) break;
    const uint64_t ring = ratio_.to_ring(n);
    if (playback_)
      ConvertSamples(data, ring_ + at, ring, bytes_per_sample_, channels_ == 2 ? APP_TO_RING_STEREO : APP_TO_RING_MONO);
    else
      ConvertSamples(ring_ + at, data, ring, bytes_per_sample_, channels_ == 2 ? RING_TO_APP_STEREO : RING_TO_APP_MONO);
    moved += ring;
    at = (at + ring) % ring_size_;
    app_bytes_ += n;
  }
  return moved;
}

// Playback before the pair starts: the ring is filled from the queue.
void WaveStream::prefill() {
  if (!playback_ || pair_running_ || transferred_ >= ring_size_ || !queue_->has_data()) return;
  transferred_ += transfer(ring_size_ - transferred_);
  keep_silence_ahead();
  prefilled_ = true;
}

void WaveStream::tick(bool forced) {
  if (busy_ && !forced) return;
  if (state_ == STOPPED) return;
  if (units_ == 0 && counter_word() < 256) return;  // the card has not moved yet
  follow_counter();
  const uint64_t p = position();
  if (state_ == PAUSED && !forced) {
    if (playback_) keep_silence_ahead();
    return;
  }
  if (playback_) {
    if (transferred_ <= p) {
      // The card caught up with the data: catch up with it only while the
      // application still has data waiting (it is late); an empty queue was
      // silence and owes nothing.
      if (queue_->has_data() && p > transferred_) {
        skip_ += p - transferred_;
        driver_.note_underrun();
      }
      transferred_ = p;
    }
    uint64_t credit = playback_credit();
    queue_->return_due(credit);
    const uint64_t n = ring_size_ - (transferred_ - p);
    if (n > 0) transferred_ += transfer(n);
    keep_silence_ahead();
    return;
  }
  // Recording.
  if (queue_->empty()) {
    // No buffer: what the card records is not kept, nor owed to a later buffer.
    skip_ = 0;
    if (p > kReadBehind && transferred_ < p - kReadBehind) transferred_ = p - kReadBehind;
  } else if (p - transferred_ >= ring_size_) {
    const uint64_t lost = p - transferred_ - ring_size_;
    skip_ += lost;
    if (lost > 0) driver_.note_overrun();
    transferred_ += lost;
  }
  const uint64_t m = std::min<uint64_t>(ring_size_, p > transferred_ ? p - transferred_ : 0);
  const uint64_t n = m > kReadBehind ? m - kReadBehind : 0;
  if (n > 0) transferred_ += transfer(n);
  uint64_t credit = queue_->handed_out() - queue_->returned_bytes();
  queue_->return_due(credit);
}

}  // namespace quenlink
