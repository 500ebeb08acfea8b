// The machine's one clock. Every time source of the platform (GetTickCount,
// timeGetTime, QueryPerformanceCounter, KeQuerySystemTime), every sleep and
// timed wait, periodic timers and the cards' sample clocks read it.
//
// Modes:
//  - real time (default): machine time runs with CLOCK_MONOTONIC from the
//    machine's boot epoch, shared by every process of the machine;
//  - fast: machine.ini [machine] clock_rate = N runs the whole machine N times
//    faster than real time;
//  - manual: in-process unit tests stop the clock and advance it by hand;
//    sleeps and timed waits then end only when the clock is advanced.
#pragma once

#include <cstdint>

namespace k32::clock {

// Microseconds of machine time since the machine's epoch.
uint64_t now_us();
// The same in nanoseconds.
uint64_t now_ns();
// Sleeps until machine time reaches `deadline_us`.
void sleep_until_us(uint64_t deadline_us);
void sleep_us(uint64_t duration_us);
// How many real nanoseconds one machine microsecond lasts (1000 at rate 1);
// used to turn a machine-time deadline into a real time-out.
double real_ns_per_machine_us();
// The CLOCK_MONOTONIC instant (nanoseconds) at which machine time reaches
// `deadline_us`; INT64_MAX in manual mode, where only advance_us moves time.
int64_t monotonic_deadline_ns(uint64_t deadline_us);

// Manual mode, for in-process tests only.
void set_manual(bool manual);
bool is_manual();
void advance_us(uint64_t delta_us);
// A word that changes whenever the manual clock moves; waits that must end on
// an advance include it in their futex wait.
const uint32_t* manual_tick_word();

}  // namespace k32::clock
