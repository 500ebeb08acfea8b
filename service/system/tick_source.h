// The periodic 1 ms timer that drives the service tick.
#pragma once

#include <cstdint>
#include <functional>

namespace quenalto {

class TickSource {
 public:
  virtual ~TickSource() = default;
  // Starts calling `tick` every millisecond: 0, 34 (no timer) or 36 (no
  // timer resolution).
  virtual uint32_t start(std::function<void()> tick) = 0;
  // Stops it; no tick runs once this returns.
  virtual void stop() = 0;
};

// A multimedia timer: resolution 1 ms when the timer device takes it, else
// its minimum period (at least 1, at most its maximum).
class MultimediaTickSource final : public TickSource {
 public:
  ~MultimediaTickSource() override { stop(); }
  uint32_t start(std::function<void()> tick) override;
  void stop() override;

 private:
  std::function<void()> tick_;
  uint32_t timer_ = 0;
};

}  // namespace quenalto
