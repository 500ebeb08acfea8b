// The panel's "panel: " lines on the debug output, which whoever watches
// the panel reads.
#pragma once

namespace vir {

void PanelLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vir
