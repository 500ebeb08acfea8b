/*
 * Saves control values in the registry and enumerates them again for a restore. The calls that
 * touch a key take mutex_ and work through the *_locked helpers, which expect it to be held. An
 * enumeration is one first_value and then next_value until it fails; both advance the card's
 * next_index_, and the key stays open until close. read and write open a closed key for themselves
 * and leave it as they found it.
 */
#include "control_store.h"

#include <ktmw32.h>

#include <cstdio>

#include "machine.h"
#include "quen/result_codes.h"

namespace quenalto {

using namespace quen;

namespace {

constexpr DWORD kBufferBytes = 80;  // names and values are read into buffers of this size

// FormatMessageA returns 0 for a code it has no text for; the string is then empty and the number
// is given instead.
std::string system_text(LONG error) {
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  if (s.empty()) s = "error " + std::to_string(error);
  return s;
}

// A name or data from the registry, printable in a log line.
std::string printable(const char* data, DWORD length) {
  std::string s;
  for (DWORD i = 0; i < length && s.size() < 40; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (c >= 0x20 && c < 0x7F) {
      s.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      s += hex;
    }
  }
  return s;
}

// Re-created, not overwritten, so that the value moves to the end of the
// enumeration; deleting and writing it again happen in one transaction, so a
// crash in between cannot lose it.
LONG rewrite(HKEY key, const std::string& name, const std::string& text) {
  const k32::UniqueHandle transaction(CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr));
  if (!transaction) return static_cast<LONG>(GetLastError());
  advapi::UniqueKey in_transaction;
  // Only work through this second handle belongs to the transaction; a change made through key
  // itself would take effect at once.
  LONG error = RegOpenKeyTransactedA(key, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, in_transaction.put(),
                                     transaction.get(), nullptr);
  if (error != ERROR_SUCCESS) return error;
  // A value stored for the first time has nothing to delete, so ERROR_FILE_NOT_FOUND is accepted.
  // Any other failure skips the write, and the transaction, closed without a commit, rolls back.
  error = RegDeleteValueA(in_transaction.get(), name.c_str());
  if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND)
    error = RegSetValueExA(in_transaction.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                           static_cast<DWORD>(text.size()));
  if (error == ERROR_SUCCESS && !CommitTransaction(transaction.get())) error = static_cast<LONG>(GetLastError());
  return error;
}

}  // namespace

ControlStore::ControlStore(Report report) : report_(std::move(report)) {}

// Runs with mutex_ held wherever the store calls it, so a Report callback must not call open,
// read, write or the other locking methods: mutex_ is not recursive.
void ControlStore::report(const std::string& text) const {
  if (report_) report_(text);
  else machine::log("quenalto", text);
}

std::string ControlStore::key_path(uint32_t card) {
  return "Software\\Quenalto\\card " + std::to_string(card) + "\\controls";
}

std::string ControlStore::value_name(ControlId id) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X", id);
  return name;
}

std::string ControlStore::value_text(uint32_t value) { return value_name(value); }

std::optional<uint32_t> ControlStore::parse_hex8(std::string_view text) {
  // REG_SZ data may be stored with its NUL counted in the length; nine bytes ending in NUL are
  // read as eight digits.
  if (text.size() == 9 && text[8] == '\0') text.remove_suffix(1);
  if (text.size() != 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return std::nullopt;
    // Eight digits of four bits fill the word exactly, so nothing overflows: "00005702" runs
    // through 0x5, 0x57 and 0x570 to 0x5702.
    value = value << 4 | digit;
  }
  return value;
}

uint32_t ControlStore::open_locked(uint32_t card) {
  if (card >= kCards) return PMS_BAD_CARD_INDEX_ERROR;
  // An open key keeps its enumeration position; only a fresh open resets it below. The range check
  // above must come first, as it guards both arrays.
  if (keys_[card]) return 0;
  const std::string path = key_path(card);
  advapi::UniqueKey key;
  LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, key.put());
  if (error != ERROR_SUCCESS) {
    error = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, key.put(), nullptr);
  }
  if (error != ERROR_SUCCESS) {
    report("Error: cannot open or create HKLM\\" + path + ": " + system_text(error));
    return CS_OPEN_ERROR;
  }
  keys_[card] = std::move(key);
  next_index_[card] = 0;
  return 0;
}

void ControlStore::close_locked(uint32_t card) {
  if (card < kCards) keys_[card].reset();
}

uint32_t ControlStore::open(uint32_t card) {
  std::lock_guard lock(mutex_);
  return open_locked(card);
}

