// kxdemo: what the persistence service tells an ordinary program about the
// cards, through the client access library: each card's type, a few of its
// controls, and the peak of its first input over a few readings while its
// first input pair runs.
//
//   kxdemo [READINGS]   prints the report; exit code 0, 1 when the service
//                       cannot be reached
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "quenthk.h"

namespace {

using namespace quen;

// The peak reading of input 1: the 24-bit peak shifted left by 8.
constexpr ControlId kInput1Peak = control_id(input_channel(1), BLOCK_PEAK, 1);

const char* model(uint32_t type) {
  const CardTypeInfo* info = card_type_info(type);
  return info ? info->model : "unknown";
}

double dbfs(int reading) {
  const double peak = static_cast<double>(static_cast<uint32_t>(reading) >> 8) / 8388608.0;
  return peak > 0 ? 20.0 * std::log10(peak) : -INFINITY;
}

void show_control(int client, int card, const char* name, ControlId id, double scale = 1) {
  int value = 0;
  if (kx_get_control(client, card, static_cast<int>(id), &value) == 1)
    std::printf("  %-22s %g\n", name, value * scale);
  else
    std::printf("  %-22s (not answered)\n", name);
}

}  // namespace

int main(int argc, char** argv) {
  const int readings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int client = kx_open(nullptr, 0);
  if (client <= 0) {
    std::printf("the persistence service cannot be reached\n");
    return 1;
  }
  const int cards = kx_get_num_quen_cards(client);
  std::printf("client %d: the service drives %d card%s\n", client, cards, cards == 1 ? "" : "s");
  for (int card = 0; card < cards; ++card) {
    kx_card_type info{};
    if (kx_get_quen_card_info(client, card, &info) != 1) {
      std::printf("card %d: no information\n", card);
      continue;
    }
    std::printf("card %d: %s (type %u, sub-type %u), %d input and %d output pairs\n", card, model(info.type),
                info.type, info.sub_type, kx_get_number_input_devices(client, card),
                kx_get_number_output_devices(client, card));
    show_control(client, card, "measured rate (Hz)", GET_MEASURED_RATE, 0.1);
    show_control(client, card, "DSP buffer (samples)", SET_DSP_BUFFER_SIZE);
    show_control(client, card, "sync mode (clock code)", SET_CARD_SYNC_MODE);
    // The meters go to the client whose current card this is, and the card
    // measures a pair while it runs.
    kx_set_control(client, card, static_cast<int>(SELECT_CLIENT_CARD), card);
    const int allocated = kx_allocate_channels(client, card, nullptr, 1, 0);
    const int started = allocated == 0 ? kx_start_channels(client, card, 1, 0, true, false) : allocated;
    if (started != 0) {
      std::printf("  input pair 1/2 cannot run (%d)\n", started);
    } else {
      for (int i = 0; i < readings; ++i) {
        Sleep(200);
        int peak = 0;
        if (kx_get_control(client, card, static_cast<int>(kInput1Peak), &peak) == 1)
          std::printf("  input 1 peak           %.1f dBFS\n", dbfs(peak));
      }
      kx_stop_channels(client, card, 1, 0);
    }
    if (allocated == 0) kx_release_channels(client, card, 1, 0);
  }
  kx_close(client);
  return 0;
}
