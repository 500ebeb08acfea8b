// The device control codes: one table row per code with its route (at once
// in the caller's context, or through the hardware queue or the device's
// service queue), who may issue it, the sizes it needs, and its handler.
//
// Before a handler runs, a request from a caller without the service's
// identity is refused for the service's codes, and buffers shorter than the
// code reads or writes are refused: nothing reaches the card first.
#include <ntddk.h>

#include "caller_mappings.h"
#include "dsp_port.h"
#include "quenphys.h"
#include "quenphys/service_requests.h"
#include "status_mirror.h"

namespace quenphys {
namespace {

using namespace quen;

// One request as a handler sees it. For buffered codes the input and the
// output share one system buffer: handlers read their input words first.
struct Call {
  // A handler leaves the request uncompleted; run() completes it once from the Answer the handler
  // returns.
  PIRP irp;
  // Used in dispatch_device_control to reach the service queue, which belongs to the device
  // object, unlike the driver-wide hardware queue.
  DeviceExtension* device;
  // Mappings are recorded under this file, so map_buffers, map_ring and unmap_ring act only on
  // what the same open file mapped.
  PFILE_OBJECT file;
  const ULONG* in;
  // In bytes, not words; download_block divides it to get its word count.
  ULONG in_length;
  ULONG* out;
  ULONG out_length;
};

// What a handler hands back to run(). The information field is the number of output bytes: for a
// buffered code the I/O manager copies that many from the system buffer to the caller, so 0
// returns no data even when the status is a success.
struct Answer {
  NTSTATUS status;
  ULONG_PTR information;
};

// Several handlers also return this for a card they cannot serve, so the caller sees success with
// zero bytes and has to look at the returned length.
Answer done() { return {STATUS_SUCCESS, 0}; }
// A private result code as the completion status (a success status).
Answer result(ULONG code) { return {static_cast<NTSTATUS>(code), 0}; }
// Writes the first output word, which for buffered codes is also the first input word: read all
// the input before calling this. The table row must ask for at least one word of output, since the
// length is not tested here.
Answer word(Call& c, ULONG value) {
  c.out[0] = value;
  return {STATUS_SUCCESS, sizeof(ULONG)};
}

// AtOnce runs in the dispatching thread, which the mapping handlers need because they map into the
// current process. Hardware goes through one queue shared by the whole driver, Service through the
// queue of the device the request came on.
enum class Route { AtOnce, Hardware, Service };

// One row of the table below. dispatch_device_control tests the row's conditions before it calls
// the handler, so a handler may index its input and output up to these minimums without testing
// the lengths again.
struct ControlCode {
  ULONG code;
  Route route;
  bool service_only;
  ULONG min_input;  // bytes
  ULONG min_output;
  Answer (*handler)(Call&);
};

// --- Card state ------------------------------------------------------------------

Answer check_card(Call& c) { return result(c.in[0] < driver().card_count ? DRIVER_OK : DRIVER_BAD_CARD); }

Answer get_card_count(Call& c) { return word(c, driver().card_count); }

// Returns the record as the driver holds it in pci[], without the model that set_card_info stores;
// get_card_info puts that model in. A bad index gives success with no bytes.
Answer get_pci_info(Call& c) {
  ULONG card = c.in[0];
  if (card_access(card) == CardAccess::BadIndex) return done();
  RtlCopyMemory(c.out, &driver().pci[card], sizeof(CardPciInfo));
  return {STATUS_SUCCESS, sizeof(CardPciInfo)};
}

// Reads the flag and clears it if it is 1; other values stay. After set_state_b(0) the first call
// answers 1 and the next answers 0, and get_card_info returns data again from then on.
Answer take_state_a(Call& c) {
  ULONG a = driver().state_a;
  if (a == 1) driver().state_a = 0;
  return word(c, a);
}

Answer get_state_b(Call& c) { return word(c, driver().state_b); }

// Storing 0 also raises state_a to 1, which makes get_card_info answer with no bytes until
// take_state_a has cleared it. Storing another value leaves state_a as it was.
Answer set_state_b(Call& c) {
  driver().state_b = c.in[0];
  if (c.in[0] == 0) driver().state_a = 1;
  return done();
}

// Keeps only the subsystem id, as the card's model, and get_card_info reports it. The index is
// held against MAX_CARDS, not the number of cards present; a larger one is ignored and the request
// still succeeds.
Answer set_card_info(Call& c) {
  CardInfoInput input;
  RtlCopyMemory(&input, c.in, sizeof input);
  if (input.card < MAX_CARDS) driver().cards[input.card].model = input.info.subsystem_id;
  return done();
}

// Builds the record in a local first, because the output buffer is also the input buffer. The
// model set by set_card_info takes the third place; the other fields come from the stored PCI
// record.
Answer get_card_info(Call& c) {
  ULONG card = c.in[0];
  if (driver().state_a == 1 || card_access(card) == CardAccess::BadIndex) return done();
  const CardPciInfo& pci = driver().pci[card];
  CardPciInfo info{pci.bar0, pci.rom_base, driver().cards[card].model, pci.revision, pci.cis};
  RtlCopyMemory(c.out, &info, sizeof info);
  return {STATUS_SUCCESS, sizeof info};
}

Answer nothing(Call&) { return done(); }

// --- Buffer mapping ------------------------------------------------------------------

void fill_buffer_map(const CardSlot& card, ULONG start, ULONG* map) {
  // The block is laid out as MIB, MOB, the input rings, then the output rings, each starting where
  // the one before ends. The sizes are reported as stored, while the address steps use them with
  // the low two bits cleared, so a word-aligned start keeps every part word-aligned.
  map[MAP_RESULT] = DRIVER_OK;
  map[MAP_MIB_SIZE] = card.mib_size;
  map[MAP_MOB_SIZE] = card.mob_size;
  map[MAP_INPUT_RING_SIZE] = card.input_ring_size;
  map[MAP_OUTPUT_RING_SIZE] = card.output_ring_size;
  map[MAP_MIB_ADDRESS] = start;
  // With start 0x10000, MIB size 0x400 and MOB size 0x800, the MOB is at 0x10400 and input ring 0
  // at 0x10C00; input rings of 0x1000 bytes then put ring 1 at 0x11C00.
  map[MAP_MOB_ADDRESS] = map[MAP_MIB_ADDRESS] + (card.mib_size & ~3u);
  map[MAP_INPUT_RING_ADDRESS] = map[MAP_MOB_ADDRESS] + (card.mob_size & ~3u);
  for (ULONG n = 1; n < RING_PAIRS; ++n)
    map[MAP_INPUT_RING_ADDRESS + n] = map[MAP_INPUT_RING_ADDRESS + n - 1] + (card.input_ring_size & ~3u);
  // The first output ring follows the last input ring, so this step uses the input ring size; the
  // loop after it steps by the output ring size.
  map[MAP_OUTPUT_RING_ADDRESS] = map[MAP_INPUT_RING_ADDRESS + RING_PAIRS - 1] + (card.input_ring_size & ~3u);
  for (ULONG n = 1; n < RING_PAIRS; ++n)
    map[MAP_OUTPUT_RING_ADDRESS + n] = map[MAP_OUTPUT_RING_ADDRESS + n - 1] + (card.output_ring_size & ~3u);
  // Physical addresses come from the slot and do not depend on start, so the caller's map and the
  // kernel's map carry the same ones.
  for (ULONG n = 0; n < RING_PAIRS; ++n) {
    map[MAP_INPUT_RING_PHYSICAL + n] = card.input_physical[n];
    map[MAP_OUTPUT_RING_PHYSICAL + n] = card.output_physical[n];
  }
}

// The checks of the three mapping codes: 0, or the result word alone.
ULONG map_check(ULONG card) {
  // Only a bad index is refused here. A stopped card passes as long as its buffers are ready.
  if (card_access(card) == CardAccess::BadIndex) return DRIVER_BAD_CARD;
  if (!driver().cards[card].buffers_ready) return DRIVER_NOT_READY;
  return DRIVER_OK;
}

// Into the calling process, in its own context.
Answer map_buffers(Call& c) {
  ULONG card = c.in[0];
  // A refusal completes with a success status and a single word, so the returned length tells it
  // from a full CardBufferMap. A failed mapping further down is reported as an error status
  // instead.
  if (ULONG r = map_check(card)) return word(c, r);
  const CardSlot& slot = driver().cards[card];
  // The card index serves as the key of the mapping. It is never negative here, so it cannot meet
  // kRingMapping, which is -1. Asking again on the same file gives the same address.
  PVOID address = map_into_caller(c.file, static_cast<LONG>(card), slot.buffer_mdl);
  if (!address) {
    trace("card %u: the buffer block could not be mapped into process %u", card,
          static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(PsGetCurrentProcessId())));
    return {STATUS_INSUFFICIENT_RESOURCES, 0};
  }
  fill_buffer_map(slot, static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(address)), c.out);
  return {STATUS_SUCCESS, sizeof(CardBufferMap)};
}

