// The machine's one clock. Every time source of the platform (GetTickCount,
// timeGetTime, QueryPerformanceCounter, KeQuerySystemTime), every sleep and
// timed wait, periodic timers and the cards' sample clocks read it.
//
// Modes:
//  - real time (default): machine time runs with CLOCK_MONOTONIC from the
//    machine's boot epoch, shared by every process of the machine;
//  - fast: machine.ini [machine] clock_rate = N runs the whole machine N times
//    faster than real time;
//  - manual: the clock is stopped and advanced by hand (by tests, through the
//    calls below or `simpc clock`); sleeps and timed waits then end only when
//    it is advanced. machine.ini [machine] clock = manual starts a machine so.
// The mode and the time are the machine's: stopping, advancing or starting
// the clock in one process does so for every process of the machine. Machine
// time never goes back: a stopped clock holds the time it stopped at, and one
// started again goes on from the time it was stopped at.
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
// `deadline_us` while the clock runs as it does now; INT64_MAX in manual
// mode, where only advance_us moves time.
int64_t monotonic_deadline_ns(uint64_t deadline_us);

// Stops the clock at the current time (true) or lets it run on from the time
// it stands at (false), for the whole machine.
void set_manual(bool manual);
bool is_manual();
// Moves a stopped clock on by `delta_us`; false (and nothing done) when it runs.
bool advance_us(uint64_t delta_us);
// A futex word of the machine that changes whenever the clock is stopped,
// advanced or started again; timed waits include it in their futex wait and
// look at their deadline again when it changes.
const uint32_t* manual_tick_word();
// Whether machine.ini asks for the machine to start with its clock stopped:
// [machine] clock = running (the default) or manual. Throws
// std::runtime_error naming the file and the value for anything else.
bool configured_manual();

}  // namespace k32::clock
