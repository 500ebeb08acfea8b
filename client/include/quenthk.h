// quenthk: the client access library. Every program that reads or changes a
// card's controls, moves audio or MIDI, or follows a card's buffers goes
// through these functions to the persistence service and the card driver.
//
// The functions have C linkage and keep one connection per process. Those
// that ask the service take one request at a time across the machine, wait
// at most REPLY_TIMEOUT_MS for the answer and report failure when it does not
// come. Card indices run from 0 to 3; any other index fails without a request.
//
// Results, by kind of function:
//  - counts, flags and ids (kx_open, kx_close, kx_get_num_quen_cards,
//    kx_get_quen_card_info, kx_get_control, kx_set_control, the device
//    counts, kx_set_sample_rate, kx_get_mib_value, kx_get_mib_copy): 0 on
//    failure;
//  - service codes where 0 means done (names, channel pairs, MIDI ports,
//    positions): the service's code; PMS_BAD_CARD_INDEX_ERROR for a card
//    index the library refuses; KX_NO_ANSWER_ERROR when not connected or
//    unanswered; KX_BAD_ARGUMENT_ERROR for a missing buffer.
#pragma once

#include <windows.h>

#include <cstdint>

#include "quen/card_types.h"
#include "quen/client_protocol.h"
#include "quen/control_id.h"
#include "quen/result_codes.h"

// Card information record (type code, sub-type flag), as the service gives it.
using quen::kx_card_type;

// One control of a card: its identifier and value.
struct kx_control_node_type {
  int32_t id;
  int32_t value;
};
static_assert(sizeof(kx_control_node_type) == 8);

// Where a card's buffers lie in the calling process (kx_get_shared_memory).
// Addresses are 32-bit words: the card blocks are mapped below 4 GiB.
struct SharedMemoryInfo {
  uint32_t words[16];
};
static_assert(sizeof(SharedMemoryInfo) == 64);
inline constexpr uint32_t SMI_INPUT_RING_SIZE = 0;
inline constexpr uint32_t SMI_OUTPUT_RING_SIZE = 1;
inline constexpr uint32_t SMI_INPUT_RING = 2;   // + pair 0-5
inline constexpr uint32_t SMI_OUTPUT_RING = 8;  // + pair 0-5
inline constexpr uint32_t SMI_POSITIONS = 14;   // the MIB + 2048: the pairs' position counters
// Word 15 is never written.

// Named by kx_multiple_card_channels only; it has no layout.
struct tpxs_multicard_vector;

// The card-index limit of every function.
inline constexpr int KX_MAX_CARDS = 4;
// How long a request waits for the service's answer.
inline constexpr DWORD REPLY_TIMEOUT_MS = 2000;
// Not connected, or the service did not answer in time.
inline constexpr int KX_NO_ANSWER_ERROR = ERROR_SERVICE_NOT_ACTIVE;
// A buffer the function writes was not given.
inline constexpr int KX_BAD_ARGUMENT_ERROR = ERROR_INVALID_PARAMETER;
// The shortest buffer a name function writes (30 bytes, NUL included).
inline constexpr int KX_NAME_BYTES = quen::REPLY_NAME_BYTES;
// The most MIB words kx_get_mib_copy copies.
inline constexpr int KX_MIB_COPY_WORDS = 64;