// Gives addresses in the kernel's own view of the block. It maps nothing into a process, so it can
// run from the hardware queue where map_buffers cannot.
Answer map_buffers_kernel(Call& c) {
  if (ULONG r = build_kernel_buffer_map(c.in[0], c.out)) return word(c, r);
  return {STATUS_SUCCESS, sizeof(CardBufferMap)};
}

// Without a ring, or when mapping fails, the caller gets the word 0 with a success status; zero is
// the only sign of failure.
Answer map_ring(Call& c) {
  RequestRing& ring = driver().ring;
  PVOID address = ring.exists() ? map_into_caller(c.file, kRingMapping, ring.mdl()) : nullptr;
  return word(c, static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(address)));
}

// Always completes with success. A zero address is ignored, and an address this file did not map
// is only traced, so one file cannot undo the mapping of another.
Answer unmap_ring(Call& c) {
  ULONG address = c.in[0];
  if (driver().ring.exists() && address != 0 &&
      !unmap_from_caller(c.file, kRingMapping, reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(address))))
    trace("IOCTL_UNMAP_RING: 0x%08X is no ring mapping of this file; nothing unmapped", address);
  return done();
}

// --- The DSP port --------------------------------------------------------------------

Answer command_61(Call& c) {
  // A card that is not ready skips the handshake, but the pause and the success status are the
  // same, so the caller cannot tell from the answer whether it ran.
  ULONG card = c.in[0];
  if (card_access(card) == CardAccess::Ready) dsp::mib_handshake(card_slot(card));
  dsp::pause(dsp::k1s);
  return done();
}

