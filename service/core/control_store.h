// The registry store of every card's changed control values, so a card gets
// them back at the next start: one key per card, HKLM
// "Software\Quenalto\card N\controls", one REG_SZ value per control, named by
// the identifier as 8 upper-case hex digits and holding the value as 8 hex
// digits without a terminating NUL. The value "00000000" holds the type code
// of the card that last used the key.
//
// A value is re-created whenever it is written, so that enumeration (in
// creation order) gives the values in the order they were last written and a
// restore ends in the state last set. Damaged values are skipped with a line
// in the service log.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "quen/control_id.h"
#include "unique_key.h"

namespace quenalto {

class ControlStore {
 public:
  static constexpr uint32_t kCards = 4;
  // Where the store reports what it could not do (by default: the service log).
  using Report = std::function<void(const std::string& text)>;

  explicit ControlStore(Report report = {});
  ControlStore(const ControlStore&) = delete;
  ControlStore& operator=(const ControlStore&) = delete;

  // 0 when the card's key is open (already, opened or created); 23 when it can
  // neither be opened nor created; 66 for a card index of 4 or more.
  uint32_t open(uint32_t card);
  uint32_t close(uint32_t card);
  // Opens the key and starts an enumeration: 24 when there is no (usable)
  // value, else the first one and 0.
  uint32_t first_value(uint32_t card, quen::ControlId& id, uint32_t& value);
  // 25 when the key is not open, 22 when there is no further value, else 0.
  uint32_t next_value(uint32_t card, quen::ControlId& id, uint32_t& value);
  // 22 when the value is missing or damaged, else 0. A key that was not open
  // is opened for the call and closed again.
  uint32_t read(uint32_t card, quen::ControlId id, uint32_t& value);
  // 22 when the registry refuses the value, else 0. Opens as read does.
  uint32_t write(uint32_t card, quen::ControlId id, uint32_t value);

  static std::string key_path(uint32_t card);
  static std::string value_name(quen::ControlId id);
  static std::string value_text(uint32_t value);
  // Exactly 8 hex digits (either case), optionally followed by one NUL.
  static std::optional<uint32_t> parse_hex8(std::string_view text);

 private:
  uint32_t open_locked(uint32_t card);
  void close_locked(uint32_t card);
  uint32_t next_locked(uint32_t card, quen::ControlId& id, uint32_t& value);
  void report(const std::string& text) const;

  mutable std::mutex mutex_;
  advapi::UniqueKey keys_[kCards];
  DWORD next_index_[kCards] = {};
  Report report_;
};

}  // namespace quenalto
