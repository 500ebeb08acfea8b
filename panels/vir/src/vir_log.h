// The panel's "panel: " lines on the debug output, which whoever watches
// the panel reads.
#pragma once

#include "face_host.h"

namespace vir {

using face::PanelLog;

}  // namespace vir
