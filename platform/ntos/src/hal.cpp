// Register windows: MmMapIoSpace hands out addresses in a guarded region
// below 4 GiB, and READ_REGISTER_ULONG / WRITE_REGISTER_ULONG route each
// access in it to its card, synchronously. Touching the region directly
// faults; the fault handler says why before the process dies.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "internal.h"
#include "pci_bus.h"

namespace ntos::hal {
namespace {

// Emulates mapped device registers with addresses that have no accessible memory behind them. The
// first MmMapIoSpace reserves the region and installs the fault handler; each mapping then becomes
// a Window that links an address range to a card and an offset in it. The register calls look the
// address up, turn it into a card offset and call the card under its lock. Mapping and unmapping
// hold the region's mutex exclusively, while register accesses share it, so a window cannot vanish
// during an access. The region mutex is taken before the card's lock.
constexpr size_t kRegionSize = size_t{16} << 20;

struct Window {
  // Includes the offset within the page of the physical address, and is both the map's key and the
  // pointer the driver receives.
  uintptr_t base;
  size_t length;  // bytes asked for
  // Counted in bytes, but always a whole number of pages, so it can exceed length.
  size_t span;    // pages reserved
  pci::Slot* slot;
  uint32_t offset;  // of the mapping in the card's window
};

struct Region {
  std::shared_mutex mutex;
  uintptr_t base = 0;
  size_t next = 0;
  std::map<uintptr_t, Window> windows;
};

Region& region() {
  static Region* r = new Region;
  return *r;
}

// Filled in when reserve() installs on_segv, and put back by on_segv itself at the first fault.
struct sigaction g_previous_segv;

// Runs for every SIGSEGV in the process, but explains only those inside the region. Returning
// repeats the faulting instruction, this time under the previous handler.
void on_segv(int sig, siginfo_t* info, void* context) {
  auto a = reinterpret_cast<uintptr_t>(info->si_addr);
  Region& r = region();
  if (r.base && a >= r.base && a < r.base + kRegionSize) {
    static const char text[] =
        "kernel host: a driver touched a register window directly; use READ_REGISTER_ULONG / "
        "WRITE_REGISTER_ULONG\n";
    // A plain write() may be used in a signal handler, whereas formatted output or taking a lock
    // could deadlock there.
    ssize_t ignored = ::write(2, text, sizeof text - 1);
    (void)ignored;
  }
  ::sigaction(SIGSEGV, &g_previous_segv, nullptr);  // fault again with the previous handler
}

// Must be called with the region's mutex held exclusively. Later calls find the base set and do
// nothing, so the handler is not installed twice, which would save on_segv as its own predecessor.
bool reserve() {
  Region& r = region();
  if (r.base) return true;
  // PROT_NONE makes each direct access fault, and MAP_32BIT keeps the addresses low enough to fit
  // in 32 bits.
  void* p = ::mmap(nullptr, kRegionSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_32BIT, -1, 0);
  if (p == MAP_FAILED) return false;
  r.base = reinterpret_cast<uintptr_t>(p);
  struct sigaction sa {};
  sa.sa_sigaction = on_segv;
  sa.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGSEGV, &sa, &g_previous_segv);
  return true;
}

// The window holding [address, address + 4), or nullptr.
const Window* window_at(uintptr_t address) {
  Region& r = region();
  // upper_bound finds the first window that starts above the address, so the one before it is the
  // only candidate. The result points into the map and is good only while the caller holds the
  // mutex.
  auto it = r.windows.upper_bound(address);
  if (it == r.windows.begin()) return nullptr;
  --it;
  const Window& w = it->second;
  // All four bytes must lie within the length asked for, not just within the reserved pages: in a
  // window of 0x10 bytes, offset 0xC passes and 0xD does not.
  if (address < w.base || address - w.base + 4 > w.length) return nullptr;
  return &w;
}

}  // namespace
}  // namespace ntos::hal

