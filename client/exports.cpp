// The library's exports that ask the service, and the old stubs.
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "card_buffers.h"
#include "quenthk.h"
#include "service_link.h"

namespace {

using namespace quen;
using quenthk::service_link;

// Requests carry unsigned words. A negative int keeps its bit pattern, so -1 goes out as
// 0xFFFFFFFF, and casting an answer word back to int restores the sign.
constexpr uint32_t word(int v) { return static_cast<uint32_t>(v); }
bool card_ok(int card) { return card >= 0 && card < KX_MAX_CARDS; }

// One request; the first N data words of the answer, or nothing.
template <size_t N = 1>
std::optional<std::array<uint32_t, N>> ask(uint32_t code, std::initializer_list<uint32_t> args) {
  // N sets how many answer words are copied out while the request mutex is still held, so callers
  // work on their own copy and not on the shared block, which another client may already be
  // overwriting.
  std::array<uint32_t, N> out{};
  if (!service_link().request(code, std::span(args.begin(), args.size()), out)) return std::nullopt;
  return out;
}

// Word 0 of the answer, 0 when there was none.
int result_or_zero(uint32_t code, std::initializer_list<uint32_t> args) {
  auto r = ask(code, args);
  // A 0 from the service and a missing answer look the same to the caller. Use code_or_error where
  // 0 means success.
  return r ? static_cast<int>((*r)[0]) : 0;
}

// Word 0 of the answer to a request where 0 means done.
int code_or_error(uint32_t code, std::initializer_list<uint32_t> args) {
  auto r = ask(code, args);
  return r ? static_cast<int>((*r)[0]) : KX_NO_ANSWER_ERROR;
}

// Counts the library hands on index arrays: no more than the arrays hold.
int count_up_to(int limit, uint32_t code, std::initializer_list<uint32_t> args) {
  auto r = ask(code, args);
  // The comparison is unsigned, so an answer of 0xFFFFFFFF becomes the limit and not -1. With a
  // limit of 4, an answer of 9 gives 4 and an answer of 2 stays 2.
  return r ? static_cast<int>(std::min<uint32_t>((*r)[0], limit)) : 0;
}

// A name request: the code, and the text from byte 4 in `name` (always
// terminated; empty unless the service gave one).
int name_request(uint32_t code, int client, int card, int index, char* name) {
  if (!name) return KX_BAD_ARGUMENT_ERROR;
  // Cleared before the card check and the request, so a caller that ignores the code still finds a
  // terminated, empty string after either of them fails.
  name[0] = '\0';
  if (!card_ok(card)) return PMS_BAD_CARD_INDEX_ERROR;
  // Rounds the byte count up to whole words. With the text at byte 4 and 30 bytes of name, (4 + 30
  // + 3) / 4 = 9 words, or 36 bytes, which covers the 34 needed; plain division would give 8 words
  // and cut the name short.
  constexpr size_t kWords = (REPLY_NAME_OFFSET + REPLY_NAME_BYTES + 3) / 4;
  auto r = ask<kWords>(code, {word(client), word(card), word(index)});
  if (!r) return KX_NO_ANSWER_ERROR;
  if ((*r)[0] == 0) {
    const char* text = reinterpret_cast<const char*>(r->data()) + REPLY_NAME_OFFSET;
    // The search stops one byte short of the field, so text that fills it without a NUL is cut to
    // 29 characters and the terminator lands on the last of the 30 bytes.
    size_t n = strnlen(text, REPLY_NAME_BYTES - 1);
    std::memcpy(name, text, n);
    name[n] = '\0';
  }
  return static_cast<int>((*r)[0]);
}

// Word 0 of the answer is the status and word 1 the value. *value is written only on a nonzero
// status, so after a failure it holds what the caller had there.
int get_one(int client, int card, int id, int* value) {
  auto r = ask<2>(code_kx_get_control, {word(client), word(card), word(id)});
  if (!r || (*r)[0] == 0) return 0;
  *value = static_cast<int>((*r)[1]);
  return static_cast<int>((*r)[0]);
}

}  // namespace

