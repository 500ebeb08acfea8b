/*
 * Builds one card system in the calling process and lets the caller's function wrap each tick of
 * its multimedia timer. The constructor only builds and connects the objects; `open()` then opens
 * the device the driver was given, `start()` creates the system and `stop()` destroys it. Text
 * from the manager and the system is dropped.
 */
#include "in_process_card_system.h"

#include <string>
#include <utility>

#include "card_system.h"
#include "control_store.h"
#include "device_system_driver.h"
#include "driver_device.h"
#include "machine_clients.h"
#include "pm_super.h"
#include "tick_source.h"

namespace quenalto_testing {

using namespace quenalto;

namespace {

// The multimedia tick with the caller's code around every tick.
class WrappedTicks final : public TickSource {
 public:
  explicit WrappedTicks(InProcessCardSystem::AroundTick around) : around_(std::move(around)) {}
  uint32_t start(std::function<void()> tick) override {
    // The lambda keeps `this` while the timer runs, so this object must stay in place until
    // `stop()`.
    return inner_.start([this, tick = std::move(tick)] { around_(tick); });
  }
  void stop() override { inner_.stop(); }
  uint64_t periods_skipped() const { return inner_.periods_skipped(); }

 private:
  InProcessCardSystem::AroundTick around_;
  MultimediaTickSource inner_;
};

void quiet(const std::string&) {}

}  // namespace

// Members are built in this order and destroyed in reverse. Later ones are built from earlier
// ones, so a moved line could hand over an object that does not exist yet.
struct InProcessCardSystem::Parts {
  explicit Parts(AroundTick around) : ticks(std::move(around)) {}
  DriverDevice device;
  DeviceSystemDriver driver{device};
  MachineClients clients;
  ControlStore store;
  PMSuper manager{driver, clients, quiet};
  WrappedTicks ticks;
  CardSystem system{driver, manager, store, ticks, HandshakeClock::system(), quiet};
};

InProcessCardSystem::InProcessCardSystem(AroundTick around_tick)
    : parts_(std::make_unique<Parts>(std::move(around_tick))) {}
InProcessCardSystem::~InProcessCardSystem() = default;

uint32_t InProcessCardSystem::open() { return parts_->device.open(); }
uint32_t InProcessCardSystem::start() { return parts_->system.create(); }
void InProcessCardSystem::stop() { parts_->system.destroy(); }
uint64_t InProcessCardSystem::periods_skipped() const { return parts_->ticks.periods_skipped(); }

}  // namespace quenalto_testing
