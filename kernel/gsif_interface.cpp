// The GSIF interface: a sampler host's kernel driver opens output pairs of
// a card, and on every IOCTL_GSIF_TICK the driver follows the card's output
// position and calls the host back once for every period of ring the card
// has consumed. Allocation, start, stop, release and the sample rate go to
// the service through the request ring.
//
// Locking: the driver's list of objects has a lock of its own, and each
// object a lock for its per-card fields and its registration block. Neither
// is held while a request waits for the service or while the host's
// callback runs; the tick holds a reference on the object it processes, so
// a last Release from the host meanwhile frees nothing under it.
#include <ntddk.h>

#include <initializer_list>
#include <new>

#include "gsif.h"
#include "gsif_periods.h"
#include "quen/card_types.h"
#include "quen/mailbox.h"
#include "quenphys.h"
#include "quenphys/service_requests.h"
#include "status_mirror.h"

namespace quenphys {
namespace {

using namespace gsif;

constexpr ULONG kPeriodBytes = 1024;
constexpr ULONG kPeriodFrameCount = kPeriodBytes / 8;
constexpr ULONG kInitialRate = 96000;

// What the interface says of a card model and what it may open.
struct ModelFacts {
  const char* name;
  ULONG channels;
  ULONG rate_flags;
  ULONG pairs;
  ULONG clock_codes;  // bit n: clock code n allowed
};

constexpr ULONG codes(std::initializer_list<ULONG> list) {
  ULONG bits = 0;
  for (ULONG c : list) bits |= 1u << c;
  return bits;
}

ModelFacts facts_of(ULONG model) {
  switch (model) {
    case quen::CARD_QUEN_ALTO: return {"Quen Alto", 10, 7, 5, codes({0, 1, 2})};
    case quen::CARD_QUEN_MIRA:
    case quen::CARD_MIRA_V2: return {"Quen Mira", 8, 6, 4, codes({1, 2})};
    case quen::CARD_QUEN_ALTO_PLUS: return {"Quen Alto+", 10, 7, 5, codes({0, 1, 2})};
    // The two Vireo cards advertise 88.2 kHz and the service runs them there,
    // so an open at that rate is taken too.
    case quen::CARD_VIREO_DUO: return {"Vireo Duo", 6, 0x1F, 3, codes({0, 1, 2, 9, 4})};
    case quen::CARD_QUEN_SOLA: return {"Quen Sola", 10, 7, 5, codes({0, 1, 2})};
    case quen::CARD_VIREO_KAPPA: return {"Vireo Kappa", 6, 0x1F, 3, codes({0, 1, 2, 9, 4})};
    case quen::CARD_VIREO_NOVA: return {"Vireo Nova", 10, 0x1F, 5, codes({0, 1, 2, 9, 4})};
    default: return {"", 0, 0, 0, 0};
  }
}

// The open's rate flags, lowest bit first: the rate and its clock code.
struct Rate {
  ULONG flag, hz, clock_code;
};
constexpr Rate kRates[] = {
    {RATE_32000, 32000, 0}, {RATE_44100, 44100, 1}, {RATE_48000, 48000, 2}, {RATE_88200, 88200, 9},
    {RATE_96000, 96000, 4}};

class Lock {
 public:
  explicit Lock(KSPIN_LOCK& lock) : lock_(lock) { KeAcquireSpinLock(&lock_, &irql_); }
  ~Lock() { KeReleaseSpinLock(&lock_, irql_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  KSPIN_LOCK& lock_;
  KIRQL irql_;
};

}  // namespace

class GsifInterface final : public IGsifInterface {
 public:
  static GsifInterface* create(GsifRegistration* block);

