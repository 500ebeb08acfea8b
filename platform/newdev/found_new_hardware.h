// What the system does with a card it finds without a driver: it looks for
// a driver for it among the INF files of the system's INF store and, when one
// has a model for the card's ids, installs it (as the card's installation
// did for the cards that were there then).
#pragma once

namespace newdev {

// Installs the drivers of the store on the present devices that have none;
// how many devices got a driver.
int install_found_devices();

}  // namespace newdev
