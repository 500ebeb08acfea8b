// What the Plug and Play manager does with a device it finds without a
// driver: it looks among the INF files of the system's INF store for one
// with a model for the device's ids and, when there is one, installs that
// driver on the device (as the card's installation did for the cards that
// were there then).
#pragma once

#include <string>
#include <vector>

namespace newdev {

// Installs the store's driver for the device instance (its hardware and
// compatible ids, most specific first); the service that drives it now, or
// empty when the store has none or it could not be installed. The device is
// not started: the caller does that.
std::string install_from_store(const std::string& instance_id, const std::vector<std::string>& device_ids);

}  // namespace newdev
