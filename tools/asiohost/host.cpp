/*
 * Runs an ASIO driver the way a sound program would and prints on stdout what happens. Host::run
 * finds the driver's class id in the registry, creates the driver, asks it the usual questions,
 * makes buffers and starts it, then sleeps on an event. Meanwhile the driver's thread enters
 * through static callbacks that reach the object by one global pointer, plays and records in
 * on_switch, and signals that event when enough switches are done or a reset is wanted. A reset
 * tears the driver down and goes through the same steps again; after a good last round the
 * recording is saved.
 */
#include "host.h"

#include <mmsystem.h>
#include <objbase.h>

#include <sched.h>
#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "unique_key.h"

namespace asiohost {

namespace {

// ASIO callbacks carry no pointer of the host's own, so the static ones find the object here.
// run() sets it before there is a driver, and one Host can run at a time.
Host* g_host = nullptr;

const char* type_name(ASIOSampleType type) {
  switch (type) {
    case ASIOSTInt16LSB: return "Int16LSB";
    case ASIOSTInt32LSB: return "Int32LSB";
    default: return "other";
  }
}

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line, written with its newline in one call: the driver's threads and
// the host's own say things at the same time, and lines must not interleave.
void say(const char* format, ...) {
  // Lines of up to 255 characters fit here. For longer ones vsnprintf returns the length needed,
  // and the second pass reads the arguments from a copy, since the first has used them up.
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string line;
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    line.assign(small, static_cast<size_t>(n));
  } else if (n >= 0) {
    line.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(line.data(), line.size(), format, again);
    line.resize(static_cast<size_t>(n));
  }
  va_end(again);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

// ---- Callbacks (the driver's timer thread) ----------------------------------------------------

void Host::buffer_switch(int32_t index, ASIOBool) { g_host->on_switch(index, nullptr); }

ASIOTime* Host::buffer_switch_time_info(ASIOTime* time, int32_t index, ASIOBool) {
  g_host->on_switch(index, time);
  return time;
}

void Host::sample_rate_did_change(ASIOSampleRate rate) { say("rate changed %.1f", rate); }

int32_t Host::asio_message(int32_t selector, int32_t value, void*, double*) {
  switch (selector) {
    case kAsioSelectorSupported:
      return value == kAsioResetRequest || value == kAsioSupportsTimeInfo || value == kAsioEngineVersion;
    case kAsioEngineVersion:
      return 2;
    case kAsioResetRequest:
      // Acted on by the main thread, never inside the driver's call.
      say("reset request");
      // The flag goes first. run() wakes, tests the flag and waits again if it is clear, so an
      // event set before the flag could be used up for nothing.
      g_host->reset_requested_ = true;
      SetEvent(g_host->wake_);
      return 1;
    case kAsioSupportsTimeInfo:
      return g_host->options_.time_info ? 1 : 0;
    case kAsioSupportsTimeCode:
      return 0;
    default:
      return 0;
  }
}

void Host::on_switch(int32_t index, const ASIOTime* time) {
  const int64_t n = ++switches_;
  int out = 0, in = 0;
  std::vector<void*> recorded;
  for (const auto& info : infos_) {
    if (info.isInput) {
      // create_buffers puts the inputs first, in the order of the options, so the recording's
      // channels follow that order and not the driver's numbers.
      recorded.push_back(info.buffers[index]);
      ++in;
    } else {
      if (!options_.play.empty())
        playback_.fill(info.buffers[index], sample_type_, out, played_frames_, buffer_frames_);
      else
        std::memset(info.buffers[index], 0, static_cast<size_t>(buffer_frames_) * (sample_type_ == ASIOSTInt16LSB ? 2 : 4));
      ++out;
    }
  }
  // Moved on after the loop, so that every output of this switch plays from the same frame: with
  // 256 frames the switches start at 0, 256, 512.
  if (out) played_frames_ += buffer_frames_;
  if (in) recording_.append(recorded.data(), buffer_frames_);
  if (options_.output_ready) driver_->outputReady();
  if (!options_.quiet) {
    ASIOSamples pos{};
    ASIOTimeStamp stamp{};
    driver_->getSamplePosition(&pos, &stamp);
    if (time)
      say("switch %lld half %d sample %lld time %lld flags %u position %lld stamp %lld now %u", static_cast<long long>(n),
          index, static_cast<long long>(asio_to_int64(time->timeInfo.samplePosition)),
          static_cast<long long>(asio_to_int64(time->timeInfo.systemTime)), time->timeInfo.flags,
          static_cast<long long>(asio_to_int64(pos)), static_cast<long long>(asio_to_int64(stamp)), static_cast<unsigned>(timeGetTime()));
    else
      say("switch %lld half %d position %lld stamp %lld now %u", static_cast<long long>(n), index,
          static_cast<long long>(asio_to_int64(pos)), static_cast<long long>(asio_to_int64(stamp)), static_cast<unsigned>(timeGetTime()));
  }
  if (n == options_.stall_at) {
    // A host that takes too long: the driver's timer is late by this much.
    say("stalling");
    // The signed difference in the loop keeps working when the millisecond count wraps: with until
    // at 0x10 and the time at 0xFFFFFFF8 it is -24, so the wait goes on.
    const DWORD until = timeGetTime() + options_.stall_ms;
    while (static_cast<int32_t>(timeGetTime() - until) < 0) sched_yield();
  }
  if (options_.switches >= 0 && n >= options_.switches) SetEvent(wake_);
}

// ---- Finding and creating the driver ---------------------------------------------------------

bool Host::find_driver(CLSID& clsid) {
  advapi::UniqueKey drivers;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO", 0, KEY_READ, drivers.put()) != ERROR_SUCCESS) {
    say("error no ASIO drivers are registered");
    return false;
  }
  bool found = false;
  char name[256];
  for (DWORD i = 0; !found; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(drivers.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // With no name asked for, the first entry with a usable class id wins; entries that fail to
    // open or parse are passed over.
    if (!options_.driver.empty() && strcasecmp(options_.driver.c_str(), name) != 0) continue;
    advapi::UniqueKey key;
    if (RegOpenKeyExA(drivers.get(), name, 0, KEY_READ, key.put()) != ERROR_SUCCESS) continue;
    char text[64] = {};
    // One byte less than the buffer, as a registry string may be stored without its terminator;
    // the last zero of text then ends it.
    DWORD type = 0, bytes = sizeof text - 1;
    if (RegQueryValueExA(key.get(), "CLSID", nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
      OLECHAR wide[64] = {};
      for (int c = 0; text[c] && c < 63; ++c) wide[c] = static_cast<OLECHAR>(static_cast<unsigned char>(text[c]));
      found = CLSIDFromString(wide, &clsid) == NOERROR;
      if (found) say("found %s %s", name, text);
    }
  }
  if (!found) say("error no ASIO driver %s", options_.driver.empty() ? "is registered" : options_.driver.c_str());
  return found;
}

bool Host::create_driver(const CLSID& clsid) {
  // The driver's interface id is its class id.
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, reinterpret_cast<void**>(&driver_));
  if (FAILED(hr) || !driver_) {
    say("error CoCreateInstance 0x%08X", static_cast<unsigned>(hr));
    driver_ = nullptr;
    return false;
  }
  if (!driver_->init(nullptr)) {
    char text[124] = {};
    driver_->getErrorMessage(text);
    say("error init: %s", text);
    return false;
  }
  return true;
}

// What hosts ask between init and createBuffers, in their order.
bool Host::set_up() {
  char name[32] = {};
  driver_->getDriverName(name);
  say("driver %s version %d", name, driver_->getDriverVersion());
  int32_t in = 0, out = 0;
  driver_->getChannels(&in, &out);
  say("channels %d %d", in, out);
  int32_t min = 0, max = 0, preferred = 0, granularity = 0;
  driver_->getBufferSize(&min, &max, &preferred, &granularity);
  say("buffer %d %d %d %d", min, max, preferred, granularity);
  buffer_frames_ = preferred;
  for (double r : {44100.0, 48000.0, 96000.0})
    say("can rate %.0f %s", r, driver_->canSampleRate(r) == ASE_OK ? "yes" : "no");
  ASIOSampleRate rate = 0;
  ASIOError e = driver_->getSampleRate(&rate);
  say("rate %.1f%s", rate, e == ASE_OK ? "" : " no clock");
  if (options_.rate > 0 && options_.rate != rate) {
    e = driver_->setSampleRate(options_.rate);
    say("set rate %.1f %s", options_.rate, e == ASE_OK ? "ok" : "refused");
    options_.rate = 0;  // once: a reset re-creates the driver at the new rate
    // Success with a reset pending: run() sees the flag, makes no buffers and starts again with a
    // new driver.
    if (reset_requested_) return true;
    driver_->getSampleRate(&rate);
  }
  sample_rate_ = rate;

  // At least one element, so that data() points to something even for a capacity of 0, while count
  // still gives the driver the number asked for.
  std::vector<ASIOClockSource> clocks(std::max(options_.clock_capacity, 1));
  int32_t count = options_.clock_capacity;
  driver_->getClockSources(clocks.data(), &count);
  say("clocks %d", count);
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(clocks.size()); ++i)
    say("clock %d %s%s", clocks[i].index, clocks[i].name, clocks[i].isCurrentSource ? " current" : "");
  if (options_.clock_source >= 0) {
    if (options_.clock_source_delay_ms) Sleep(options_.clock_source_delay_ms);
    e = driver_->setClockSource(options_.clock_source);
    say("set clock %d %s", options_.clock_source, e == ASE_OK ? "ok" : "refused");
    options_.clock_source = -1;
    if (reset_requested_) return true;
  }

