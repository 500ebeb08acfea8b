// Owning handles: a holder that closes its handle when it goes, so that no
// way out of a function forgets to.
//
//   k32::UniqueHandle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
//   if (!done) return GetLastError();
//   WaitForSingleObject(done.get(), INFINITE);
//
// UniqueView does the same for a mapped view. A holder moves but is never copied; release() hands the handle on without
// closing it, put() lends its slot to a call that writes a handle out.
#pragma once

#include <windows.h>

#include <utility>

namespace k32 {

// Kind says what a handle of its type is: Handle, empty(), is_open(h) and close(h).
template <class Kind>
class Owned {
 public:
  using Handle = typename Kind::Handle;

  Owned() noexcept = default;
  explicit Owned(Handle handle) noexcept : handle_(handle) {}
  Owned(Owned&& other) noexcept : handle_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  Handle get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return Kind::is_open(handle_); }

  // The handle, no longer held (and so not closed here).
  Handle release() noexcept { return std::exchange(handle_, Kind::empty()); }
  // Closes the handle held, if any, and holds `handle`.
  void reset(Handle handle = Kind::empty()) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (Kind::is_open(old)) Kind::close(old);
  }
  // The slot for a call that writes a handle out (closing the one held first).
  Handle* put() noexcept {
    reset();
    return &handle_;
  }

 private:
  Handle handle_ = Kind::empty();
};

// A kernel object handle, closed with CloseHandle. Both null and
// INVALID_HANDLE_VALUE (what CreateFileA fails with) count as none.
struct KernelHandle {
  using Handle = HANDLE;
  static Handle empty() noexcept { return nullptr; }
  static bool is_open(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(Handle h) noexcept { CloseHandle(h); }
};

using UniqueHandle = Owned<KernelHandle>;

// A view of a file mapping as a T*, unmapped with UnmapViewOfFile.
//   k32::UniqueView<volatile uint32_t> block(static_cast<volatile uint32_t*>(MapViewOfFile(...)));
template <class T>
struct MappedView {
  using Handle = T*;
  static Handle empty() noexcept { return nullptr; }
  static bool is_open(Handle view) noexcept { return view != nullptr; }
  static void close(Handle view) noexcept {
    UnmapViewOfFile(const_cast<const void*>(static_cast<const volatile void*>(view)));
  }
};

template <class T = void>
using UniqueView = Owned<MappedView<T>>;

}  // namespace k32
