/*
 * Turns folder lists and file names into resolved regular files. find_in joins each folder with
 * the name and hands the result to existing_file, which resolves it and sorts failures into error
 * codes. path_folders and program_folder yield folders in the form find_in accepts, with or
 * without a trailing separator.
 */
#include "search.h"

#include <sys/stat.h>

#include <filesystem>

#include "environment.h"

namespace k32 {

std::string program_path() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  auto w = windows_path(exe);
  return w ? *w : exe.string();
}

std::optional<std::string> program_folder() {
  std::string exe = program_path();
  if (!exe.starts_with("C:\\")) return std::nullopt;
  return exe.substr(0, exe.find_last_of('\\'));
}

std::vector<std::string> path_folders() {
  std::vector<std::string> out;
  auto path = environment_variable("Path");
  if (!path) return out;
  size_t b = 0;
  while (b <= path->size()) {
    size_t e = path->find(';', b);
    // The last entry has no semicolon after it, so it runs to the end of the string; b then
    // becomes size + 1, which ends the loop.
    if (e == std::string::npos) e = path->size();
    if (e > b) out.push_back(path->substr(b, e - b));
    b = e + 1;
  }
  return out;
}

std::optional<Resolved> existing_file(const std::string& file, DWORD* error) {
  DWORD e = 0;
  auto r = resolve(file, &e);
  struct stat st;
  if (r && !r->exists) e = r->parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  // A folder or device exists but cannot serve as the file, so it is reported as denied, not
  // missing.
  if (r && r->exists && (::stat(r->host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) e = ERROR_ACCESS_DENIED;
  if (e) {
    if (error) *error = e;
    return std::nullopt;
  }
  return r;
}

std::optional<Resolved> find_in(const std::vector<std::string>& folders, const std::string& file) {
  for (const auto& folder : folders) {
    if (folder.empty()) continue;
    std::string candidate = folder;
    if (candidate.back() != '\\' && candidate.back() != '/') candidate += '\\';
    if (auto r = existing_file(candidate + file)) return r;
  }
  return std::nullopt;
}

}  // namespace k32
