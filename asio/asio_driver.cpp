// The IASIO operations of the driver object.
#include "asio_driver.h"

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "driver_controls.h"
#include "notify_window.h"

namespace quenasio {

using namespace quen;

namespace {

constexpr int32_t kDriverVersion = 600;
constexpr const char* kDriverName = "Quen ASIO";
constexpr const char* kMessageTitle = "Quen ASIO";
constexpr DWORD kWindowWaitMs = 5000;
constexpr DWORD kClockSourceGraceMs = 9999;
constexpr int kNameBytes = 32;
constexpr int kErrorBytes = 124;
// Rates that differ by less than this share of the rate are the same rate
// (a measured rate on an external clock is never exactly nominal).
constexpr double kRateTolerance = 0.001;

void copy_text(char* out, const std::string& text, int size) {
  if (!out) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

bool is_vireo(uint32_t type) { return type == CARD_VIREO_DUO || type == CARD_VIREO_KAPPA || type == CARD_VIREO_NOVA; }

bool same_rate(double a, double b) { return std::fabs(a - b) <= b * kRateTolerance; }

}  // namespace

// ---- Creation and destruction --------------------------------------------------------------

ComUnknown* AsioDriver::create_instance(IUnknown* outer, HRESULT* result) {
  auto* driver = new (std::nothrow) AsioDriver(outer);
  if (!driver) *result = E_OUTOFMEMORY;
  return driver;
}

AsioDriver::AsioDriver(IUnknown* outer) : ComUnknown("AsioDriver", outer) {}

AsioDriver::~AsioDriver() {
  {
    std::lock_guard lock(host_mutex_);
    // A host that releases the driver while it runs or holds buffers: stop,
    // dispose, and give the pairs back, so that nothing runs on a freed object
    // and the next driver finds its pairs free.
    if (running_) stop_locked();
    if (prepared_) dispose_locked();
    have_callbacks_ = false;
  }
  window_.reset();
  inputs_.clear();
  outputs_.clear();
  cards_.clear();
  if (client_) kx_close(client_);
}

HRESULT AsioDriver::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == CLSID_QuenAsio) {
    // Counted through the interface, so an aggregate's outer object holds it.
    *out = static_cast<IASIO*>(this);
    static_cast<IASIO*>(this)->AddRef();
    return S_OK;
  }
  return ComUnknown::NonDelegatingQueryInterface(iid, out);
}

// ---- Errors ------------------------------------------------------------------------------------

void AsioDriver::set_error(const std::string& text) { error_text_ = text; }

void AsioDriver::fail_init(const char* message_box, const char* text) {
  if (message_box) MessageBoxA(nullptr, message_box, kMessageTitle, MB_OK);
  set_error(text);
}

void AsioDriver::getErrorMessage(char* string) {
  std::lock_guard lock(host_mutex_);
  copy_text(string, error_text_, kErrorBytes);
}

// ---- init ----------------------------------------------------------------------------------------

