// Service result codes: the results of client requests, of control items and
// of card operations. Clients test them through the client access library.
#pragma once

#include <cstdint>

namespace quen {

inline constexpr uint32_t PMS_UNCHANGED = 0;         // done, value unchanged
inline constexpr uint32_t PMS_CHANGED = 1;           // changed
inline constexpr uint32_t PMS_CHANGED_REFRESH = 2;   // changed, the whole chain is refreshed
inline constexpr uint32_t PMS_NO_CARD_ERROR = 10;    // no card found at start
inline constexpr uint32_t PMS_NO_MEMORY_ERROR = 11;  // also: control item without words
inline constexpr uint32_t PMS_BAD_PARAMETER_ERROR = 12;  // parameter not in the block, value not
                                                         // accepted for the channel, MIB late at start
inline constexpr uint32_t PMS_UNKNOWN_CONTROL_ERROR = 13;  // no item answers this identifier
inline constexpr uint32_t PMS_BAD_VALUE_ERROR = 14;        // value out of range

// Control store.
inline constexpr uint32_t CS_VALUE_ERROR = 22;      // read or write failed, or no further value
inline constexpr uint32_t CS_OPEN_ERROR = 23;       // key could neither be opened nor created
inline constexpr uint32_t CS_EMPTY_ERROR = 24;      // the key has no (first) value
inline constexpr uint32_t CS_NOT_OPEN_ERROR = 25;   // enumeration not open

// Channel pairs and MIDI ports.
inline constexpr uint32_t HM_BAD_DEVICE_ID_ERROR = 45;      // mask wider than the card's pairs, or port not 0
inline constexpr uint32_t HM_ALREADY_ALLOCATED_ERROR = 47;  // owned by another client
inline constexpr uint32_t HM_NO_MEMORY_ERROR = 50;          // no memory for an allocation record
inline constexpr uint32_t HM_NOT_ALLOCATED_ERROR = 52;      // the client has no allocation on this card

inline constexpr uint32_t PMS_BAD_CARD_INDEX_ERROR = 66;  // card index 4 or more, no such card, or
                                                          // a control chain that could not be built
inline constexpr uint32_t PMS_NO_CHAIN_ERROR = 1065;     // the card has no control chain

// Results of 0, 1 and 2 count as success for a control read or write.
constexpr bool is_control_success(uint32_t result) { return result <= PMS_CHANGED_REFRESH; }

}  // namespace quen
