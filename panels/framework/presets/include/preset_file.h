// Preset files (*.prs, and the default presets file "Defaults.apf"): every
// device's and type's presets of the store as text, written by the export
// and merged back into the store by the import.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preset_store.h"

namespace presets {

// Where the export's and the import's progress lines go (the log window).
using LogSink = std::function<void(const std::string& line)>;

inline constexpr char kImportCaption[] = "Import";
inline constexpr char kDefaultsFileName[] = "Defaults.apf";
inline constexpr char kSettingsKey[] = "SOFTWARE\\Quenalto\\Settings\\";

// The export's banner: eleven lines of 67 characters.
extern const char* const kBanner[11];

// The file text of the whole store. Logs as it goes and returns the number
// of presets written in *count.
std::string ExportPresets(const LogSink& log, int* count = nullptr);

struct ImportResult {
  int imported = 0;
  int errors = 0;
};

// Merges a file's text into the store. Every error is counted and, when
// `error` is given, shown through it (caption kImportCaption); the log gets
// the lines read and, when `totals` is set, the totals at the end.
ImportResult ImportPresets(std::string_view text, const LogSink& log, const MessageSink& error, bool totals);

// A file of the machine's drive C: read whole or written whole.
std::optional<std::string> ReadWholeFile(const std::string& windows_path);
bool WriteWholeFile(const std::string& windows_path, std::string_view text);

// The folder the package was installed in (HKLM Settings "Path"), if known.
std::optional<std::string> InstallFolder();

// Imports "Defaults.apf" of the install folder silently. False when there is
// no such file. (A file of that name in the current folder is not taken: a
// program may be started in any folder, and the store is the machine's.)
bool LoadDefaultsFile();

}  // namespace presets
