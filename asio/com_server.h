// The in-process server around the driver: the non-delegating IUnknown every
// object of the library is built on, with the library's live-object count.
#pragma once

#include <objbase.h>

#include <atomic>

namespace quenasio {

class ComUnknown {
 public:
  // `outer`: the controlling unknown of an aggregate, null for an object of its own.
  ComUnknown(const char* name, IUnknown* outer);
  virtual ~ComUnknown();
  ComUnknown(const ComUnknown&) = delete;
  ComUnknown& operator=(const ComUnknown&) = delete;

  // The object's own IUnknown, which an aggregating outer object holds.
  IUnknown* inner() { return &inner_; }
  // The unknown every interface of the object delegates to.
  IUnknown* controlling() const { return outer_; }

  virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** out);
  ULONG NonDelegatingAddRef();
  ULONG NonDelegatingRelease();

  // Objects alive in the library, and the server locks its clients hold.
  static long live_objects();
  static void lock_server(bool lock);
  static long server_locks();

 private:
  struct Inner final : IUnknown {
    explicit Inner(ComUnknown* o) : owner(o) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return owner->NonDelegatingQueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return owner->NonDelegatingAddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner->NonDelegatingRelease(); }
    ComUnknown* owner;
  };

  const char* name_;
  Inner inner_{this};
  IUnknown* outer_;
  std::atomic<long> references_{0};
};

}  // namespace quenasio