ASIOBool AsioDriver::init(void*) {
  std::lock_guard lock(host_mutex_);
  if (initialised_) return ASIOTrue;
  init_time_ = GetTickCount();
  set_error("No Errors");
  prepared_ = false;
  running_ = false;

  window_ = std::make_unique<NotifyWindow>(this);
  switch (window_->start(kWindowWaitMs)) {
    case NotifyWindow::Start::Ok:
      break;
    case NotifyWindow::Start::NoThread:
      fail_init("Connection to driver initialization failed",
                "QuenAsio Init: Connection to driver initialization failed.");
      window_.reset();
      return ASIOFalse;
    case NotifyWindow::Start::NoWindow:
      fail_init(nullptr, "The Quen ASIO driver can't communicate with the hardware.");
      window_.reset();
      return ASIOFalse;
  }

  client_ = kx_open(window_->window(), kNotifyMessage);
  if (client_ <= 0) {
    client_ = 0;
    fail_init("Connection to driver failed", "QuenAsio Init: Connection to driver failed.");
    return ASIOFalse;
  }

  const int count = std::clamp(kx_get_num_quen_cards(client_), 0, kMaxCards);
  std::vector<kx_card_type> types;
  for (int card = 0; card < count; ++card) {
    kx_card_type t{};
    kx_get_quen_card_info(client_, card, &t);
    types.push_back(t);
  }
  int value = 0;
  sample_type_ = kx_get_control(client_, 0, PANEL_OPTION_2B01, &value) && value != 0 ? ASIOSTInt32LSB : ASIOSTInt16LSB;
  buffer_frames_ = kx_get_control(client_, 0, SET_DSP_BUFFER_SIZE, &value) && value > 0 ? value : 2048;
  int input_limit = kMaxPairs, output_limit = kMaxPairs;
  if (kx_get_control(client_, 0, ASIO_LIMIT_INPUTS, &value) && value == 1 &&
      kx_get_control(client_, 0, ASIO_INPUT_LIMIT, &value))
    input_limit = value;
  if (kx_get_control(client_, 0, ASIO_LIMIT_OUTPUTS, &value) && value == 1 &&
      kx_get_control(client_, 0, ASIO_OUTPUT_LIMIT, &value))
    output_limit = value;

  std::string error;
  if (!cards_.init_cardlist(client_, types, input_limit, output_limit, error)) {
    set_error(error);
    return ASIOFalse;
  }
  if (cards_.input_pair_count() == 0 && cards_.output_pair_count() == 0) {
    set_error("QuenAsio init: There is no available channel.");
    return ASIOFalse;
  }
  if (!cards_.master()) {
    set_error("QuenAsio init: There is no master card.");
    return ASIOFalse;
  }
  clock_code_ = cards_.master()->clock_index(client_);
  select_master_card();

  int global = 0;
  for (int c = 0; c < cards_.card_count(); ++c) {
    const CardNode* node = cards_.card(c);
    const std::string name = node->card_name(cards_.card_count());
    for (int p = 0; p < node->input_pairs(); ++p, ++global) {
      if (cards_.input_available(global)) {
        auto ch = std::unique_ptr<AsioChannel>(
            new (std::nothrow) AsioInputChannel(node->input_place(p), name, c, (1u << p) << 8));
        if (!ch) {
          set_error("\n****QuenASIO init Input channel creation failed\n");
          return ASIOFalse;
        }
        inputs_.push_back(std::move(ch));
      }
      if (cards_.output_available(global)) {
        auto ch = std::unique_ptr<AsioChannel>(new (std::nothrow)
                                                   AsioOutputChannel(node->output_place(p), name, c, 1u << p));
        if (!ch) {
          set_error("\n****QuenASIO init Output channel creation failed\n");
          return ASIOFalse;
        }
        outputs_.push_back(std::move(ch));
      }
    }
  }
  driver_name_ = kDriverName;
  double rate;
  if (measured_rate(rate)) stored_rate_ = rate;
  initialised_ = true;
  return ASIOTrue;
}

// The service tells a window of changes only on the card its client shows:
// the driver's connection shows the master card.
void AsioDriver::select_master_card() {
  if (const CardNode* master = cards_.master())
    kx_set_control(client_, master->card(), SELECT_CLIENT_CARD, master->card());
}

void AsioDriver::getDriverName(char* name) {
  std::lock_guard lock(host_mutex_);
  copy_text(name, driver_name_.empty() ? kDriverName : driver_name_, kNameBytes);
}

int32_t AsioDriver::getDriverVersion() { return kDriverVersion; }

// ---- Channels, buffer size, latencies --------------------------------------------------------------

ASIOError AsioDriver::getChannels(int32_t* inputs, int32_t* outputs) {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  if (inputs) *inputs = static_cast<int32_t>(2 * inputs_.size());
  if (outputs) *outputs = static_cast<int32_t>(2 * outputs_.size());
  return ASE_OK;
}

