// Writes the firmware image of every card family into a folder:
//   simfirmware_generate OUTPUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "firmware_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::error_code ec;
  // A folder that already exists is no error. The error_code form reports failure here instead of
  // throwing.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "%s: cannot create %s: %s\n", argv[0], dir.c_str(), ec.message().c_str());
    return 1;
  }
  for (auto family : sim::firmware::kFamilies) {
    // Default options with a fixed seed, so each run writes the same bytes.
    auto bytes = sim::firmware::to_bytes(sim::firmware::build_image(family));
    std::filesystem::path file = dir / std::string(sim::firmware::file_name(family));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a file that could not be opened, since the write then leaves the stream failed.
    // Exit code 1 means a file error, 2 a wrong call.
    if (!out) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
      return 1;
    }
  }
  return 0;
}
