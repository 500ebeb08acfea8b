// The system's INF store, shared by SetupCopyOEMInf and driver installation.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace setup {

// Copies an INF into <Windows>\inf (or finds its identical copy there); its
// full Windows path, or nullopt with the Windows error.
std::optional<std::string> copy_into_store(const std::string& source, DWORD* error);
// Where the files of an INF are copied from: the INF's own folder, or for a
// copy in the store the folder its .pnf records.
std::string source_folder(const std::string& inf_windows_path);

}  // namespace setup
