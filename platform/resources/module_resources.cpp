/*
 * Keeps one process-wide list of resource blocks and answers lookups from it by module.
 * resources_register_block, run at load time, works out which file holds a block and appends it
 * unparsed. A lookup turns the module handle into a file path, picks the blocks recorded under
 * that path, or the program's, and parses each on first use while holding the registry's mutex.
 * Results are pointers and spans into the registered bytes, so those must stay mapped while
 * callers use them.
 */
#include "module_resources.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine.h"
#include "paths.h"
#include "winuser.h"

namespace resources {
namespace {

namespace fs = std::filesystem;

struct Block {
  const uint8_t* data = nullptr;
  size_t size = 0;
  fs::path object;    // the program or library holding it
  bool program = false;
  bool opened = false;
  std::optional<Directory> directory;
};

// Blocks sit behind unique_ptr because directories_of hands out pointers into them that outlive
// the lock; a growing vector moves the pointers, not the blocks.
struct Registry {
  std::mutex mutex;
  std::vector<std::unique_ptr<Block>> blocks;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: libraries may unload after exit begins
  return *r;
}

// Both sides of a path comparison go through here, so a symlink and its target match; a path that
// cannot be resolved is kept as given.
fs::path canonical_or_same(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p : c;
}

const fs::path& program_file() {
  static const fs::path p = canonical_or_same("/proc/self/exe");
  return p;
}

// The host file of a module handle, or empty when it names none.
fs::path module_file(HMODULE module) {
  char name[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(module, name, sizeof name);
  if (n == 0 || n >= sizeof name) return {};
  if (auto host = k32::host_path(name)) return canonical_or_same(*host);
  return canonical_or_same(name);  // a program of the host, by its own path
}

bool is_program(HMODULE module) { return module == nullptr || module == GetModuleHandleA(nullptr); }

}  // namespace

std::optional<Name> name_from(LPCSTR name) {
  if (name == nullptr) return std::nullopt;
  if (IS_INTRESOURCE(name)) {
    auto id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
    if (id == 0) return std::nullopt;
    return Name::id(id);
  }
  // Reading at most 256 bytes is enough to tell a 255-byte name from one too long.
  size_t length = strnlen(name, kMaxNameLength + 1);
  if (length == 0 || length > kMaxNameLength) return std::nullopt;
  if (name[0] == '#') {
    char* end = nullptr;
    unsigned long id = std::strtoul(name + 1, &end, 10);
    // "#139" becomes ordinal 139; "#0", "#70000" and "#12x" fail here and stay string names.
    if (end != name + 1 && *end == 0 && id >= 1 && id <= 65535) return Name::id(static_cast<uint16_t>(id));
  }
  return Name::string(std::string_view(name, length));
}

std::vector<const Directory*> directories_of(HMODULE module, DWORD* error) {
  std::vector<const Directory*> out;
  auto set = [&](DWORD e) {
    if (error) *error = e;
    return out;
  };
  bool program = is_program(module);
  fs::path file;
  if (!program) {
    file = module_file(module);
    if (file.empty()) return set(ERROR_MOD_NOT_FOUND);
    program = file == program_file();
  }
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto& b : r.blocks) {
    if (program ? !b->program : b->object != file) continue;
    if (!b->opened) {
      std::string why;
      b->directory = Directory::open(std::span(b->data, b->size), &why);
      // Set even when parsing fails, so a damaged block is logged once and skipped afterwards.
      b->opened = true;
      if (!b->directory) machine::log("resources", "the resources of " + b->object.string() + " are damaged: " + why);
    }
    if (b->directory) out.push_back(&*b->directory);
  }
  if (out.empty()) return set(ERROR_RESOURCE_DATA_NOT_FOUND);
  return out;
}

const Directory* directory_of(HMODULE module, DWORD* error) {
  std::vector<const Directory*> all = directories_of(module, error);
  return all.empty() ? nullptr : all.front();
}

std::optional<std::span<const uint8_t>> find(HMODULE module, uint16_t type, const Name& name, DWORD* error) {
  DWORD local = 0;
  DWORD* e = error ? error : &local;
  std::vector<const Directory*> all = directories_of(module, e);
  if (all.empty()) return std::nullopt;
  bool type_seen = false;
  for (const Directory* d : all) {
    if (const Entry* entry = d->find(type, name)) return entry->data;
    // One block with the type, whichever it is, makes the error a missing name rather than a
    // missing type.
    type_seen = type_seen || d->has_type(type);
  }
  *e = type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
  return std::nullopt;
}

}  // namespace resources

extern "C" void resources_register_block(const void* block, size_t size) {
  using namespace resources;
  if (block == nullptr) return;
  auto b = std::make_unique<Block>();
  b->data = static_cast<const uint8_t*>(block);
  b->size = size;
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(block, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) && info.dli_fname && info.dli_fname[0])
    b->object = canonical_or_same(info.dli_fname);
  // The program's own block: its name as the loader knows it is the program's
  // first argument, which for a program started by CreateProcessA is a Windows path.
  static void* const program_map = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
  // dladdr1 gives the block's link map, and glibc's dlopen handle is a link map too, so the two
  // pointers compare even when the paths differ. A block with no known file counts as the
  // program's.
  b->program = b->object.empty() || b->object == program_file() || (map && map == program_map);
  if (b->program) b->object = program_file();
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.blocks.push_back(std::move(b));
}
