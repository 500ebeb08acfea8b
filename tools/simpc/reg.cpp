// simpc reg: the machine's registry from the command line, in the shape of
// Windows' reg command.
#include <unistd.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>

#include "commands.h"
#include "machine.h"
#include "registry_store.h"
#include "unique_key.h"

namespace simpc {
namespace {

using namespace std::string_literals;

// A hive under both of its spellings. parse_key accepts either one, and output uses the long one.
struct Root {
  const char* short_name;
  const char* long_name;
  HKEY key;
};

const Root kRoots[] = {
    {"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKCC", "HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

struct TypeName {
  const char* name;
  DWORD type;
};

// Read in both directions: type_name goes from number to name for output, parse_type from name to
// number for /t.
const TypeName kTypes[] = {
    {"REG_SZ", REG_SZ},         {"REG_EXPAND_SZ", REG_EXPAND_SZ},
    {"REG_MULTI_SZ", REG_MULTI_SZ}, {"REG_DWORD", REG_DWORD},
    {"REG_DWORD_BIG_ENDIAN", REG_DWORD_BIG_ENDIAN}, {"REG_QWORD", REG_QWORD},
    {"REG_BINARY", REG_BINARY}, {"REG_NONE", REG_NONE},
    {"REG_LINK", REG_LINK},
};

const char* const kNotFound = "ERROR: The system was unable to find the specified registry key or value.";

// A key as given on the command line: its hive and the path below it.
struct KeyName {
  // Points into kRoots, which lives as long as the program, so a KeyName can be copied freely.
  const Root* root;
  std::string path;  // no leading or trailing backslash; empty for the hive itself
  // The hive is always written out: "HKLM\Software" is shown as "HKEY_LOCAL_MACHINE\Software".
  std::string display() const { return path.empty() ? root->long_name : root->long_name + "\\"s + path; }
};

// Splits at the first backslash and compares the hive without regard to case. "hklm\Software\Foo\"
// gives the HKLM row and the path "Software\Foo"; a bare "HKLM" gives an empty path, meaning the
// hive itself.
KeyName parse_key(const std::string& text) {
  std::string_view rest = text;
  size_t cut = rest.find('\\');
  std::string_view head = rest.substr(0, cut);
  std::string path = cut == std::string_view::npos ? "" : std::string(rest.substr(cut + 1));
  while (!path.empty() && path.back() == '\\') path.pop_back();
  for (const auto& r : kRoots)
    if (machine::iequals(head, r.short_name) || machine::iequals(head, r.long_name)) return {&r, path};
  throw UsageError("not a registry key: " + text + " (it starts with HKLM, HKCU, HKCR or HKCC)");
}

// A type without a table entry is shown by number, for example 100 as "0x64". parse_type does not
// accept that form back.
std::string type_name(DWORD type) {
  for (const auto& t : kTypes)
    if (t.type == type) return t.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", type);
  return buf;
}

std::optional<DWORD> parse_type(const std::string& text) {
  for (const auto& t : kTypes)
    if (machine::iequals(text, t.name)) return t.type;
  return std::nullopt;
}

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned; a negative char would give a negative index into digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

uint64_t little_endian(std::string_view bytes) {
  uint64_t v = 0;
  // Runs from the last byte to the first, so the bytes 34 12 00 00 give 0x1234. The test before
  // the decrement makes an empty input return 0.
  for (size_t i = bytes.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
  return v;
}

// Turns stored bytes into the text that a query prints. Numbers whose data has the wrong size
// leave the switch and are shown as hex, as are types without a case of their own, so odd data
// stays visible.
std::string format_data(DWORD type, const std::string& data) {
  char buf[32];
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_LINK:
      // Stops at the first null; without one, find returns npos and the whole data is shown.
      return data.substr(0, data.find('\0'));
    case REG_MULTI_SZ: {
      // The terminators are removed before the separators are spelled out. The items a and b,
      // stored as a, null, b, null, null, print as a\0b with nothing trailing.
      std::string items = data;
      while (!items.empty() && items.back() == '\0') items.pop_back();
      std::string out;
      for (char c : items) out += c == '\0' ? "\\0"s : std::string(1, c);
      return out;
    }
    case REG_DWORD:
      if (data.size() != 4) break;
      std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(little_endian(data)));
      return buf;
    case REG_DWORD_BIG_ENDIAN:
      if (data.size() != 4) break;
      // Reversing the bytes lets little_endian read them: 00 00 12 34 becomes 34 12 00 00, which
      // is 0x1234.
      std::snprintf(buf, sizeof buf, "0x%x",
                    static_cast<unsigned>(little_endian(std::string(data.rbegin(), data.rend()))));
      return buf;
    case REG_QWORD:
      if (data.size() != 8) break;
      std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(little_endian(data)));
      return buf;
  }
  return hex(data);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes `reg add` stores for /d DATA of a type.
std::string encode_data(DWORD type, const std::string& text) {
  // Parses the whole text as an unsigned number up to limit, where missing data means 0. Base 0
  // lets the prefix decide: "16" and "0x10" are both sixteen, and "010" is eight.
  auto number = [&](uint64_t limit) {
    if (text.empty()) return uint64_t{0};
    size_t used = 0;
    unsigned long long v = 0;
    try {
      // stoull would accept "-1" and wrap it round to the largest value, so a leading sign is
      // turned into an error.
      if (text[0] == '-' || text[0] == '+') throw std::invalid_argument("sign");
      v = std::stoull(text, &used, 0);
    } catch (const std::exception&) {
      used = 0;
    }
    // used is the number of characters parsed: "12ab" stops at 2 of 4 and is refused. After an
    // exception it is 0, which cannot equal the length of a text that is not empty.
    if (used != text.size() || v > limit) throw Failure("ERROR: Invalid data for " + type_name(type) + ": " + text);
    return static_cast<uint64_t>(v);
  };
  // Puts out the lowest byte first, whatever the byte order of the host: 0x1234 in four bytes is
  // 34 12 00 00.
  auto bytes_of = [](uint64_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  switch (type) {
    case REG_DWORD:
      return bytes_of(number(0xFFFFFFFFu), 4);
    case REG_DWORD_BIG_ENDIAN: {
      std::string le = bytes_of(number(0xFFFFFFFFu), 4);
      return std::string(le.rbegin(), le.rend());
    }
    case REG_QWORD:
      return bytes_of(number(UINT64_MAX), 8);
    case REG_MULTI_SZ: {
      // Items are separated by the two characters \0; a list holds no empty item.
      std::string out;
      // For the text a\0b the first cut is at 1, giving "a"; start moves past the two separator
      // characters to 3, and the rest gives "b". Each item gets its null, and one more closes the
      // list. Empty items are skipped because an empty string would mark the end of the list
      // early.
      for (size_t start = 0;;) {
        size_t cut = text.find("\\0", start);
        std::string item = text.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (!item.empty()) out += item + '\0';
        if (cut == std::string::npos) break;
        start = cut + 2;
      }
      return out + '\0';
    }
    case REG_BINARY:
    case REG_NONE: {
      // Two digits make one byte. Empty text passes and stores a value with no data.
      if (text.size() % 2) throw Failure("ERROR: Invalid data for " + type_name(type) + ": an odd number of hex digits");
      std::string out;
      for (size_t i = 0; i < text.size(); i += 2) {
        int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) throw Failure("ERROR: Invalid data for " + type_name(type) + ": " + text);
        out += static_cast<char>(hi * 16 + lo);
      }
      return out;
    }
    default:  // the string types
      // The terminating null is part of the stored data and is counted in its size.
      return text + '\0';
  }
}

// Maps registry errors to the messages shown to the user. A key deleted while it was open reads
// the same as one that was not there.
std::string error_text(LONG e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_KEY_DELETED:
      return kNotFound;
    case ERROR_ACCESS_DENIED:
      return "ERROR: Access is denied.";
    case ERROR_REGISTRY_CORRUPT:
      return "ERROR: The registry of the machine is damaged.";
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return "ERROR: Invalid key name or value name.";
    default:
      return "ERROR: The registry call failed with error " + std::to_string(e) + ".";
  }
}

// Being noreturn, it lets callers use a result right after the check without a return of their
// own.
[[noreturn]] void fail(LONG e) { throw Failure(error_text(e)); }

LONG open_key(advapi::UniqueKey& key, HKEY from, const std::string& path, REGSAM access) {
  return RegOpenKeyExA(from, path.empty() ? nullptr : path.c_str(), 0, access, key.put());
}

LONG create_key(advapi::UniqueKey& key, HKEY from, const std::string& path) {
  return RegCreateKeyExA(from, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
}

struct Entry {
  std::string name;
  DWORD type;
  std::string data;
};

// Reads all values of a key into memory, so callers can change the key or recurse while they go
// through the result.
std::vector<Entry> values_of(HKEY key) {
  DWORD longest_name = 0, largest = 0;
  if (LONG e = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest_name,
                                &largest, nullptr, nullptr))
    fail(e);
  std::vector<Entry> out;
  for (DWORD i = 0;; ++i) {
    // The reported longest name does not count the terminating null, but the buffer must have room
    // for it.
    std::string name(longest_name + 1, '\0');
    std::string data(largest, '\0');
    DWORD count = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
    LONG e = RegEnumValueA(key, i, name.data(), &count, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e == ERROR_MORE_DATA) {  // grew since we asked: ask again
      // Cancels the loop's increment, so the same index is read again with larger buffers. At
      // index 0 the unsigned counter wraps round and the increment brings it back to 0.
      --i;
      if (LONG again = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        &longest_name, &largest, nullptr, nullptr))
        fail(again);
      continue;
    }
    if (e) fail(e);
    // count and size now hold the real lengths, so the unused ends of both buffers are cut off.
    out.push_back({name.substr(0, count), type, data.substr(0, size)});
  }
  return out;
}

std::vector<std::string> subkeys_of(HKEY key) {
  std::vector<std::string> out;
  for (DWORD i = 0;; ++i) {
    char name[reg::kMaxKeyNameLength + 1];
    LONG e = RegEnumKeyA(key, i, name, sizeof name);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e) fail(e);
    out.emplace_back(name);
  }
  return out;
}

