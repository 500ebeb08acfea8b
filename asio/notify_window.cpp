/*
 * Runs a thread with an invisible window that turns two kinds of signal into work for the driver.
 * A posted control message only raises the process-wide change flag, while request_check sets an
 * event that makes the thread call the owner's configuration_check. start returns once the thread
 * has reported on its window or the wait has run out, and the destructor closes the window and
 * waits for the thread to end.
 */
#include "notify_window.h"

#include "asio_driver.h"
#include "driver_controls.h"

namespace quenasio {

namespace {

const char kClassName[] = "Quen ASIO Driver";
const char kWindowName[] = "Invisible window";

// The controls whose change makes the driver look at the cards again.
bool is_configuration_control(LPARAM id) {
  switch (id) {
    case quen::SET_CARD_SYNC_MODE:
    case quen::SET_PANEL_CARD:
    case quen::SET_DSP_BUFFER_SIZE:
    case ASIO_LOW_LATENCY:
    case ASIO_OPTION_2A09:
    case quen::PANEL_OPTION_2B01:
    case quen::GET_MEASURED_RATE:
    case CARD_CONFIGURATION:
      return true;
    default:
      return false;
  }
}

}  // namespace

NotifyWindow::Start NotifyWindow::start(DWORD wait_ms) {
  ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Resets itself when a wait takes it, so several requests made before the thread wakes lead to
  // one check.
  check_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!ready_ || !check_) return Start::NoThread;
  thread_ = CreateThread(nullptr, 0, &NotifyWindow::thread_main, this, 0, nullptr);
  if (!thread_) return Start::NoThread;
  // The thread says when its window exists, or that it could not make one.
  if (WaitForSingleObject(ready_, wait_ms) != WAIT_OBJECT_0 || !window_) return Start::NoWindow;
  return Start::Ok;
}

NotifyWindow::~NotifyWindow() {
  if (thread_) {
    // Posted, because only the thread that made a window can destroy it. The default handling of
    // WM_CLOSE destroys the window, WM_DESTROY posts the quit message, and run returns.
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  if (ready_) CloseHandle(ready_);
  if (check_) CloseHandle(check_);
}

void NotifyWindow::request_check() {
  if (check_) SetEvent(check_);
}

DWORD WINAPI NotifyWindow::thread_main(LPVOID self) {
  static_cast<NotifyWindow*>(self)->run();
  return 0;
}

void NotifyWindow::run() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &NotifyWindow::window_procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClassName;
  // A second NotifyWindow in the process finds the class already registered and uses it.
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    SetEvent(ready_);
    return;
  }
  HWND window = CreateWindowExA(0, kClassName, kWindowName, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                wc.hInstance, nullptr);
  window_ = window;
  SetEvent(ready_);
  if (!window) return;
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(1, &check_, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) {
      owner_->configuration_check();
      continue;
    }
    MSG msg;
    // Empties the whole queue, because the wait wakes only for input that arrived since the queue
    // was last looked at.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      DispatchMessageA(&msg);
    }
  }
}

LRESULT CALLBACK NotifyWindow::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case kNotifyMessage:
      if (is_configuration_control(lparam)) AsioDriver::note_configuration_change();
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace quenasio