Answer announce_buffers(Call& c) {
  ULONG card = c.in[0];
  // The card must be ready and its buffers must exist before their addresses can be announced;
  // otherwise only the pause happens.
  if (card_access(card) == CardAccess::Ready && card_slot(card).buffers_ready) dsp::announce_buffers(card_slot(card));
  dsp::pause(dsp::k1s);
  return done();
}

Answer command_word(Call& c, ULONG command) { return word(c, dsp::command_unless_busy(c.in[0], command)); }
Answer command_63(Call& c) { return command_word(c, dsp::kReleaseMib); }
Answer command_77(Call& c) { return command_word(c, dsp::kCommitMob); }

// Reads the status the given number of times and keeps the last reading. The masked bit is left in
// its place rather than shifted down to 1, so callers should test for nonzero. A card that is not
// ready gives no word at all.
Answer status_bits(Call& c, ULONG mask, int reads) {
  ULONG card = c.in[0];
  if (card_access(card) != CardAccess::Ready) return done();
  ULONG status = 0;
  for (int i = 0; i < reads; ++i) status = dsp::read_status(card_slot(card));
  return word(c, status & mask);
}
Answer status_bit3(Call& c) { return status_bits(c, dsp::kBit3, 1); }
Answer status_bit4(Call& c) { return status_bits(c, dsp::kBit4, 2); }
Answer status_bit5(Call& c) { return status_bits(c, dsp::kBit5, 1); }

Answer command_805b(Call& c) {
  ULONG card = c.in[0];
  ULONG r = DRIVER_BAD_CARD;
  switch (card_access(card)) {
    case CardAccess::BadIndex: break;
    case CardAccess::Stopped: r = DRIVER_DSP_BUSY; break;
    case CardAccess::Ready: r = dsp::reset(card_slot(card)); break;
  }
  // The pause comes after every outcome, a refused card included, so a refusal takes as long as a
  // reset attempt does.
  dsp::pause(dsp::k1s);
  return result(r);
}

// First step of a download: it records the card that later download_block calls write to, as those
// carry no index of their own. A refused card returns early, without the pause, and leaves the
// earlier selection in place.
Answer select_download_card(Call& c) {
  ULONG card = c.in[0];
  switch (card_access(card)) {
    case CardAccess::BadIndex: return result(DRIVER_BAD_CARD);
    case CardAccess::Stopped: return result(DRIVER_DSP_BUSY);
    case CardAccess::Ready: break;
  }
  dsp::select_download(card_slot(card));
  driver().download_card = card;
  dsp::pause(dsp::k1s);
  return result(DRIVER_OK);
}

