// The client request protocol between the persistence service and its
// clients (the client access library and every program that links it): the
// named objects, the two shared blocks, the request codes and the reply
// layout.
//
// A client takes the request mutex, writes its arguments into the data
// block, resets its own reply event, writes the request code and its event
// number into the notify block and sets `pending` to REQUEST_POSTED last, sets
// the request event and waits for its reply event. The service takes the
// request (REQUEST_POSTED to REQUEST_TAKEN), runs it on its main thread,
// writes the results into the data block, sets `pending` to REQUEST_IDLE,
// resets the request event and sets the reply event. "The pending word" below
// says how a reply is kept to the request it answers.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace quen {

// ---- Names ----------------------------------------------------------------

inline constexpr const char* SERVICE_NAME = "Quenalto Persistence Manager";

inline constexpr const char* SERVICE_DATA_BLOCK_NAME = "QuenMapPersistenceMgr";
inline constexpr const char* SERVICE_NOTIFY_BLOCK_NAME = "QuenNotifyPersistenceMgr";
inline constexpr const char* SERVICE_REQUEST_EVENT_NAME = "QuenEventPersistenceMgr";  // manual reset
inline constexpr const char* SERVICE_SEMAPHORE_NAME = "QuenSemaphorePersistenceMgr";  // initial 1, maximum 1
// Clients serialise their requests with this mutex rather than with the
// semaphore: a client that dies inside a request leaves the mutex abandoned
// and the next client goes on, where a semaphore would stay taken for ever.
// The first client to connect creates it; the service never takes it. The
// semaphore is still created by the service and opened by its clients.
inline constexpr const char* SERVICE_REQUEST_MUTEX_NAME = "QuenMutexPersistenceMgr";

// Each client process creates its reply event (manual reset) under this
// name, formatted with its event number as a signed decimal.
inline constexpr const char* REPLY_EVENT_FORMAT = "QuenEvent#%d";
inline constexpr size_t REPLY_EVENT_NAME_BYTES = 32;
inline void reply_event_name(uint32_t event_number, char (&name)[REPLY_EVENT_NAME_BYTES]) {
  std::snprintf(name, sizeof name, REPLY_EVENT_FORMAT, static_cast<int32_t>(event_number));
}

// ---- The blocks -------------------------------------------------------------

// ServiceDataBlock: word 0 the first argument in (the client id; the window
// handle for code_kx_open) and the result out; word 1 the second argument in
// (the card; the message number for code_kx_open) and the second result out;
// further arguments from word 2.
inline constexpr uint32_t SERVICE_DATA_WORDS = 1024;
struct ServiceDataBlock {
  uint32_t words[SERVICE_DATA_WORDS];
};
static_assert(sizeof(ServiceDataBlock) == 4096);

// A name reply: NUL-terminated text of at most this many bytes (NUL
// included) from byte 4.
inline constexpr uint32_t REPLY_NAME_OFFSET = 4;
inline constexpr uint32_t REPLY_NAME_BYTES = 30;
// A MIB copy reply (code_kx_get_mib_copy) starts at this word.
inline constexpr uint32_t REPLY_MIB_COPY_WORD = 4;

// The pending word. Both sides change it with atomic operations; the data
// block's words are published by the store that follows them (release) and
// read after the load that sees it (acquire).
//  - REQUEST_IDLE: no request in the blocks; the holder of the request mutex
//    may write one.
//  - REQUEST_POSTED: a request is written and waits for the service.
//  - REQUEST_TAKEN: the service has taken it and runs it.
// The service, woken by the request event, resets it first (a request
// posted after that sets it again), then takes the request by a
// compare-exchange from POSTED to TAKEN before it reads the arguments, and
// runs it only when the exchange succeeds. It writes the results, then
// stores IDLE, then sets the reply event (a request whose reply event cannot
// be opened is answered with IDLE alone).
// A client whose reply wait runs out withdraws its request by a
// compare-exchange from POSTED to IDLE; when it finds TAKEN instead it waits
// a bounded time for IDLE before it releases the mutex. A client that takes
// the mutex and finds POSTED (its writer died) withdraws it the same way, and
// finding TAKEN waits, bounded, for IDLE and fails when it does not come. So
// nobody writes the data block while the service works on a request, and a
// late reply lands in the request it answers. A client counts its reply when
// its reply event is set and it sees IDLE: a late set of its reply event,
// left from a request it gave up, is not taken for the answer to the next.
// The blocks can outlive a service that stopped inside a request, since its
// clients hold them; the service sets the notify block to zero when it
// creates or opens the objects at start.
inline constexpr uint32_t REQUEST_IDLE = 0;
inline constexpr uint32_t REQUEST_POSTED = 1;
inline constexpr uint32_t REQUEST_TAKEN = 2;