// The value with the empty name is the key's default value.
void print_value(const Entry& v) {
  std::printf("    %s    %s    %s\n", v.name.empty() ? "(Default)" : v.name.c_str(), type_name(v.type).c_str(),
              format_data(v.type, v.data).c_str());
}

// Options of the reg subcommands.
struct Options {
  // Not set means that no value was singled out, which is different from the empty name that /ve
  // stores; tests on it must ask whether it is set, not whether it is empty.
  std::optional<std::string> value;  // /v NAME, or "" for /ve
  bool all_values = false;           // /va
  bool recurse = false;              // /s
  bool force = false;                // /f
  std::optional<std::string> type;   // /t
  std::optional<std::string> data;   // /d
};

// Takes both "/v" and "-v" in either case. The rest of the word must match completely, so "/ve" is
// not mistaken for "/v".
bool is_option(const std::string& word, const char* name) {
  return word.size() > 1 && (word[0] == '/' || word[0] == '-') && machine::iequals(word.substr(1), name);
}

// Reads the options from index from onwards. allowed lists the names the subcommand takes, each
// with a space on both sides, the first and last included, because allow() searches for the name
// with its spaces; that way "v" is not found inside "ve".
Options parse_options(const Args& args, size_t from, std::string_view allowed) {
  Options o;
  auto take = [&](size_t& i, const char* what) {
    if (i + 1 >= args.size()) throw UsageError(std::string("/") + what + " needs a value");
    // Moves the caller's index on to the value, so that it is not read as an option: in "/v /f"
    // the value is named "/f".
    return args[++i];
  };
  auto allow = [&](const char* name) {
    if (allowed.find(std::string(" ") + name + " ") == std::string_view::npos)
      throw UsageError(std::string("/") + name + " does not go with this command");
  };
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (is_option(a, "v")) {
      allow("v");
      if (o.value) throw UsageError("/v and /ve name one value only");
      o.value = take(i, "v");
    } else if (is_option(a, "ve")) {
      allow("ve");
      if (o.value) throw UsageError("/v and /ve name one value only");
      o.value = "";
    } else if (is_option(a, "va")) {
      allow("va");
      o.all_values = true;
    } else if (is_option(a, "s")) {
      allow("s");
      o.recurse = true;
    } else if (is_option(a, "f")) {
      allow("f");
      o.force = true;
    } else if (is_option(a, "t")) {
      allow("t");
      o.type = take(i, "t");
    } else if (is_option(a, "d")) {
      allow("d");
      o.data = take(i, "d");
    } else {
      throw UsageError("unexpected " + a);
    }
  }
  if (o.all_values && o.value) throw UsageError("/va deletes every value; it does not go with /v or /ve");
  return o;
}