Answer download_block(Call& c) {
  // input_acceptable has already required whole words, so nothing is lost in the division: 400
  // bytes are 100 words.
  const ULONG count = c.in_length / sizeof(ULONG);
  // The card may have stopped since it was selected, so its access is checked again for each
  // block.
  const ULONG card = driver().download_card;
  ULONG r = DRIVER_BAD_CARD;
  switch (card_access(card)) {
    case CardAccess::BadIndex: break;
    case CardAccess::Stopped: r = DRIVER_DSP_BUSY; break;
    case CardAccess::Ready: r = dsp::download_block(card_slot(card), c.in, count); break;
  }
  // The result overwrites the first word of the block in the shared buffer, so it is written only
  // after the block has been passed on.
  return word(c, r);
}

Answer command_8001(Call& c) {
  ULONG card = c.in[0];
  ULONG r = DRIVER_OK;
  switch (card_access(card)) {
    case CardAccess::BadIndex: r = DRIVER_BAD_CARD; break;
    case CardAccess::Stopped: r = DRIVER_DSP_BUSY; break;
    // DRIVER_OK means only that the start was issued; nothing that start_firmware might return is
    // looked at.
    case CardAccess::Ready: dsp::start_firmware(card_slot(card)); break;
  }
  dsp::pause(dsp::k1s);
  return result(r);
}

Answer gsif_tick(Call&) {
  gsif::period_processing();
  return done();
}

// --- The request ring --------------------------------------------------------------------

// Codes 1 to 4 take (card, output mask, input mask) and post value 1 = input
// mask, value 2 = output mask.
Answer ring_pairs(Call& c, ULONG code) {
  // All three words are copied out before word() writes to the same buffer. The masks arrive
  // output first, then input, and are passed to request_pairs in that order.
  const ULONG card = c.in[0], output_mask = c.in[1], input_mask = c.in[2];
  if (card >= driver().card_count) return word(c, DRIVER_BAD_CARD);
  return word(c, request_pairs(code, card, output_mask, input_mask));
}
Answer ring_allocate(Call& c) { return ring_pairs(c, REQUEST_ALLOCATE); }
Answer ring_release(Call& c) { return ring_pairs(c, REQUEST_RELEASE); }
Answer ring_start(Call& c) { return ring_pairs(c, REQUEST_START); }
Answer ring_stop(Call& c) { return ring_pairs(c, REQUEST_STOP); }

// Any card index: the service checks it.
Answer ring_set_control(Call& c) {
  // Copied out first because the answer goes over the card word. The answer is whatever
  // post_service_request returns.
  const ULONG card = c.in[0], control = c.in[1], value = c.in[2];
  return word(c, driver().ring.post_service_request(REQUEST_SET_CONTROL, card, control, value));
}

Answer signal_event(Call& c) {
  driver().ring.signal(c.in[0]);
  return done();
}

// A neither-buffered code: its output buffer is the caller's, checked before it is written.
Answer get_20(Call& c) {
  // The table asks for no output for these codes, so the length and a null pointer are tested
  // here. Either way the request succeeds with zero bytes.
  if (!c.out || c.out_length < sizeof(ULONG)) return done();
  try {
    ProbeForWrite(c.out, sizeof(ULONG), sizeof(ULONG));
    c.out[0] = GET_20_ANSWER;
  } catch (const ntos::StructuredException&) {
    // Caught here so that a bad pointer also ends in success with no bytes; if it reached the
    // catch in run(), the exception's code would become the request's status.
    return done();
  }
  return {STATUS_SUCCESS, sizeof(ULONG)};
}

constexpr ULONG kCard = sizeof(ULONG);
constexpr ULONG kWord = sizeof(ULONG);
constexpr ULONG kMap = sizeof(CardBufferMap);

