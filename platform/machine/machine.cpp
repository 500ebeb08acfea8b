#include "machine.h"

#include <ini_text.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace machine {
namespace fs = std::filesystem;

namespace {
// Guards the two values below. It is not recursive, so a function holding it must not call root().
std::mutex g_mutex;
// Unset means the environment decides; set to an empty path means the process is outside any
// machine.
std::optional<fs::path> g_root_override;
std::optional<Ini> g_settings;

std::string program_name() {
  char buf[256];
  // readlink adds no terminating zero, so one byte is kept free for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "?";
  buf[n] = 0;
  return fs::path(buf).filename().string();
}
}  // namespace

std::string lower(std::string_view s) { return ini_text::lower(s); }

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

fs::path root() {
  std::lock_guard lock(g_mutex);
  if (g_root_override) return *g_root_override;
  const char* v = std::getenv(kRootVariable);
  if (!v || !*v) return {};
  // Made absolute once: a program that changes its working directory keeps its machine.
  static const std::pair<std::string, fs::path> first{v, fs::absolute(v).lexically_normal()};
  // The stored pair belongs to the first value ever seen. If the variable has changed since, the
  // path is worked out anew on each call.
  if (first.first == v) return first.second;
  return fs::absolute(v).lexically_normal();
}

fs::path require_root() {
  fs::path r = root();
  if (r.empty()) throw std::runtime_error(std::string("not inside a simulated PC: ") + kRootVariable + " is not set");
  if (!fs::is_regular_file(r / "machine.ini"))
    throw std::runtime_error("not a simulated PC (no machine.ini): " + r.string());
  return r;
}

// Drops the cached settings, so a reference from an earlier settings() call must not be used
// afterwards. The variable is changed as well, so that child processes inherit the same machine.
void set_root(const fs::path& dir) {
  std::lock_guard lock(g_mutex);
  g_settings.reset();
  if (dir.empty()) {  // outside any machine
    g_root_override = fs::path();
    ::unsetenv(kRootVariable);
    return;
  }
  g_root_override = fs::absolute(dir).lexically_normal();
  ::setenv(kRootVariable, g_root_override->c_str(), 1);
}

fs::path drive_c() { return root() / "drive_c"; }
fs::path run_dir() { return root() / "run"; }
fs::path log_dir() { return root() / "log"; }

Ini Ini::parse(std::string_view text, const std::string& origin) {
  Ini ini;
  ini.origin_ = origin;
  ini.sections_.push_back({"", {}});
  auto fail = [&](int line, const std::string& what) {
    throw Error(origin + ":" + std::to_string(line) + ": " + what);
  };
  auto section = [&](int line, std::string name) {
    if (ini.find(name)) fail(line, "section [" + name + "] twice");
    ini.sections_.push_back({std::move(name), {}});
  };
  auto value = [&](int line, std::string key, std::string value) {
    auto& values = ini.sections_.back().values;
    if (values.count(key)) fail(line, "key '" + key + "' twice");
    values[key] = std::move(value);
  };
  ini_text::read(text, section, value, fail);
  return ini;
}

Ini Ini::load(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Error(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), file.string());
}

const Ini::Section* Ini::find(std::string_view section) const {
  for (const auto& s : sections_)
    if (iequals(s.name, section)) return &s;
  return nullptr;
}

std::optional<std::string> Ini::get(std::string_view section, std::string_view key) const {
  const Section* s = find(section);
  if (!s) return std::nullopt;
  auto it = s->values.find(lower(key));
  if (it == s->values.end()) return std::nullopt;
  return it->second;
}

std::string Ini::get_or(std::string_view section, std::string_view key, std::string fallback) const {
  auto v = get(section, key);
  return v ? *v : fallback;
}

// The fallback covers only a missing key. A value that is present but empty, malformed or out of
// range throws instead, so a typing mistake is not silently replaced by the default.
long long Ini::get_int(std::string_view section, std::string_view key, long long fallback) const {
  auto v = get(section, key);
  if (!v) return fallback;
  try {
    size_t used = 0;
    // Base 0 takes the base from the prefix: "0x10" is 16, and "010" is read as octal 8. Comparing
    // used with the length rejects "12abc", where stoll stops after 2 characters.
    long long n = std::stoll(*v, &used, 0);
    if (used != v->size()) throw std::invalid_argument("trailing");
    return n;
  } catch (const std::exception&) {
    throw Error(origin_ + ": [" + std::string(section) + "] " + std::string(key) + " is not a number: " + *v);
  }
}

double Ini::get_double(std::string_view section, std::string_view key, double fallback) const {
  auto v = get(section, key);
  if (!v) return fallback;
  try {
    size_t used = 0;
    double d = std::stod(*v, &used);
    if (used != v->size()) throw std::invalid_argument("trailing");
    return d;
  } catch (const std::exception&) {
    throw Error(origin_ + ": [" + std::string(section) + "] " + std::string(key) + " is not a number: " + *v);
  }
}

bool Ini::has_section(std::string_view section) const { return find(section) != nullptr; }

std::vector<std::string> Ini::sections() const {
  std::vector<std::string> out;
  // Starts at 1 to leave out the unnamed section that parse puts first.
  for (size_t i = 1; i < sections_.size(); ++i) out.push_back(sections_[i].name);
  return out;
}

// Outside a machine, or without a machine.ini, the result is an empty Ini, so the getters return
// their fallbacks. If loading throws, nothing is cached and the next call tries again.
const Ini& settings() {
  // Called before the lock is taken, because root() locks the same mutex.
  fs::path r = root();
  std::lock_guard lock(g_mutex);
  if (!g_settings) {
    if (r.empty() || !fs::exists(r / "machine.ini"))
      g_settings = Ini::parse("", "machine.ini");
    else
      g_settings = Ini::load(r / "machine.ini");
  }
  return *g_settings;
}

void log(std::string_view channel, std::string_view text) {
  fs::path dir = log_dir();
  if (root().empty()) return;
  // The error code overload keeps a failure to create the folder from throwing; the open below
  // then fails and the line is dropped.
  std::error_code ec;
  fs::create_directories(dir, ec);
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  char stamp[64];
  // Nanoseconds divided by 1000000 give milliseconds, so 45678901 becomes 045.
  snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03ld", t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000000);
  static const std::string prog = program_name();
  std::string line = std::string(stamp) + " [" + std::to_string(getpid()) + " " + prog + "] ";
  line.append(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  line.push_back('\n');
  std::string file = (dir / (std::string(channel) + ".log")).string();
  // O_APPEND places each write at the current end of the file, so processes sharing a log do not
  // overwrite each other's lines.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t ignored = ::write(fd, line.data(), line.size());  // one write: lines of processes never interleave
  (void)ignored;
  ::close(fd);
}

}  // namespace machine
