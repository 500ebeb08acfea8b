// Resource scripts: the compiler either builds a block or stops with an
// error naming the line; nothing else may happen. The scripts may include
// fuzz.h and name fuzz.bmp and fuzz.ico, which lie beside them.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "script.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own with the files the scripts may name.
const fs::path& folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("script-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    for (const char* name : {"fuzz.h", "fuzz.bmp", "fuzz.ico"})
      fs::copy_file(fs::path(SCRIPT_FILES) / name, d / name, fs::copy_options::overwrite_existing);
    std::atexit([] { fs::remove_all(folder()); });
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path script = folder() / "fuzz.rsc";
  {
    std::ofstream out(script, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  rescomp::Compilation compilation;
  try {
    rescomp::compile_script(script, compilation);
    (void)compilation.block.finish();
  } catch (const rescomp::Error& e) {
    if (std::string(e.what()).find("fuzz.rsc:") == std::string::npos &&
        std::string(e.what()).find("fuzz.h:") == std::string::npos)
      std::abort();  // an error names the file and line
  }
  return 0;
}
