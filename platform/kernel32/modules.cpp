// LoadLibraryA and the module calls. A ".dll" of drive C: is a shared
// library built for this system; loading it maps it with dlopen and runs its
// own exported entry point: DllMain, or DllEntryPoint for a library that
// names its entry so. Libraries that come in with it (its DT_NEEDED) and
// export a DllMain of their own become modules too, attached before it and
// detached after it, as the imports of a DLL are.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "environment.h"
#include "handles.h"
#include "machine.h"
#include "paths.h"
#include "search.h"

namespace k32 {
namespace fs = std::filesystem;

namespace {

// The running program's module handle, where Windows loads an .exe.
constexpr uint32_t kProgramModule = 0x00400000;
constexpr uint32_t kFirstModule = 0x10000000;
constexpr uint32_t kModuleStride = 0x00010000;

struct Module {
  uint32_t handle = 0;
  void* library = nullptr;
  link_map* map = nullptr;
  std::string file_name;  // what GetModuleFileNameA reports
  fs::path host;          // canonical
  std::string base;       // lower-case "name.dll"
  int references = 0;
  PDLLMAIN entry = nullptr;
  std::vector<uint32_t> dependencies;  // released with this module
};

struct Loader {
  std::recursive_mutex mutex;  // held across DllMain calls, as the loader lock is
  std::map<uint32_t, Module> modules;
  uint32_t next = kFirstModule;
};

Loader& loader() {
  static Loader* l = new Loader;
  return *l;
}

HMODULE as_hmodule(uint32_t v) { return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(v)); }

uint32_t handle_value(HMODULE h) {
  auto v = reinterpret_cast<uintptr_t>(h);
  return v > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(v);
}

bool has_separator(std::string_view s) { return s.find_first_of("\\/:") != std::string_view::npos; }

std::string last_component(std::string_view s) {
  size_t cut = s.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? s : s.substr(cut + 1));
}

// A name without an extension means "name.dll"; a trailing dot means no extension.
std::string with_extension(std::string_view name) {
  std::string n(name);
  std::string last = last_component(n);
  if (!last.empty() && last.back() == '.') {
    n.pop_back();
  } else if (last.find('.') == std::string::npos) {
    n += ".dll";
  }
  return n;
}

// The module name for a library the dynamic linker found: "libquenthk.so" -> "quenthk.dll".
std::string module_base(const fs::path& host) {
  std::string name = machine::lower(host.filename().string());
  if (name.starts_with("lib") && name.ends_with(".so")) return name.substr(3, name.size() - 6) + ".dll";
  return name;
}

// Windows' search for a module named without a folder: the program's folder,
// the system folder, the Windows folder, the current folder, then Path.
std::optional<Resolved> find_library(const std::string& file) {
  if (has_separator(file)) return existing_file(file);
  std::vector<std::string> folders;
  if (auto f = program_folder()) folders.push_back(*f);
  folders.push_back(kSystemDirectory);
  folders.push_back(kWindowsDirectory);
  folders.push_back(current_directory());
  for (auto& f : path_folders()) folders.push_back(f);
  return find_in(folders, file);
}