extern "C" {

// ---- Connection and housekeeping ----------------------------------------------

int kx_open(HWND window, UINT message) {
  // The device is for the buffer functions; the service is reached without it.
  quenthk::card_buffers().open_device();
  // Has to come before the request, which fails at once when there is no connection. On a live
  // link this returns straight away; after an unanswered request it opens the service's objects
  // again by name.
  if (!service_link().connect()) return 0;
  // Window handles have only 32 significant bits, even in a 64-bit process, so the cut to one word
  // loses nothing.
  auto r = ask(code_kx_open, {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), message});
  // An answer above the highest client id cannot be an id, so it is reported as a refusal.
  if (!r || (*r)[0] > MAX_CLIENT_ID) return 0;
  return static_cast<int>((*r)[0]);
}

// Ends the client's registration only. The service link and the card device stay open for the
// other clients of this process until the library is detached.
int kx_close(int client) { return result_or_zero(code_kx_close, {word(client)}); }

void kx_get_semaphore_name(char* buffer) {
  if (buffer) std::strcpy(buffer, SERVICE_SEMAPHORE_NAME);
}

BOOL kx_get_card_index(ULONG, ULONG* out) {
  if (out) *out = 0;
  return TRUE;
}

// No size comes with this buffer, so it is left as the caller passed it. The MIDI versions below
// are given a size and zero that many bytes.
int kx_get_input_devices_capabilities(int, int, int, void*) { return 1; }
int kx_get_output_devices_capabilities(int, int, int, void*) { return 1; }

int kx_get_midi_input_device_capabilities(int, int, int, void* caps, ULONG size) {
  if (caps) std::memset(caps, 0, size);
  return 1;
}

int kx_get_midi_output_device_capabilities(int, int, int, void* caps, ULONG size) {
  if (caps) std::memset(caps, 0, size);
  return 1;
}

int kx_multiple_card_channels(ULONG, tpxs_multicard_vector*, ULONG) { return 1; }

// ---- Cards and controls -------------------------------------------------------------

int kx_get_num_quen_cards(int client) { return count_up_to(KX_MAX_CARDS, code_kx_get_num_quen_cards, {word(client)}); }

int kx_get_quen_card_info(int client, int card, kx_card_type* info) {
  if (!info || !card_ok(card)) return 0;
  auto r = ask<3>(code_kx_get_quen_card_info, {word(client), word(card)});
  if (!r || (*r)[0] == 0) return 0;
  // The record is written only after a nonzero status, so a failed call leaves it unchanged.
  info->type = (*r)[1];
  info->sub_type = (*r)[2];
  return static_cast<int>((*r)[0]);
}

int kx_get_control(int client, int card, int id, int* value) {
  // get_one writes through the pointer without a check, so null has to be stopped here.
  if (!value || !card_ok(card)) return 0;
  return get_one(client, card, id, value);
}

int kx_set_control(int client, int card, int id, int value) {
  if (!card_ok(card)) return 0;
  return result_or_zero(code_kx_set_control, {word(client), word(card), word(id), word(value)});
}

int kx_get_controls(int client, int card, int count, kx_control_node_type* nodes) {
  if (count <= 0 || !nodes) return 0;
  int result = 0;
  // Each node is a request of its own that takes and frees the request mutex, so another client
  // may change controls between two nodes. A node that fails keeps its old value, and only the
  // last node's result shows: if the first of three fails and the last succeeds, the call still
  // returns success.
  for (int i = 0; i < count; ++i) result = kx_get_control(client, card, nodes[i].id, &nodes[i].value);
  return result;
}

int kx_set_controls(int client, int card, int count, kx_control_node_type* nodes) {
  if (count <= 0 || !nodes) return 0;
  int result = 0;
  for (int i = 0; i < count; ++i) result = kx_set_control(client, card, nodes[i].id, nodes[i].value);
  return result;
}

