#include "inf_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "machine.h"

namespace setup {
namespace {

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// The line without its comment; a ';' inside quotes is text.
std::string strip_comment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ';' && !quoted) return line.substr(0, i);
  }
  return line;
}

std::string unquote(const std::string& s) {
  std::string t = trim(s);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return t;
}

std::vector<std::string> split_fields(const std::string& s) {
  std::vector<std::string> out;
  std::string field;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      out.push_back(unquote(field));
      field.clear();
    } else {
      field += c;
    }
  }
  out.push_back(unquote(field));
  return out;
}

const std::vector<InfLine> kNoLines;

}  // namespace

InfFile InfFile::parse(const std::string& text) {
  InfFile inf;
  std::vector<std::pair<std::string, std::string>> raw;  // section, line
  std::string current;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = trim(strip_comment(text.substr(at, end - at)));
    at = end + 1;
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      current = trim(line.substr(1, line.size() - 2));
      if (!inf.has_section(current)) inf.sections_.push_back({current, {}});
      continue;
    }
    if (!current.empty()) raw.emplace_back(current, line);
  }
  // [Strings] first, so that every other line can use its names.
  std::vector<std::pair<std::string, std::string>> strings;
  for (const auto& [section, line] : raw)
    if (machine::iequals(section, "Strings")) {
      size_t eq = line.find('=');
      if (eq != std::string::npos) strings.emplace_back(trim(line.substr(0, eq)), unquote(line.substr(eq + 1)));
    }
  auto substitute = [&](const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      size_t close = s[i] == '%' ? s.find('%', i + 1) : std::string::npos;
      if (close == std::string::npos) {
        out += s[i];
        continue;
      }
      std::string name = s.substr(i + 1, close - i - 1);
      auto it = std::find_if(strings.begin(), strings.end(), [&](const auto& p) { return machine::iequals(p.first, name); });
      out += it != strings.end() ? it->second : name.empty() ? "%" : s.substr(i, close - i + 1);
      i = close;
    }
    return out;
  };
  for (const auto& [section, line] : raw) {
    InfLine l;
    std::string text_line = substitute(line);
    size_t eq = std::string::npos;
    bool quoted = false;
    for (size_t i = 0; i < text_line.size(); ++i) {
      if (text_line[i] == '"') quoted = !quoted;
      if (text_line[i] == '=' && !quoted) {
        eq = i;
        break;
      }
    }
    if (eq != std::string::npos) {
      l.key = unquote(text_line.substr(0, eq));
      l.fields = split_fields(text_line.substr(eq + 1));
    } else {
      l.fields = split_fields(text_line);
    }
    for (auto& s : inf.sections_)
      if (machine::iequals(s.name, section)) s.lines.push_back(std::move(l));
  }
  return inf;
}

std::optional<InfFile> InfFile::load(const std::filesystem::path& host_file) {
  std::ifstream in(host_file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  InfFile inf = parse(text);
  if (!inf.has_section("Version")) return std::nullopt;
  return inf;
}

bool InfFile::has_section(const std::string& name) const {
  for (const auto& s : sections_)
    if (machine::iequals(s.name, name)) return true;
  return false;
}

const std::vector<InfLine>& InfFile::lines(const std::string& name) const {
  for (const auto& s : sections_)
    if (machine::iequals(s.name, name)) return s.lines;
  return kNoLines;
}

std::string InfFile::value(const std::string& section, const std::string& key) const {
  for (const auto& l : lines(section))
    if (machine::iequals(l.key, key) && !l.fields.empty()) return l.fields[0];
  return {};
}

std::optional<InfModel> find_model(const InfFile& inf, const std::vector<std::string>& device_ids) {
  // Device ids come most specific first; the first that a model names wins.
  for (const auto& id : device_ids)
    for (const auto& maker : inf.lines("Manufacturer")) {
      if (maker.fields.empty()) continue;
      for (const auto& model : inf.lines(maker.fields[0]))
        for (size_t f = 1; f < model.fields.size(); ++f)
          if (machine::iequals(model.fields[f], id))
            return InfModel{model.key, model.fields[0], maker.key, id};
    }
  return std::nullopt;
}

std::optional<std::string> directory_of_id(const std::string& dirid, const std::string& subfolder) {
  std::string base;
  if (dirid == "10")
    base = "C:\\WINDOWS";
  else if (dirid == "11")
    base = "C:\\WINDOWS\\system32";
  else if (dirid == "12")
    base = "C:\\WINDOWS\\system32\\drivers";
  else if (dirid == "17")
    base = "C:\\WINDOWS\\inf";
  else
    return std::nullopt;
  return subfolder.empty() ? base : base + "\\" + subfolder;
}

}  // namespace setup
