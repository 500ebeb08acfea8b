// The card's view of host memory: the one region the host attached, reached by
// bus address. Other processes read and write the same memory at any time, so
// every word goes through an atomic access.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sim {

class HostMemory {
 public:
  void attach(void* host, uint64_t bus_address, size_t length) {
    base_ = static_cast<uint8_t*>(host);
    bus_ = bus_address;
    length_ = host ? length : 0;
  }
  void detach() { attach(nullptr, 0, 0); }

  // Where [bus, bus + length) lies in host memory: nullptr unless the whole
  // range is inside the attached region and its start is 4-byte aligned.
  uint8_t* translate(uint64_t bus, size_t length) const {
    if (!base_ || bus < bus_) return nullptr;
    uint64_t offset = bus - bus_;
    if (offset > length_ || length > length_ - offset) return nullptr;
    uint8_t* p = base_ + offset;
    if (reinterpret_cast<uintptr_t>(p) % 4) return nullptr;
    return p;
  }

  static uint32_t load32(const uint8_t* p) {
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(p))).load(std::memory_order_relaxed);
  }
  static void store32(uint8_t* p, uint32_t v) {
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(p)).store(v, std::memory_order_relaxed);
  }
  static uint8_t load8(const uint8_t* p) {
    return std::atomic_ref<uint8_t>(*const_cast<uint8_t*>(p)).load(std::memory_order_relaxed);
  }
  static void store8(uint8_t* p, uint8_t v) { std::atomic_ref<uint8_t>(*p).store(v, std::memory_order_relaxed); }

 private:
  uint8_t* base_ = nullptr;
  uint64_t bus_ = 0;
  size_t length_ = 0;
};

}  // namespace sim
