// Whole files of the machine's drive read and written through the Windows
// file calls, so Windows paths work.
#pragma once

#include <string>
#include <vector>

namespace wavfile {

// False with `error` set ("PATH: cannot be opened (error N)").
bool read_drive_file(const std::string& path, std::vector<char>& bytes, std::string& error);
bool write_drive_file(const std::string& path, const void* bytes, size_t size, std::string& error);

}  // namespace wavfile
