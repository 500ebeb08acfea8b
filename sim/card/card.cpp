/*
 * Puts one mutex in front of the PCI configuration, the register window, the host memory and the
 * DSP model, so that register accesses and the card's own running time can come from different
 * threads. Register writes become DSP commands or data words, and run_until lets the DSP catch up
 * with the machine clock. The bus master setting lives in the PCI configuration and is handed to
 * the DSP before each command, data word or run, because the host may have changed it in between.
 * The mutex is not recursive, so a method holding it must not call another that locks.
 */
#include "card.h"

#include <mutex>

#include "card_config.h"
#include "dsp.h"
#include "host_memory.h"
#include "pci_config.h"

namespace sim {
namespace {
constexpr uint32_t kDataReady = 0x3;          // status bits 0 and 1
constexpr uint32_t kHostPortMode = 0x300;     // control bits 8 and 9
constexpr uint32_t kHostPortDownload = 0x100; // mode 01: the DSP takes data words
}  // namespace

// Members are built in declaration order: dsp takes config and memory, and pci takes config, so
// those must stay declared ahead of them.
struct Card::Impl {
  explicit Impl(const CardConfig& c) : config(c), pci(config), dsp(config, memory) {}

  // Both mode bits are compared: control 0x100 is ready, while 0x300 and 0 are not.
  bool data_ready() const { return (control & kHostPortMode) == kHostPortDownload; }
  // The caller must hold the mutex. A reset command also scrambles the PCI configuration, after
  // its bus master setting has been read for the DSP.
  void execute(uint32_t command) {
    dsp.set_dma(pci.bus_master());
    if (command == Dsp::kCmdReset) pci.scramble();
    dsp.command(command);
  }

  mutable std::mutex mutex;
  const CardConfig config;
  PciConfig pci;
  HostMemory memory;
  Dsp dsp;
  uint32_t control = 0;
  bool hold_busy = false;
  std::optional<uint32_t> waiting_command;
};

Card::Card(const CardConfig& config) : impl_(std::make_unique<Impl>(config)) {}
Card::~Card() = default;

uint32_t Card::config_read(unsigned offset, unsigned size) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->pci.read(offset, size);
}

void Card::config_write(unsigned offset, unsigned size, uint32_t value) {
  std::lock_guard lock(impl_->mutex);
  impl_->pci.write(offset, size, value);
}

uint32_t Card::register_read(uint32_t offset) {
  std::lock_guard lock(impl_->mutex);
  Impl& d = *impl_;
  // An access with memory decoding off, outside the window or not on a 4-byte boundary reads as
  // all ones, as on a PCI bus where no device answers.
  if (!d.pci.memory_enabled() || offset >= kRegisterWindowSize || offset % 4) return 0xFFFFFFFFu;
  switch (offset) {
    case kControl: return d.control;
    case kStatus: return (d.data_ready() ? kDataReady : 0) | d.dsp.status();
    // Reads 1 for as long as commands are held back, even if none has been written yet.
    case kCommand: return d.hold_busy || d.waiting_command ? 1 : 0;
    default: return 0;
  }
}

void Card::register_write(uint32_t offset, uint32_t value) {
  std::lock_guard lock(impl_->mutex);
  Impl& d = *impl_;
  if (!d.pci.memory_enabled() || offset >= kRegisterWindowSize || offset % 4) return;
  switch (offset) {
    case kControl:
      d.control = value;
      break;
    case kCommand:
      // There is one waiting slot, so a further command written during the hold replaces the
      // earlier one.
      if (d.hold_busy)
        d.waiting_command = value;
      else
        d.execute(value);
      break;
    case kData:
      // Data words written outside download mode are dropped without a trace in the registers.
      if (d.data_ready()) {
        d.dsp.set_dma(d.pci.bus_master());
        d.dsp.data(value);
      }
      break;
    default:
      break;
  }
}

void Card::attach_host_memory(void* host, uint64_t bus_address, size_t length) {
  std::lock_guard lock(impl_->mutex);
  impl_->memory.attach(host, bus_address, length);
}

void Card::detach_host_memory() {
  std::lock_guard lock(impl_->mutex);
  impl_->memory.detach();
}

void Card::run_until(uint64_t now_us) {
  std::lock_guard lock(impl_->mutex);
  impl_->dsp.set_dma(impl_->pci.bus_master());
  impl_->dsp.run_until(now_us);
}

// Needs no lock, since config is const and set at construction. The reference is valid as long as
// the card lives.
const CardConfig& Card::config() const { return impl_->config; }

std::optional<firmware::Family> Card::running_firmware() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->dsp.firmware();
}

std::vector<DspMessage> Card::messages() const {
  std::lock_guard lock(impl_->mutex);
  const auto& m = impl_->dsp.messages();
  // Copied under the lock, so the caller can go through the list while the card runs on.
  return {m.begin(), m.end()};
}

std::optional<DspMessage> Card::last_message(uint32_t code) const {
  std::lock_guard lock(impl_->mutex);
  const auto& m = impl_->dsp.messages();
  // Searched from the back, so the latest entry with this code wins.
  for (auto it = m.rbegin(); it != m.rend(); ++it)
    if (it->code == code) return *it;
  return std::nullopt;
}

uint32_t Card::sample_rate_dhz() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->dsp.sample_rate_dhz();
}

uint64_t Card::mibs_written() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->dsp.mibs_written();
}

std::vector<uint8_t> Card::midi_sent() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->dsp.midi().sent();
}

void Card::midi_receive(std::span<const uint8_t> bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->dsp.midi_receive(bytes);
}

void Card::plug(DigitalInput input, uint32_t rate_hz) {
  std::lock_guard lock(impl_->mutex);
  impl_->dsp.plug(input, rate_hz);
}

DigitalInputs Card::digital_inputs() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->dsp.digital_inputs();
}

void Card::plug_guitar(unsigned jack, bool plugged) {
  std::lock_guard lock(impl_->mutex);
  impl_->dsp.plug_guitar(jack, plugged);
}

GuitarJacks Card::guitars() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->dsp.guitars();
}

void Card::flush_outputs() {
  std::lock_guard lock(impl_->mutex);
  impl_->dsp.flush_outputs();
}

void Card::hold_command_busy(bool hold) {
  std::lock_guard lock(impl_->mutex);
  Impl& d = *impl_;
  d.hold_busy = hold;
  // Ending the hold runs the waiting command at once, within this call. The slot is emptied first,
  // so the command register reads 0 afterwards.
  if (!hold && d.waiting_command) {
    uint32_t command = *d.waiting_command;
    d.waiting_command.reset();
    d.execute(command);
  }
}

void Card::reject_next_block() {
  std::lock_guard lock(impl_->mutex);
  impl_->dsp.reject_next_block();
}

void Card::stop_answering(bool stop) {
  std::lock_guard lock(impl_->mutex);
  impl_->dsp.stop_answering(stop);
}

}  // namespace sim
