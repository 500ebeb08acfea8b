/*
 * Turns the whole preset store into text and merges such text back. The export walks devices,
 * types and entries in a fixed order; the import feeds one line at a time to an Importer, whose
 * state decides which kind of line is due. The two must stay in step: the labels, the tab depth
 * and the one value group per line that the export writes are what the import relies on. Each
 * preset is stored as soon as its value is complete, so a later error does not undo it.
 */
#include "preset_file.h"

#include <windows.h>

#include <cstdio>

#include "preset_panel.h"
#include "preset_values.h"

namespace presets {

const char* const kBanner[11] = {
    "*****************!!!!!  A T T E N T I O N  !!!!!! *****************",
    "*                                                                 *",
    "* This file has been created automatically by exporting procedure *",
    "*        of some Control Panel for Quenalto's device              *",
    "*                                                                 *",
    "*           It can be imported by any Control Panel               *",
    "*     Don't edit this file. Use it for saving your own presets,   *",
    "*   restoration of settings data after reinstallation of OS and   *",
    "*         carrying of them from a computer to other one           *",
    "*                                                                 *",
    "*****************!!!!!  A T T E N T I O N  !!!!!! *****************",
};

namespace {

void Log(const LogSink& log, const std::string& line) {
  if (log) log(line);
}

// The entries an export writes: the stored count, but no further than the
// last entry that exists (a damaged count cannot make the file endless).
int ExportedCount(const RegistryKey& key) {
  int n = key.ReadCount().value_or(0);
  if (n <= 0) return 0;
  int last = 0;
  for (int i = 0; i < n; ++i) {
    if (key.ReadText(PresetNameKey(i)) || key.ReadText(PresetValueKey(i))) {
      // An entry counts when either its name or its value exists, so gaps before the last entry
      // stay and the indexes are kept. With entries 0 to 4 and a stored count of 1000000, the loop
      // stops at i = 100 and the result is 5.
      last = i + 1;
    } else if (i >= kMaxPresets) {
      break;
    }
  }
  return last;
}

}  // namespace

std::string ExportPresets(const LogSink& log, int* count) {
  std::string out;
  for (const char* line : kBanner) out += std::string(line) + "\n";
  int total = 0;
  for (const auto& device : kDeviceKeys) {
    RegistryKey device_key = RegistryKey::Open(DeviceKeyPath(device));
    if (!device_key.is_open()) continue;
    out += "\nDevice: " + device + "\n\n";
    Log(log, "");
    Log(log, "Device: " + device);
    for (const auto& type : kTypeKeys) {
      RegistryKey key = RegistryKey::Open(TypeKeyPath(device, type));
      if (!key.is_open()) continue;
      out += "\tPresets Type: " + type + "\n";
      Log(log, "\tPresets Type: " + type);
      int n = ExportedCount(key);
      out += "\t\tNOFPresets = " + std::to_string(n) + "\n\n";
      Log(log, "\t\tNOFPresets = " + std::to_string(n));
      for (int i = 0; i < n; ++i) {
        // An entry that cannot be read is written with an empty name or value.
        std::string name = key.ReadText(PresetNameKey(i)).value_or("");
        std::string value = key.ReadText(PresetValueKey(i)).value_or("");
        out += "\t\t\t" + PresetNameKey(i) + " = " + name + "\n";
        Log(log, "\t\t\t" + PresetNameKey(i) + " = " + name);
        out += "\t\t\t" + PresetValueKey(i) + " = \n";
        for (const auto& group : SplitPresetGroups(value)) {
          std::string text = group.back() == ';' ? group.substr(0, group.size() - 1) : group;
          out += "\t\t\t\t" + text + ";\n";
        }
        out += "\n";
        ++total;
      }
    }
  }
  Log(log, "Total exported records : " + std::to_string(total));
  Log(log, "");
  if (count) *count = total;
  return out;
}

namespace {

// The device names the importer takes, in the order it looks for them.
const char* const kImportDevices[] = {"Quen Alto ", "Quen Alto+", "Vir Duo", "Quen Sola", "Kappa", "Nova_A"};

// A decimal number as "%d" reads it: blanks, a sign, digits.
std::optional<int> LeadingNumber(std::string_view s) {
  size_t p = 0;
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  if (p >= s.size() || s[p] < '0' || s[p] > '9') return std::nullopt;
  long long v = 0;
  for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p) {
    v = v * 10 + (s[p] - '0');
    // Checked after each digit, so v cannot overflow however long the number is. The limit applies
    // before the sign, so 2147483647 and -2147483647 are taken and -2147483648 is not.
    if (v > 0x7fffffff) return std::nullopt;
  }
  return static_cast<int>(negative ? -v : v);
}

bool Contains(std::string_view line, std::string_view what) { return line.find(what) != std::string_view::npos; }

// A state machine over the lines of one file. stage_ is the step reached: 0 no device, 1 a type is
// due, 2 its count, 3 a preset's name, 4 its value header, 5 the value's lines. The flags say
// which kinds of line are looked for at all, a wider set than what is due, so a line out of turn
// can be reported. Lines that match nothing, such as the banner, are ignored.
class Importer {
 public:
  Importer(const LogSink& log, const MessageSink& error) : log_(log), error_(error) {}

