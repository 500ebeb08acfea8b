// The Vireo Nova face's rows of the face tables.
#include "face_tables.h"
#include "routing_tables.h"
#include "face_common.h"
#include "nova_ids.h"

namespace face {
namespace {

using namespace common;

#define COUNT(a) static_cast<int>(sizeof(a) / sizeof((a)[0]))

constexpr Group kFaderGroups[] = {
    {8, 28, 224, 47, 0, true},  // 0-7 inputs 1-8
    {2, 403, 224, 7, 3, true},  // 8, 9 S/PDIF 9, 10
    {5, 440, 224, 51, 0, true}, // 10-14 PB pairs
    {2, 680, 205, 39, 1, true}, // 15, 16 monitor left, right
    {8, 3, 362, 47, 2, true},   // 17-24 pans of inputs 1-8
};

constexpr FaderStyleRow kFaderStyles[] = {
    {6, 107, 6, 13, 12, 120, 12, 26, 0, 67, IDB_TRACK_120, IDB_CAP, IDB_CAP_MASK},
    {6, 127, 6, 13, 12, 140, 12, 26, 0, 67, IDB_TRACK_140, IDB_CAP, IDB_CAP_MASK},
    {8, 4, 30, 4, 38, 8, 16, 8, 0, 127, IDB_PAN_TRACK, IDB_PAN_CAP, IDB_PAN_CAP_MASK},
    {3, 107, 3, 13, 6, 120, 6, 26, 0, 67, IDB_THIN_TRACK, IDB_THIN_CAP, IDB_THIN_CAP_MASK},
};

constexpr Group kButtonGroups[] = {
    {4, 1, 240, 94, 1, true},    // 0-3 link 1/2 .. 7/8
    {1, 377, 240, 132, 1, true}, // 4 link 9/10
    {8, 2, 275, 47, 2, false},   // 5-12 meter points
    {1, 378, 275, 65, 2, false}, // 13
    {8, 37, 166, 50, 0, false},  // 14-21 compressor in/out
    {8, 37, 281, 50, 0, false},  // 22-29 equaliser in/out
    {1, 721, 198, 50, 0, false}, // 30 reverb in/out
    {8, 0, 166, 50, 0, false},   // 31-38 compressor presets
    {8, 0, 281, 50, 0, false},   // 39-46 equaliser presets
    {1, 682, 198, 65, 0, false}, // 47 reverb presets
    {8, 2, 305, 47, 3, true},    // 48-55 mute inputs 1-8
    {1, 378, 305, 65, 3, true},  // 56 mute 9/10
    {5, 427, 360, 51, 3, true},  // 57-61 mute PB pairs
    {8, 2, 330, 47, 4, true},    // 62-69 solo inputs 1-8
    {1, 378, 330, 65, 4, true},  // 70 solo 9/10
    {5, 449, 360, 51, 4, true},  // 71-75 solo PB pairs
    {1, 684, 360, 65, 3, true},  // 76 peak hold
    {1, 712, 360, 80, 4, true},  // 77 peak reset
    {3, 434, 136, 48, 1, true},  // 78 Routing, 79 Presets, 80 Advanced
};

constexpr ButtonStyleRow kButtonStyles[] = {
    {IDB_KEY10_ON, IDB_KEY10_OFF, IDB_KEY10_PRESSED, IDB_KEY10_MASK, 10, 10},
    {IDB_KEY22_ON, IDB_KEY22_OFF, IDB_KEY22_PRESSED, IDB_KEY22_MASK, 22, 12},
    {IDB_KEY19_ON, IDB_KEY19_OFF, IDB_KEY19_PRESSED, IDB_KEY19_MASK, 19, 12},
    {IDB_MUTE_ON, IDB_MUTE_OFF, IDB_MUTE_PRESSED, IDB_MUTE_MASK, 17, 8},
    {IDB_SOLO_ON, IDB_SOLO_OFF, IDB_SOLO_PRESSED, IDB_MUTE_MASK, 17, 8},
};

constexpr Group kKnobGroups[] = {
    {8, 26, 44, 47, 0, true},   {8, 2, 80, 50, 1, false},    {8, 24, 80, 50, 2, false},
    {8, 1, 123, 50, 3, false},  {8, 23, 123, 50, 4, false},  {8, 2, 195, 50, 5, false},
    {8, 24, 195, 50, 6, false}, {8, 2, 239, 50, 7, false},   {8, 25, 239, 50, 8, false},
    {8, 24, 309, 50, 9, false}, {5, 468, 309, 51, 9, false}, {1, 474, 165, 80, 10, false},
    {1, 549, 165, 80, 11, false}, {1, 626, 165, 80, 11, false}, {1, 653, 140, 80, 14, true},
};
constexpr int kEmptyKnobSlots[] = {81, 83, 85, 87, 89};

constexpr KnobStyleRow kKnobStyles[] = {
    {46, 18, 17, 8, 8, 5, 1.3f},   {72, 20, 29, 9, 20, 5, 1.3f},  {36, 20, 29, 8, 20, 5, 1.3f},
    {44, 20, 26, 9, 18, 5, 1.3f},  {43, 20, 26, 9, 18, 5, 1.3f},  {48, 20, 29, 8, 22, 5, 1.3f},
    {48, 20, 29, 9, 22, 5, 1.3f},  {48, 20, 26, 9, 18, 5, 1.3f},  {42, 20, 26, 9, 18, 5, 1.3f},
    {100, 20, 20, 7, 11, 5, 1.3f}, {53, 34, 27, 16, 15, 7, 2},    {100, 34, 27, 17, 15, 7, 2},
    {48, 24, 17, 15, 8, 5, 1.3f},  {36, 24, 17, 15, 8, 5, 1.3f},  {31, 18, 17, 8, 8, 5, 1.3f},
};

constexpr Segment kLaw0[] = {{52, 0.5f, 47}};
constexpr Segment kLaw1[] = {{32, 0.5f, 47}};
constexpr Segment kLaw2[] = {{-8, 0.5f, 47}};
constexpr Segment kLaw3[] = {{-36, 0.5f, 73}};
constexpr Segment kLaw4[] = {{1, 0.25f, 37}};
constexpr Segment kLaw5[] = {{1, 1, 20}, {22, 2, 15}, {55, 5, 10}};
constexpr Segment kLaw6[] = {{20, 2, 16}, {55, 5, 4}, {80, 10, 3}, {120, 20, 5}, {250, 50, 6}, {600, 100, 5}, {1200, 200, 5}};
constexpr Segment kLaw789[] = {{-12, 0.5f, 49}};
constexpr Segment kLaw10[] = {{50, 25, 3}, {150, 50, 8}, {600, 100, 5}, {1200, 200, 18}, {5000, 1000, 6}, {12000, 2000, 2}, {15000, 1000, 1}};
constexpr Segment kLaw11[] = {{-70, 4, 8}, {-40, 2, 12}, {-17.5f, 0.5f, 48}};
constexpr Segment kLaw12[] = {{100, 10, 11}, {220, 20, 15}, {550, 50, 10}, {1200, 200, 5}, {3000, 1000, 8}, {12000, 2000, 5}};
constexpr Segment kLaw13[] = {{0, 1, 101}};
constexpr Segment kLaw14[] = {{0, 1, 32}};
constexpr Segment kLaw15[] = {{18, 0.5f, 47}};
constexpr Law kLaws[] = {
    {kLaw0, COUNT(kLaw0)},     {kLaw1, COUNT(kLaw1)},     {kLaw2, COUNT(kLaw2)},   {kLaw3, COUNT(kLaw3)},
    {kLaw4, COUNT(kLaw4)},     {kLaw5, COUNT(kLaw5)},     {kLaw6, COUNT(kLaw6)},   {kLaw789, COUNT(kLaw789)},
    {kLaw789, COUNT(kLaw789)}, {kLaw789, COUNT(kLaw789)}, {kLaw10, COUNT(kLaw10)}, {kLaw11, COUNT(kLaw11)},
    {kLaw12, COUNT(kLaw12)},   {kLaw13, COUNT(kLaw13)},   {kLaw14, COUNT(kLaw14)}, {kLaw15, COUNT(kLaw15)},
};

constexpr KnobSlotRow kKnobSlots[] = {
    {0, 7, -1, KnobForm::Gain},        {8, 15, 3, KnobForm::F51},     {16, 23, 4, KnobForm::F52},
    {24, 31, 5, KnobForm::F30},        {32, 39, 6, KnobForm::F40},    {40, 47, 7, KnobForm::Gain},
    {48, 55, 8, KnobForm::Gain},       {56, 63, 9, KnobForm::Gain},   {64, 71, 10, KnobForm::Frequency},
    {72, 89, 13, KnobForm::OffOr30},   {90, 90, 12, KnobForm::Time},  {91, 92, 13, KnobForm::Plain30},
    {93, 93, 14, KnobForm::OffOr30},
};

constexpr int kFaceKnobSlots[] = {0, 1, 2, 3, 4, 5, 6, 7, 93};
constexpr int kFaceKnobIds[] = {0x010102, 0x020102, 0x030102, 0x040102, 0x050102,
                                0x060102, 0x070102, 0x080102, 0x6301};
constexpr Point kFaceKnobReadouts[] = {{4, 47}, {51, 47}, {98, 47}, {145, 47}, {192, 47},
                                       {239, 47}, {286, 47}, {333, 47}, {625, 143}};

constexpr int kFaderIds[] = {0x010401, 0x020401, 0x030401, 0x040401, 0x050401, 0x060401,
                             0x070401, 0x080401, 0x090401, 0x0A0401, 0x410401, 0x430401,
                             0x450401, 0x470401, 0x490401, 0x810401, 0x820401};
constexpr int kPairedFaderIds[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x420401, 0x440401, 0x460401, 0x480401, 0x4A0401, 0, 0};
constexpr int kPanIds[] = {0x010501, 0x020501, 0x030501, 0x040501, 0x050501, 0x060501, 0x070501, 0x080501};

constexpr int kMuteIds[] = {0x010601, 0x020601, 0x030601, 0x040601, 0x050601, 0x060601, 0x070601,
                            0x080601, 0x090601, 0x410601, 0x430601, 0x450601, 0x470601, 0x490601};
constexpr int kPairedMuteIds[] = {0, 0, 0, 0, 0, 0, 0, 0, 0x0A0601, 0x420601, 0x440601, 0x460601, 0x480601, 0x4A0601};
constexpr int kMuteButtons[] = {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61};
constexpr int kSoloButtons[] = {62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75};
constexpr int kSourceIds[] = {0x010101, 0x020101, 0x030101, 0x040101, 0x050101, 0x060101, 0x070101, 0x080101};

// Above the input meters, under the gain read-outs; the monitor's above its meters.
constexpr Point kMeterReadouts[] = {{22, 66},  {69, 66},  {116, 66}, {163, 66}, {210, 66}, {257, 66},
                                    {304, 66}, {351, 66}, {374, 66}, {400, 66}, {684, 178}, {710, 178}};

constexpr ClockRow kClock[] = {{"Int 32", 0}, {"Int 44.1", 1}, {"Int 48", 2}, {"Int 88.2", 9}, {"Int 96", 4},
                               {"WC", 6},     {"WC 96", 7},    {"WC 2x", 8},  {"S/PDIF", 3}};
constexpr int kClockPositionOfCode[] = {0, 1, 2, 8, 4, 9, 5, 6, 7, 3};

constexpr UINT kSkins[] = {IDB_SKIN_SILVER, IDB_SKIN_GOLD, IDB_SKIN_RED, IDB_SKIN_BLUE};

constexpr CardTitle kCards[] = {{8, "Vireo Nova  Control Panel"}};

const FaceTables kNova = {
    kCards, COUNT(kCards), "Vireo Nova  Control Panel", kModelNames, 11, 30, 0.01,
    kFaderGroups, COUNT(kFaderGroups), kFaderStyles, COUNT(kFaderStyles),
    kButtonGroups, COUNT(kButtonGroups), kButtonStyles, COUNT(kButtonStyles),
    kKnobGroups, COUNT(kKnobGroups), kEmptyKnobSlots, COUNT(kEmptyKnobSlots), 94,
    kKnobStyles, COUNT(kKnobStyles), kLaws, COUNT(kLaws), kKnobSlots, COUNT(kKnobSlots),
    kFaceKnobSlots, kFaceKnobIds, kFaceKnobReadouts, COUNT(kFaceKnobSlots),
    kFaderIds, kFaderReadouts, COUNT(kFaderIds), kPairedFaderIds,
    kPanIds, COUNT(kPanIds),
    kMuteIds, kPairedMuteIds, COUNT(kMuteIds), kMuteButtons, kSoloButtons,
    kLinkIds, kLinkButtons, COUNT(kLinkIds),
    kSourceIds, COUNT(kSourceIds), {3, 31}, 47,
    kMeterIds, kMeterPlaces, COUNT(kMeterIds), kMeterStyle, kMeterReadoutOf, kMeterReadouts, COUNT(kMeterReadouts), 8,
    kClock, COUNT(kClock), kClockPositionOfCode, COUNT(kClockPositionOfCode),
    kSkins, COUNT(kSkins),
    76, 77, 78, 79, 80,
    93, 14,
};

constexpr RoutingRow kRoutingRows[] = {
    {131, 102, 121, 26}, {131, 195, 121, 119}, {236, 102, 226, 26}, {236, 195, 226, 119},
    {346, 102, 336, 26}, {346, 195, 336, 119}, {451, 102, 441, 26}, {451, 195, 441, 119},
    {17, 102, 7, 26},    {17, 195, 7, 119},
};
constexpr RoutingSource kRoutingSources[] = {
    {"Analog 1 In", 0, false},   {"Analog 2 In", 1, false},    {"Analog 3 In", 2, false},  {"Analog 4 In", 3, false},
    {"Analog 5 In", 4, false},   {"Analog 6 In", 5, false},    {"Analog 7 In", 6, false},  {"Analog 8 In", 7, false},
    {"S/PDIF Left In", 8, false}, {"S/PDIF Right In", 9, false}, {"Playback 1", 12, false}, {"Playback 2", 13, false},
    {"Playback 3", 14, false},   {"Playback 4", 15, false},    {"Playback 5", 16, false},  {"Playback 6", 17, false},
    {"Playback 7", 18, false},   {"Playback 8", 19, false},    {"Playback 9", 20, false},  {"Playback 10", 21, false},
    {"Monitor L", 24, false},    {"Monitor R", 25, false},     {"Silence", 26, true},      {"Tone", 28, true},
};
const RoutingTables kNovaRouting = {
    0x6041, kRoutingRows, COUNT(kRoutingRows), kRoutingSources, COUNT(kRoutingSources), 22, 18,
};

}  // namespace

const FaceTables& NovaTables() { return kNova; }
const RoutingTables& NovaRouting() { return kNovaRouting; }

}  // namespace face
