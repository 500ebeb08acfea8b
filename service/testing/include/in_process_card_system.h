// A test interface of the service: its card system brought up inside the
// calling process and wired as the service program wires it (the driver's
// device, the manager, the control store, the 1 ms multimedia tick), so a
// benchmark can time the tick's own work from outside. The process must run
// with the service's account on a machine whose kernel host runs and whose
// own service does not.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace quenalto_testing {

class InProcessCardSystem {
 public:
  // Runs at every tick in the tick's place; it must call `tick` once.
  using AroundTick = std::function<void(const std::function<void()>& tick)>;

  explicit InProcessCardSystem(AroundTick around_tick);
  ~InProcessCardSystem();
  InProcessCardSystem(const InProcessCardSystem&) = delete;
  InProcessCardSystem& operator=(const InProcessCardSystem&) = delete;

  // Opens the driver's device: 0, or the system's error.
  uint32_t open();
  // Brings the cards up and starts the tick: 0, or the card system's result.
  uint32_t start();
  // Stops the tick and resets the cards.
  void stop();
  // Periods the tick skipped because it came late, since the start.
  uint64_t periods_skipped() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quenalto_testing