  void Line(std::string_view line) {
    if (Contains(line, "Device:")) return DeviceLine(line);
    if (device_open_ && Contains(line, "Presets Type:")) return TypeLine(line);
    if (nofp_ && Contains(line, "NOFPresets =")) return CountLine(line);
    if (name_) {
      // The blank after the key keeps "Presets1 " from matching "Presets1Value" or "Presets10".
      std::string key = PresetNameKey(i_) + " ";
      if (size_t at = line.find(key); at != std::string_view::npos) return NameLine(line, at + key.size());
    }
    if (header_ && Contains(line, PresetValueKey(i_) + " =")) return HeaderLine();
    if (values_ && line.find_first_of(",;") != std::string_view::npos) return ValueLine(line);
  }

  ImportResult result() const { return result_; }

 private:
  void Error(const char* text) {
    ++result_.errors;
    if (error_) error_(text, kImportCaption);
  }
  void Block() { nofp_ = name_ = header_ = values_ = false; }
  // Returns to waiting for a type line; with the flags cleared, whatever is left of the current
  // type is skipped without further errors.
  void EndType() {
    stage_ = 1;
    Block();
  }

  void DeviceLine(std::string_view line) {
    Log(log_, std::string(line));
    // A device may start only when the previous type is finished. The error does not stop the new
    // device from being taken, if its name is known.
    if (stage_ > 1) {
      Error("Unexpected device name");
      Block();
      device_open_ = false;
    }
    for (const char* device : kImportDevices) {
      if (!Contains(line, device)) continue;
      device_ = device;
      device_open_ = true;
      stage_ = 1;
      Block();
      return;
    }
    Error("Unknown device name");
    device_open_ = false;
    stage_ = 0;
    Block();
  }

  void TypeLine(std::string_view line) {
    Log(log_, std::string(line));
    replaced_ = added_ = 0;
    if (stage_ != 1) Error("Unexpected Presets Type");
    for (const auto& type : kTypeKeys) {
      if (!Contains(line, type)) continue;
      type_path_ = TypeKeyPath(device_, type);
      expected_ = ExpectedSeparators(device_, type);
      // Create rather than Open, so a type missing from the store is made. Its present count is
      // where new entries will be appended; a negative or unreadable count is taken as 0.
      RegistryKey key = RegistryKey::Create(type_path_);
      existing_ = std::max(0, key.ReadCount().value_or(0));
      stage_ = 2;
      Block();
      nofp_ = true;
      return;
    }
    Error("Unknown presets type");
    EndType();
  }

  void CountLine(std::string_view line) {
    Log(log_, std::string(line));
    std::optional<int> n = LeadingNumber(line.substr(line.find("NOFPresets =") + 12));
    if (!n || stage_ != 2) {
      Error(n ? "Unexpected NOFP" : "No value NOFP");
      stage_ = 1;
      nofp_ = false;
      return;
    }
    declared_ = *n;
    if (declared_ == 0) return EndType();
    stage_ = 3;
    i_ = 0;
    name_ = true;
  }

  void NameLine(std::string_view line, size_t after_key) {
    Log(log_, std::string(line));
    std::string_view rest = line.substr(after_key);
    if (rest.substr(0, 2) == "= ") {
      rest.remove_prefix(2);
    } else if (rest.substr(0, 1) == "=") {
      rest.remove_prefix(1);
    }
    // Out of turn the line still names the preset that follows, so that the
    // values after it are never stored under the name of one that failed.
    if (stage_ != 3) Error("Unexpected Presets Name");
    name_text_ = std::string(rest);
    stage_ = 4;
    header_ = true;
    values_ = false;
  }