// clang-format off
const ControlCode kControlCodes[] = {
    // code                        route            service min in      min out  handler
    {IOCTL_CHECK_CARD,           Route::Hardware, false, kCard,        0,     check_card},
    {IOCTL_CHECK_CARD_B,         Route::Hardware, false, kCard,        0,     check_card},
    {IOCTL_MAP_BUFFERS_B,        Route::AtOnce,   false, kCard,        kMap,  map_buffers},
    {IOCTL_MAP_BUFFERS,          Route::AtOnce,   false, kCard,        kMap,  map_buffers},
    {IOCTL_CMD_61,               Route::Hardware, true,  kCard,        0,     command_61},
    {IOCTL_CMD_63,               Route::Hardware, true,  kCard,        kWord, command_63},
    {IOCTL_CMD_77,               Route::Hardware, true,  kCard,        kWord, command_77},
    {IOCTL_ANNOUNCE_BUFFERS,     Route::Hardware, true,  kCard,        0,     announce_buffers},
    {IOCTL_STATUS_BIT3,          Route::Hardware, true,  kCard,        kWord, status_bit3},
    {IOCTL_STATUS_BIT4,          Route::Hardware, true,  kCard,        kWord, status_bit4},
    {IOCTL_NOP_A,                Route::Hardware, true,  0,            0,     nothing},
    {IOCTL_NOP_B,                Route::Hardware, true,  0,            0,     nothing},
    {IOCTL_CMD_805B,             Route::Hardware, true,  kCard,        0,     command_805b},
    {IOCTL_SELECT_DOWNLOAD_CARD, Route::Hardware, true,  kCard,        0,     select_download_card},
    {IOCTL_DOWNLOAD_BLOCK,       Route::Hardware, true,  0,            kWord, download_block},
    {IOCTL_GET_CARD_COUNT,       Route::Hardware, false, 0,            kWord, get_card_count},
    {IOCTL_NOP_C,                Route::Hardware, false, 0,            0,     nothing},
    {IOCTL_GET_PCI_INFO,         Route::Hardware, false, kCard,        sizeof(CardPciInfo), get_pci_info},
    {IOCTL_STATUS_BIT5,          Route::Hardware, false, kCard,        kWord, status_bit5},
    {IOCTL_CMD_8001,             Route::Hardware, true,  kCard,        0,     command_8001},
    {IOCTL_TAKE_STATE_A,         Route::Hardware, false, 0,            kWord, take_state_a},
    {IOCTL_GET_STATE_B,          Route::Hardware, false, 0,            kWord, get_state_b},
    {IOCTL_SET_STATE_B,          Route::Hardware, true,  kWord,        0,     set_state_b},
    {IOCTL_SET_CARD_INFO,        Route::Hardware, true,  sizeof(CardInfoInput), 0, set_card_info},
    {IOCTL_GET_CARD_INFO,        Route::Hardware, false, kCard,        sizeof(CardPciInfo), get_card_info},
    {IOCTL_MAP_BUFFERS_KERNEL,   Route::Hardware, true,  kCard,        kMap,  map_buffers_kernel},
    {IOCTL_RING_REQUEST_1,       Route::Service,  false, 3 * kWord,    kWord, ring_allocate},
    {IOCTL_RING_REQUEST_2,       Route::Service,  false, 3 * kWord,    kWord, ring_release},
    {IOCTL_RING_REQUEST_4,       Route::Service,  false, 3 * kWord,    kWord, ring_stop},
    {IOCTL_RING_REQUEST_3,       Route::Service,  false, 3 * kWord,    kWord, ring_start},
    {IOCTL_RING_REQUEST_7,       Route::Service,  false, 3 * kWord,    kWord, ring_set_control},
    {IOCTL_MAP_RING,             Route::AtOnce,   true,  0,            kWord, map_ring},
    {IOCTL_UNMAP_RING,           Route::AtOnce,   true,  kWord,        0,     unmap_ring},
    {IOCTL_SIGNAL_EVENT,         Route::AtOnce,   true,  kWord,        0,     signal_event},
    {IOCTL_GSIF_TICK,            Route::Hardware, true,  0,            0,     gsif_tick},
    {IOCTL_GET_20,               Route::Service,  false, 0,            0,     get_20},
    {IOCTL_GET_20_B,             Route::Service,  false, 0,            0,     get_20},
};
// clang-format on

const ControlCode* find_code(ULONG code) {
  // The first row with the code wins, so a code belongs in the table once; the order of the rows
  // has no other effect.
  for (const ControlCode& row : kControlCodes)
    if (row.code == code) return &row;
  return nullptr;
}

