// The Vir panel's Advanced dialog: its data for the framework's dialog
// (template 181 with three tabs, General, Software and ASIO and DirectX, and
// the hidden PCI Statistics and Exact pages).
#pragma once

#include "advanced_dialog.h"
#include "settings_pages.h"

namespace vir {

// The General page (template 102): the sample rate warnings (0x2D01), the
// output level of playback channels 1-4 (0x2E01) and the driver and DSP
// versions; its own connection's notifications come as 0x740A.
inline constexpr GeneralPageIds kGeneralPage{.templateId = 102,
                                             .warnings = 1108,
                                             .channelStatus = 0,
                                             .driverVersion = 1114,
                                             .dspVersion = 1115,
                                             .recordSpdif = 0,
                                             .recordMonitor = 0,
                                             .postFader = 0,
                                             .preFader = 0,
                                             .message = 0x740A,
                                             .plus4 = 1154,
                                             .minus10 = 1156};

// The dialog of the Vir panel, with its General page.
AdvancedPanel VirAdvancedPanel();

}  // namespace vir