ASIOError AsioDriver::getBufferSize(int32_t* min, int32_t* max, int32_t* preferred, int32_t* granularity) {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  if (min) *min = buffer_frames_;
  if (max) *max = buffer_frames_;
  if (preferred) *preferred = buffer_frames_;
  if (granularity) *granularity = 0;
  return ASE_OK;
}

bool AsioDriver::measured_rate(double& rate) {
  const CardNode* master = cards_.master();
  int tenths = 0;
  if (!master || !kx_get_control(client_, master->card(), GET_MEASURED_RATE, &tenths) || tenths <= 0) return false;
  rate = tenths / 10.0;
  return true;
}

int32_t AsioDriver::extra_output_latency() {
  int low_latency = 0;
  if (!kx_get_control(client_, 0, ASIO_LOW_LATENCY, &low_latency)) low_latency = 0;
  double rate = 44100.0;
  int tenths = 0;
  const CardNode* master = cards_.master();
  if (master && kx_get_control(client_, master->card(), GET_MEASURED_RATE, &tenths)) rate = tenths / 10.0;
  // A rate of 0 (an external clock without signal) is not a rate to keep.
  if (rate > 0) stored_rate_ = rate;
  int32_t extra = stored_rate_ > 50000 ? 128 : 0;
  if (low_latency == 0) extra += 64;
  if (!output_ready_used_) extra += 64;
  return extra;
}

ASIOError AsioDriver::getLatencies(int32_t* input, int32_t* output) {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  const int32_t extra = extra_output_latency();
  if (input) *input = buffer_frames_ + 62;
  if (output) *output = extra + (output_ready_used_ ? buffer_frames_ : 2 * buffer_frames_) + 94;
  return ASE_OK;
}

// ---- Sample rate --------------------------------------------------------------------------------------

ASIOError AsioDriver::canSampleRate(ASIOSampleRate rate) {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  if (rate == 32000 || rate == 44100 || rate == 48000) return ASE_OK;
  if ((rate == 88200 || rate == 96000) && cards_.master() && is_vireo(cards_.master()->type())) return ASE_OK;
  return ASE_NoClock;
}

ASIOError AsioDriver::getSampleRate(ASIOSampleRate* rate) {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  if (!rate) return ASE_InvalidParameter;
  int tenths = 0;
  const CardNode* master = cards_.master();
  if (!master || !kx_get_control(client_, master->card(), GET_MEASURED_RATE, &tenths)) {
    *rate = 44100.0;
    stored_rate_ = *rate;
    return ASE_OK;
  }
  // No clock (an external source without signal): say so, keep the rate.
  if (tenths <= 0) return ASE_NoClock;
  *rate = tenths / 10.0;
  stored_rate_ = *rate;
  return ASE_OK;
}

void AsioDriver::request_reset() {
  if (have_callbacks_ && callbacks_.asioMessage) callbacks_.asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
}

ASIOError AsioDriver::setSampleRate(ASIOSampleRate rate) {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  if (!(rate >= 16000 && rate <= 96000)) return ASE_NoClock;
  double current;
  if (measured_rate(current) && same_rate(current, rate)) return ASE_OK;
  const bool was_running = running_;
  if (was_running) stop_locked();
  std::string error;
  const bool ok = cards_.master()->set_card_rate_and_sync(client_, rate, clock_code_, error);
  if (ok)
    stored_rate_ = rate;
  else
    set_error(error);
  if (ok || was_running) request_reset();
  return ok ? ASE_OK : ASE_NoClock;
}

// ---- Clock sources ------------------------------------------------------------------------------------