bool is_elf(const fs::path& host) {
  std::ifstream in(host, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  return in && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

link_map* map_of(void* library) {
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

// A symbol the library itself defines; dlsym alone would also find its dependencies'.
void* own_symbol(void* library, link_map* map, const char* name) {
  void* p = dlsym(library, name);
  if (!p) return nullptr;
  Dl_info info;
  link_map* owner = nullptr;
  if (!dladdr1(p, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != map) return nullptr;
  return p;
}

// The library's entry point, by either of the names it may export.
PDLLMAIN entry_point(void* library, link_map* map) {
  for (const char* name : {"DllMain", "DllEntryPoint"})
    if (void* p = own_symbol(library, map, name)) return reinterpret_cast<PDLLMAIN>(p);
  return nullptr;
}

std::vector<link_map*> loaded_objects() {
  std::vector<link_map*> out;
  void* self = dlopen(nullptr, RTLD_NOW);
  for (link_map* m = self ? map_of(self) : nullptr; m; m = m->l_next) out.push_back(m);
  if (self) dlclose(self);
  return out;
}

Module* find_loaded(Loader& l, const std::function<bool(const Module&)>& match) {
  for (auto& [h, m] : l.modules)
    if (match(m)) return &m;
  return nullptr;
}

void unload(Loader& l, uint32_t handle);

void release(Loader& l, uint32_t handle) {
  auto it = l.modules.find(handle);
  if (it == l.modules.end()) return;
  if (--it->second.references == 0) unload(l, handle);
}

void unload(Loader& l, uint32_t handle) {
  auto it = l.modules.find(handle);
  if (it == l.modules.end()) return;
  Module m = it->second;
  if (m.entry) m.entry(as_hmodule(m.handle), DLL_PROCESS_DETACH, nullptr);
  l.modules.erase(handle);
  for (auto dep = m.dependencies.rbegin(); dep != m.dependencies.rend(); ++dep) release(l, *dep);
  dlclose(m.library);
}

uint32_t new_handle(Loader& l) {
  while (l.modules.count(l.next)) l.next += kModuleStride;
  uint32_t h = l.next;
  l.next = l.next >= 0x7FFF0000u ? kFirstModule : l.next + kModuleStride;
  return h;
}

// Makes a module of a library the dynamic linker brought in, when it has a
// DllMain of its own; returns its handle, 0 when it has none.
uint32_t adopt_dependency(Loader& l, link_map* map) {
  if (!map->l_name || !*map->l_name) return 0;
  void* library = dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
  if (!library) return 0;
  auto entry = entry_point(library, map);
  if (!entry) {
    dlclose(library);
    return 0;
  }
  Module m;
  m.handle = new_handle(l);
  m.library = library;
  m.map = map;
  m.host = map->l_name;
  auto w = windows_path(m.host);
  m.file_name = w ? *w : m.host.string();
  m.base = module_base(m.host);
  m.references = 1;
  m.entry = entry;
  l.modules[m.handle] = m;
  return m.handle;
}

void log_loader(const std::string& text) {
  if (machine::root().empty()) return;
  machine::log("loader", text);
}

// Runs `then(loader, handle)` under the loader's lock when `module` names a
// loaded module, failing with `unknown` when it names none; the program's own
// module needs nothing done.
template <class F>
BOOL with_module(HMODULE module, DWORD unknown, F then) {
  uint32_t h = handle_value(module);
  if (h == kProgramModule) return TRUE;
  auto& l = loader();
  std::lock_guard lock(l.mutex);
  if (!l.modules.count(h)) return fail(unknown, FALSE);
  then(l, h);
  return TRUE;
}

}  // namespace

}  // namespace k32

using k32::fail;

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR name) {
  if (!name || !*name) return fail(ERROR_INVALID_PARAMETER, static_cast<HMODULE>(nullptr));
  std::string file = k32::with_extension(name);
  auto& l = k32::loader();
  std::lock_guard lock(l.mutex);

  std::string base = machine::lower(k32::last_component(file));
  if (!k32::has_separator(file)) {
    if (auto* m = k32::find_loaded(l, [&](const k32::Module& m) { return m.base == base; })) {
      ++m->references;
      return k32::as_hmodule(m->handle);
    }
  }
  auto found = k32::find_library(file);
  if (!found) return fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
  std::error_code ec;
  auto host = std::filesystem::canonical(found->host, ec);
  if (ec) return fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
  if (auto* m = k32::find_loaded(l, [&](const k32::Module& m) { return m.host == host; })) {
    ++m->references;
    return k32::as_hmodule(m->handle);
  }
  if (!k32::is_elf(host)) return fail(ERROR_BAD_EXE_FORMAT, static_cast<HMODULE>(nullptr));

  auto before = k32::loaded_objects();
  void* library = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    k32::log_loader("LoadLibrary " + found->windows + ": " + (why ? why : "cannot be loaded"));
    return fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
  }
  k32::Module m;
  m.library = library;
  m.map = k32::map_of(library);
  m.host = host;
  m.file_name = found->windows;
  m.base = base;
  m.references = 1;
  m.entry = k32::entry_point(library, m.map);
  m.handle = k32::new_handle(l);

  // Libraries that arrived with this one, deepest first.
  std::set<link_map*> old(before.begin(), before.end());
  auto after = k32::loaded_objects();
  for (auto it = after.rbegin(); it != after.rend(); ++it) {
    if (old.count(*it) || *it == m.map) continue;
    if (uint32_t dep = k32::adopt_dependency(l, *it)) m.dependencies.push_back(dep);
  }
  l.modules[m.handle] = m;

  auto refused = [&]() {
    k32::log_loader("LoadLibrary " + found->windows + ": DllMain refused the process attach");
    return fail(ERROR_DLL_INIT_FAILED, static_cast<HMODULE>(nullptr));
  };
  // A refusal unloads everything: whatever was attached is detached (the
  // refusing module included, as Windows does), in reverse order.
  for (size_t i = 0; i < m.dependencies.size(); ++i) {
    if (l.modules[m.dependencies[i]].entry(k32::as_hmodule(m.dependencies[i]), DLL_PROCESS_ATTACH, nullptr))
      continue;
    for (size_t j = i + 1; j < m.dependencies.size(); ++j) l.modules[m.dependencies[j]].entry = nullptr;
    l.modules[m.handle].entry = nullptr;
    k32::release(l, m.handle);
    return refused();
  }
  if (m.entry && !m.entry(k32::as_hmodule(m.handle), DLL_PROCESS_ATTACH, nullptr)) {
    k32::release(l, m.handle);
    return refused();
  }
  return k32::as_hmodule(m.handle);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  return k32::with_module(module, ERROR_MOD_NOT_FOUND, [](k32::Loader& l, uint32_t h) { k32::release(l, h); });
}

