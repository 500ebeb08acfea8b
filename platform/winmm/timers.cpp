// Multimedia timers: timeSetEvent / timeKillEvent.
//
// Every timer of a process is served by one timer thread, as on Windows. Each
// timer keeps an absolute deadline on the machine clock and a periodic timer's
// next deadline is the previous one plus the period, so the period does not
// drift with callback run time or wake-up latency. A callback never runs after
// timeKillEvent has returned; killing a timer from inside a callback (its own
// or another's) works and does not wait for itself.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "clock.h"
#include "timer_owners.h"
#include "futex.h"
#include "wait.h"

namespace {

constexpr UINT kMaxDelayMs = 1000000;
constexpr UINT kKnownFlags = TIME_PERIODIC | TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE | TIME_KILL_SYNCHRONOUS;
// A periodic timer that has fallen this far behind (a stopped process, a
// manual clock moved far ahead) starts again from now instead of catching up.
constexpr uint64_t kMaxBacklogUs = 1000000;

pid_t current_tid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

struct Timer {
  uint64_t period_us = 0;  // 0 for a one-shot timer
  uint64_t deadline_us = 0;
  UINT flags = 0;
  LPTIMECALLBACK proc = nullptr;
  DWORD_PTR user = 0;
};

class TimerThread {
 public:
  UINT add(UINT delay_ms, LPTIMECALLBACK proc, DWORD_PTR user, UINT flags) {
    std::unique_lock lock(mutex_);
    if (!started_) start();
    UINT id = next_id_;
    while (id == 0 || timers_.count(id) || id == running_id_) ++id;
    next_id_ = id + 1;
    Timer t;
    t.period_us = (flags & TIME_PERIODIC) ? uint64_t(delay_ms) * 1000 : 0;
    t.deadline_us = k32::clock::now_us() + uint64_t(delay_ms) * 1000;
    t.flags = flags;
    t.proc = proc;
    t.user = user;
    timers_.emplace(id, t);
    poke();
    return id;
  }

  bool kill(UINT id) {
    if (id == 0) return false;
    std::unique_lock lock(mutex_);
    bool found = timers_.erase(id) > 0;
    if (running_id_ == id) {
      found = true;
      // From the timer thread (a callback killing a timer) there is nothing to wait for.
      if (current_tid() != thread_tid_) idle_.wait(lock, [&] { return running_id_ != id; });
    }
    if (found) poke();
    return found;
  }

  // The timers whose callback function lies in the library at `base`.
  std::vector<UINT> owned_by(const void* base) {
    std::unique_lock lock(mutex_);
    std::vector<UINT> ids;
    for (auto& [id, t] : timers_) {
      if (t.flags & (TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE)) continue;
      Dl_info info{};
      if (dladdr(reinterpret_cast<void*>(t.proc), &info) && info.dli_fbase == base) ids.push_back(id);
    }
    return ids;
  }

  // At process exit no new callback starts; a callback that is running gets a
  // moment to finish before the process's objects go away.
  void stop() {
    std::unique_lock lock(mutex_);
    if (!started_ || stopping_) return;
    stopping_ = true;
    poke();
    if (current_tid() != thread_tid_)
      idle_.wait_for(lock, std::chrono::seconds(1), [&] { return running_id_ == 0; });
    thread_.detach();
  }

 private:
  void start() {
    started_ = true;
    thread_ = std::thread([this] { run(); });
    std::atexit([] { instance().stop(); });
  }

  // Called with the lock held: makes the thread look at the timers again.
  void poke() {
    ++change_;
    k32::wake_word(&change_);
  }

  static void raise_priority() {
    // Wake-ups as close to the deadline as the kernel allows, and a real-time
    // priority where the process may have one; otherwise the normal priority.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    sched_param param{};
    param.sched_priority = 20;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  }

  void run() {
    raise_priority();
    std::unique_lock lock(mutex_);
    thread_tid_ = current_tid();
    while (!stopping_) {
      auto next = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (next == timers_.end() || it->second.deadline_us < next->second.deadline_us) next = it;
      // The clock's tick is noted before the time is read: a clock stopped,
      // advanced or started again after this point wakes the wait below.
      const uint32_t* tick = k32::clock::manual_tick_word();
      uint32_t tick_seen = __atomic_load_n(tick, __ATOMIC_ACQUIRE);
      uint64_t now = k32::clock::now_us();
      if (next == timers_.end() || next->second.deadline_us > now) {
        int64_t deadline_ns =
            next == timers_.end() ? INT64_MAX : k32::clock::monotonic_deadline_ns(next->second.deadline_us);
        uint32_t seen = change_;
        lock.unlock();
        k32::futex::Word words[2] = {{&change_, seen}, {tick, tick_seen}};
        timespec until = k32::futex::to_timespec(deadline_ns);
        k32::futex::wait_any(words, 2, deadline_ns == INT64_MAX ? nullptr : &until);
        lock.lock();
        continue;
      }
      UINT id = next->first;
      Timer fired = next->second;
      if (fired.period_us == 0) {
        timers_.erase(next);
      } else {
        uint64_t& d = next->second.deadline_us;
        d += fired.period_us;
        if (now > d && now - d > kMaxBacklogUs) d = now + fired.period_us;
      }
      running_id_ = id;
      lock.unlock();
      fire(id, fired);
      lock.lock();
      running_id_ = 0;
      idle_.notify_all();
    }
  }

  static void fire(UINT id, const Timer& t) {
    if (t.flags & TIME_CALLBACK_EVENT_SET)
      SetEvent(reinterpret_cast<HANDLE>(t.proc));
    else if (t.flags & TIME_CALLBACK_EVENT_PULSE)
      PulseEvent(reinterpret_cast<HANDLE>(t.proc));
    else
      t.proc(id, 0, t.user, 0, 0);
  }

 public:
  static TimerThread& instance() {
    static TimerThread* t = new TimerThread;  // never destroyed: callbacks may run during exit
    return *t;
  }

  // A forked child has no timer thread: it starts with no timers.
  static void reset_after_fork() { new (&instance()) TimerThread; }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::map<UINT, Timer> timers_;
  UINT next_id_ = 1;
  UINT running_id_ = 0;
  uint32_t change_ = 0;
  pid_t thread_tid_ = 0;
  bool started_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

std::once_flag g_fork_handler;

}  // namespace

namespace winmm {

int kill_timers_of(const void* base) {
  auto ids = TimerThread::instance().owned_by(base);
  for (UINT id : ids) TimerThread::instance().kill(id);
  return static_cast<int>(ids.size());
}

}  // namespace winmm

extern "C" {

MMRESULT WINAPI timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK fptc, DWORD_PTR dwUser, UINT fuEvent) {
  if (uDelay == 0 || uDelay > kMaxDelayMs || fptc == nullptr || (fuEvent & ~kKnownFlags) != 0) return 0;
  if ((fuEvent & TIME_CALLBACK_EVENT_SET) && (fuEvent & TIME_CALLBACK_EVENT_PULSE)) return 0;
  std::call_once(g_fork_handler, [] { pthread_atfork(nullptr, nullptr, [] { TimerThread::reset_after_fork(); }); });
  return TimerThread::instance().add(uDelay, fptc, dwUser, fuEvent);
}

MMRESULT WINAPI timeKillEvent(UINT uTimerID) {
  return TimerThread::instance().kill(uTimerID) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}

}  // extern "C"