std::vector<AsioDriver::ClockEntry> AsioDriver::clock_table() const {
  const CardNode* master = cards_.master();
  if (!master) return {};
  switch (master->type()) {
    case CARD_QUEN_ALTO:
    case CARD_QUEN_ALTO_PLUS: {
      std::vector<ClockEntry> t{{"Internal", kClockInternal}};
      kx_card_type info{};
      if (master->type() == CARD_QUEN_ALTO_PLUS && kx_get_quen_card_info(client_, master->card(), &info) &&
          info.sub_type == 1)
        t.push_back({"ADAT", kClockAdat});
      t.push_back({"S/PDIF", kClockSpdif});
      t.push_back({"WC", kClockWord});
      return t;
    }
    case CARD_QUEN_SOLA:
      return {{"Internal", kClockInternal}, {"SPDIF", kClockSpdif}, {"ADAT", kClockAdat}, {"WC", kClockWord}};
    case CARD_VIREO_NOVA:
      return {{"Internal", kClockInternal}, {"SPDIF", kClockSpdif}, {"WC", kClockWord},
              {"WC 96K", kClockWord96k}, {"WC 2X", kClockWord2x}};
    case CARD_VIREO_DUO:
    case CARD_VIREO_KAPPA:
      return {{"Internal", kClockInternal}, {"SPDIF", kClockSpdif}};
    case CARD_QUEN_MIRA:
    case CARD_MIRA_V2:
      return {{"EXT-TDIF", kClockInternal}};
    default:
      return {};
  }
}

ASIOError AsioDriver::getClockSources(ASIOClockSource* clocks, int32_t* count) {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  if (!count || (!clocks && *count > 0)) return ASE_InvalidParameter;
  last_clocks_ = clock_table();
  const int32_t capacity = std::max<int32_t>(*count, 0);
  if (capacity < static_cast<int32_t>(last_clocks_.size()))
    set_error("\n****QuenASIO getClockSources Insufficient clock nodes, get failed\n");
  // As many as the host has room for, and the count says how many.
  const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(last_clocks_.size()));
  for (int32_t i = 0; i < n; ++i) {
    ASIOClockSource& c = clocks[i];
    c = ASIOClockSource{};
    c.index = i;
    c.associatedChannel = 0;
    c.associatedGroup = 0;
    c.isCurrentSource = last_clocks_[i].code == clock_code_ ? ASIOTrue : ASIOFalse;
    copy_text(c.name, last_clocks_[i].name, sizeof c.name);
  }
  *count = n;
  return ASE_OK;
}

ASIOError AsioDriver::setClockSource(int32_t index) {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  if (GetTickCount() - init_time_ <= kClockSourceGraceMs) return ASE_OK;
  if (index < 0 || index >= static_cast<int32_t>(last_clocks_.size())) return ASE_InvalidParameter;
  const int code = last_clocks_[index].code;
  if (code == clock_code_) return ASE_OK;
  if (running_) stop_locked();
  std::string error;
  const bool ok = cards_.master()->set_card_rate_and_sync(client_, stored_rate_, code, error);
  if (ok)
    clock_code_ = code;
  else
    set_error("setSampleRate: active channels");
  request_reset();
  return ok ? ASE_OK : ASE_NoClock;
}

// ---- Position and channel information ------------------------------------------------------------------

// Hosts ask from inside their buffer switch, on the timer's thread: this
// takes only the position's own lock, never the host lock that stop holds
// while it waits for the timer.
ASIOError AsioDriver::getSamplePosition(ASIOSamples* position, ASIOTimeStamp* timestamp) {
  if (!initialised_) return ASE_NotPresent;
  if (!position || !timestamp) return ASE_InvalidParameter;
  std::lock_guard lock(position_mutex_);
  *position = asio_from_int64(switch_position_);
  *timestamp = asio_from_int64(static_cast<int64_t>(switch_time_ns_));
  return ASE_OK;
}