int smpte_enable(int a, int value) {
  // The answer is dropped, but the call still waits for it, so a silent service delays the caller
  // before the 1 comes back.
  ask(code_smpte_enable, {word(a), word(value)});
  return 1;
}

int smpte_adat_rate(int a, int value) {
  ask(code_smpte_adat_rate, {word(a), word(value)});
  return 1;
}

int smpte_rate(int a, int value, int value2) {
  ask(code_smpte_rate, {word(a), word(value), word(value2)});
  return 1;
}

// ---- Channel pairs ----------------------------------------------------------------------

int kx_get_number_input_devices(int client, int card) {
  if (!card_ok(card)) return 0;
  return count_up_to(RING_PAIRS, code_kx_get_number_input_devices, {word(client), word(card)});
}

int kx_get_number_output_devices(int client, int card) {
  if (!card_ok(card)) return 0;
  return count_up_to(RING_PAIRS, code_kx_get_number_output_devices, {word(client), word(card)});
}

int kx_get_input_device_name(int client, int card, int pair, char* name) {
  return name_request(code_kx_get_input_device_name, client, card, pair, name);
}

int kx_get_output_device_name(int client, int card, int pair, char* name) {
  return name_request(code_kx_get_output_device_name, client, card, pair, name);
}

int kx_allocate_channels(int client, int card, void*, unsigned input_mask, unsigned output_mask) {
  if (!card_ok(card)) return PMS_BAD_CARD_INDEX_ERROR;
  // The callback is not sent. A fixed 0 takes its place as word 2, which puts the masks in words 3
  // and 4; kx_release_channels has no such word, and its masks are words 2 and 3.
  return code_or_error(code_kx_allocate_channels, {word(client), word(card), 0, input_mask, output_mask});
}

int kx_release_channels(int client, int card, unsigned input_mask, unsigned output_mask) {
  if (!card_ok(card)) return PMS_BAD_CARD_INDEX_ERROR;
  return code_or_error(code_kx_release_channels, {word(client), word(card), input_mask, output_mask});
}

int kx_start_channels(int client, int card, unsigned input_mask, unsigned output_mask, bool flag1, bool flag2) {
  if (!card_ok(card)) return PMS_BAD_CARD_INDEX_ERROR;
  return code_or_error(code_kx_start_channels,
                       {word(client), word(card), input_mask, output_mask, flag1 ? 1u : 0u, flag2 ? 1u : 0u});
}

int kx_stop_channels(int client, int card, unsigned input_mask, unsigned output_mask) {
  if (!card_ok(card)) return PMS_BAD_CARD_INDEX_ERROR;
  return code_or_error(code_kx_stop_channels, {word(client), word(card), input_mask, output_mask});
}

int kx_pause_channels(int client, int card, unsigned input_mask, unsigned output_mask) {
  if (!card_ok(card)) return PMS_BAD_CARD_INDEX_ERROR;
  return code_or_error(code_kx_pause_channels, {word(client), word(card), input_mask, output_mask});
}

// Common path of the four position exports, which differ only in the request code. The caller gets
// word 0 of the answer, or an error code from this library.
static int position_request(uint32_t code, int client, int card, int value) {
  if (!card_ok(card)) return PMS_BAD_CARD_INDEX_ERROR;
  return code_or_error(code, {word(client), word(card), word(value)});
}

int kx_get_input_audio_position(int client, int card, int value) {
  return position_request(code_kx_get_input_audio_position, client, card, value);
}

int kx_get_input_buffer_position(int client, int card, int value) {
  return position_request(code_kx_get_input_buffer_position, client, card, value);
}

int kx_get_output_audio_position(int client, int card, int value) {
  return position_request(code_kx_get_output_audio_position, client, card, value);
}

int kx_get_output_buffer_position(int client, int card, int value) {
  return position_request(code_kx_get_output_buffer_position, client, card, value);
}

