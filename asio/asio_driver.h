// AsioDriver: the driver object an ASIO host creates. It offers the free
// stereo pairs of every card at once as ASIO channels, runs the buffer switch
// from a 1 ms multimedia timer on the master card's clock, switches the
// master's rate and clock source, and opens the card's control panel.
#pragma once

#include <iasio.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "asio_channel.h"
#include "card_list.h"
#include "com_server.h"

namespace quenasio {

// {29D21F68-2220-11D2-BD45-004033B01172}: the driver's class, and its IASIO's interface id.
inline constexpr CLSID CLSID_QuenAsio = {0x29D21F68, 0x2220, 0x11D2, {0xBD, 0x45, 0x00, 0x40, 0x33, 0xB0, 0x11, 0x72}};

// The message the service posts to the driver's window for a changed control.
inline constexpr UINT kNotifyMessage = 1124;

class NotifyWindow;

class AsioDriver final : public IASIO, public ComUnknown {
 public:
  static ComUnknown* create_instance(IUnknown* outer, HRESULT* result);

  explicit AsioDriver(IUnknown* outer);
  ~AsioDriver() override;

  // IUnknown, delegated to the controlling unknown.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return controlling()->QueryInterface(iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return controlling()->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return controlling()->Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // IASIO.
  ASIOBool init(void* sysHandle) override;
  void getDriverName(char* name) override;
  int32_t getDriverVersion() override;
  void getErrorMessage(char* string) override;
  ASIOError start() override;
  ASIOError stop() override;
  ASIOError getChannels(int32_t* numInputChannels, int32_t* numOutputChannels) override;
  ASIOError getLatencies(int32_t* inputLatency, int32_t* outputLatency) override;
  ASIOError getBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferredSize, int32_t* granularity) override;
  ASIOError canSampleRate(ASIOSampleRate sampleRate) override;
  ASIOError getSampleRate(ASIOSampleRate* sampleRate) override;
  ASIOError setSampleRate(ASIOSampleRate sampleRate) override;
  ASIOError getClockSources(ASIOClockSource* clocks, int32_t* numSources) override;
  ASIOError setClockSource(int32_t reference) override;
  ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp) override;
  ASIOError getChannelInfo(ASIOChannelInfo* info) override;
  ASIOError createBuffers(ASIOBufferInfo* bufferInfos, int32_t numChannels, int32_t bufferSize,
                          ASIOCallbacks* callbacks) override;
  ASIOError disposeBuffers() override;
  ASIOError controlPanel() override;
  ASIOError future(int32_t selector, void* opt) override;
  ASIOError outputReady() override;

  // Called from the notification thread when the timer asks for it.
  void configuration_check();

  // Sets the process-wide configuration-change flag (the window procedure
  // and qen_asio_config_change_notify).
  static void note_configuration_change();

 private:
  struct ClockEntry {
    const char* name;
    int code;
  };

  static void CALLBACK timer_callback(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
  void buffer_service();
  void do_switch();

  ASIOError stop_locked();
  void dispose_locked();
  void fail_init(const char* message_box, const char* text);
  // The master's measured rate in Hz; false when it cannot be read or is 0.
  bool measured_rate(double& rate);
  int32_t extra_output_latency();
  std::vector<ClockEntry> clock_table() const;
  void set_error(const std::string& text);
  void request_reset();
  void select_master_card();

  std::recursive_mutex host_mutex_;  // the host's calls and the configuration check
  std::mutex position_mutex_;        // the last switch's position and time

  // Connection and cards.
  std::unique_ptr<NotifyWindow> window_;
  int client_ = 0;
  CardList cards_;
  std::vector<std::unique_ptr<AsioChannel>> inputs_;   // one per free input pair
  std::vector<std::unique_ptr<AsioChannel>> outputs_;  // one per free output pair
  std::array<uint32_t, kMaxCards> masks_{};            // input pairs << 8 | output pairs with buffers
  std::vector<AsioChannel*> active_inputs_;
  std::vector<AsioChannel*> active_outputs_;
  AsioChannel* input_reference_ = nullptr;
  AsioChannel* output_reference_ = nullptr;
  std::array<AsioChannel*, kMaxCards> card_leads_{};  // one pair with buffers of each card

  // Format.
  int32_t buffer_frames_ = 2048;
  ASIOSampleType sample_type_ = ASIOSTInt16LSB;

  // State.
  DWORD init_time_ = 0;
  std::atomic<bool> initialised_{false};
  bool prepared_ = false;
  std::atomic<bool> running_{false};
  std::atomic<int> current_half_{0};
  std::atomic<bool> output_ready_used_{false};
  std::atomic<bool> output_ready_copying_{false};
  std::atomic<bool> in_timer_{false};
  UINT timer_ = 0;
  UINT timer_period_ = 0;
  uint32_t ticks_ = 0;

  // Positions (frames) and times (ns); the last switch's under position_mutex_.
  int64_t start_position_ = 0;
  int64_t switch_position_ = 0;
  int64_t next_switch_ = 0;
  double start_time_ns_ = 0;
  double switch_time_ns_ = 0;

  // Clock and rate.
  int clock_code_ = kClockInternal;
  std::vector<ClockEntry> last_clocks_;
  double stored_rate_ = 44100.0;
  bool change_pending_ = false;
  DWORD change_pending_since_ = 0;
  bool rate_changed_mark_ = false;

  // Host.
  ASIOCallbacks callbacks_{};
  bool have_callbacks_ = false;
  bool host_time_info_ = false;
  bool host_time_code_ = false;
  bool time_code_enabled_ = false;
  ASIOTime time_info_{};
  ASIOInputMonitor monitor_{-1, -1, 0, ASIOFalse, 0};

  std::string driver_name_;
  std::string error_text_;
};

}  // namespace quenasio
