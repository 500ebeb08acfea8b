// The card-wide controls the ASIO driver reads beside the shared ones: its
// options among 0x2A02-0x2A09, and the input-monitor switches.
#pragma once

#include <quenthk.h>

namespace quenasio {

inline constexpr quen::ControlId ASIO_LIMIT_INPUTS = 0x2A02;        // 1: at most ASIO_INPUT_LIMIT input pairs
inline constexpr quen::ControlId ASIO_INPUT_LIMIT = 0x2A03;
inline constexpr quen::ControlId ASIO_LIMIT_OUTPUTS = 0x2A04;       // 1: at most ASIO_OUTPUT_LIMIT output pairs
inline constexpr quen::ControlId ASIO_OUTPUT_LIMIT = 0x2A05;
inline constexpr quen::ControlId ASIO_REFUSE_SYNC_CHANGE = 0x2A06;  // 1: the driver changes no rate or clock
inline constexpr quen::ControlId ASIO_LOW_LATENCY = 0x2A08;         // 0: 64 frames more output latency
inline constexpr quen::ControlId ASIO_OPTION_2A09 = 0x2A09;         // watched: the ASIO set-up changed
// Input monitoring of outputs 0, 1 and 2 (channels 0x65-0x67, block 6, parameter 1).
inline constexpr quen::ControlId INPUT_MONITOR_SWITCH[3] = {0x650601, 0x660601, 0x670601};
// The control notifying a change of the whole card configuration.
inline constexpr quen::ControlId CARD_CONFIGURATION = 0xFFC019;

}  // namespace quenasio
