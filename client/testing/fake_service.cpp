#include "fake_service.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>

#include "quen/card_types.h"

namespace fake_service {
namespace {

using namespace quen;
using namespace std::chrono_literals;

constexpr auto kLongWait = 30s;
// The words any request or answer uses: arguments, a name, a MIB copy.
constexpr uint32_t kAnswerWords = 128;

std::atomic_ref<uint32_t> word_ref(uint32_t& w) { return std::atomic_ref<uint32_t>(w); }

}  // namespace

FakeService::FakeService() {
  data_mapping_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ServiceDataBlock),
                                         SERVICE_DATA_BLOCK_NAME));
  notify_mapping_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           sizeof(ServiceNotifyBlock), SERVICE_NOTIFY_BLOCK_NAME));
  request_event_.reset(CreateEventA(nullptr, TRUE, FALSE, SERVICE_REQUEST_EVENT_NAME));
  semaphore_.reset(CreateSemaphoreA(nullptr, 1, 1, SERVICE_SEMAPHORE_NAME));
  stop_event_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (data_mapping_)
    data_.reset(static_cast<ServiceDataBlock*>(MapViewOfFile(data_mapping_.get(), FILE_MAP_WRITE, 0, 0, 0)));
  if (notify_mapping_)
    notify_.reset(
        static_cast<ServiceNotifyBlock*>(MapViewOfFile(notify_mapping_.get(), FILE_MAP_WRITE, 0, 0, 0)));
  ready_ = data_ && notify_ && request_event_ && semaphore_ && stop_event_;
  if (!ready_) return;
  std::memset(data_.get(), 0, sizeof *data_.get());
  std::memset(notify_.get(), 0, sizeof *notify_.get());
  ResetEvent(request_event_.get());
  install_standard_handlers();
  thread_ = std::thread([this] { serve(); });
}

FakeService::~FakeService() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (stop_event_) SetEvent(stop_event_.get());
  if (thread_.joinable()) thread_.join();
}

void FakeService::on(uint32_t code, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[code] = std::move(handler);
}

void FakeService::set_control(uint32_t card, uint32_t id, uint32_t value) {
  std::lock_guard lock(mutex_);
  controls_[{card, id}] = value;
}

std::optional<uint32_t> FakeService::control(uint32_t card, uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = controls_.find({card, id});
  if (it == controls_.end()) return std::nullopt;
  return it->second;
}

void FakeService::pause(std::optional<uint32_t> code) {
  std::lock_guard lock(mutex_);
  paused_ = true;
  paused_code_ = code;
}

void FakeService::resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
}

bool FakeService::wait_until_waiting() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kLongWait, [&] { return waiting_; });
}

void FakeService::hold_next(std::optional<uint32_t> code) {
  std::lock_guard lock(mutex_);
  hold_next_ = true;
  hold_code_ = code;
}

bool FakeService::wait_until_holding() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kLongWait, [&] { return holding_; });
}

bool FakeService::release() {
  std::unique_lock lock(mutex_);
  holding_ = false;
  changed_.notify_all();
  const uint64_t target = answered_ + 1;
  return changed_.wait_for(lock, kLongWait, [&] { return answered_ >= target; });
}

std::optional<Request> FakeService::posted() {
  std::lock_guard lock(mutex_);
  if (word_ref(notify_.get()->pending).load(std::memory_order_acquire) != REQUEST_POSTED) return std::nullopt;
  Request request;
  request.code = word_ref(notify_.get()->code).load();
  request.event_number = word_ref(notify_.get()->event_number).load();
  for (size_t i = 0; i < std::size(request.words); ++i) request.words[i] = word_ref(data_.get()->words[i]).load();
  return request;
}

std::vector<Request> FakeService::taken() {
  std::lock_guard lock(mutex_);
  return taken_;
}