// Watching the pending word before waiting on an event: a client whose
// answer is near, and a service whose client asks one request after the
// other, see the word change without sleeping and being woken. A client
// watches for its answer this long before it waits on its reply event; the
// service, after an answer, watches this long for the next request before
// it waits on the request event. Nobody watches while no request is made.
inline constexpr int64_t ANSWER_WATCH_NS = 100'000;
inline constexpr int64_t NEXT_REQUEST_WATCH_NS = 50'000;

// Watches `pending` for up to `ns` of real time while `still(word)` holds.
// True when it stopped holding.
template <class Still>
bool watch_pending(uint32_t& pending, Still still, int64_t ns) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ns);
  for (unsigned round = 1;; ++round) {
    if (!still(std::atomic_ref<uint32_t>(pending).load(std::memory_order_acquire))) return true;
    if (round % 16 == 0 && std::chrono::steady_clock::now() >= until) return false;
    __builtin_ia32_pause();
  }
}

// ServiceNotifyBlock.
struct ServiceNotifyBlock {
  uint32_t pending;       // REQUEST_IDLE, REQUEST_POSTED or REQUEST_TAKEN, above
  uint32_t code;          // ClientRequestCode
  uint32_t event_number;  // the number in the client's reply event name
};
static_assert(sizeof(ServiceNotifyBlock) == 12);

// ---- Request codes (ClientRequestCode) --------------------------------------

inline constexpr uint32_t code_kx_close = 1;
inline constexpr uint32_t code_kx_open = 2;
inline constexpr uint32_t code_kx_get_num_quen_cards = 3;
inline constexpr uint32_t code_kx_get_quen_card_info = 4;
inline constexpr uint32_t code_kx_get_control = 5;
inline constexpr uint32_t code_kx_set_control = 7;
inline constexpr uint32_t code_smpte_enable = 9;
inline constexpr uint32_t code_smpte_adat_rate = 10;
inline constexpr uint32_t code_smpte_rate = 11;
inline constexpr uint32_t code_kx_get_number_input_devices = 15;
inline constexpr uint32_t code_kx_get_input_device_name = 17;
inline constexpr uint32_t code_kx_get_number_output_devices = 18;
inline constexpr uint32_t code_kx_get_output_device_name = 20;
inline constexpr uint32_t code_kx_allocate_channels = 21;
inline constexpr uint32_t code_kx_release_channels = 22;
inline constexpr uint32_t code_kx_start_channels = 23;
inline constexpr uint32_t code_kx_stop_channels = 24;
inline constexpr uint32_t code_kx_pause_channels = 25;
inline constexpr uint32_t code_kx_get_input_audio_position = 27;
inline constexpr uint32_t code_kx_get_input_buffer_position = 28;
inline constexpr uint32_t code_kx_get_output_audio_position = 29;
inline constexpr uint32_t code_kx_get_output_buffer_position = 30;
inline constexpr uint32_t code_kx_set_sample_rate = 31;
inline constexpr uint32_t code_kx_read_midi_char = 32;
inline constexpr uint32_t code_kx_write_midi_char = 33;
inline constexpr uint32_t code_kx_get_number_midi_input_devices = 34;
inline constexpr uint32_t code_kx_get_midi_input_device_name = 36;
inline constexpr uint32_t code_kx_allocate_midi_input = 37;
inline constexpr uint32_t code_kx_release_midi_input = 38;
inline constexpr uint32_t code_kx_get_number_midi_output_devices = 39;
inline constexpr uint32_t code_kx_get_midi_output_device_name = 41;
inline constexpr uint32_t code_kx_allocate_midi_output = 42;
inline constexpr uint32_t code_kx_release_midi_output = 43;
inline constexpr uint32_t code_kx_get_mib_value = 48;
inline constexpr uint32_t code_kx_get_mib_copy = 49;
inline constexpr uint32_t code_kx_start_midi_input = 50;
inline constexpr uint32_t code_kx_stop_midi_input = 51;

// The service runs codes 1 to 49; every other code, and the codes in that
// range without a handler, come back with the data block as it was written.
inline constexpr uint32_t FIRST_SERVED_CODE = 1;
inline constexpr uint32_t LAST_SERVED_CODE = 49;

// Registered client ids run from 1 to this.
inline constexpr uint32_t MAX_CLIENT_ID = 99;

}  // namespace quen