// Asks on the terminal; without one the caller must have given /f.
bool confirm(const std::string& question) {
  // Fails instead of waiting for an answer when input comes from a pipe or a file, so a script
  // neither hangs nor has its input read as consent.
  if (!isatty(STDIN_FILENO)) throw Failure("ERROR: " + question + " Not asked without a terminal: add /f.");
  std::printf("%s (Yes/No)? ", question.c_str());
  // The question does not end in a newline, so it could otherwise stay in the buffer while getline
  // waits.
  std::fflush(stdout);
  std::string answer;
  std::getline(std::cin, answer);
  // Only the first letter counts. An empty line or the end of input means no.
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// Prints one key and, with /s, the keys below it; counts what it printed.
void query_tree(HKEY key, const std::string& display, const Options& o, int* matches) {
  std::vector<Entry> values = values_of(key);
  std::vector<const Entry*> shown;
  for (const auto& v : values)
    if (!o.value || machine::iequals(v.name, *o.value)) shown.push_back(&v);
  if (!o.value || !shown.empty()) {
    std::printf("\n%s\n", display.c_str());
    for (const Entry* v : shown) print_value(*v);
    *matches += static_cast<int>(shown.size());
  }
  std::vector<std::string> subkeys = subkeys_of(key);
  if (!o.recurse) {
    if (!o.value) {
      if (!subkeys.empty()) std::printf("\n");
      for (const auto& s : subkeys) std::printf("%s\\%s\n", display.c_str(), s.c_str());
    }
    return;
  }
  for (const auto& s : subkeys) {
    advapi::UniqueKey sub;
    if (LONG e = open_key(sub, key, s, KEY_READ)) {
      if (e == ERROR_FILE_NOT_FOUND) continue;  // deleted meanwhile
      fail(e);
    }
    query_tree(sub.get(), display + "\\" + s, o, matches);
  }
}

int reg_query(const KeyName& name, const Options& o) {
  advapi::UniqueKey key;
  if (LONG e = open_key(key, name.root->key, name.path, KEY_READ)) fail(e);
  if (o.value && !o.recurse) {
    DWORD type = 0, size = 0;
    std::string data;
    LONG e;
    do {  // the value may grow between the two calls
      e = RegQueryValueExA(key.get(), o.value->c_str(), nullptr, &type, nullptr, &size);
      if (e) break;
      data.assign(size, '\0');
      e = RegQueryValueExA(key.get(), o.value->c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    } while (e == ERROR_MORE_DATA);
    if (e == ERROR_FILE_NOT_FOUND && o.value->empty()) {
      std::printf("\n%s\n    (Default)    REG_SZ    (value not set)\n\n", name.display().c_str());
      return 0;
    }
    if (e) fail(e);
    data.resize(size);
    std::printf("\n%s\n", name.display().c_str());
    print_value({*o.value, type, data});
    std::printf("\n");
    return 0;
  }
  int matches = 0;
  query_tree(key.get(), name.display(), o, &matches);
  std::printf("\n");
  if (o.value) {
    std::printf("End of search: %d match(es) found.\n", matches);
    if (matches == 0) return kExitFailure;
  }
  return 0;
}

int reg_add(const KeyName& name, const Options& o, bool report = true) {
  if ((o.type || o.data) && !o.value) throw UsageError("/t and /d need /v NAME or /ve");
  DWORD type = REG_SZ;
  if (o.type) {
    auto t = parse_type(*o.type);
    if (!t) throw UsageError("unknown type " + *o.type);
    type = *t;
  }
  std::string bytes = o.value ? encode_data(type, o.data.value_or("")) : "";
  advapi::UniqueKey key;
  if (LONG e = create_key(key, name.root->key, name.path)) fail(e);
  if (o.value) {
    LONG exists = RegQueryValueExA(key.get(), o.value->c_str(), nullptr, nullptr, nullptr, nullptr);
    if (exists == ERROR_SUCCESS && !o.force &&
        !confirm("Value " + (o.value->empty() ? "(Default)"s : *o.value) + " exists, overwrite?")) {
      std::printf("The operation was cancelled by the user.\n");
      return 0;
    }
    if (LONG e = RegSetValueExA(key.get(), o.value->c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size())))
      fail(e);
  }
  if (report) std::printf("The operation completed successfully.\n");
  return 0;
}

// Deletes `path` below `parent` and everything under it, children first.
LONG delete_tree(HKEY parent, const std::string& path) {
  {
    advapi::UniqueKey key;
    if (LONG e = open_key(key, parent, path, KEY_ALL_ACCESS)) return e;
    for (;;) {
      char sub[reg::kMaxKeyNameLength + 1];
      LONG e = RegEnumKeyA(key.get(), 0, sub, sizeof sub);
      if (e == ERROR_NO_MORE_ITEMS) break;
      if (e) return e;
      if (LONG d = delete_tree(key.get(), sub)) return d;
    }
  }
  return RegDeleteKeyA(parent, path.c_str());
}

int reg_delete(const KeyName& name, const Options& o) {
  if (!o.value && !o.all_values) {
    if (name.path.empty()) throw Failure("ERROR: " + name.display() + " is a hive and cannot be deleted.");
    advapi::UniqueKey probe;
    if (LONG e = open_key(probe, name.root->key, name.path, KEY_READ)) fail(e);
    if (!o.force && !confirm("Permanently delete the registry key " + name.display() + "?")) {
      std::printf("The operation was cancelled by the user.\n");
      return 0;
    }
    if (LONG e = delete_tree(name.root->key, name.path)) fail(e);
    std::printf("The operation completed successfully.\n");
    return 0;
  }
  advapi::UniqueKey key;
  if (LONG e = open_key(key, name.root->key, name.path, KEY_ALL_ACCESS)) fail(e);
  std::string what = o.all_values ? "all values under " + name.display()
                                  : "the registry value " + (o.value->empty() ? "(Default)"s : *o.value);
  if (!o.force && !confirm("Delete " + what + "?")) {
    std::printf("The operation was cancelled by the user.\n");
    return 0;
  }
  if (o.all_values) {
    for (const auto& v : values_of(key.get()))
      if (LONG e = RegDeleteValueA(key.get(), v.name.c_str()); e && e != ERROR_FILE_NOT_FOUND) fail(e);
  } else if (LONG e = RegDeleteValueA(key.get(), o.value->c_str())) {
    fail(e);
  }
  std::printf("The operation completed successfully.\n");
  return 0;
}

}  // namespace

// Lets other code add an entry using the words of "reg add": the key first, then the options. An
// existing value still leads to a question unless /f is among them.
void add_registry_entry(const Args& args) {
  if (args.empty()) throw UsageError("a registry entry needs a key");
  reg_add(parse_key(args[0]), parse_options(args, 1, " v ve t d f "), false);
}

// The key is parsed before the operation is looked at, so a bad key is reported first even if the
// operation is unknown too. Each operation then passes its own list of permitted options to
// parse_options.
int cmd_reg(const Args& args) {
  if (args.empty()) throw UsageError("reg needs query, add or delete");
  if (args.size() < 2) throw UsageError("reg " + args[0] + " needs a key");
  KeyName name = parse_key(args[1]);
  const std::string& op = args[0];
  if (machine::iequals(op, "query")) return reg_query(name, parse_options(args, 2, " v ve s "));
  if (machine::iequals(op, "add")) return reg_add(name, parse_options(args, 2, " v ve t d f "));
  if (machine::iequals(op, "delete")) return reg_delete(name, parse_options(args, 2, " v ve va f "));
  throw UsageError("reg " + op + ": not query, add or delete");
}

}  // namespace simpc