  // A host that does not call outputReady does not ask for it either.
  if (options_.output_ready && driver_->outputReady() != ASE_OK) options_.output_ready = false;
  say("output ready %s", options_.output_ready ? "used" : "not used");

  for (int dir = 1; dir >= 0; --dir) {
    const int32_t n = dir ? in : out;
    for (int32_t c = 0; c < n; ++c) {
      ASIOChannelInfo info{};
      info.channel = c;
      info.isInput = dir;
      driver_->getChannelInfo(&info);
      // One type serves all channels: the last one asked about stays, which is an output if the
      // driver has outputs.
      sample_type_ = info.type;
      say("channel %s %d %s %s", dir ? "in" : "out", c, type_name(info.type), info.name);
    }
  }
  return true;
}

bool Host::create_buffers() {
  infos_.clear();
  for (int c : options_.inputs) infos_.push_back(ASIOBufferInfo{ASIOTrue, c, {nullptr, nullptr}});
  for (int c : options_.outputs) infos_.push_back(ASIOBufferInfo{ASIOFalse, c, {nullptr, nullptr}});
  // No channels chosen is not an error. start() passes as well, and run() then ends after the
  // set-up.
  if (infos_.empty()) return true;
  callbacks_.bufferSwitch = &Host::buffer_switch;
  callbacks_.sampleRateDidChange = &Host::sample_rate_did_change;
  callbacks_.asioMessage = &Host::asio_message;
  callbacks_.bufferSwitchTimeInfo = &Host::buffer_switch_time_info;
  const ASIOError e =
      driver_->createBuffers(infos_.data(), static_cast<int32_t>(infos_.size()), buffer_frames_, &callbacks_);
  if (e != ASE_OK) {
    say("error createBuffers %d", e);
    // Emptied so that end_session does not stop or dispose of buffers that were never made.
    infos_.clear();
    return false;
  }
  int32_t in = 0, out = 0;
  driver_->getLatencies(&in, &out);
  say("latencies %d %d", in, out);
  return true;
}

bool Host::start() {
  if (infos_.empty()) return true;
  // Lets whoever started the process choose the moment: any line on stdin will do, its text is
  // ignored, and end of input makes the run fail.
  if (options_.wait_for_go) {
    say("ready");
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) return false;
  }
  const ASIOError e = driver_->start();
  if (e != ASE_OK) {
    say("error start %d", e);
    return false;
  }
  say("started %u", static_cast<unsigned>(timeGetTime()));
  return true;
}

