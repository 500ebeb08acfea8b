// Which library a multimedia timer's callback lies in, for unloading drivers.
#pragma once

namespace winmm {

// Kills every timer whose callback lies in the library loaded at `base`
// (waiting for one that runs); returns how many there were.
int kill_timers_of(const void* base);

}  // namespace winmm