extern "C" {

// ---- Connection and housekeeping ----------------------------------------------

// Connects when not connected, then registers `window` to receive `message`
// (wParam = card, lParam = control id) when another client changes a control.
// Returns the client id, 0 when not connected or refused.
DECLSPEC_EXPORT int kx_open(HWND window, UINT message);
// Unregisters; 1 when the id was registered.
DECLSPEC_EXPORT int kx_close(int client);
// Copies the semaphore's name (28 bytes with its NUL) when `buffer` is not null.
DECLSPEC_EXPORT void kx_get_semaphore_name(char* buffer);
// Kept for old callers: they do nothing, clear what they are given and
// return TRUE or 1.
DECLSPEC_EXPORT BOOL kx_get_card_index(ULONG value, ULONG* out);
DECLSPEC_EXPORT int kx_get_input_devices_capabilities(int client, int card, int index, void* caps);
DECLSPEC_EXPORT int kx_get_output_devices_capabilities(int client, int card, int index, void* caps);
DECLSPEC_EXPORT int kx_get_midi_input_device_capabilities(int client, int card, int index, void* caps, ULONG size);
DECLSPEC_EXPORT int kx_get_midi_output_device_capabilities(int client, int card, int index, void* caps, ULONG size);
DECLSPEC_EXPORT int kx_multiple_card_channels(ULONG value, tpxs_multicard_vector* vector, ULONG count);

// ---- Cards and controls -------------------------------------------------------------

DECLSPEC_EXPORT int kx_get_num_quen_cards(int client);
// 1 and the record filled, or 0.
DECLSPEC_EXPORT int kx_get_quen_card_info(int client, int card, kx_card_type* info);
// 1 and *value set, or 0.
DECLSPEC_EXPORT int kx_get_control(int client, int card, int id, int* value);
// 1 when the service took the value.
DECLSPEC_EXPORT int kx_set_control(int client, int card, int id, int value);
// One get or set per node, in order; a failure does not stop the loop. The
// last node's result (0 for count 0, or for a negative count or no nodes).
DECLSPEC_EXPORT int kx_get_controls(int client, int card, int count, kx_control_node_type* nodes);
DECLSPEC_EXPORT int kx_set_controls(int client, int card, int count, kx_control_node_type* nodes);

// Time code: passed to the service, which does nothing with them; always 1.
DECLSPEC_EXPORT int smpte_enable(int a, int value);
DECLSPEC_EXPORT int smpte_adat_rate(int a, int value);
DECLSPEC_EXPORT int smpte_rate(int a, int value, int value2);

// ---- Channel pairs ----------------------------------------------------------------------

DECLSPEC_EXPORT int kx_get_number_input_devices(int client, int card);
DECLSPEC_EXPORT int kx_get_number_output_devices(int client, int card);
// 0 and the pair's name in `name` (at least KX_NAME_BYTES, always terminated).
DECLSPEC_EXPORT int kx_get_input_device_name(int client, int card, int pair, char* name);
DECLSPEC_EXPORT int kx_get_output_device_name(int client, int card, int pair, char* name);
// Pair masks: bit p for pair p. `callback` is not used.
DECLSPEC_EXPORT int kx_allocate_channels(int client, int card, void* callback, unsigned input_mask,
                                         unsigned output_mask);
DECLSPEC_EXPORT int kx_release_channels(int client, int card, unsigned input_mask, unsigned output_mask);
DECLSPEC_EXPORT int kx_start_channels(int client, int card, unsigned input_mask, unsigned output_mask, bool flag1,
                                      bool flag2);
DECLSPEC_EXPORT int kx_stop_channels(int client, int card, unsigned input_mask, unsigned output_mask);
DECLSPEC_EXPORT int kx_pause_channels(int client, int card, unsigned input_mask, unsigned output_mask);
DECLSPEC_EXPORT int kx_get_input_audio_position(int client, int card, int value);
DECLSPEC_EXPORT int kx_get_input_buffer_position(int client, int card, int value);
DECLSPEC_EXPORT int kx_get_output_audio_position(int client, int card, int value);
DECLSPEC_EXPORT int kx_get_output_buffer_position(int client, int card, int value);
// Rates in 0.1 Hz. True when the card runs at, or switched to, `rate`.
DECLSPEC_EXPORT bool kx_set_sample_rate(int client, int card, int rate, int lowest, int highest);

// ---- MIDI ports ---------------------------------------------------------------------------

// The service moves no single MIDI bytes: these always return false and
// send nothing (*byte is set to 0).
DECLSPEC_EXPORT bool kx_read_midi_char(int client, int card, int port, unsigned char* byte);
DECLSPEC_EXPORT bool kx_write_midi_char(int client, int card, int port, unsigned char byte);
DECLSPEC_EXPORT int kx_get_number_midi_input_devices(int client, int card);
DECLSPEC_EXPORT int kx_get_number_midi_output_devices(int client, int card);
DECLSPEC_EXPORT int kx_get_midi_input_device_name(int client, int card, int port, char* name);
DECLSPEC_EXPORT int kx_get_midi_output_device_name(int client, int card, int port, char* name);
DECLSPEC_EXPORT int kx_allocate_midi_input(int client, int card, void* callback, int port);
DECLSPEC_EXPORT int kx_release_midi_input(int client, int card, int port);
DECLSPEC_EXPORT int kx_allocate_midi_output(int client, int card, int port);
DECLSPEC_EXPORT int kx_release_midi_output(int client, int card, int port);
// The service starts and stops no MIDI input: these return 0 and send nothing.
DECLSPEC_EXPORT int kx_start_midi_input(int client, int card, int port);
DECLSPEC_EXPORT int kx_stop_midi_input(int client, int card, int port);

// ---- The card's last MIB, as the service copied it --------------------------------------

// The word at `index` (0 for an index of 64 or more).
DECLSPEC_EXPORT int kx_get_mib_value(int client, int card, int index);
// Copies min(count, 64, what the service has) words into `dest`; returns
// their number.
DECLSPEC_EXPORT int kx_get_mib_copy(int client, int card, int* dest, int count);

// ---- The card's buffer block, mapped into this process ----------------------------------

// No service request: the card driver maps the block (once per card and
// process; later calls reuse the mapping). The device is opened by kx_open.
// `ignored` is not used. False or 0 when the device is not open, the card
// index is refused, or the driver has no buffers for the card.
DECLSPEC_EXPORT bool kx_get_shared_memory(int ignored, int card, SharedMemoryInfo* info);
DECLSPEC_EXPORT ULONG_PTR kx_get_mib_address(int ignored, int card);
DECLSPEC_EXPORT ULONG_PTR kx_get_mob_address(int ignored, int card);

// The library's process attach and detach.
DECLSPEC_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

}  // extern "C"
