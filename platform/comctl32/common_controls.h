// The common controls inside comctl32: each file registers its class.
#pragma once

namespace comctl32 {

void register_trackbar();
void register_updown();
void register_tab();
void register_progress();

}  // namespace comctl32
