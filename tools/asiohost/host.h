// The ASIO host: finds a driver in HKLM "SOFTWARE\ASIO", creates it through
// COM and drives it in the order real hosts do, re-creating it when it asks
// for a reset.
#pragma once

#include <iasio.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "wav_stream.h"

namespace asiohost {

struct Options {
  std::string driver;             // the name under SOFTWARE\ASIO; empty: the first
  bool list = false;              // print the channels and end
  std::string play;               // WAV file to play
  std::vector<int> outputs;       // output channel numbers it goes to
  std::string record;             // WAV file to record into
  std::vector<int> inputs;        // input channel numbers recorded
  int64_t switches = -1;          // buffer switches to run; -1: the file's length, or until stopped
  double rate = 0;                // setSampleRate when not 0
  int clock_source = -1;          // setClockSource when not -1
  DWORD clock_source_delay_ms = 0;  // machine time to wait after init before it
  int clock_capacity = 8;         // room given to getClockSources
  bool output_ready = true;       // call outputReady after every buffer
  bool time_info = true;          // answer kAsioSupportsTimeInfo with 1
  bool quiet = false;             // no line per switch
  bool wait_for_go = false;       // "ready", then a line on standard input before start
  bool control_panel = false;
  int64_t stall_at = -1;          // at this switch, hold the driver's thread ...
  DWORD stall_ms = 0;             // ... for this much machine time

  int max_resets = 5;
  // Faulty habits of real hosts.
  bool dispose_without_stop = false;
  bool release_while_running = false;
};

class Host {
 public:
  explicit Host(Options options) : options_(std::move(options)) {}
  // Runs the whole session; the program's exit code.
  int run();

 private:
  static void buffer_switch(int32_t index, ASIOBool direct);
  static ASIOTime* buffer_switch_time_info(ASIOTime* time, int32_t index, ASIOBool direct);
  static void sample_rate_did_change(ASIOSampleRate rate);
  static int32_t asio_message(int32_t selector, int32_t value, void* message, double* opt);
  void on_switch(int32_t index, const ASIOTime* time);

  bool find_driver(CLSID& clsid);
  bool create_driver(const CLSID& clsid);
  bool set_up();
  bool create_buffers();
  bool start();
  void end_session(bool faulty);
  void report_unload();

  Options options_;
  IASIO* driver_ = nullptr;
  ASIOCallbacks callbacks_{};
  std::vector<ASIOBufferInfo> infos_;
  int32_t buffer_frames_ = 0;
  ASIOSampleType sample_type_ = ASIOSTInt16LSB;
  double sample_rate_ = 0;
  Playback playback_;
  Recording recording_;
  std::atomic<int64_t> switches_{0};
  std::atomic<bool> reset_requested_{false};
  HANDLE wake_ = nullptr;
  int64_t played_frames_ = 0;
};

}  // namespace asiohost