// Modules get no thread attach or detach calls here, so there is nothing to
// switch off; a handle that names no module is refused as Windows does.
BOOL WINAPI DisableThreadLibraryCalls(HMODULE module) {
  return k32::with_module(module, ERROR_INVALID_HANDLE, [](k32::Loader&, uint32_t) {});
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  if (reinterpret_cast<uintptr_t>(name) <= 0xFFFF) return fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
  uint32_t h = k32::handle_value(module);
  void* p = nullptr;
  if (h == k32::kProgramModule) {
    void* self = dlopen(nullptr, RTLD_NOW);
    if (self) {
      p = k32::own_symbol(self, k32::map_of(self), name);
      dlclose(self);
    }
  } else {
    auto& l = k32::loader();
    std::lock_guard lock(l.mutex);
    auto it = l.modules.find(h);
    if (it == l.modules.end()) return fail(ERROR_MOD_NOT_FOUND, static_cast<FARPROC>(nullptr));
    p = k32::own_symbol(it->second.library, it->second.map, name);
  }
  if (!p) return fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
  return reinterpret_cast<FARPROC>(p);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (!name) return k32::as_hmodule(k32::kProgramModule);
  std::string file = k32::with_extension(name);
  auto& l = k32::loader();
  std::lock_guard lock(l.mutex);
  bool by_path = k32::has_separator(file);
  std::string full;
  if (by_path) {
    auto fp = k32::full_path(file);
    if (!fp) return fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
    full = fp->text();
  }
  std::string base = machine::lower(k32::last_component(file));
  auto* m = k32::find_loaded(
      l, [&](const k32::Module& m) { return by_path ? machine::iequals(m.file_name, full) : m.base == base; });
  if (!m) {
    if (!by_path && machine::iequals(base, k32::last_component(k32::program_path())))
      return k32::as_hmodule(k32::kProgramModule);
    return fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
  }
  return k32::as_hmodule(m->handle);
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  uint32_t h = module ? k32::handle_value(module) : k32::kProgramModule;
  std::string path;
  if (h == k32::kProgramModule) {
    path = k32::program_path();
  } else {
    auto& l = k32::loader();
    std::lock_guard lock(l.mutex);
    auto it = l.modules.find(h);
    if (it == l.modules.end()) return fail(ERROR_MOD_NOT_FOUND, 0u);
    path = it->second.file_name;
  }
  if (!buffer || size == 0) return fail(ERROR_INSUFFICIENT_BUFFER, 0u);
  if (size <= path.size()) {
    // Too small: truncated and terminated, as Windows does it since XP.
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

}  // extern "C"