// ---- The session --------------------------------------------------------------------------------------

void Host::report_unload() {
  HMODULE module = GetModuleHandleA("quenasio.dll");
  if (module) {
    auto can_unload = reinterpret_cast<LPFNCANUNLOADNOW>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    if (can_unload) say("can unload %s", can_unload() == S_OK ? "yes" : "no");
  }
  // Frees the servers that now say they can go. GetModuleHandleA adds no reference, so asking does
  // not itself keep the library loaded.
  CoFreeUnusedLibraries();
  say("library %s", GetModuleHandleA("quenasio.dll") ? "loaded" : "freed");
}

void Host::end_session(bool faulty) {
  if (!driver_) return;
  // run() passes true only for a session that went well, so these deliberate breaches of the order
  // stop, dispose, release never follow an earlier error. If both are asked for, release while
  // running wins.
  if (faulty && options_.release_while_running) {
    say("release while running");
  } else if (faulty && options_.dispose_without_stop) {
    say("dispose without stop %d", driver_->disposeBuffers());
  } else if (!infos_.empty()) {
    say("stopping");
    driver_->stop();
    driver_->disposeBuffers();
  }
  say("stopped switches %lld", static_cast<long long>(switches_.load()));
  driver_->Release();
  driver_ = nullptr;
}