bool kx_set_sample_rate(int client, int card, int rate, int lowest, int highest) {
  if (!card_ok(card)) return false;
  // A refused card, a missing answer and a 0 from the service all come out as false.
  return result_or_zero(code_kx_set_sample_rate, {word(client), word(card), word(rate), word(lowest), word(highest)}) != 0;
}

// ---- MIDI ports ---------------------------------------------------------------------------

bool kx_read_midi_char(int, int, int, unsigned char* byte) {
  if (byte) *byte = 0;
  return false;
}

bool kx_write_midi_char(int, int, int, unsigned char) { return false; }

int kx_get_number_midi_input_devices(int client, int card) {
  if (!card_ok(card)) return 0;
  // Passed on as the service gave it, without the cap that the channel pair counts get.
  return result_or_zero(code_kx_get_number_midi_input_devices, {word(client), word(card)});
}

int kx_get_number_midi_output_devices(int client, int card) {
  if (!card_ok(card)) return 0;
  return result_or_zero(code_kx_get_number_midi_output_devices, {word(client), word(card)});
}

int kx_get_midi_input_device_name(int client, int card, int port, char* name) {
  return name_request(code_kx_get_midi_input_device_name, client, card, port, name);
}

int kx_get_midi_output_device_name(int client, int card, int port, char* name) {
  return name_request(code_kx_get_midi_output_device_name, client, card, port, name);
}

int kx_allocate_midi_input(int client, int card, void*, int port) {
  if (!card_ok(card)) return PMS_BAD_CARD_INDEX_ERROR;
  // As in kx_allocate_channels, a 0 fills the callback's word, so the port is word 3 here but word
  // 2 in the other MIDI port requests.
  return code_or_error(code_kx_allocate_midi_input, {word(client), word(card), 0, word(port)});
}

int kx_release_midi_input(int client, int card, int port) {
  if (!card_ok(card)) return PMS_BAD_CARD_INDEX_ERROR;
  return code_or_error(code_kx_release_midi_input, {word(client), word(card), word(port)});
}

int kx_allocate_midi_output(int client, int card, int port) {
  if (!card_ok(card)) return PMS_BAD_CARD_INDEX_ERROR;
  return code_or_error(code_kx_allocate_midi_output, {word(client), word(card), word(port)});
}

int kx_release_midi_output(int client, int card, int port) {
  if (!card_ok(card)) return PMS_BAD_CARD_INDEX_ERROR;
  return code_or_error(code_kx_release_midi_output, {word(client), word(card), word(port)});
}

// The other MIDI allocate and release calls use 0 for done, so callers that start or stop an input
// see success and carry on.
int kx_start_midi_input(int, int, int) { return 0; }
int kx_stop_midi_input(int, int, int) { return 0; }

// ---- The card's last MIB, as the service copied it --------------------------------------

int kx_get_mib_value(int client, int card, int index) {
  if (!card_ok(card)) return 0;
  // A MIB word that really is 0 cannot be told from a failed request.
  return result_or_zero(code_kx_get_mib_value, {word(client), word(card), word(index)});
}

int kx_get_mib_copy(int client, int card, int* dest, int count) {
  if (!dest || count <= 0 || !card_ok(card)) return 0;
  // Sized for the largest copy whatever `count` is, since the array length is fixed at compile
  // time.
  auto r = ask<REPLY_MIB_COPY_WORD + KX_MIB_COPY_WORDS>(code_kx_get_mib_copy, {word(client), word(card), word(count)});
  if (!r) return 0;
  // Word 0 is the number of words the service supplied. If it says 64, a count of 100 copies 64
  // and a count of 10 copies 10. The check for count <= 0 above matters here, because a negative
  // count would turn into a huge unsigned one and no longer limit the copy.
  const uint32_t n = std::min({(*r)[0], word(count), word(KX_MIB_COPY_WORDS)});
  for (uint32_t i = 0; i < n; ++i) dest[i] = static_cast<int>((*r)[REPLY_MIB_COPY_WORD + i]);
  return static_cast<int>(n);
}

}  // extern "C"
