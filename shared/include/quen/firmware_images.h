// The PCI subsystem ids of the family's cards and the DSP firmware image
// ("*.301") each one runs: what the service downloads and tools report.
#pragma once

#include <cstdint>

namespace quen {

inline constexpr uint32_t SUBSYSTEM_QUEN_MIRA = 0x7F31;
inline constexpr uint32_t SUBSYSTEM_ALTO_PLUS_OR_NOVA = 0x7F32;  // told apart by a firmware probe
inline constexpr uint32_t SUBSYSTEM_MIRA_V2 = 0x7F33;
inline constexpr uint32_t SUBSYSTEM_VIREO_A = 0x7F34;
inline constexpr uint32_t SUBSYSTEM_VIREO_B = 0x7F35;

inline constexpr const char* IMAGE_QUEN_HOST = "quenhost.301";
inline constexpr const char* IMAGE_QUEN_MIRA = "quenmira.301";
inline constexpr const char* IMAGE_QUEN_PLUS = "quenplus.301";
inline constexpr const char* IMAGE_VIREO = "quenvire.301";
inline constexpr const char* IMAGE_VIREO_NOVA = "quenvnov.301";

// The image a card of this subsystem id runs; any id not known runs the
// Quen Alto's. Null for SUBSYSTEM_ALTO_PLUS_OR_NOVA, where the probe decides:
// IMAGE_VIREO_NOVA when that image runs on the board, else IMAGE_QUEN_PLUS.
constexpr const char* firmware_image_for(uint32_t subsystem_id) {
  switch (subsystem_id) {
    case SUBSYSTEM_QUEN_MIRA:
    case SUBSYSTEM_MIRA_V2: return IMAGE_QUEN_MIRA;
    case SUBSYSTEM_VIREO_A:
    case SUBSYSTEM_VIREO_B: return IMAGE_VIREO;
    case SUBSYSTEM_ALTO_PLUS_OR_NOVA: return nullptr;
    default: return IMAGE_QUEN_HOST;
  }
}

}  // namespace quen
