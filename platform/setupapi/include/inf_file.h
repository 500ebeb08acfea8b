// A driver information (INF) file as the device installer reads it:
// sections of lines, each line an optional key before '=' and fields split
// at commas, with %name% replaced from [Strings], quotes taken off and ';'
// comments dropped. Section and key names match ignoring case.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace setup {

struct InfLine {
  std::string key;                  // empty when the line has no '='
  std::vector<std::string> fields;  // the value's fields (the whole line when there is no key)
};

class InfFile {
 public:
  // nullopt when the file cannot be read or has no [Version] section.
  static std::optional<InfFile> load(const std::filesystem::path& host_file);
  static InfFile parse(const std::string& text);

  bool has_section(const std::string& name) const;
  const std::vector<InfLine>& lines(const std::string& name) const;  // empty for a missing section
  // The first field of the line with that key; empty when there is none.
  std::string value(const std::string& section, const std::string& key) const;

 private:
  struct Section {
    std::string name;
    std::vector<InfLine> lines;
  };
  std::vector<Section> sections_;
};

// The model of an INF for a hardware or compatible id: its install section
// and description, found through [Manufacturer].
struct InfModel {
  std::string description;
  std::string install_section;
  std::string manufacturer;
  std::string matching_id;
};
std::optional<InfModel> find_model(const InfFile& inf, const std::vector<std::string>& device_ids);

// The folder a destination directory id names ("10" the Windows folder,
// "11" the system folder, "12" the drivers folder), with an optional subfolder.
std::optional<std::string> directory_of_id(const std::string& dirid, const std::string& subfolder);

}  // namespace setup