// The caller runs with the service's identity (the system account).
bool caller_is_service(PIRP irp) {
  // The check looks at the calling thread's security context, so it has to be made in dispatch,
  // before the request is queued. For a requestor in kernel mode it always succeeds.
  return SeSinglePrivilegeCheck(RtlConvertLongToLuid(SE_TCB_PRIVILEGE), irp->RequestorMode) != FALSE;
}

// Input sizes a code accepts beyond its minimum.
bool input_acceptable(const ControlCode& row, ULONG length) {
  // A download ignores the row's minimum: any whole number of words up to MAX_DOWNLOAD_WORDS
  // passes, zero included. 6 bytes fail because 6 % 4 is 2.
  if (row.code == IOCTL_DOWNLOAD_BLOCK) return length % sizeof(ULONG) == 0 && length / sizeof(ULONG) <= MAX_DOWNLOAD_WORDS;
  return length >= row.min_input;
}

// Card codes of the hardware queue read the card's status words again before
// they complete (the service trusts them no less than the answer).
bool refreshes_status(const ControlCode& row) { return row.route == Route::Hardware && row.min_input == kCard; }

NTSTATUS run(const ControlCode& row, Call& call) {
  // The answer may overwrite the input (buffered codes share one buffer).
  const ULONG card = refreshes_status(row) ? call.in[0] : MAX_CARDS;
  Answer a;
  try {
    a = row.handler(call);
  } catch (const ntos::StructuredException& e) {
    // A structured exception raised in a handler becomes the request's status with no output
    // bytes, so the request is still completed below.
    a = {e.code, 0};
  }
  // Done before completion, so the mirror is fresh when the caller wakes, and done after a failed
  // handler too. MAX_CARDS marks a code that needs no refresh, and the same test drops an index
  // from the caller that is out of range.
  if (card < MAX_CARDS) status_mirror::refresh(card);
  return complete_request(call.irp, a.status, a.information);
}

}  // namespace

// The caller provides room for a whole CardBufferMap. On refusal only the result word is written,
// and the other entries keep what they held.
ULONG build_kernel_buffer_map(ULONG card, ULONG* map) {
  if (ULONG r = map_check(card)) {
    map[MAP_RESULT] = r;
    return r;
  }
  const CardSlot& slot = driver().cards[card];
  fill_buffer_map(slot, static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(slot.buffer)), map);
  return DRIVER_OK;
}

NTSTATUS dispatch_device_control(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  const auto& p = stack->Parameters.DeviceIoControl;
  const ControlCode* row = find_code(p.IoControlCode);
  if (!row) return complete_request(irp, STATUS_INVALID_PARAMETER);
  // The privilege is tested before the sizes, so a caller without it gets access denied whatever
  // lengths it passed.
  if (row->service_only && !caller_is_service(irp)) return complete_request(irp, STATUS_ACCESS_DENIED);
  if (!input_acceptable(*row, p.InputBufferLength)) return complete_request(irp, STATUS_INVALID_PARAMETER);
  if (p.OutputBufferLength < row->min_output) return complete_request(irp, STATUS_BUFFER_TOO_SMALL);

  Call call{irp, extension_of(device), stack->FileObject, nullptr, p.InputBufferLength, nullptr, p.OutputBufferLength};
  if (METHOD_FROM_CTL_CODE(p.IoControlCode) == METHOD_NEITHER) {
    // For these codes the I/O manager passes the caller's own pointers through unchecked, so a
    // handler must probe them inside a try block before use, as get_20 does.
    call.in = static_cast<const ULONG*>(p.Type3InputBuffer);
    call.out = static_cast<ULONG*>(irp->UserBuffer);
  } else {
    // Both pointers name the same buffer, which is why handlers must finish with the input before
    // they write a result.
    call.in = static_cast<const ULONG*>(irp->AssociatedIrp.SystemBuffer);
    call.out = static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer);
  }

  switch (row->route) {
    case Route::AtOnce:
      return run(*row, call);
    case Route::Hardware:
      // The lambda refers to call, which lives in this stack frame, so the queue has to run it
      // before this function returns.
      return driver().hardware_queue.run(irp, [&](PIRP) { return run(*row, call); });
    case Route::Service:
      return call.device->service_queue.run(irp, [&](PIRP) { return run(*row, call); });
  }
  // Reached only if a row held a route outside the three above; the request is completed so that
  // it cannot be left pending.
  return complete_request(irp, STATUS_INVALID_PARAMETER);
}

}  // namespace quenphys
