// The Advanced dialog of the Nova panel: its tabs, ids, labels and hot rectangles.
#include "advanced_dialog.h"

AdvancedPanel NovaAdvancedPanel(PageMaker general, PageMaker outputLevels) {
  AdvancedPanel p;
  p.templateId = 190;
  p.tabControl = 1227;
  p.tabs = {
      {"General", AdvancedTab::Page::Panel, std::move(general), 107},
      {"Software", AdvancedTab::Page::Software, nullptr, 0},
      {"Output Levels", AdvancedTab::Page::Panel, std::move(outputLevels), 132},
      {"ASIO and DirectX", AdvancedTab::Page::AsioDx, nullptr, 0},
  };
  // (left, top, right, bottom), edges included
  p.pciHot = {{304, 8, 362, 24}, {288, 10, 342, 26}, {372, 9, 433, 27}, {345, 10, 402, 30}};
  p.pci.templateId = 183;
  p.pci.rateFactor = 0.0009091652953423463;
  p.pci.exactHot = {{515, 0, 547, 20}, {446, 0, 468, 11}, {597, 0, 623, 18}, {610, 0, 630, 18}};
  p.soft.templateId = 182;
  p.soft.rows = {{1170, 0x015901, 1173, 0x415901},
                 {1171, 0x035901, 1174, 0x435901},
                 {1172, 0x055901, 1175, 0x455901},
                 {1176, 0x075901, 1177, 0x475901},
                 {1178, 0x095901, 1179, 0x495901}};
  p.soft.labels = {{1043, "1,2           Nova"},
                   {1045, "3,4           Nova"},
                   {1047, "5, 6          Nova"},
                   {1049, "7, 8          Nova"},
                   {1051, "9, 10        Nova"}};
  p.exact.templateId = 184;
  // inputs 1 to 10, playback 1 to 10, monitor left and right
  p.exact.lists = {1209, 1210, 1212, 1214, 1211, 1213, 1216, 1218, 1229, 1231, 1217,
                   1219, 1220, 1221, 1222, 1223, 1226, 1228, 1233, 1235, 1224, 1225};
  return p;
}
