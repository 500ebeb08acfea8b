// The rows of the face tables the Nova and QuenSola faces have alike: the
// gain faders' read-out places, the link switches, the 22 meters of the one
// meter request (inputs 1-10, the playback pairs, the monitor) with their
// places, styles and read-outs (inputs 1-10 and the monitor; the playback
// nodes are read only), and the card menu's model names.
#pragma once

#include "face_tables.h"

namespace face::common {

inline constexpr Point kFaderReadouts[] = {{3, 206},   {50, 206},  {97, 206},  {144, 206}, {191, 206}, {238, 206},
                                           {285, 206}, {332, 206}, {377, 206}, {397, 206}, {435, 206}, {486, 206},
                                           {537, 206}, {588, 206}, {639, 206}, {680, 191}, {710, 191}};
inline constexpr int kLinkIds[] = {0x012201, 0x032201, 0x052201, 0x072201, 0x092201};
inline constexpr int kLinkButtons[] = {0, 1, 2, 3, 4};
inline constexpr int kMeterIds[] = {0x015101, 0x025101, 0x035101, 0x045101, 0x055101, 0x065101, 0x075101, 0x085101,
                                    0x095101, 0x0A5101, 0x415101, 0x425101, 0x435101, 0x445101, 0x455101, 0x465101,
                                    0x475101, 0x485101, 0x495101, 0x4A5101, 0x815201, 0x825201};
inline constexpr Point kMeterPlaces[] = {{29, 88},  {76, 88},  {123, 88}, {170, 88}, {217, 88}, {264, 88},
                                         {311, 88}, {358, 88}, {383, 88}, {403, 88}, {427, 235}, {458, 235},
                                         {478, 235}, {509, 235}, {529, 235}, {560, 235}, {580, 235}, {611, 235},
                                         {631, 235}, {662, 235}, {698, 214}, {708, 214}};
inline constexpr int kMeterStyle[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
inline constexpr int kMeterReadoutOf[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 11};
inline constexpr const char* kModelNames[] = {" QuenAlto", " Mira",       " QuenAlto+",   " Mira v.2",
                                              " VirDuo",   " Quen Sola", " Vireo Kappa", "Vir Nova"};

}  // namespace face::common
