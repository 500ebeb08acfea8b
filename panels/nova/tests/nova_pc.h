// The booted machine of the panels' system tests with the Nova panel on it:
// its title and its report.
#pragma once

#include "panel_pc.h"

namespace nova_test {

namespace fs = std::filesystem;
using panel_test::eventually;
using panel_test::kOutside;
using panel_test::read_file;
using panel_test::word;
using test_support::bin_dir;
using Options = panel_test::PcOptions;
inline constexpr const char* kTitle = "Vireo Nova  Control Panel";
inline constexpr UINT kReport = WM_APP + 21;
// Two Vireo Novas, cards 0 and 1: the panel opens on card 1.
inline constexpr const char* kTwoNovas =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\n"
    "[card1]\nslot = 3\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\n";

class NovaPc : public panel_test::PanelPc {
 public:
  explicit NovaPc(const Options& o) : PanelPc("Nova", o) {}

  // The panel's state as its report gives it.
  std::map<std::string, std::string> report() {
    return PanelPc::report(kTitle, kReport,
                           {"state", "faders", "fader readouts", "knobs", "mutes", "meters", "meter readouts"});
  }
  fs::path screenshot(const std::string& name, bool client_only = false) {
    return PanelPc::screenshot(kTitle, name, client_only);
  }
};

}  // namespace nova_test