ASIOError AsioDriver::getChannelInfo(ASIOChannelInfo* info) {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  if (!info || info->channel < 0) return ASE_InvalidParameter;
  const auto& pairs = info->isInput ? inputs_ : outputs_;
  const size_t pair = static_cast<size_t>(info->channel) / 2;
  if (pair >= pairs.size()) return ASE_InvalidParameter;
  const AsioChannel& ch = *pairs[pair];
  const int half = info->channel & 1;
  info->isActive = ch.half_active(half) ? ASIOTrue : ASIOFalse;
  info->channelGroup = 0;
  info->type = sample_type_;
  // The channel's number on its own card, counting only the pairs offered.
  size_t first = pair;
  while (first > 0 && pairs[first - 1]->card() == ch.card()) --first;
  const int k = static_cast<int>(2 * (pair - first)) + half;
  const int n = 2 * (k / 2);
  const std::string& card_name = ch.card_name();
  char name[kNameBytes];
  if (cards_.card_count() <= 1)
    std::snprintf(name, sizeof name, info->channel < 9 ? "   %d,%d %s" : "  %d,%d %s", n + 1, n + 2,
                  card_name.c_str());
  else
    std::snprintf(name, sizeof name, "  %.2s%d,%d %s", card_name.c_str(), n + 1, n + 2,
                  card_name.size() > 2 ? card_name.c_str() + 2 : "");
  copy_text(info->name, name, sizeof info->name);
  return ASE_OK;
}

// ---- Buffers ----------------------------------------------------------------------------------------------

ASIOError AsioDriver::createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t size, ASIOCallbacks* callbacks) {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  if (running_) return ASE_InvalidMode;
  if (size != buffer_frames_) return ASE_InvalidParameter;
  if (!infos || count <= 0 || !callbacks) return ASE_InvalidParameter;
  // Buffers of an earlier createBuffers go first.
  if (prepared_) dispose_locked();
  callbacks_ = *callbacks;
  have_callbacks_ = true;
  time_info_ = ASIOTime{};
  time_info_.timeInfo.sampleRate = stored_rate_;
  time_info_.timeInfo.speed = 1.0;
  time_info_.timeCode.speed = 1.0;
  host_time_info_ = callbacks_.asioMessage && callbacks_.asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) == 1;
  host_time_code_ =
      host_time_info_ && callbacks_.asioMessage(kAsioSupportsTimeCode, 0, nullptr, nullptr) == 1;

  for (int32_t i = 0; i < count; ++i) {
    const auto& pairs = infos[i].isInput ? inputs_ : outputs_;
    if (infos[i].channelNum < 0 || static_cast<size_t>(infos[i].channelNum) / 2 >= pairs.size())
      return ASE_InvalidParameter;
  }
  masks_.fill(0);
  input_reference_ = output_reference_ = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const auto& pairs = infos[i].isInput ? inputs_ : outputs_;
    AsioChannel* ch = pairs[static_cast<size_t>(infos[i].channelNum) / 2].get();
    const ASIOError e = ch->create_buffers(infos[i].channelNum & 1, sample_type_, buffer_frames_, infos[i].buffers);
    if (e != ASE_OK) {
      // The host must not go on with buffers that are not there.
      for (int32_t j = 0; j <= i; ++j) infos[j].buffers[0] = infos[j].buffers[1] = nullptr;
      for (auto& p : inputs_) p->free_buffers();
      for (auto& p : outputs_) p->free_buffers();
      masks_.fill(0);
      input_reference_ = output_reference_ = nullptr;
      return e;
    }
    (infos[i].isInput ? input_reference_ : output_reference_) = ch;
    masks_[ch->card()] |= ch->pair_mask();
  }
  active_inputs_.clear();
  active_outputs_.clear();
  card_leads_.fill(nullptr);
  for (auto& p : inputs_)
    if (p->has_buffers()) active_inputs_.push_back(p.get());
  for (auto& p : outputs_)
    if (p->has_buffers()) active_outputs_.push_back(p.get());
  for (AsioChannel* ch : active_outputs_)
    if (!card_leads_[ch->card()]) card_leads_[ch->card()] = ch;
  for (AsioChannel* ch : active_inputs_)
    if (!card_leads_[ch->card()]) card_leads_[ch->card()] = ch;
  prepared_ = true;
  return ASE_OK;
}

