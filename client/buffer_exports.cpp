// The exports that tell a process where a card's buffers lie, and the
// library's attach and detach.
#include "card_buffers.h"
#include "quenthk.h"
#include "service_link.h"

extern "C" {

bool kx_get_shared_memory(int, int card, SharedMemoryInfo* info) {
  if (!info) return false;
  auto map = quenthk::card_buffers().map(card);
  if (!map) return false;
  const uint32_t* w = map->words;
  info->words[SMI_INPUT_RING_SIZE] = w[quen::MAP_INPUT_RING_SIZE];
  info->words[SMI_OUTPUT_RING_SIZE] = w[quen::MAP_OUTPUT_RING_SIZE];
  for (uint32_t pair = 0; pair < quen::RING_PAIRS; ++pair) {
    info->words[SMI_INPUT_RING + pair] = w[quen::MAP_INPUT_RING_ADDRESS + pair];
    info->words[SMI_OUTPUT_RING + pair] = w[quen::MAP_OUTPUT_RING_ADDRESS + pair];
  }
  info->words[SMI_POSITIONS] = w[quen::MAP_MIB_ADDRESS] + quen::mib_input_position_offset(0);
  return true;
}

ULONG_PTR kx_get_mib_address(int, int card) {
  auto map = quenthk::card_buffers().map(card);
  return map ? map->words[quen::MAP_MIB_ADDRESS] : 0;
}

ULONG_PTR kx_get_mob_address(int, int card) {
  auto map = quenthk::card_buffers().map(card);
  return map ? map->words[quen::MAP_MOB_ADDRESS] : 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // Attach needs nothing: the connection is made by the first kx_open.
  if (reason == DLL_PROCESS_DETACH) {
    quenthk::service_link().close();
    quenthk::card_buffers().close();
  }
  return TRUE;
}

}  // extern "C"