void FakeService::serve() {
  const HANDLE wake[] = {stop_event_.get(), request_event_.get()};
  for (;;) {
    if (WaitForMultipleObjects(2, wake, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
    std::unique_lock lock(mutex_);
    const uint32_t posted_code = word_ref(notify_.get()->code).load();
    if (paused_ && (!paused_code_ || *paused_code_ == posted_code)) {
      waiting_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !paused_ || stopping_; });
      waiting_ = false;
    }
    if (stopping_) return;
    // Reset before taking: a request posted from now on sets it again.
    ResetEvent(request_event_.get());
    uint32_t state = REQUEST_POSTED;
    if (!word_ref(notify_.get()->pending).compare_exchange_strong(state, REQUEST_TAKEN)) continue;

    Request request;
    request.code = word_ref(notify_.get()->code).load();
    request.event_number = word_ref(notify_.get()->event_number).load();
    for (size_t i = 0; i < std::size(request.words); ++i) request.words[i] = word_ref(data_.get()->words[i]).load();
    taken_.push_back(request);
    std::array<uint32_t, kAnswerWords> words;
    for (uint32_t i = 0; i < kAnswerWords; ++i) words[i] = word_ref(data_.get()->words[i]).load(std::memory_order_relaxed);
    if (hold_next_ && (!hold_code_ || *hold_code_ == request.code)) {
      hold_next_ = false;
      holding_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !holding_ || stopping_; });
      if (stopping_) return;
    }
    // Run on the words as they were taken, as a service that read its
    // arguments before it was held up; the results go back with the answer.
    auto handler = handlers_.find(request.code);
    if (handler != handlers_.end()) handler->second(std::span<uint32_t>(words));
    for (uint32_t i = 0; i < kAnswerWords; ++i) word_ref(data_.get()->words[i]).store(words[i], std::memory_order_relaxed);
    answer(request.event_number);
    ++answered_;
    lock.unlock();
    changed_.notify_all();
  }
}

void FakeService::answer(uint32_t event_number) {
  word_ref(notify_.get()->pending).store(REQUEST_IDLE, std::memory_order_release);
  char name[REPLY_EVENT_NAME_BYTES];
  reply_event_name(event_number, name);
  if (const k32::UniqueHandle reply(OpenEventA(EVENT_MODIFY_STATE, FALSE, name)); reply) SetEvent(reply.get());
}

// A small service: registrations, a card count, card records, controls,
// pair counts and names, and MIB copies of a counting pattern.
void FakeService::install_standard_handlers() {
  handlers_[code_kx_open] = [this](std::span<uint32_t> w) {
    const uint32_t window = w[0];
    for (size_t i = 0; window && i < windows_.size(); ++i)
      if (windows_[i] == window) {
        w[0] = static_cast<uint32_t>(i + 1);
        return;
      }
    for (size_t i = 0; i < MAX_CLIENT_ID; ++i) {
      if (i == windows_.size()) windows_.push_back(0);
      if (windows_[i] == 0) {
        windows_[i] = window ? window : 0xFFFFFFFFu;
        w[0] = static_cast<uint32_t>(i + 1);
        return;
      }
    }
    w[0] = 0;
  };
  handlers_[code_kx_close] = [this](std::span<uint32_t> w) {
    const uint32_t id = w[0];
    const bool known = id >= 1 && id <= windows_.size() && windows_[id - 1] != 0;
    if (known) windows_[id - 1] = 0;
    w[0] = known ? 1 : 0;
  };
  handlers_[code_kx_get_num_quen_cards] = [](std::span<uint32_t> w) { w[0] = 2; };
  handlers_[code_kx_get_quen_card_info] = [](std::span<uint32_t> w) {
    const uint32_t card = w[1];
    if (card >= 2) {
      w[0] = 0;
      return;
    }
    w[0] = 1;
    w[1] = card == 0 ? CARD_VIREO_NOVA : CARD_QUEN_MIRA;
    w[2] = card;
  };
  handlers_[code_kx_get_control] = [this](std::span<uint32_t> w) {
    auto it = controls_.find({w[1], w[2]});
    w[0] = it != controls_.end() ? 1 : 0;
    if (it != controls_.end()) w[1] = it->second;
  };
  handlers_[code_kx_set_control] = [this](std::span<uint32_t> w) {
    if (w[1] >= 2) {
      w[0] = 0;
      return;
    }
    controls_[{w[1], w[2]}] = w[3];
    w[0] = 1;
  };
  auto pairs = [](std::span<uint32_t> w) { w[0] = w[1] < 2 ? 5 : 0; };
  handlers_[code_kx_get_number_input_devices] = pairs;
  handlers_[code_kx_get_number_output_devices] = pairs;
  auto name = [](const char* prefix) {
    return [prefix](std::span<uint32_t> w) {
      const uint32_t pair = w[2];
      char* text = reinterpret_cast<char*>(w.data()) + REPLY_NAME_OFFSET;
      std::memset(text, 0, REPLY_NAME_BYTES);
      std::snprintf(text, REPLY_NAME_BYTES, "%s %u/%u", prefix, 2 * pair + 1, 2 * pair + 2);
      w[0] = 0;
    };
  };
  handlers_[code_kx_get_input_device_name] = name("Analog In");
  handlers_[code_kx_get_output_device_name] = name("Analog Out");
  handlers_[code_kx_get_mib_copy] = [](std::span<uint32_t> w) {
    const uint32_t n = std::min<uint32_t>(w[2], 64);
    for (uint32_t i = 0; i < n; ++i) w[REPLY_MIB_COPY_WORD + i] = 0x100 + i;
    w[0] = n;
  };
}

}  // namespace fake_service