extern "C" {

PVOID NTAPI MmMapIoSpace(PHYSICAL_ADDRESS PhysicalAddress, SIZE_T NumberOfBytes, MEMORY_CACHING_TYPE CacheType) {
  using namespace ntos::hal;
  if (NumberOfBytes == 0) return nullptr;
  auto physical = static_cast<uint64_t>(PhysicalAddress.QuadPart);
  ntos::pci::Slot* slot = ntos::pci::slot_with_window(physical, NumberOfBytes);
  if (!slot) {
    ntos::logf("MmMapIoSpace: 0x%llX (%zu bytes) is no card's register window",
               static_cast<unsigned long long>(physical), static_cast<size_t>(NumberOfBytes));
    return nullptr;
  }
  Region& r = region();
  std::unique_lock lock(r.mutex);
  if (!reserve()) return nullptr;
  // The offset within the page counts too: 0x1000 bytes starting 0x10 into a page need two pages.
  size_t span = ROUND_TO_PAGES(BYTE_OFFSET(physical) + NumberOfBytes);
  // First fit from the last place used, wrapping once.
  for (int pass = 0; pass < 2; ++pass) {
    size_t at = pass ? 0 : r.next;
    for (auto& [base, w] : r.windows) {
      size_t start = base - r.base;
      if (start < at) {
        at = std::max(at, start + w.span);
        continue;
      }
      if (start - at >= span) break;
      at = start + w.span;
    }
    if (at + span <= kRegionSize) {
      uintptr_t base = r.base + at;
      Window w{base + BYTE_OFFSET(physical), NumberOfBytes, span, slot,
               static_cast<uint32_t>(physical - slot->window_base)};
      r.windows.emplace(w.base, w);
      r.next = at + span;
      return reinterpret_cast<PVOID>(w.base);
    }
  }
  ntos::log("MmMapIoSpace: the register window region is full");
  return nullptr;
}

VOID NTAPI MmUnmapIoSpace(PVOID BaseAddress, SIZE_T NumberOfBytes) {
  using namespace ntos::hal;
  Region& r = region();
  std::unique_lock lock(r.mutex);
  // Only the exact address MmMapIoSpace returned matches; NumberOfBytes is not consulted. The
  // exclusive lock waits for register accesses still in progress.
  if (!r.windows.erase(reinterpret_cast<uintptr_t>(BaseAddress)))
    ntos::logf("MmUnmapIoSpace: %p is not a mapped register window", BaseAddress);
}

ULONG NTAPI READ_REGISTER_ULONG(volatile ULONG* Register) {
  using namespace ntos::hal;
  auto a = reinterpret_cast<uintptr_t>(Register);
  // Held until the card has answered, because w points into the map that MmUnmapIoSpace erases
  // from.
  std::shared_lock lock(region().mutex);
  const Window* w = window_at(a);
  // All ones is also what a PCI read that no device answers gives.
  if (!w || (a & 3)) {
    ntos::logf("READ_REGISTER_ULONG: %p is not in a mapped register window; reads all ones", (void*)Register);
    return 0xFFFFFFFFu;
  }
  // Adds the distance into the window to where the mapping starts on the card: 8 bytes into a
  // mapping made at card offset 0x100 is register offset 0x108.
  uint32_t offset = static_cast<uint32_t>(a - w->base) + w->offset;
  std::lock_guard card(w->slot->lock);
  return w->slot->card->register_read(offset);
}

VOID NTAPI WRITE_REGISTER_ULONG(volatile ULONG* Register, ULONG Value) {
  using namespace ntos::hal;
  auto a = reinterpret_cast<uintptr_t>(Register);
  std::shared_lock lock(region().mutex);
  const Window* w = window_at(a);
  if (!w || (a & 3)) {
    ntos::logf("WRITE_REGISTER_ULONG: %p is not in a mapped register window; write dropped", (void*)Register);
    return;
  }
  uint32_t offset = static_cast<uint32_t>(a - w->base) + w->offset;
  // The same lock covers attaching common buffers, so a register write cannot run in the middle of
  // a change of the card's host memory.
  std::lock_guard card(w->slot->lock);
  w->slot->card->register_write(offset, Value);
}

}  // extern "C"
