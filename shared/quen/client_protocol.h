// The client request protocol between the persistence service and its
// clients (the client access library and every program that links it): the
// named objects, the two shared blocks, the request codes and the reply
// layout.
//
// A client takes the semaphore, writes its arguments into the data block,
// resets its own reply event, writes the request code and its event number
// into the notify block and sets `pending` last, sets the request event and
// waits for its reply event. The service runs the request on its main thread,
// writes the results into the data block, clears `pending`, resets the
// request event and sets the reply event.
#pragma once

#include <cstdint>
#include <cstdio>

namespace quen {

// ---- Names ----------------------------------------------------------------

inline constexpr const char* SERVICE_NAME = "Quenalto Persistence Manager";

inline constexpr const char* SERVICE_DATA_BLOCK_NAME = "QuenMapPersistenceMgr";
inline constexpr const char* SERVICE_NOTIFY_BLOCK_NAME = "QuenNotifyPersistenceMgr";
inline constexpr const char* SERVICE_REQUEST_EVENT_NAME = "QuenEventPersistenceMgr";  // manual reset
inline constexpr const char* SERVICE_SEMAPHORE_NAME = "QuenSemaphorePersistenceMgr";  // initial 1, maximum 1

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

// ServiceNotifyBlock.
struct ServiceNotifyBlock {
  uint32_t pending;       // 1 set by the client once the request is written; 0 set by the service when done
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
