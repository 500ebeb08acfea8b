// Where Windows looks for a program or library named without a folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "paths.h"

namespace k32 {

// The running program's file: its Windows path when it lies in drive_c,
// else its host path.
std::string program_path();
// The Windows folder of the running program; nullopt when it runs from outside drive_c.
std::optional<std::string> program_folder();
// The folders of the Windows Path variable, in order.
std::vector<std::string> path_folders();
// The first folder holding the regular file `file`.
std::optional<Resolved> find_in(const std::vector<std::string>& folders, const std::string& file);
// `file` (a Windows path, relative ones against the current directory) when it is a regular file.
std::optional<Resolved> existing_file(const std::string& file, DWORD* error = nullptr);

}  // namespace k32