  void HeaderLine() {
    // i_ moves on here, so from now on Line looks for the next preset's name, and i_ is the number
    // of value headers met. With a declared count of 2, the second header makes i_ 2, and
    // ValueLine then closes the type.
    ++i_;
    if (stage_ != 4) {
      Error("Unexpected Presets Value");
      EndType();
      return;
    }
    stage_ = 5;
    value_.clear();
    separators_ = 0;
    values_ = true;
  }

  void ValueLine(std::string_view line) {
    separators_ += CountSeparators(line);
    // Drops the four tabs the export puts before a group, so the lines "0,1;" and "2,3;" join to
    // "0,1;2,3;". The value is complete when its separators, 4 here, reach the expected number.
    if (line.size() > 4) value_.append(line.substr(4));
    if (separators_ < expected_ && value_.size() <= kMaxValueText) return;
    values_ = false;
    // More separators than expected, or more than kMaxValueText characters, refuse the value. An
    // expected number of -1, for a device and type that are not taken, fails at the first line
    // with a separator.
    if (separators_ == expected_ && value_.size() <= kMaxValueText) {
      Store();
    } else {
      Error("Incorrect Data");
    }
    if (i_ == declared_) {
      EndType();
    } else {
      stage_ = 3;
    }
  }

  void Store() {
    int entry = FindPresetInRegistry(name_text_, type_path_, error_);
    bool is_new = entry < 0;
    if (is_new) {
      // New entries go after the ones counted at the type line: with 5 existing and 1 already
      // added, the index is 6. A known name keeps its index and gets just a new value.
      entry = existing_ + added_;
    } else {
      ++replaced_;
    }
    RegistryKey key = RegistryKey::Create(type_path_);
    bool written = (!is_new || key.WriteText(PresetNameKey(entry), name_text_)) &&
                   key.WriteText(PresetValueKey(entry), value_);
    if (!written) return;
    if (is_new) ++added_;
    // The count is raised after name and value are written, so it does not cover a new entry whose
    // write failed.
    key.WriteCount(existing_ + added_);
    ++result_.imported;
  }

  const LogSink& log_;
  const MessageSink& error_;
  ImportResult result_;
  int stage_ = 0;
  bool device_open_ = false;
  bool nofp_ = false, name_ = false, header_ = false, values_ = false;
  std::string device_, type_path_, name_text_, value_;
  int expected_ = -1, existing_ = 0, replaced_ = 0, added_ = 0, declared_ = 0, i_ = 0, separators_ = 0;
};

}  // namespace

ImportResult ImportPresets(std::string_view text, const LogSink& log, const MessageSink& error, bool totals) {
  Importer importer(log, error);
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Files written on a system whose text files end lines with CR LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    importer.Line(line);
  }
  ImportResult result = importer.result();
  if (totals) {
    Log(log, "");
    Log(log, "Total imported records : " + std::to_string(result.imported));
    Log(log, "Errors : " + std::to_string(result.errors));
    Log(log, "");
  }
  return result;
}

std::optional<std::string> ReadWholeFile(const std::string& windows_path) {
  HANDLE file = CreateFileA(windows_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      CloseHandle(file);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, got);
  }
  CloseHandle(file);
  return text;
}

bool WriteWholeFile(const std::string& windows_path, std::string_view text) {
  HANDLE file = CreateFileA(windows_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  while (ok && !text.empty()) {
    DWORD put = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 1 << 20));
    // A write may take less than the chunk of up to 1 MiB; the rest is sent in the next round.
    // Treating zero bytes written as a failure keeps the loop from running forever.
    ok = WriteFile(file, text.data(), chunk, &put, nullptr) && put > 0;
    text.remove_prefix(put);
  }
  return CloseHandle(file) && ok;
}

std::optional<std::string> InstallFolder() {
  RegistryKey key = RegistryKey::Open(kSettingsKey);
  auto path = key.ReadText("Path");
  if (!path || path->empty()) return std::nullopt;
  return path;
}

bool LoadDefaultsFile() {
  auto folder = InstallFolder();
  if (!folder) return false;
  std::string path = *folder;
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  auto text = ReadWholeFile(path + kDefaultsFileName);
  if (!text) return false;
  // Null sinks make the import silent; the true below means that the file was read, even if some
  // of its presets were refused.
  ImportPresets(*text, nullptr, nullptr, false);
  return true;
}

}  // namespace presets
