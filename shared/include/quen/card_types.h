// Card type codes, what each model offers, and the card information record.
#pragma once

#include <cstdint>

namespace quen {

inline constexpr uint32_t CARD_QUEN_ALTO = 1;  // also every card not recognised
inline constexpr uint32_t CARD_QUEN_MIRA = 2;
inline constexpr uint32_t CARD_QUEN_ALTO_PLUS = 3;
inline constexpr uint32_t CARD_MIRA_V2 = 4;
inline constexpr uint32_t CARD_VIREO_DUO = 5;
inline constexpr uint32_t CARD_QUEN_SOLA = 6;
inline constexpr uint32_t CARD_VIREO_KAPPA = 7;
inline constexpr uint32_t CARD_VIREO_NOVA = 8;
// Code 9 is known to the client programs only; the service never produces it.

// The firmware family a card type runs.
enum class FirmwareFamily { QuenAlto, QuenMira, QuenAltoPlus, Vireo, VireoNova };

struct CardTypeInfo {
  uint32_t code;
  const char* model;
  FirmwareFamily family;
  uint32_t pairs;  // stereo input pairs, and as many output pairs
  bool midi_port;
};

inline constexpr CardTypeInfo CARD_TYPES[] = {
    {CARD_QUEN_ALTO, "Quen Alto", FirmwareFamily::QuenAlto, 5, false},
    {CARD_QUEN_MIRA, "Quen Mira", FirmwareFamily::QuenMira, 4, false},
    {CARD_QUEN_ALTO_PLUS, "Quen Alto+", FirmwareFamily::QuenAltoPlus, 5, true},
    {CARD_MIRA_V2, "Mira v2", FirmwareFamily::QuenMira, 4, false},
    {CARD_VIREO_DUO, "Vireo Duo", FirmwareFamily::Vireo, 3, true},
    {CARD_QUEN_SOLA, "Quen Sola", FirmwareFamily::QuenAltoPlus, 5, true},
    {CARD_VIREO_KAPPA, "Vireo Kappa", FirmwareFamily::Vireo, 3, true},
    {CARD_VIREO_NOVA, "Vireo Nova", FirmwareFamily::VireoNova, 5, true},
};

// The row of a card type code; null for a code the service does not produce.
constexpr const CardTypeInfo* card_type_info(uint32_t code) {
  for (const auto& info : CARD_TYPES)
    if (info.code == code) return &info;
  return nullptr;
}

// Card information record (request 4): the type code and the value of
// control 0x5702, the card sub-type flag.
struct kx_card_type {
  uint32_t type;
  uint32_t sub_type;
};
static_assert(sizeof(kx_card_type) == 8);

}  // namespace quen
