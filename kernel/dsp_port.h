// The host side of a card's DSP port: the register sequences of the control
// codes, with their timed waits and fixed pauses on the system clock.
//
// Every function here touches the card's registers and must run in the
// hardware queue's turn, on a card whose register window is mapped.
#pragma once

#include <ntddk.h>

#include "quenphys.h"

namespace quenphys::dsp {

// Times in 100 ns units.
inline constexpr LONGLONG k100ms = 1'000'000;
inline constexpr LONGLONG k200ms = 2'000'000;
inline constexpr LONGLONG k1s = 10'000'000;

// DSP commands.
inline constexpr ULONG kMibHandshake = 61;
inline constexpr ULONG kReleaseMib = 63;
inline constexpr ULONG kCommitMob = 77;
inline constexpr ULONG kEndOfAnnouncement = 79;
inline constexpr ULONG kReset = 0x805B;
inline constexpr ULONG kStartFirmware = 0x8001;

// Status register bits.
inline constexpr ULONG kDataReady = 0x03;  // bits 0 and 1 both
inline constexpr ULONG kBit3 = 0x08;
inline constexpr ULONG kBit4 = 0x10;
inline constexpr ULONG kBit5 = 0x20;

// Waits until the clock passes now + `duration`.
void pause(LONGLONG duration);

ULONG read_status(CardSlot& card);
bool busy(CardSlot& card);

// The MIB handshake: host-port mode, then command 61 (each after up to
// 100 ms for the DSP to be free). Reports nothing.
void mib_handshake(CardSlot& card);
// The six-word buffer announcement and command 79. Reports nothing.
void announce_buffers(CardSlot& card);
// Writes `command` unless the DSP is busy: 0, or 17 when busy.
ULONG command_unless_busy(CardSlot& card, ULONG command);
// The same for card index `card` as its control codes answer: 0, 17 when
// busy or stopped, 7 when there is no such card.
ULONG command_unless_busy(ULONG card, ULONG command);
// The DSP reset with the configuration header saved and restored: 0 or 17.
ULONG reset(CardSlot& card);
// Host-port mode for a download.
void select_download(CardSlot& card);
// One firmware block, word by word: 0 accepted, 17 no verdict, 18 DSP not
// ready for a word, 19 rejected.
ULONG download_block(CardSlot& card, const ULONG* words, ULONG count);
// Command 0x8001 without a busy test, then 100 ms.
void start_firmware(CardSlot& card);

}  // namespace quenphys::dsp