void AsioDriver::dispose_locked() {
  prepared_ = false;
  masks_.fill(0);
  card_leads_.fill(nullptr);
  active_inputs_.clear();
  active_outputs_.clear();
  input_reference_ = output_reference_ = nullptr;
  for (auto& p : inputs_) p->free_buffers();
  for (auto& p : outputs_) p->free_buffers();
}

ASIOError AsioDriver::disposeBuffers() {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  // Disposing while running would free the buffers the timer copies: stop first.
  if (running_) stop_locked();
  dispose_locked();
  return ASE_OK;
}

// ---- Start and stop ---------------------------------------------------------------------------------------

namespace {
std::atomic<AsioDriver*> g_running{nullptr};
std::atomic<bool> g_configuration_changed{false};
}  // namespace

void AsioDriver::note_configuration_change() { g_configuration_changed = true; }

ASIOError AsioDriver::start() {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  if (!prepared_) return ASE_InvalidMode;
  if (running_) return ASE_OK;
  // Changes from before the start (the driver's own rate switch among them)
  // are in what the driver has just read.
  g_configuration_changed = false;
  change_pending_ = false;
  {
    std::lock_guard position_lock(position_mutex_);
    switch_position_ = 0;
  }
  next_switch_ = 0;
  start_position_ = 0;
  current_half_ = 1;
  const int32_t extra = extra_output_latency();
  for (AsioChannel* ch : active_outputs_) {
    ch->reset(static_cast<uint32_t>(extra));
    ch->copy_half(1);
  }
  for (AsioChannel* ch : active_inputs_) ch->reset(ch->ring_frames() - static_cast<uint32_t>(buffer_frames_));

  // The pairs of every card; a card that refuses undoes the cards before it.
  for (int card = 0; card < kMaxCards; ++card) {
    const uint32_t m = masks_[card];
    if (!m) continue;
    const bool ok = kx_allocate_channels(client_, card, nullptr, m >> 8, m & 0xFF) == 0 &&
                    kx_start_channels(client_, card, m >> 8, m & 0xFF, true, false) == 0;
    if (!ok) {
      for (int undo = 0; undo <= card; ++undo) {
        if (!masks_[undo]) continue;
        kx_stop_channels(client_, undo, masks_[undo] >> 8, masks_[undo] & 0xFF);
        kx_release_channels(client_, undo, masks_[undo] >> 8, masks_[undo] & 0xFF);
      }
      set_error("The Quen ASIO driver can't communicate with the hardware.");
      return ASE_HWMalfunction;
    }
  }
  AsioChannel* reference = output_reference_ ? output_reference_ : input_reference_;
  start_position_ = reference ? reference->position() : 0;
  start_time_ns_ = static_cast<double>(timeGetTime()) * 1e6;
  {
    std::lock_guard position_lock(position_mutex_);
    switch_time_ns_ = start_time_ns_;
  }

  TIMECAPS caps{};
  timer_period_ = 1;
  if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR)
    timer_period_ = std::clamp<UINT>(1, caps.wPeriodMin, caps.wPeriodMax);
  timeBeginPeriod(timer_period_);
  ticks_ = 0;
  running_ = true;
  g_running = this;
  timer_ = timeSetEvent(1, timer_period_, &AsioDriver::timer_callback, reinterpret_cast<DWORD_PTR>(this),
                        TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
  if (!timer_) {
    running_ = false;
    g_running = nullptr;
    timeEndPeriod(timer_period_);
    for (int card = 0; card < kMaxCards; ++card) {
      if (!masks_[card]) continue;
      kx_stop_channels(client_, card, masks_[card] >> 8, masks_[card] & 0xFF);
      kx_release_channels(client_, card, masks_[card] >> 8, masks_[card] & 0xFF);
    }
    return ASE_HWMalfunction;
  }
  return ASE_OK;
}