int Host::run() {
  g_host = this;
  wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!options_.play.empty()) {
    std::string error;
    // Loaded before CoInitialize, so leaving here has nothing of COM to undo. The 2 sets a bad
    // play file apart from the later failures, which give 1.
    if (!playback_.load(options_.play, error)) {
      say("error %s", error.c_str());
      return 2;
    }
  }
  CoInitialize(nullptr);
  CLSID clsid;
  int result = 0;
  if (!find_driver(clsid)) {
    CoUninitialize();
    return 1;
  }
  int resets = 0;
  for (;;) {
    // Cleared before the driver exists, so a request made during set-up is not lost.
    reset_requested_ = false;
    if (!create_driver(clsid) || !set_up()) {
      result = 1;
      break;
    }
    if (options_.control_panel) say("control panel %d", driver_->controlPanel());
    if (options_.list) break;
    if (reset_requested_) {
      // The driver changed during set-up: make it afresh.
    } else {
      // Without a limit, a file plays to its end: the division rounds up, then eight switches are
      // added. 1000 frames at 256 give 4 + 8 = 12.
      if (options_.switches < 0 && !options_.play.empty())
        options_.switches = (playback_.frames() + buffer_frames_ - 1) / buffer_frames_ + 8;
      recording_.start(static_cast<int>(options_.inputs.size()), sample_type_,
                       options_.switches > 0 ? options_.switches * buffer_frames_ : 0);
      if (!create_buffers() || !start()) {
        result = 1;
        break;
      }
      if (infos_.empty()) break;
      // Tested before the wait too, since the last switch or a reset may come before this thread
      // gets here. Without a limit only a reset ends the loop.
      while (!reset_requested_ && (options_.switches < 0 || switches_ < options_.switches))
        WaitForSingleObject(wake_, INFINITE);
      if (!reset_requested_) break;
    }
    // The reset: everything from the start, outside the driver's call.
    say("reset");
    if (!infos_.empty()) {
      driver_->stop();
      driver_->disposeBuffers();
    }
    infos_.clear();
    driver_->Release();
    driver_ = nullptr;
    // With a limit of 2 the third request ends the run. driver_ is already null by then, so
    // end_session returns at once.
    if (++resets > options_.max_resets) {
      say("error too many resets");
      result = 1;
      break;
    }
  }
  end_session(result == 0);
  if (result == 0 && !options_.record.empty()) {
    std::string error;
    if (recording_.save(options_.record, static_cast<int>(sample_rate_), error))
      say("recorded %s", options_.record.c_str());
    else {
      say("error %s", error.c_str());
      result = 1;
    }
  }
  // Before CoUninitialize, which unloads the COM libraries itself and would hide whether the
  // driver allowed it.
  report_unload();
  CoUninitialize();
  return result;
}

}  // namespace asiohost
