// COM for in-process servers: a thread starts and ends COM with CoInitialize
// and CoUninitialize; CoGetClassObject finds a class's library through HKCR
// "CLSID\{...}\InprocServer32", loads it once and asks its DllGetClassObject;
// the libraries stay loaded until CoFreeUnusedLibraries finds that their
// DllCanUnloadNow answers S_OK, or the last CoUninitialize of the process.
#include <objbase.h>
#include <windows.h>

#include <strings.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct ServerLibrary {
  std::string path;  // as registered
  HMODULE module = nullptr;
  LPFNGETCLASSOBJECT get_class_object = nullptr;
  LPFNCANUNLOADNOW can_unload_now = nullptr;
};

struct Com {
  std::mutex mutex;
  int threads = 0;  // threads that have COM started
  std::vector<ServerLibrary> libraries;
};

Com& com() {
  static Com* c = new Com;
  return *c;
}

thread_local int t_init_count = 0;

std::string narrow_guid(REFCLSID clsid) {
  OLECHAR wide[GUID_STRING_CHARS];
  StringFromGUID2(clsid, wide, GUID_STRING_CHARS);
  std::string text;
  for (int i = 0; wide[i]; ++i) text.push_back(static_cast<char>(wide[i]));
  return text;
}

// The library path of a class's in-process server; false when it has none.
bool registered_server(REFCLSID clsid, std::string& path) {
  std::string key = "CLSID\\" + narrow_guid(clsid) + "\\InprocServer32";
  HKEY h;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  char value[MAX_PATH + 1] = {};
  DWORD type = 0, size = MAX_PATH;
  LONG e = RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(h);
  if (e != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) return false;
  value[std::min<DWORD>(size, MAX_PATH)] = 0;
  path = value;
  if (type == REG_EXPAND_SZ) {
    char expanded[MAX_PATH + 1];
    DWORD n = ExpandEnvironmentStringsA(value, expanded, sizeof expanded);
    if (n == 0 || n > sizeof expanded) return false;
    path = expanded;
  }
  return !path.empty();
}

// The loaded library of `path`, loading it the first time.
HRESULT server_library(const std::string& path, ServerLibrary& out) {
  Com& c = com();
  for (auto& lib : c.libraries)
    if (strcasecmp(lib.path.c_str(), path.c_str()) == 0) {
      out = lib;
      return S_OK;
    }
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return CO_E_DLLNOTFOUND;
  ServerLibrary lib;
  lib.path = path;
  lib.module = module;
  lib.get_class_object = reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  lib.can_unload_now = reinterpret_cast<LPFNCANUNLOADNOW>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  if (!lib.get_class_object) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  c.libraries.push_back(lib);
  out = lib;
  return S_OK;
}

// Frees the libraries that say they can go (all of them when `all`).
void free_libraries(bool all) {
  std::vector<HMODULE> unload;
  {
    Com& c = com();
    std::lock_guard lock(c.mutex);
    for (auto it = c.libraries.begin(); it != c.libraries.end();) {
      if (all || (it->can_unload_now && it->can_unload_now() == S_OK)) {
        unload.push_back(it->module);
        it = c.libraries.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (HMODULE m : unload) FreeLibrary(m);
}

}  // namespace

extern "C" {

HRESULT CoInitializeEx(LPVOID, DWORD) {
  if (t_init_count++ > 0) return S_FALSE;
  Com& c = com();
  std::lock_guard lock(c.mutex);
  ++c.threads;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_init_count == 0) return;
  if (--t_init_count > 0) return;
  bool last;
  {
    Com& c = com();
    std::lock_guard lock(c.mutex);
    last = --c.threads == 0;
  }
  // With the process's last apartment gone every server library goes.
  if (last) free_libraries(true);
}

HRESULT OleInitialize(LPVOID reserved) { return CoInitialize(reserved); }
void OleUninitialize() { CoUninitialize(); }

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID iid, LPVOID* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (t_init_count == 0) return CO_E_NOTINITIALIZED;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string path;
  if (!registered_server(clsid, path)) return REGDB_E_CLASSNOTREG;
  ServerLibrary lib;
  {
    Com& c = com();
    std::lock_guard lock(c.mutex);
    if (HRESULT hr = server_library(path, lib); FAILED(hr)) return hr;
  }
  return lib.get_class_object(clsid, iid, out);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, iid, out);
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() { free_libraries(false); }

}  // extern "C"
