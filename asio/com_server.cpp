// The library's COM exports: the class table of its one class, the class
// factory, DllGetClassObject, DllCanUnloadNow and the entry point.
#include "com_server.h"

#include <windows.h>

#include <new>

#include "asio_driver.h"

namespace quenasio {

namespace {

// Counts ComUnknown objects from constructor to destructor. Together with the lock count it
// decides whether DllCanUnloadNow lets the library go.
std::atomic<long> g_live_objects{0};
std::atomic<long> g_server_locks{0};

struct ClassEntry {
  const char* name;
  CLSID clsid;
  ComUnknown* (*create)(IUnknown* outer, HRESULT* result);
  void (*attach)(bool attach);  // at process attach (true) and detach (false); may be null
};

// A row here is all DllGetClassObject needs to serve a class. A factory keeps a reference to its
// row, so the table must outlive the factories.
const ClassEntry kClasses[] = {
    {"Direct Sound Audio", CLSID_QuenAsio, &AsioDriver::create_instance, nullptr},
};

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(const ClassEntry& entry) : entry_(entry) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const long n = --references_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An aggregate's outer object may only ask for the inner unknown.
    if (outer && iid != IID_IUnknown) return E_NOINTERFACE;
    HRESULT hr = S_OK;
    ComUnknown* object = entry_.create(outer, &hr);
    if (!object) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    // A new object's count starts at zero, so it is held across the query. When the query succeeds
    // the count goes 1, 2, 1 and the caller owns the last reference; when it fails the count goes
    // 1, 0 and the release deletes the object.
    object->NonDelegatingAddRef();
    hr = object->NonDelegatingQueryInterface(iid, out);
    object->NonDelegatingRelease();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    // The count belongs to the library and not to this factory, so a lock outlives the factory
    // that took it.
    ComUnknown::lock_server(lock != FALSE);
    return S_OK;
  }

 private:
  const ClassEntry& entry_;
  std::atomic<long> references_{0};
};

}  // namespace

// Without an outer object the controlling unknown is the object's own inner one, so the same
// delegating calls serve both cases.
ComUnknown::ComUnknown(const char* name, IUnknown* outer) : name_(name), outer_(outer ? outer : &inner_) {
  ++g_live_objects;
}

ComUnknown::~ComUnknown() { --g_live_objects; }

HRESULT ComUnknown::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Gives out the inner unknown and not the controlling one: an outer object needs a pointer with
  // the object's own count and queries, or its calls would come straight back to it.
  if (iid == IID_IUnknown) {
    *out = &inner_;
    NonDelegatingAddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG ComUnknown::NonDelegatingAddRef() {
  const long n = ++references_;
  return static_cast<ULONG>(n < 1 ? 1 : n);
}

ULONG ComUnknown::NonDelegatingRelease() {
  const long n = --references_;
  // The count is a member and is gone after the delete, so the result is a constant.
  if (n == 0) {
    delete this;
    return 0;
  }
  return static_cast<ULONG>(n < 0 ? 0 : n);
}

long ComUnknown::live_objects() { return g_live_objects; }
void ComUnknown::lock_server(bool lock) { g_server_locks += lock ? 1 : -1; }
long ComUnknown::server_locks() { return g_server_locks; }

namespace {
HINSTANCE g_module = nullptr;
DWORD g_platform_id = 1;
}  // namespace

}  // namespace quenasio

using namespace quenasio;

extern "C" {

DECLSPEC_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  for (const auto& entry : kClasses) {
    if (entry.clsid != clsid) continue;
    auto* factory = new (std::nothrow) ClassFactory(entry);
    if (!factory) return E_OUTOFMEMORY;
    // The count starts at zero. This first reference passes to the caller, whose Release deletes
    // the factory if no other is held.
    factory->AddRef();
    *out = static_cast<IClassFactory*>(factory);
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

DECLSPEC_EXPORT HRESULT DllCanUnloadNow() {
  return ComUnknown::server_locks() > 0 || ComUnknown::live_objects() > 0 ? S_FALSE : S_OK;
}

DECLSPEC_EXPORT BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Turns off the calls for thread attach and detach, for which there is no work below.
    DisableThreadLibraryCalls(instance);
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    g_platform_id = GetVersionExA(&version) ? version.dwPlatformId : 1;
    g_module = instance;
    for (const auto& entry : kClasses)
      if (entry.attach) entry.attach(true);
  } else if (reason == DLL_PROCESS_DETACH) {
    for (const auto& entry : kClasses)
      if (entry.attach) entry.attach(false);
  }
  return TRUE;
}

}  // extern "C"
