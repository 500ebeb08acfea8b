// kxdemo: what the persistence service tells an ordinary program about the
// cards, through the client access library: each card's type, a few of its
// controls, and the peak of its first input over a few readings while its
// first input pair runs.
//
//   kxdemo [READINGS]   prints the report; exit code 0, 1 when the service
//                       cannot be reached
//   kxdemo --fader INPUT OUTPUT [GAIN]
//                       prints the gain of input INPUT's fader on the first
//                       card and the peak that output OUTPUT plays, once it
//                       is steady, while the output's pair runs; with GAIN,
//                       waits first until the fader holds that gain. Exit
//                       code 1 when the service cannot be reached or the
//                       fader does not come to GAIN, 2 for bad arguments
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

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

// How long --fader waits for the gain it is given, and for a steady peak.
constexpr DWORD kFaderWaitMs = 5000;
constexpr int kMeterWindowMs = 200;
constexpr int kMostMeterWindows = 25;

// A whole number from low to high, -1 for anything else.
int number(const char* text, int low, int high) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return -1;
  return static_cast<int>(value);
}

// The peak of a reading over the next window of the meter, in dBFS.
std::optional<double> output_peak(int client, int card, ControlId peak_id) {
  Sleep(kMeterWindowMs);
  int peak = 0;
  if (kx_get_control(client, card, static_cast<int>(peak_id), &peak) != 1) return std::nullopt;
  return dbfs(peak);
}

// Input `input`'s fader gain and the peak output `output` plays, on card 0.
// The first window may hold frames mixed before the gain changed: windows
// are read until two in a row agree.
int show_fader(int argc, char** argv) {
  const int input = argc > 2 ? number(argv[2], 1, 10) : -1;
  const int output = argc > 3 ? number(argv[3], 1, 10) : -1;
  const bool wait = argc > 4;
  const int gain = wait ? number(argv[4], 0, 67) : -1;
  if (input < 0 || output < 0 || (wait && gain < 0) || argc > 5) {
    std::printf("usage: kxdemo --fader INPUT(1-10) OUTPUT(1-10) [GAIN(0-67)]\n");
    return 2;
  }
  const int client = kx_open(nullptr, 0);
  if (client <= 0) {
    std::printf("the persistence service cannot be reached\n");
    return 1;
  }
  constexpr int card = 0;
  const ControlId fader = control_id(input_channel(input), BLOCK_FADER, 1);
  const ControlId peak_id = control_id(output_channel(output), BLOCK_PEAK, 1);
  int status = 0;
  int value = -1;
  for (const DWORD start = GetTickCount();;) {
    if (kx_get_control(client, card, static_cast<int>(fader), &value) != 1) value = -1;
    if (!wait || value == gain || GetTickCount() - start >= kFaderWaitMs) break;
    Sleep(20);
  }
  if (value < 0) {
    std::printf("input %d fader: not answered\n", input);
    status = 1;
  } else if (wait && value != gain) {
    std::printf("input %d fader: %d, not %d\n", input, value, gain);
    status = 1;
  }
  // The meters go to the client whose current card this is; the output's
  // pair runs while they are read.
  kx_set_control(client, card, static_cast<int>(SELECT_CLIENT_CARD), card);
  const int first = output - (output - 1) % 2;  // of the output's pair
  const unsigned pair = 1u << (first / 2);
  const int allocated = status == 0 ? kx_allocate_channels(client, card, nullptr, 0, pair) : 1;
  const int started = allocated == 0 ? kx_start_channels(client, card, 0, pair, true, false) : allocated;
  if (status == 0 && started != 0) {
    std::printf("output pair %d/%d cannot run (%d)\n", first, first + 1, started);
    status = 1;
  }
  if (status == 0) {
    std::optional<double> peak = output_peak(client, card, peak_id);
    for (int i = 1; peak && i < kMostMeterWindows; ++i) {
      const std::optional<double> next = output_peak(client, card, peak_id);
      const bool steady = next && (*next == *peak || std::fabs(*next - *peak) < 0.05);
      peak = next;
      if (steady) break;
    }
    if (!peak) {
      std::printf("output %d peak: not answered\n", output);
      status = 1;
    } else {
      std::printf("input %d fader %d, output %d peak %.1f dBFS\n", input, value, output, *peak);
    }
    kx_stop_channels(client, card, 0, pair);
  }
  if (allocated == 0) kx_release_channels(client, card, 0, pair);
  kx_close(client);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--fader") == 0) return show_fader(argc, argv);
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
