/*
 * Builds the record that describes the Vir panel's Advanced dialog to the shared framework: tabs,
 * dialog templates, control ids and hot areas. The view asks for it once, while its stored copy
 * has no tabs, and hands that copy to CAdvancedDlg::Open. No window is made here.
 */
#include "vir_settings.h"

namespace vir {

AdvancedPanel VirAdvancedPanel() {
  // The lambda creates the General page when the dialog calls it, with the session passed then.
  PageMaker general = [](PanelSession& s) { return std::make_unique<CGener>(s, kGeneralPage); };
  AdvancedPanel p;
  p.templateId = 181;
  p.tabControl = 1167;
  p.tabs = {
      {"General", AdvancedTab::Page::Panel, std::move(general), kGeneralPage.templateId},
      {"Software", AdvancedTab::Page::Software, nullptr, 0},
      {"ASIO and DirectX", AdvancedTab::Page::AsioDx, nullptr, 0},
  };
  // (left, top, right, bottom), edges included: small fonts in 1041, in
  // other languages, large fonts in 1041, in other languages.
  p.pciHot = {{225, 6, 280, 22}, {192, 8, 240, 23}, {270, 8, 334, 27}, {230, 9, 290, 28}};
  p.pci.templateId = 174;
  p.pci.rateFactor = 0.001;
  p.pci.exactHot = {{515, 0, 543, 20}, {450, 0, 466, 15}, {600, 0, 621, 17}, {600, 0, 620, 15}};
  p.soft.templateId = 173;
  // Each row's second control is its first plus 0x400000: 0x015901 and 0x415901.
  p.soft.rows = {{1117, 0x015901, 1120, 0x415901}, {1118, 0x035901, 1121, 0x435901}, {1119, 0x055901, 1122, 0x455901}};
  p.soft.labels = {{1231, "1,2     Vireo"}, {1232, "3,4     Vireo"}, {1233, "5,6     Vireo"}};
  // The list ids that follow number twelve, for 4 inputs, 6 playback channels and 2 monitor sides,
  // in that order.
  p.exact.templateId = 175;
  // inputs 1 to 4, playback 1 to 6, monitor left and right: the view's meter nodes
  p.exact.lists = {1152, 1153, 1155, 1157, 1159, 1160, 1161, 1162, 1163, 1164, 1165, 1166};
  AsioDxIds& a = p.asio;
  a.templateId = 182;
  a.inputLimit = 1175, a.inputSpin = 1171, a.inputEdit = 1170, a.inputLabel = 1176;
  a.outputLimit = 1110, a.outputSpin = 1173, a.outputEdit = 1172, a.outputLabel = 1179;
  a.masterCard = 1106;
  a.bufferTrack = 1168, a.bufferText = 1169;
  a.turbo = 1109;
  a.sampleSize = 1107;
  a.refuse = 1111;
  a.latency = 1174;
  a.dsTrack = 1177, a.dsText = 1178;
  a.freshRate = true;
  a.movedFormat = "%4d";
  a.latencyFollowsBuffer = true;
  a.anyCard = true;
  return p;
}

}  // namespace vir