ASIOError AsioDriver::stop() {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  return stop_locked();
}

ASIOError AsioDriver::stop_locked() {
  if (!prepared_ || !running_) return ASE_InvalidMode;
  running_ = false;
  // No timer pass runs once timeKillEvent has returned.
  timeKillEvent(timer_);
  timer_ = 0;
  timeEndPeriod(timer_period_);
  AsioDriver* self = this;
  g_running.compare_exchange_strong(self, nullptr);
  for (int card = 0; card < kMaxCards; ++card) {
    const uint32_t m = masks_[card];
    if (!m) continue;
    kx_stop_channels(client_, card, m >> 8, m & 0xFF);
    kx_release_channels(client_, card, m >> 8, m & 0xFF);
  }
  for (AsioChannel* ch : active_inputs_) ch->wait_idle();
  for (AsioChannel* ch : active_outputs_) ch->wait_idle();
  Sleep(100);
  return ASE_OK;
}

ASIOError AsioDriver::outputReady() {
  if (!initialised_) return ASE_NotPresent;
  output_ready_used_ = true;
  if (running_) {
    output_ready_copying_ = true;
    const int half = current_half_;
    for (AsioChannel* ch : active_outputs_) ch->copy_half(half);
    output_ready_copying_ = false;
  }
  return ASE_OK;
}

// ---- The timer pass -------------------------------------------------------------------------------------------

void CALLBACK AsioDriver::timer_callback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* self = reinterpret_cast<AsioDriver*>(user);
  if (self->in_timer_.exchange(true)) return;
  const bool check = self->ticks_++ > 2000;
  if (self == g_running.load() && self->initialised_ && self->running_) {
    self->buffer_service();
    // The check asks the service: it runs on the notification thread, never here.
    if (check) {
      self->ticks_ = 0;
      if (self->window_) self->window_->request_check();
    }
  }
  self->in_timer_ = false;
}

void AsioDriver::buffer_service() {
  if (!running_ || output_ready_copying_) return;
  AsioChannel* reference = output_reference_ ? output_reference_ : input_reference_;
  if (!reference) return;
  // Each card counts its own frames: a switch waits until every card has
  // reached it, so an input is never read before its card has recorded it
  // (cards started in different passes of the card clock, or a frame apart).
  int64_t position = reference->position();
  for (AsioChannel* lead : card_leads_)
    if (lead && lead != reference && lead->card() != reference->card()) position = std::min(position, lead->position());
  if (position < next_switch_) return;
  do {
    const int other = 1 - current_half_;
    for (AsioChannel* ch : active_inputs_) ch->copy_half(other);
    if (!output_ready_used_)
      for (AsioChannel* ch : active_outputs_) ch->copy_half(other);
    if (output_reference_)
      for (AsioChannel* ch : active_outputs_) ch->advance();
    if (input_reference_)
      for (AsioChannel* ch : active_inputs_) ch->advance();
    do_switch();
    next_switch_ += buffer_frames_;
  } while (running_ && position >= next_switch_);
}

