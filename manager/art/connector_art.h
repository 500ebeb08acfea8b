// The hardware pages' pictures, drawn on the dialogs' face colour: the input
// jack, the coaxial and optical digital sockets (crossed out when they carry
// nothing), the eight-channel optical input beside the input rows, the Quen
// Mira's many-pin connector and the two product logos.
#pragma once

#include <filesystem>

// Writes jack.bmp, optical.bmp, optical_absent.bmp, coaxial_absent.bmp,
// adat.bmp, adat_absent.bmp, tdif.bmp, logo_alto.bmp and logo_mira.bmp into `out`.
void DrawConnectorPictures(const std::filesystem::path& out);
