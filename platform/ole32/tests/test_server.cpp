// The in-process server the COM tests create: one class whose objects answer
// a counter interface, an object and lock count behind DllCanUnloadNow, and
// its attach and detach noted in the Windows environment (TEST_SERVER_EVENTS).
#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "test_server.h"

namespace {

std::atomic<int> g_objects{0};
std::atomic<int> g_locks{0};

void note(const char* event) {
  char old[256] = "";
  GetEnvironmentVariableA("TEST_SERVER_EVENTS", old, sizeof old);
  std::string events = old;
  if (!events.empty()) events += ",";
  SetEnvironmentVariableA("TEST_SERVER_EVENTS", (events + event).c_str());
}

// The IUnknown of a server object: `Interface` and IUnknown answered, and the
// object deleted at its last release.
template <class Derived, class Interface, const IID& kInterface>
class Object : public Interface {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == kInterface) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = --refs_;
    if (n == 0) delete static_cast<Derived*>(this);
    return n;
  }

 private:
  std::atomic<ULONG> refs_{0};
};

// A new object's interface `iid` into `out`; the object goes when that is refused.
template <class T>
HRESULT hand_out(T* object, REFIID iid, void** out) {
  object->AddRef();
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

class Counter final : public Object<Counter, ITestCounter, IID_ITestCounter> {
 public:
  Counter() { ++g_objects; }
  ~Counter() { --g_objects; }
  STDMETHODIMP_(LONG) Next() override { return ++value_; }

 private:
  LONG value_ = 0;
};

class Factory final : public Object<Factory, IClassFactory, IID_IClassFactory> {
 public:
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return hand_out(new Counter, iid, out);
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    g_locks += lock ? 1 : -1;
    return S_OK;
  }
};

}  // namespace

extern "C" DECLSPEC_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_TestCounter) return CLASS_E_CLASSNOTAVAILABLE;
  return hand_out(new Factory, iid, out);
}

extern "C" DECLSPEC_EXPORT HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

extern "C" DECLSPEC_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) note("attach");
  if (reason == DLL_PROCESS_DETACH) note("detach");
  return TRUE;
}
