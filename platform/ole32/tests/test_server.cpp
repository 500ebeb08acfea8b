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

class Counter final : public ITestCounter {
 public:
  Counter() { ++g_objects; }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITestCounter) {
      *out = static_cast<ITestCounter*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = --refs_;
    if (n == 0) {
      delete this;
      --g_objects;
    }
    return n;
  }
  STDMETHODIMP_(LONG) Next() override { return ++value_; }

 private:
  std::atomic<ULONG> refs_{0};
  LONG value_ = 0;
};

class Factory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* c = new Counter;
    c->AddRef();
    HRESULT hr = c->QueryInterface(iid, out);
    c->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    g_locks += lock ? 1 : -1;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{0};
};

}  // namespace

extern "C" DECLSPEC_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_TestCounter) return CLASS_E_CLASSNOTAVAILABLE;
  auto* f = new Factory;
  f->AddRef();
  HRESULT hr = f->QueryInterface(iid, out);
  f->Release();
  return hr;
}

extern "C" DECLSPEC_EXPORT HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

extern "C" DECLSPEC_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) note("attach");
  if (reason == DLL_PROCESS_DETACH) note("detach");
  return TRUE;
}