  NTSTATUS QueryInterface(const GUID* id, PVOID* out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  ULONG Control(ULONG code, ULONG card, ULONG* data) override;
  ULONG SetCallback(PVOID first, PeriodCallback callback, PVOID context) override;

  // For the list walk, under the list lock: a reference unless the object
  // is already on its way out.
  bool add_ref_unless_gone();
  // `block` is going.
  void detach(const GsifRegistration* block);
  // One tick's period processing, for every card it has pairs on.
  void run_periods();
  // Whether run_periods would call the host for any card.
  bool has_periods();
  // At unload.
  void destroy();

  GsifInterface* next = nullptr;  // the driver's list, under the list lock

 private:
  explicit GsifInterface(GsifRegistration* block) : block_(block) {}
  ~GsifInterface() = default;

  ULONG run_control(ULONG code, ULONG card, ULONG* data);
  ULONG open(ULONG card, ULONG* data);
  void capabilities(ULONG card, ULONG* data);
  // Posts `code` for every card with pairs in `masks` (copied under the lock).
  void post_pairs(ULONG code, const ULONG (&masks)[quen::MAX_CARDS]);

  volatile LONG refs_ = 1;
  KSPIN_LOCK lock_ = 0;  // everything below
  GsifRegistration* block_;
  ULONG current_card_ = 0;
  // Pairs the service gave this object (only a release gives them back), and
  // pairs whose periods the host is called for (a stop ends those).
  ULONG allocated_[quen::MAX_CARDS] = {};
  ULONG mask_[quen::MAX_CARDS] = {};
  ULONG reference_pair_[quen::MAX_CARDS] = {};
  CardPeriods periods_[quen::MAX_CARDS] = {};
  ULONG rate_ = kInitialRate;
  ULONG rate_copy_ = 0;
  ULONG period_size_ = 0;
  bool started_ = false;
  volatile ULONG* mib_[quen::MAX_CARDS] = {};
  ULONG map_[quen::MAX_CARDS][quen::BUFFER_MAP_WORDS - 1] = {};
};

namespace {

struct ObjectList {
  KSPIN_LOCK lock = 0;
  GsifInterface* head = nullptr;
};
ObjectList g_objects;

void append(GsifInterface* object) {
  Lock hold(g_objects.lock);
  GsifInterface** at = &g_objects.head;
  while (*at) at = &(*at)->next;
  *at = object;
}

// Takes `object` off the list, under the list lock.
void unlink_locked(GsifInterface* object) {
  for (GsifInterface** at = &g_objects.head; *at; at = &(*at)->next)
    if (*at == object) {
      *at = object->next;
      object->next = nullptr;
      return;
    }
}

// The first object from `from` on that takes a reference, under the list lock.
GsifInterface* hold_from(GsifInterface* from) {
  while (from && !from->add_ref_unless_gone()) from = from->next;
  return from;
}

ULONG card_count() { return __atomic_load_n(&driver().card_count, __ATOMIC_ACQUIRE); }

// The interface callback, whose address the registry publishes.
ULONG interface_callback(ULONG* info, PVOID block) {
  if (!info || !block) return 0;
  static constexpr char kFileName[] = "quenphys.sys";
  RtlCopyMemory(info, kFileName, sizeof kFileName);
  auto* registration = static_cast<GsifRegistration*>(block);
  // The block names the object until its last Release.
  Lock hold(g_objects.lock);
  info[kInfoObject] = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(registration->object));
  info[kInfoCardCount] = card_count();
  return 0;
}

bool set_dword(HANDLE key, const char16_t* name, ULONG value) {
  UNICODE_STRING value_name;
  RtlInitUnicodeString(&value_name, name);
  return NT_SUCCESS(ZwSetValueKey(key, &value_name, 0, REG_DWORD, &value, sizeof value));
}

}  // namespace

GsifInterface* GsifInterface::create(GsifRegistration* block) {
  void* memory = ExAllocatePoolWithTag(NonPagedPool, sizeof(GsifInterface), kPoolTag);
  return memory ? new (memory) GsifInterface(block) : nullptr;
}

void GsifInterface::destroy() {
  this->~GsifInterface();
  ExFreePool(this);
}

NTSTATUS GsifInterface::QueryInterface(const GUID* id, PVOID* out) {
  if (!out) return STATUS_INVALID_PARAMETER;
  if (id && (IsEqualGUID(id, &IID_GSIF_INTERFACE) || IsEqualGUID(id, &IID_UNKNOWN))) {
    *out = static_cast<IGsifInterface*>(this);
    AddRef();
    return STATUS_SUCCESS;
  }
  *out = nullptr;
  return STATUS_INVALID_PARAMETER;
}

ULONG GsifInterface::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

bool GsifInterface::add_ref_unless_gone() {
  for (LONG n = refs_; n > 0; n = refs_)
    if (InterlockedCompareExchange(&refs_, n + 1, n) == n) return true;
  return false;
}

ULONG GsifInterface::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  if (left != 0) return static_cast<ULONG>(left);
  {
    // Off the list, and the block no longer names it, before it goes.
    Lock list(g_objects.lock);
    unlink_locked(this);
    Lock hold(lock_);
    if (block_ && block_->object == this) block_->object = nullptr;
    block_ = nullptr;
  }
  destroy();
  return 0;
}

void GsifInterface::detach(const GsifRegistration* block) {
  Lock hold(lock_);
  if (block_ == block) block_ = nullptr;
}

ULONG GsifInterface::SetCallback(PVOID first, PeriodCallback callback, PVOID context) {
  {
    Lock hold(lock_);
    if (block_) {
      block_->first = first;
      block_->callback = callback;
      block_->context = context;
    }
  }
  status_mirror::gsif_periods_changed();
  return 0;
}

void GsifInterface::post_pairs(ULONG code, const ULONG (&masks)[quen::MAX_CARDS]) {
  const ULONG count = card_count();
  for (ULONG c = 0; c < count && c < quen::MAX_CARDS; ++c)
    if (masks[c]) request_pairs(code, c, masks[c], 0);  // the answers are not looked at
}

ULONG GsifInterface::Control(ULONG code, ULONG card, ULONG* data) {
  const ULONG result = run_control(code, card, data);
  // What the tick has to do may have changed.
  status_mirror::gsif_periods_changed();
  return result;
}

bool GsifInterface::has_periods() {
  Lock hold(lock_);
  if (!block_ || !block_->callback || period_size_ == 0) return false;
  for (ULONG mask : mask_)
    if (mask) return true;
  return false;
}

ULONG GsifInterface::run_control(ULONG code, ULONG card, ULONG* data) {
  if (card >= card_count() || card >= quen::MAX_CARDS) return GSIF_BAD_CARD;
  switch (code) {
    case GSIF_INFO:
      if (!data) return GSIF_REFUSED;
      data[0] = 7;
      data[1] = 3;
      data[4] = 0x10070;
      return GSIF_OK;
    case GSIF_CAPABILITIES:
      if (!data) return GSIF_REFUSED;
      capabilities(card, data);
      return GSIF_OK;
    case GSIF_OPEN: return data ? open(card, data) : GSIF_REFUSED;
    case GSIF_RELEASE: {
      ULONG masks[quen::MAX_CARDS];
      {
        Lock hold(lock_);
        for (ULONG c = 0; c < quen::MAX_CARDS; ++c) {
          masks[c] = allocated_[c];
          allocated_[c] = mask_[c] = 0;
        }
      }
      post_pairs(quen::REQUEST_RELEASE, masks);
      return GSIF_OK;
    }
    case GSIF_START: {
      ULONG masks[quen::MAX_CARDS];
      {
        Lock hold(lock_);
        started_ = false;
        for (ULONG c = 0; c < quen::MAX_CARDS; ++c) {
          periods_[c].position = 0;
          periods_[c].next_period = 0;
          // A start after a stop brings the periods of the pairs still held back.
          masks[c] = mask_[c] = allocated_[c];
        }
        periods_[card] = CardPeriods{};
      }
      post_pairs(quen::REQUEST_START, masks);
      return GSIF_OK;
    }
    case GSIF_STOP: {
      ULONG masks[quen::MAX_CARDS];
      {
        Lock hold(lock_);
        for (ULONG c = 0; c < quen::MAX_CARDS; ++c) masks[c] = allocated_[c];
      }
      // The periods go on until the service has stopped the pairs; the pairs
      // stay the host's until it releases them.
      post_pairs(quen::REQUEST_STOP, masks);
      Lock hold(lock_);
      for (ULONG& mask : mask_) mask = 0;
      return GSIF_OK;
    }
    case GSIF_RING_OFFSET: {
      Lock hold(lock_);
      return periods_[card].ring_offset;
    }
    case GSIF_SET_PERIOD: {
      if (!data) return GSIF_REFUSED;
      Lock hold(lock_);
      rate_copy_ = rate_;
      data[kPeriodFrames] = kPeriodFrameCount;
      period_size_ = kPeriodBytes;
      return GSIF_OK;
    }
    default: return GSIF_OK;
  }
}

void GsifInterface::capabilities(ULONG card, ULONG* data) {
  RtlZeroMemory(data, kCapsCleared * sizeof(ULONG));
  data[19] = 2048;
  data[20] = 4;
  const ModelFacts facts = facts_of(card_slot(card).model);
  ULONG length = 0;
  while (facts.name[length]) ++length;
  RtlCopyMemory(data, facts.name, length + 1);
  data[kCapsChannels] = facts.channels;
  data[kCapsRates] = facts.rate_flags;
  data[kCapsRingSize] = card_slot(card).output_ring_size;
  data[kCapsRingSize + 1] = 0;
}

ULONG GsifInterface::open(ULONG card, ULONG* data) {
  const ULONG flags = data[kOpenRates];
  if (!(flags & kOpenRequired)) return GSIF_REFUSED;
  const Rate* rate = nullptr;
  for (const Rate& r : kRates)
    if (flags & r.flag) {
      rate = &r;
      break;
    }
  if (!rate) return GSIF_REFUSED;
  const ModelFacts facts = facts_of(card_slot(card).model);
  if (facts.pairs == 0 || !(facts.clock_codes & (1u << rate->clock_code))) return GSIF_REFUSED;

  // With more than one card a rate the service did not confirm does not stop the open.
  if (!request_sample_rate(card, rate->hz) && card_count() == 1) return GSIF_REFUSED;

  ULONG map[quen::BUFFER_MAP_WORDS];
  if (build_kernel_buffer_map(card, map) != quen::DRIVER_OK) return GSIF_REFUSED;
  ULONG mask = 0, reference = 0;
  for (ULONG i = 0; i < facts.pairs; ++i) {
    if (data[i] & 1) {
      mask |= 1u << i;
      reference = i;
    }
    data[kOpenRingAddress + i] = map[quen::MAP_OUTPUT_RING_ADDRESS + i];
  }
  data[kOpenRingSize] = map[quen::MAP_OUTPUT_RING_SIZE];

  if (request_allocate_pairs(card, mask, 0) != quen::DRIVER_OK) return GSIF_REFUSED;
  Lock hold(lock_);
  rate_ = rate->hz;
  RtlCopyMemory(map_[card], map + 1, sizeof map_[card]);
  mib_[card] = static_cast<volatile ULONG*>(card_slot(card).buffer);
  reference_pair_[card] = reference;
  allocated_[card] |= mask;
  mask_[card] = mask;
  current_card_ = card;
  return GSIF_OK;
}

void GsifInterface::run_periods() {
  const ULONG count = card_count();
  for (ULONG c = 0; c < count && c < quen::MAX_CARDS; ++c) {
    PeriodCallback callback = nullptr;
    PVOID context = nullptr;
    DueCalls due;
    ULONG period = 0, ring = 0;
    {
      Lock hold(lock_);
      // No periods without a period size or a callback to call.
      if (!mask_[c] || !mib_[c] || !block_ || !block_->callback || period_size_ == 0) continue;
      callback = block_->callback;
      context = block_->context;
      period = period_size_;
      ring = map_[c][quen::MAP_OUTPUT_RING_SIZE - 1];
      if (ring < period) continue;

      const ULONG word = __atomic_load_n(
          &mib_[c][quen::mib_output_position_offset(reference_pair_[c]) / sizeof(ULONG)], __ATOMIC_ACQUIRE);
      due = follow(periods_[c], started_, word, period, ring, rate_);
    }
    for (ULONG k = 0; k < due.count; ++k) callback(call_offset(due, k, period, ring), context);
  }
}

namespace gsif {

void register_and_enable(DeviceExtension* ext) {
  GsifRegistration& block = ext->gsif;
  if (!block.registered) {
    block.registered = true;
    block.pdo = ext->pdo;
    block.lower = ext->lower;
    NTSTATUS status = IoRegisterDeviceInterface(ext->pdo, &GUID_GSIF_DEVICE_INTERFACE, nullptr, &block.link);
    if (NT_SUCCESS(status)) {
      IoSetDeviceInterfaceState(&block.link, FALSE);
      HANDLE key = nullptr;
      status = IoOpenDeviceInterfaceRegistryKey(&block.link, KEY_ALL_ACCESS, &key);
      if (NT_SUCCESS(status)) {
        const auto callback = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(&interface_callback));
        const auto address = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(&block));
        if (!set_dword(key, kCallbackValue, callback) || !set_dword(key, kBlockValue, address))
          trace("GSIF: the interface's registry values could not be written");
        ZwClose(key);
      } else {
        trace("GSIF: no registry key for the interface (0x%08X)", static_cast<unsigned>(status));
      }
    } else {
      block.link = UNICODE_STRING{};
      trace("GSIF: the device interface could not be registered (0x%08X)", static_cast<unsigned>(status));
    }
    GsifInterface* object = GsifInterface::create(&block);
    if (object) {
      {
        Lock hold(g_objects.lock);
        block.object = object;
      }
      append(object);
    } else {
      trace("GSIF: no memory for the interface object");
    }
  }
  if (block.link.Buffer) IoSetDeviceInterfaceState(&block.link, TRUE);
}

void unregister(DeviceExtension* ext) {
  GsifRegistration& block = ext->gsif;
  if (!block.registered) return;
  block.registered = false;
  if (block.link.Buffer) {
    IoSetDeviceInterfaceState(&block.link, FALSE);
    HANDLE key = nullptr;
    if (NT_SUCCESS(IoOpenDeviceInterfaceRegistryKey(&block.link, KEY_ALL_ACCESS, &key))) {
      for (const char16_t* name : {kCallbackValue, kBlockValue}) {
        UNICODE_STRING value_name;
        RtlInitUnicodeString(&value_name, name);
        ZwDeleteValueKey(key, &value_name);
      }
      ZwClose(key);
    }
    RtlFreeUnicodeString(&block.link);
    block.link = UNICODE_STRING{};
  }
  // Objects that hosts still hold keep working without their block: no more periods.
  Lock hold(g_objects.lock);
  for (GsifInterface* o = g_objects.head; o; o = o->next) o->detach(&block);
  block.object = nullptr;
}

void period_processing() {
  GsifInterface* object;
  {
    Lock hold(g_objects.lock);
    object = hold_from(g_objects.head);
  }
  while (object) {
    object->run_periods();
    GsifInterface* next;
    {
      Lock hold(g_objects.lock);
      next = hold_from(object->next);
    }
    object->Release();
    object = next;
  }
}

bool periods_due() {
  Lock hold(g_objects.lock);
  for (GsifInterface* o = g_objects.head; o; o = o->next)
    if (o->has_periods()) return true;
  return false;
}

void free_all() {
  for (;;) {
    GsifInterface* object;
    {
      Lock hold(g_objects.lock);
      object = g_objects.head;
      if (object) g_objects.head = object->next;
    }
    if (!object) return;
    object->destroy();
  }
}

}  // namespace gsif
}  // namespace quenphys