uint32_t ControlStore::close(uint32_t card) {
  std::lock_guard lock(mutex_);
  close_locked(card);
  return 0;
}

uint32_t ControlStore::first_value(uint32_t card, ControlId& id, uint32_t& value) {
  std::lock_guard lock(mutex_);
  if (const uint32_t r = open_locked(card); r != 0) return r;
  next_index_[card] = 0;
  const uint32_t r = next_locked(card, id, value);
  // Finding nothing on the first step is an empty key to the caller, whether the values ran out,
  // were all damaged or could not be read.
  return r == CS_VALUE_ERROR ? CS_EMPTY_ERROR : r;
}

uint32_t ControlStore::next_value(uint32_t card, ControlId& id, uint32_t& value) {
  std::lock_guard lock(mutex_);
  // Does not open the key itself: a key opened here would restart at index 0 and hand out the
  // first values again.
  if (card >= kCards || !keys_[card]) return CS_NOT_OPEN_ERROR;
  return next_locked(card, id, value);
}

uint32_t ControlStore::next_locked(uint32_t card, ControlId& id, uint32_t& value) {
  for (;;) {
    char name[kBufferBytes];
    BYTE data[kBufferBytes];
    DWORD name_length = kBufferBytes;
    DWORD data_length = kBufferBytes;
    DWORD type = REG_NONE;
    // Advanced before the result is known, so a skipped value is not met again after the continue
    // below.
    const DWORD index = next_index_[card]++;
    const LONG error =
        RegEnumValueA(keys_[card].get(), index, name, &name_length, nullptr, &type, data, &data_length);
    if (error == ERROR_NO_MORE_ITEMS) return CS_VALUE_ERROR;
    const std::string where = "HKLM\\" + key_path(card);
    if (error == ERROR_MORE_DATA) {
      report("skipped stored value " + std::to_string(index) + " of " + where + ": name or value too long");
      continue;
    }
    if (error != ERROR_SUCCESS) {
      report("cannot read the values of " + where + ": " + system_text(error));
      return CS_VALUE_ERROR;
    }
    const auto parsed_id = parse_hex8({name, name_length});
    const auto parsed_value = parse_hex8({reinterpret_cast<const char*>(data), data_length});
    if (!parsed_id || type != REG_SZ || !parsed_value) {
      report("skipped damaged stored value \"" + printable(name, name_length) + "\" of " + where + " (type " +
             std::to_string(type) + ", data \"" + printable(reinterpret_cast<const char*>(data), data_length) +
             "\")");
      continue;
    }
    id = *parsed_id;
    value = *parsed_value;
    return 0;
  }
}

uint32_t ControlStore::read(uint32_t card, ControlId id, uint32_t& value) {
  std::lock_guard lock(mutex_);
  // Taken before open_locked, which would make the answer true. It keeps a read from closing a key
  // that an enumeration still uses.
  const bool was_open = card < kCards && keys_[card];
  if (const uint32_t r = open_locked(card); r != 0) return r;
  const std::string name = value_name(id);
  char data[kBufferBytes];
  DWORD length = kBufferBytes;
  DWORD type = REG_NONE;
  const LONG error =
      RegQueryValueExA(keys_[card].get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &length);
  uint32_t result = CS_VALUE_ERROR;
  // A missing value, or data larger than the buffer, returns CS_VALUE_ERROR without a report; only
  // data that was read but has the wrong type or form is reported.
  if (error == ERROR_SUCCESS) {
    const auto parsed = parse_hex8({data, length});
    if (type == REG_SZ && parsed) {
      value = *parsed;
      result = 0;
    } else {
      report("damaged stored value \"" + name + "\" of HKLM\\" + key_path(card) + " (type " + std::to_string(type) +
             ", data \"" + printable(data, length) + "\")");
    }
  }
  if (!was_open) close_locked(card);
  return result;
}

uint32_t ControlStore::write(uint32_t card, ControlId id, uint32_t value) {
  std::lock_guard lock(mutex_);
  const bool was_open = card < kCards && keys_[card];
  if (const uint32_t r = open_locked(card); r != 0) return r;
  const std::string name = value_name(id);
  const std::string text = value_text(value);
  // Moves the value to the end of the key, so storing during an enumeration of the same card
  // changes which value an index names.
  const LONG error = rewrite(keys_[card].get(), name, text);
  uint32_t result = 0;
  if (error != ERROR_SUCCESS) {
    report("cannot store " + name + " = " + text + " in HKLM\\" + key_path(card) + ": " + system_text(error));
    result = CS_VALUE_ERROR;
  }
  if (!was_open) close_locked(card);
  return result;
}

}  // namespace quenalto
