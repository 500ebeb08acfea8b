// GsifHost: a stand-in for a sampler's kernel driver, the GSIF host. It
// finds the card driver's GSIF interface when asked, through the device
// interfaces of the class and the two values of the interface's key, and
// drives the interface object as a host does. In its period callback it
// writes the next period of the frames it was given into every output ring
// it opened, and it notes what the callbacks saw.
//
// The control device "\\.\GsifHost" takes the commands of the gsifhost tool
// (gsifhost_control.h); each runs in the requesting thread, the callbacks in
// the thread of the service's tick.
#include <ntddk.h>

#include "gsifhost_control.h"
#include "ntos/control_device.h"
#include "ntos/driver_table.h"
#include "quenphys/gsif.h"

namespace {

using ntos::complete_irp;

using namespace quenphys::gsif;
using namespace gsifhost;

constexpr ULONG kTag = 'hfsG';
constexpr ULONG kPairs = 6;

UNICODE_STRING g_name = RTL_CONSTANT_STRING(u"\\Device\\GsifHost");
UNICODE_STRING g_link = RTL_CONSTANT_STRING(u"\\DosDevices\\GsifHost");
PDEVICE_OBJECT g_device = nullptr;

// The session: the object and what was opened, the frames to play and
// what the callbacks saw. The lock is held only for short copies, never
// across a call into the object.
struct Session {
  KSPIN_LOCK lock = 0;
  IGsifInterface* object = nullptr;
  ULONG card = 0;
  ULONG pair_mask = 0;
  // Null for a pair without a ring; on_period skips those.
  ULONG* rings[kPairs] = {};
  ULONG ring_size = 0;
  // 0 until a period is set; on_period then counts with 1024 bytes.
  ULONG period_bytes = 0;
  ULONG* frames = nullptr;  // two words a frame
  ULONG frame_count = 0;
  // The next frame to play. It keeps advancing past frame_count, where on_period writes silence.
  ULONG cursor = 0;
  Report report{};
  // False until the first callback after a start, so that the first offset has nothing to be
  // compared with and is not counted as a break.
  bool have_offset = false;
};
Session g_session;

// Holds the session's spin lock for the length of a scope and restores the earlier IRQL at its
// end. The lock is not recursive, so a function that takes it must not be called while another
// Lock is alive.
class Lock {
 public:
  Lock() { KeAcquireSpinLock(&g_session.lock, &irql_); }
  ~Lock() { KeReleaseSpinLock(&g_session.lock, irql_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  KIRQL irql_;
};

// System time counts in units of 100 ns, so 10000 of them are a millisecond. The cast keeps the
// low 32 bits, which wrap after about 49.7 days; an unsigned difference of two readings across one
// wrap still comes out right.
ULONG now_ms() {
  LARGE_INTEGER t;
  KeQuerySystemTime(&t);
  return static_cast<ULONG>(t.QuadPart / 10000);
}

// Copies the pointer under the lock so that the caller can call into the object with the lock
// free. Null before find has stored an object and after drop_object; no reference is added for the
// caller.
IGsifInterface* object() {
  Lock hold;
  return g_session.object;
}

void on_period(ULONG offset, PVOID context) {
  auto* s = static_cast<Session*>(context);
  const ULONG period = s->period_bytes ? s->period_bytes : 1024;
  Lock hold;
  Report& r = s->report;
  if (r.callbacks < kFirstOffsets) r.first_offsets[r.callbacks] = offset;
  // The expected offset wraps at the ring's end: with a ring of 4096 bytes and a period of 1024,
  // 3072 is followed by 0. The 1 stands in for an unset ring size to avoid a division by zero.
  if (s->have_offset && offset != (r.last_offset + period) % (s->ring_size ? s->ring_size : 1)) ++r.offset_breaks;
  s->have_offset = true;
  r.last_offset = offset;
  const ULONG t = now_ms();
  if (r.callbacks == 0) r.first_ms = t;
  // Counts callbacks that share the first one's millisecond, the first included.
  if (t == r.first_ms) ++r.burst;
  r.last_ms = t;
  ++r.callbacks;
  // The first test keeps the unsigned subtraction from wrapping. A refused offset is still counted
  // as a callback but leaves the cursor alone, so its frames go out with the next good period.
  if (offset > s->ring_size || s->ring_size - offset < period) {
    ++r.bad_offsets;
    return;
  }
  const ULONG words = period / sizeof(ULONG);
  for (ULONG p = 0; p < kPairs; ++p) {
    if (!(s->pair_mask & 1u << p) || !s->rings[p]) continue;
    ULONG* to = s->rings[p] + offset / sizeof(ULONG);
    for (ULONG w = 0; w < words; ++w) {
      // A frame is two words, so word 5 of the period is the right word of frame cursor + 2. A
      // period of 1024 bytes is 256 words, or 128 frames, and each open pair gets the same frames.
      const ULONG frame = s->cursor + w / 2;
      to[w] = frame < s->frame_count ? s->frames[2 * frame + w % 2] : 0;
    }
  }
  s->cursor += words / 2;
  // Capped at the loaded count, because the cursor also moves on through the silence after the
  // end.
  r.frames_written = s->cursor < s->frame_count ? s->cursor : s->frame_count;
}

// Reads a REG_DWORD value of `key`.
bool read_dword(HANDLE key, const char16_t* name, ULONG* value) {
  UNICODE_STRING value_name;
  RtlInitUnicodeString(&value_name, name);
  // The extra bytes make room for the value's data behind the fixed part of the record. A longer
  // value makes the query fail or is turned away by the length check, and `value` is then left as
  // it was.
  union {
    KEY_VALUE_PARTIAL_INFORMATION info;
    UCHAR bytes[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + sizeof(ULONG)];
  } answer{};
  ULONG length = 0;
  if (!NT_SUCCESS(ZwQueryValueKey(key, &value_name, KeyValuePartialInformation, &answer, sizeof answer, &length)) ||
      answer.info.Type != REG_DWORD || answer.info.DataLength != sizeof(ULONG))
    return false;
  RtlCopyMemory(value, answer.info.Data, sizeof(ULONG));
  return true;
}

// Gives back the host's own reference (from QueryInterface) and, with
// `given_too`, the one the info handed over: the count the last Release left.
ULONG drop_object(bool given_too) {
  // The pointer is taken out of the session under the lock, so a second call finds null and
  // returns 0 instead of releasing again. The calls into the object follow once the lock is free.
  IGsifInterface* o;
  {
    Lock hold;
    o = g_session.object;
    g_session.object = nullptr;
  }
  if (!o) return 0;
  // The callback is removed while the host still holds its reference, so the object is not left
  // with on_period after the host has let go.
  o->SetCallback(nullptr, nullptr, nullptr);
  ULONG left = o->Release();
  if (given_too) left = o->Release();
  return left;
}

void find(FindAnswer* a) {
  *a = FindAnswer{};
  // A repeated search first gives back the reference from the last one; the one handed over by the
  // info is left alone.
  drop_object(false);
  PWSTR links = nullptr;
  // The answer is a list of strings ended by an empty one, so an empty first string means no
  // interface. Only the first link of the list is used.
  if (!NT_SUCCESS(IoGetDeviceInterfaces(&GUID_GSIF_DEVICE_INTERFACE, nullptr, 0, &links)) || !links || !links[0]) {
    if (links) ExFreePool(links);
    a->result = FIND_NO_INTERFACE;
    return;
  }
  UNICODE_STRING link;
  RtlInitUnicodeString(&link, links);
  HANDLE key = nullptr;
  ULONG callback_address = 0, block_address = 0;
  bool values = NT_SUCCESS(IoOpenDeviceInterfaceRegistryKey(&link, KEY_READ, &key));
  // `link` points into this buffer, so it can be freed only after the key has been opened.
  ExFreePool(links);
  if (values) {
    values = read_dword(key, kCallbackValue, &callback_address) && read_dword(key, kBlockValue, &block_address) &&
             callback_address && block_address;
    ZwClose(key);
  }
  if (!values) {
    a->result = FIND_NO_VALUES;
    return;
  }
  ULONG info[32] = {};
  // The registry holds both addresses as 32-bit numbers, which are widened to pointers here. Zero
  // in either was already answered with FIND_NO_VALUES.
  auto callback = reinterpret_cast<InterfaceCallback>(static_cast<ULONG_PTR>(callback_address));
  callback(info, reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(block_address)));
  RtlCopyMemory(a->file_name, info, sizeof a->file_name);
  a->file_name[sizeof a->file_name - 1] = 0;
  a->card_count = info[kInfoCardCount];
  a->object = info[kInfoObject];
  auto* given = reinterpret_cast<IGsifInterface*>(static_cast<ULONG_PTR>(info[kInfoObject]));
  if (!given) {
    a->result = FIND_NO_OBJECT;
    return;
  }
  PVOID out = nullptr;
  // Success here gives the reference that drop_object later releases as the host's own.
  if (!NT_SUCCESS(given->QueryInterface(&IID_GSIF_INTERFACE, &out)) || out != given) {
    a->result = FIND_REFUSED;
    return;
  }
  PVOID unknown = nullptr;
  if (NT_SUCCESS(given->QueryInterface(&IID_UNKNOWN, &unknown)) && unknown == given) {
    a->unknown_ok = 1;
    // This query was only a test, so its reference goes back at once.
    given->Release();
  }
  static constexpr GUID kOther = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Starts as a non-null value so that other_out shows whether the object wrote null for an id it
  // does not know.
  PVOID other = reinterpret_cast<PVOID>(1);
  a->other_status = static_cast<ULONG>(given->QueryInterface(&kOther, &other));
  a->other_out = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(other));
  Lock hold;
  // The object is stored only after the checks on it have passed; the result is still 0, FIND_OK,
  // from the clearing at the top.
  g_session.object = given;
}

// A nonzero return says only that there is no object. When the object refuses the open, this still
// returns 0 and the refusal is in a->result, with the session left unchanged.
ULONG open(const ULONG* in, OpenAnswer* a) {
  *a = OpenAnswer{};
  IGsifInterface* o = object();
  if (!o) return FIND_NO_INTERFACE;
  const ULONG card = in[0], flags = in[1], mask = in[2];
  ULONG data[quenphys::gsif::kDataWords] = {};
  // One word per pair, 1 to open it: a mask of 5 asks for pairs 0 and 2.
  for (ULONG i = 0; i < kPairs; ++i) data[i] = mask >> i & 1;
  data[kOpenRates] = flags;
  const ULONG started = now_ms();
  a->result = o->Control(GSIF_OPEN, card, data);
  a->elapsed_ms = now_ms() - started;
  for (ULONG i = 0; i < kPairs; ++i) a->ring_address[i] = data[kOpenRingAddress + i];
  a->ring_size = data[kOpenRingSize];
  if (a->result != GSIF_OK) return 0;
  {
    Lock hold;
    g_session.card = card;
    g_session.pair_mask = mask;
    g_session.ring_size = a->ring_size;
    for (ULONG i = 0; i < kPairs; ++i)
      g_session.rings[i] = reinterpret_cast<ULONG*>(static_cast<ULONG_PTR>(a->ring_address[i]));
  }
  // Set after the rings and their size are in the session, because on_period needs them from its
  // first call.
  o->SetCallback(&g_session, on_period, &g_session);
  return 0;
}

// Takes one chunk of frames; the first chunk (first frame 0) makes room for all.
NTSTATUS load(const ULONG* in, ULONG in_length) {
  if (in_length < 2 * sizeof(ULONG)) return STATUS_INVALID_PARAMETER;
  const ULONG total = in[0], first = in[1];
  // Two header words come first, then 8 bytes a frame: 24 bytes of input carry 2 frames.
  const ULONG count = (in_length - 2 * sizeof(ULONG)) / (2 * sizeof(ULONG));
  // The order matters: first > total is ruled out before total - first is formed, which would
  // otherwise wrap.
  if (total > kMaxFrames || first > total || count > total - first) return STATUS_INVALID_PARAMETER;
  if (first == 0) {
    // Nonpaged, because on_period reads the frames with the spin lock held, where a page fault
    // cannot be served.
    ULONG* fresh = total ? static_cast<ULONG*>(ExAllocatePoolWithTag(NonPagedPool, total * 2 * sizeof(ULONG), kTag))
                         : nullptr;
    if (total && !fresh) return STATUS_INSUFFICIENT_RESOURCES;
    // Frames that no chunk fills play as silence.
    if (fresh) RtlZeroMemory(fresh, total * 2 * sizeof(ULONG));
    ULONG* old;
    {
      Lock hold;
      old = g_session.frames;
      g_session.frames = fresh;
      g_session.frame_count = total;
      g_session.cursor = 0;
    }
    // on_period reads the frames under the lock, so once the pointers are swapped the old block is
    // out of its reach and can be freed.
    if (old) ExFreePool(old);
  }
  Lock hold;
  // A later chunk must name the same total as the first one, or it belongs to another load and
  // might not fit the block.
  if (g_session.frame_count != total) return STATUS_INVALID_PARAMETER;
  RtlCopyMemory(g_session.frames + 2 * first, in + 2, count * 2 * sizeof(ULONG));
  return STATUS_SUCCESS;
}

// Input and output share the one system buffer, so answers are built in locals and copied over the
// request at the end. The object's own result travels in the answer's data, while the IRP status
// tells whether the request could be carried out.
NTSTATUS control(PDEVICE_OBJECT, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  const auto& p = stack->Parameters.DeviceIoControl;
  auto* words = static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer);
  const ULONG in_words = p.InputBufferLength / sizeof(ULONG);
  auto answer = [&](const void* record, ULONG bytes) {
    // Tested after the command has run, so a short output buffer loses the answer but does not
    // undo the command.
    if (p.OutputBufferLength < bytes) return complete_irp(irp, STATUS_BUFFER_TOO_SMALL);
    RtlCopyMemory(words, record, bytes);
    return complete_irp(irp, STATUS_SUCCESS, bytes);
  };
  auto result = [&](ULONG value) { return answer(&value, sizeof value); };
  switch (p.IoControlCode) {
    case IOCTL_HOST_FIND: {
      FindAnswer a;
      find(&a);
      return answer(&a, sizeof a);
    }
    case IOCTL_HOST_CONTROL: {
      if (in_words < 2 || in_words > 2 + quenphys::gsif::kDataWords) return complete_irp(irp, STATUS_INVALID_PARAMETER);
      IGsifInterface* o = object();
      if (!o) return complete_irp(irp, STATUS_INVALID_DEVICE_STATE);
      ULONG out[1 + quenphys::gsif::kDataWords] = {};
      // Data words the caller left out stay 0.
      RtlCopyMemory(out + 1, words + 2, (in_words - 2) * sizeof(ULONG));
      out[0] = o->Control(words[0], words[1], out + 1);
      return answer(out, sizeof out);
    }
    case IOCTL_HOST_OPEN: {
      if (in_words < 3) return complete_irp(irp, STATUS_INVALID_PARAMETER);
      OpenAnswer a;
      ULONG in[3] = {words[0], words[1], words[2]};
      if (open(in, &a) != 0) return complete_irp(irp, STATUS_INVALID_DEVICE_STATE);
      return answer(&a, sizeof a);
    }
    case IOCTL_HOST_PERIOD: {
      IGsifInterface* o = object();
      if (!o) return complete_irp(irp, STATUS_INVALID_DEVICE_STATE);
      ULONG data[quenphys::gsif::kDataWords] = {};
      ULONG out[2];
      {
        Lock hold;
        g_session.period_bytes = 1024;
      }
      out[0] = o->Control(GSIF_SET_PERIOD, g_session.card, data);
      out[1] = data[kPeriodFrames];
      {
        Lock hold;
        // Two 4-byte words a frame make 8 bytes: 256 frames give 2048. An answer of 0 frames
        // stores 0, which on_period takes as 1024.
        g_session.period_bytes = out[1] * 8;
      }
      return answer(out, sizeof out);
    }
    case IOCTL_HOST_LOAD: return complete_irp(irp, load(words, p.InputBufferLength));
    case IOCTL_HOST_START:
    case IOCTL_HOST_STOP:
    case IOCTL_HOST_RELEASE: {
      IGsifInterface* o = object();
      if (!o) return complete_irp(irp, STATUS_INVALID_DEVICE_STATE);
      ULONG code = GSIF_RELEASE;
      if (p.IoControlCode == IOCTL_HOST_START) {
        code = GSIF_START;
        // Clears the counts and rewinds before the object starts, so the first callback finds them
        // at zero. The loaded frames stay for another run. The lock ends with this block, ahead of
        // the Control call below.
        Lock hold;
        g_session.report = Report{};
        g_session.have_offset = false;
        g_session.cursor = 0;
      } else if (p.IoControlCode == IOCTL_HOST_STOP) {
        code = GSIF_STOP;
      }
      return result(o->Control(code, g_session.card, nullptr));
    }
    case IOCTL_HOST_REPORT: {
      Report r;
      IGsifInterface* o = object();
      // Asked before the lock is taken, and stored in the record only after the copy, which would
      // overwrite it.
      ULONG offset = o ? o->Control(GSIF_RING_OFFSET, g_session.card, nullptr) : 0;
      {
        Lock hold;
        r = g_session.report;
        r.period_bytes = g_session.period_bytes;
      }
      r.ring_offset = offset;
      return answer(&r, sizeof r);
    }
    // Without an input word, or with 0, just the host's own reference is released.
    case IOCTL_HOST_DROP: return result(drop_object(in_words >= 1 && words[0] != 0));
    default: return complete_irp(irp, STATUS_INVALID_PARAMETER);
  }
}

VOID unload(PDRIVER_OBJECT) {
  // Comes first because it takes the callback away, and on_period reads the frames freed next.
  drop_object(false);
  if (g_session.frames) ExFreePool(g_session.frames);
  g_session.frames = nullptr;
  ntos::delete_control_device(&g_link, &g_device);
}

NTSTATUS GsifHostDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
  return ntos::create_control_device(driver, &g_name, &g_link, &g_device, unload, control);
}

}  // namespace

NTOS_REGISTER_DRIVER("GsifHost", GsifHostDriverEntry);
