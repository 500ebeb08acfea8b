// FindFirstFileA / FindNextFileA / FindClose with DOS wildcards.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "files.h"
#include "handles.h"
#include "machine.h"
#include "paths.h"
#include "wide.h"

namespace k32 {
namespace {

// The pattern language FindFirstFileA hands to the file system: '*' before a
// dot stops at the name's last dot, '?' gives way at a dot or the end, and a
// dot before a wildcard or at the end also matches the end of the name.
enum class Kind { Literal, Star, DosStar, DosQuestion, DosDot };
// One step of a compiled pattern. Only Literal reads c, comparing it with the folded name
// character; the other kinds decide from the kind alone.
struct Token {
  Kind kind;
  char c;
};

char fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Picks each token by looking one character ahead. "*.txt" becomes DosStar and the literals '.',
// 't', 'x', 't'; "a.*" becomes Literal 'a', DosDot, Star and so also matches plain "a".
std::vector<Token> compile(std::string_view p) {
  if (p == "*.*") return {{Kind::Star, 0}};
  std::vector<Token> out;
  for (size_t i = 0; i < p.size(); ++i) {
    char next = i + 1 < p.size() ? p[i + 1] : '\0';
    switch (p[i]) {
      case '*': out.push_back({next == '.' ? Kind::DosStar : Kind::Star, 0}); break;
      case '?': out.push_back({Kind::DosQuestion, 0}); break;
      case '.':
        out.push_back({(next == '?' || next == '*' || next == '\0') ? Kind::DosDot : Kind::Literal, '.'});
        break;
      default: out.push_back({Kind::Literal, fold(p[i])});
    }
  }
  return out;
}

// Recursive matcher over pairs of token and name position. It keeps a reference to the tokens and
// a view of the name, so both must outlive it.
class Matcher {
 public:
  Matcher(const std::vector<Token>& tokens, std::string_view name)
      : t_(tokens), name_(name), memo_((tokens.size() + 1) * (name.size() + 1), -1) {
    size_t dot = name.rfind('.');
    // In "a.b.txt" the limit is 3, so the star of "*.txt" can take "a.b" and leave ".txt" to the
    // literals. Without a dot the star may run to the end.
    star_limit_ = dot == std::string_view::npos ? name.size() : dot;
  }
  bool run() { return at(0, 0); }

 private:
  bool at(size_t pi, size_t ni) {
    if (pi == t_.size()) return ni == name_.size();
    // One row per token and one column per name position, the end included; -1 means not worked
    // out yet. Each pair is computed once, which keeps patterns with several stars from trying the
    // same tails again.
    signed char& m = memo_[pi * (name_.size() + 1) + ni];
    if (m < 0) m = step(pi, ni) ? 1 : 0;
    return m == 1;
  }
  bool step(size_t pi, size_t ni) {
    const size_t n = name_.size();
    const bool more = ni < n;
    switch (t_[pi].kind) {
      case Kind::Literal: return more && fold(name_[ni]) == t_[pi].c && at(pi + 1, ni + 1);
      case Kind::Star: return at(pi + 1, ni) || (more && at(pi, ni + 1));
      // The limit is tested before advancing, so the star can stop at the last dot but not step
      // over it.
      case Kind::DosStar: return at(pi + 1, ni) || (ni < star_limit_ && at(pi, ni + 1));
      case Kind::DosQuestion: return (!more || name_[ni] == '.') ? at(pi + 1, ni) : at(pi + 1, ni + 1);
      case Kind::DosDot: return more ? (name_[ni] == '.' && at(pi + 1, ni + 1)) : at(pi + 1, ni);
    }
    return false;
  }
  const std::vector<Token>& t_;
  std::string_view name_;
  std::vector<signed char> memo_;
  size_t star_limit_;
};

// Counts 100-nanosecond units since 1601 and splits them into halves: the Unix epoch gives high
// 0x019DB1DE, low 0xD53E8000. A negative tv_sec wraps in the unsigned sum and still comes out
// right for dates from 1601 on.
FILETIME filetime(const timespec& ts) {
  constexpr uint64_t kEpochDifference = 11644473600ull;  // 1601-01-01 to 1970-01-01, in seconds
  uint64_t t = (static_cast<uint64_t>(ts.tv_sec) + kEpochDifference) * 10000000ull + ts.tv_nsec / 100;
  return {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// The length limit leaves room for the terminator in cFileName, which holds MAX_PATH bytes;
// FindFirstFileA copies names relying on it.
bool windows_can_name(std::string_view n) {
  if (n.empty() || n.size() >= MAX_PATH) return false;
  return std::none_of(n.begin(), n.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"|?*\\", c); });
}

// A snapshot of the matches, complete and sorted before the handle exists, so later changes to the
// folder do not show. next indexes the entry FindNextFileA returns next.
struct Search : Object {
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
  const char* type_name() const override { return "Find"; }
};

// Sort key for the listing. Folding to upper case puts '_' after the letters; lower case would put
// it before them.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool matches_dos_pattern(std::string_view pattern, std::string_view name) {
  auto tokens = compile(pattern);
  return Matcher(tokens, name).run();
}

}  // namespace k32

using k32::fail;

