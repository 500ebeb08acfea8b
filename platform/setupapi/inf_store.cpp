// SetupCopyOEMInfW: the system's INF store, <Windows>\inf. A package's INF
// is copied in as oemN.inf (the lowest free N) with its oemN.pnf beside it,
// which records the folder the INF came from (where its files are copied
// from at installation). An INF already in the store with the same content
// gives the existing name.
#include <setupapi.h>

#include <fstream>
#include <iterator>

#include "device_tree.h"
#include "handles.h"
#include "inf_file.h"
#include "inf_store.h"
#include "machine.h"
#include "paths.h"
#include "wide.h"

namespace setup {
namespace {

std::optional<std::string> read_all(const std::filesystem::path& host) {
  std::ifstream in(host, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string folder_of(const std::string& windows_path) {
  size_t cut = windows_path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : windows_path.substr(0, cut);
}

}  // namespace

std::optional<std::string> copy_into_store(const std::string& source, DWORD* error) {
  auto src = k32::resolve(source, error);
  if (!src) return std::nullopt;
  std::error_code ec;
  if (!src->exists || !std::filesystem::is_regular_file(src->host, ec)) {
    *error = ERROR_FILE_NOT_FOUND;
    return std::nullopt;
  }
  auto text = read_all(src->host);
  if (!text || !InfFile::load(src->host)) {
    *error = ERROR_INVALID_DATA;  // not an INF
    return std::nullopt;
  }
  auto store = k32::host_path(kInfFolder, error);
  if (!store) return std::nullopt;
  std::filesystem::create_directories(*store, ec);
  for (unsigned n = 0;; ++n) {
    std::string name = "oem" + std::to_string(n);
    std::string windows = std::string(kInfFolder) + "\\" + name + ".inf";
    auto target = k32::resolve(windows, error);
    if (!target) return std::nullopt;
    if (target->exists) {
      if (read_all(target->host) == text) return windows;
      continue;
    }
    std::ofstream out(target->host, std::ios::binary);
    out << *text;
    if (!out.flush()) {
      *error = ERROR_WRITE_FAULT;
      return std::nullopt;
    }
    auto pnf = k32::host_path(std::string(kInfFolder) + "\\" + name + ".pnf", error);
    if (pnf) std::ofstream(*pnf, std::ios::binary) << "SourcePath=" << folder_of(src->windows) << "\r\n";
    return windows;
  }
}

std::string source_folder(const std::string& inf_windows_path) {
  std::string folder = folder_of(inf_windows_path);
  if (!machine::iequals(folder, kInfFolder)) return folder;
  std::string pnf = inf_windows_path.substr(0, inf_windows_path.size() - 4) + ".pnf";
  if (auto host = k32::host_path(pnf))
    if (auto text = read_all(*host); text && text->rfind("SourcePath=", 0) == 0) {
      std::string path = text->substr(11);
      while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
      return path;
    }
  return folder;
}

}  // namespace setup

using k32::fail;

extern "C" {

BOOL WINAPI SetupCopyOEMInfW(PCWSTR source, PCWSTR, DWORD media_type, DWORD copy_style, PWSTR destination,
                             DWORD destination_size, PDWORD required, PWSTR* component) {
  if (!source || (destination_size && !destination)) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (media_type > SPOST_URL) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (copy_style & ~(SP_COPY_NOOVERWRITE | SP_COPY_OEMINF_CATALOG_ONLY)) return fail(ERROR_INVALID_FLAGS, FALSE);
  if (setup::faults().copy_oem_inf) return fail(ERROR_ACCESS_DENIED, FALSE);
  DWORD error = 0;
  auto copied = setup::copy_into_store(k32::narrow(source), &error);
  if (!copied) return fail(error, FALSE);
  std::u16string wide = k32::widen(*copied);
  if (required) *required = static_cast<DWORD>(wide.size() + 1);
  if (destination) {
    if (destination_size <= wide.size()) return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    k32::copy_out_wide(wide, destination, destination_size);
    if (component) *component = destination + wide.rfind(u'\\') + 1;
  }
  return TRUE;
}

}  // extern "C"
