// Kernel memory: everything drivers get lies below 4 GiB, so addresses fit
// the 32-bit words drivers and their peers pass around.
//  - Small pool blocks (up to 2 KiB) come from a private low arena.
//  - Larger pool blocks and DMA common buffers are sections: page-aligned
//    shared memory of their own (a memfd mapped low), which the I/O manager
//    can map into a calling process without exposing anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ntos::memory {

struct Section {
  ~Section();
  int fd = -1;
  uint8_t* base = nullptr;
  size_t length = 0;         // page-rounded
  uint64_t bus_address = 0;  // DMA common buffers: the card's view of it
  bool pool_block = false;   // a pool allocation (freed with ExFreePool)
};

void init();

std::shared_ptr<Section> create_section(size_t length, const char* name);
void destroy_section(const void* base);
// The section that holds [address, address + length), if any.
std::shared_ptr<Section> find_section(const void* address, size_t length);

// Memory below 4 GiB for one connection's request buffers, reused call after call.
class LowBuffer {
 public:
  LowBuffer() = default;
  ~LowBuffer();
  LowBuffer(const LowBuffer&) = delete;
  LowBuffer& operator=(const LowBuffer&) = delete;
  // At least `size` bytes (nullptr when that cannot be had); contents are not kept.
  uint8_t* ensure(size_t size);

 private:
  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace ntos::memory
