// The driver's notification thread: the hidden window "Invisible window" of
// class "Quen ASIO Driver" that the service posts changed controls to, and
// the thread's other job, the configuration check the buffer-switch timer
// asks for (so that no service request is made on the timer's thread).
#pragma once

#include <windows.h>

namespace quenasio {

class AsioDriver;

class NotifyWindow {
 public:
  enum class Start { Ok, NoThread, NoWindow };

  explicit NotifyWindow(AsioDriver* owner) : owner_(owner) {}
  // Closes the window, which ends the thread, and waits for the thread.
  ~NotifyWindow();
  NotifyWindow(const NotifyWindow&) = delete;
  NotifyWindow& operator=(const NotifyWindow&) = delete;

  // Starts the thread and waits (at most `wait_ms`) until its window exists.
  Start start(DWORD wait_ms);
  HWND window() const { return window_; }
  // Asks the thread for a configuration check; cheap, for the timer's thread.
  void request_check();

 private:
  static DWORD WINAPI thread_main(LPVOID self);
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run();

  AsioDriver* owner_;
  HANDLE thread_ = nullptr;
  HANDLE ready_ = nullptr;
  HANDLE check_ = nullptr;
  HWND window_ = nullptr;
  bool window_failed_ = false;
};

}  // namespace quenasio