extern "C" {

// Splits the path into folder and pattern, collects every match at once and returns the first.
HANDLE WINAPI FindFirstFileA(LPCSTR name, LPWIN32_FIND_DATAA data) {
  if (!name || !data) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::string_view n = name;
  // The folder keeps its separator, so "C:\*.txt" gives "C:\" and not "C:". A path ending in a
  // separator leaves an empty pattern and fails below.
  size_t cut = n.find_last_of("\\/");
  std::string folder, pattern;
  if (cut != std::string_view::npos) {
    folder = std::string(n.substr(0, cut + 1));
    pattern = std::string(n.substr(cut + 1));
  } else if (n.size() >= 2 && n[1] == ':') {
    folder = std::string(n.substr(0, 2));
    pattern = std::string(n.substr(2));
  } else {
    folder = ".";
    pattern = std::string(n);
  }
  if (pattern.empty()) return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  if (std::any_of(pattern.begin(), pattern.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"|", c); }))
    return fail(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);

  DWORD error = 0;
  auto dir = k32::resolve(folder, &error);
  if (!dir) return fail(error, INVALID_HANDLE_VALUE);
  struct stat st;
  if (!dir->exists || ::stat(dir->host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);

  // Without a wildcard the name must be equal apart from case; the DOS rules for dots then play no
  // part.
  bool wild = pattern.find_first_of("*?") != std::string::npos;
  auto tokens = k32::compile(pattern);
  std::vector<std::string> names;
  if (dir->windows != "C:\\") names = {".", ".."};  // as NTFS lists them in every folder but the root
  if (DIR* d = ::opendir(dir->host.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string_view entry = e->d_name;
      // The host's own dot entries are dropped because names already holds them where they belong;
      // otherwise they would appear twice, and in the root too.
      if (entry == "." || entry == ".." || entry.starts_with(".~copy.")) continue;
      names.emplace_back(entry);
    }
    ::closedir(d);
  }
  auto search = std::make_shared<k32::Search>();
  for (const auto& entry : names) {
    if (!k32::windows_can_name(entry)) continue;
    bool hit = wild ? k32::Matcher(tokens, entry).run() : machine::iequals(entry, pattern);
    if (!hit) continue;
    std::filesystem::path host = entry == "." ? dir->host : entry == ".." ? dir->host.parent_path() : dir->host / entry;
    struct stat es;
    if (::stat(host.c_str(), &es) != 0) continue;  // a dangling link
    WIN32_FIND_DATAA fd{};
    fd.dwFileAttributes = k32::file_attributes(host, es);
    fd.ftCreationTime = k32::filetime(es.st_ctim);
    fd.ftLastAccessTime = k32::filetime(es.st_atim);
    fd.ftLastWriteTime = k32::filetime(es.st_mtim);
    // Folders report size 0. A file of 5 GiB (0x140000000) gives high 1 and low 0x40000000.
    uint64_t size = S_ISDIR(es.st_mode) ? 0 : static_cast<uint64_t>(es.st_size);
    fd.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    fd.nFileSizeLow = static_cast<DWORD>(size);
    std::memcpy(fd.cFileName, entry.c_str(), entry.size() + 1);
    search->entries.push_back(fd);
  }
  // "." and ".." come first, then names regardless of case. Names differing only in case, possible
  // on a case-sensitive host, keep the order in which they were read.
  std::stable_sort(search->entries.begin(), search->entries.end(), [](const auto& a, const auto& b) {
    auto rank = [](const char* s) { return std::strcmp(s, ".") == 0 ? 0 : std::strcmp(s, "..") == 0 ? 1 : 2; };
    if (rank(a.cFileName) != rank(b.cFileName)) return rank(a.cFileName) < rank(b.cFileName);
    return k32::upper(a.cFileName) < k32::upper(b.cFileName);
  });
  if (search->entries.empty()) return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  *data = search->entries[0];
  search->next = 1;
  return k32::insert_handle(search);
}

// The position moves only on success, so calls after the last entry keep failing with
// ERROR_NO_MORE_FILES.
BOOL WINAPI FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) {
  auto search = k32::lookup_as<k32::Search>(h);
  if (!search) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!data) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (search->next >= search->entries.size()) return fail(ERROR_NO_MORE_FILES, FALSE);
  *data = search->entries[search->next++];
  return TRUE;
}

}  // extern "C"

namespace {

void to_wide(const WIN32_FIND_DATAA& a, LPWIN32_FIND_DATAW w) {
  std::memset(w, 0, sizeof *w);
  w->dwFileAttributes = a.dwFileAttributes;
  w->ftCreationTime = a.ftCreationTime;
  w->ftLastAccessTime = a.ftLastAccessTime;
  w->ftLastWriteTime = a.ftLastWriteTime;
  w->nFileSizeHigh = a.nFileSizeHigh;
  w->nFileSizeLow = a.nFileSizeLow;
  k32::copy_out_wide(k32::widen(a.cFileName), w->cFileName, MAX_PATH);
  k32::copy_out_wide(k32::widen(a.cAlternateFileName), w->cAlternateFileName, 14);
}

}  // namespace

extern "C" {

HANDLE WINAPI FindFirstFileW(LPCWSTR name, LPWIN32_FIND_DATAW data) {
  if (!name || !data) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  WIN32_FIND_DATAA a;
  HANDLE h = FindFirstFileA(k32::narrow(name).c_str(), &a);
  if (h != INVALID_HANDLE_VALUE) to_wide(a, data);
  return h;
}

BOOL WINAPI FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
  if (!data) return fail(ERROR_INVALID_PARAMETER, FALSE);
  WIN32_FIND_DATAA a;
  if (!FindNextFileA(h, &a)) return FALSE;
  to_wide(a, data);
  return TRUE;
}

// The typed lookup comes first so that a handle that is not a search is refused and not removed.
BOOL WINAPI FindClose(HANDLE h) {
  if (!k32::lookup_as<k32::Search>(h)) return fail(ERROR_INVALID_HANDLE, FALSE);
  k32::remove_handle(h);
  return TRUE;
}

}  // extern "C"