void AsioDriver::do_switch() {
  const int half = 1 - current_half_;
  current_half_ = half;
  AsioChannel* reference = output_reference_ ? output_reference_ : input_reference_;
  const int64_t position = reference->position();
  // The time of the switch point, from the card's own progress since start;
  // in double, so that the product of nanoseconds and frames cannot overflow.
  const double now = static_cast<double>(timeGetTime()) * 1e6;
  double time = now;
  if (now > start_time_ns_ && next_switch_ != 0 && position != start_position_)
    time = start_time_ns_ + (now - start_time_ns_) * static_cast<double>(next_switch_ - start_position_) /
                                static_cast<double>(position - start_position_);
  // The card's position is counted in steps of 32 frames and the clock in
  // milliseconds: never report a switch before the one before it.
  time = std::max(time, switch_time_ns_);
  {
    std::lock_guard lock(position_mutex_);
    switch_position_ = position;
    switch_time_ns_ = time;
  }

  if (!host_time_info_) {
    if (callbacks_.bufferSwitch) callbacks_.bufferSwitch(half, ASIOTrue);
    return;
  }
  AsioTimeInfo& t = time_info_.timeInfo;
  t.samplePosition = asio_from_int64(next_switch_);
  t.systemTime = asio_from_int64(static_cast<int64_t>(time));
  t.flags = kSystemTimeValid | kSamplePositionValid | kSampleRateValid;
  if (clock_code_ != kClockInternal && t.sampleRate != stored_rate_) {
    t.flags |= kSampleRateChanged;
    t.sampleRate = stored_rate_;
  }
  if (host_time_code_ && time_code_enabled_) {
    time_info_.timeCode.timeCodeSamples = t.samplePosition;
    time_info_.timeCode.flags = kTcValid | kTcRunning | kTcOnspeed;
  }
  if (callbacks_.bufferSwitchTimeInfo) callbacks_.bufferSwitchTimeInfo(&time_info_, half, ASIOTrue);
}

// ---- The configuration check (notification thread) ---------------------------------------------------------------

void AsioDriver::configuration_check() {
  std::lock_guard lock(host_mutex_);
  if (!initialised_ || !running_ || !cards_.master()) return;
  if (g_configuration_changed.exchange(false)) {
    change_pending_ = true;
    change_pending_since_ = GetTickCount();
  }
  if (change_pending_ && GetTickCount() - change_pending_since_ > 500) {
    change_pending_ = false;
    std::string error;
    cards_.update_master(client_, error);
    select_master_card();
    double rate;
    if (measured_rate(rate)) stored_rate_ = rate;
    clock_code_ = cards_.master()->clock_index(client_);
    request_reset();
    return;
  }
  if (clock_code_ != kClockInternal) {
    double rate;
    if (!measured_rate(rate)) return;
    if (std::fabs(rate - stored_rate_) > stored_rate_ * 0.0005) {
      stored_rate_ = rate;
      rate_changed_mark_ = true;
    } else if (rate_changed_mark_) {
      stored_rate_ = rate;
      rate_changed_mark_ = false;
      if (callbacks_.sampleRateDidChange) callbacks_.sampleRateDidChange(rate);
    }
  }
}

// ---- future and the control panel ------------------------------------------------------------------------------------

ASIOError AsioDriver::future(int32_t selector, void* opt) {
  std::lock_guard lock(host_mutex_);
  if (!initialised_) return ASE_NotPresent;
  switch (selector) {
    case kAsioEnableTimeCodeRead:
      time_code_enabled_ = true;
      return ASE_SUCCESS;
    case kAsioDisableTimeCodeRead:
      time_code_enabled_ = false;
      return ASE_SUCCESS;
    case kAsioSetInputMonitor: {
      if (!opt) return ASE_InvalidParameter;
      const auto& m = *static_cast<const ASIOInputMonitor*>(opt);
      if (m.state == monitor_.state) return ASE_SUCCESS;
      monitor_ = m;
      if (m.output < 0 || m.output > 2) return ASE_SUCCESS;
      return kx_set_control(client_, cards_.master()->card(), INPUT_MONITOR_SWITCH[m.output], m.state ? 1 : 0)
                 ? ASE_SUCCESS
                 : ASE_InvalidParameter;
    }
    case kAsioCanTimeInfo:
    case kAsioCanTimeCode:
      return ASE_SUCCESS;
    default:
      return ASE_InvalidParameter;
  }
}

}  // namespace quenasio

extern "C" {

DECLSPEC_EXPORT void qen_asio_config_change_notify() { quenasio::AsioDriver::note_configuration_change(); }
DECLSPEC_EXPORT int qen_is_quenasio_active() { return 0; }

}  // extern "C"
