// Temporary files that a killed copy left in a destination folder. A copy
// holds its temporary locked while it writes it, so a temporary that can be
// locked is a leftover; one that another run is writing stays.
#pragma once

#include "listing.hpp"

#include <string_view>

namespace rc {

// True for a name the copier gives its temporary files.
bool isTemporaryName(std::string_view name);

// Removes the leftover temporaries of the open folder "dir" that "listing"
// (of that folder) shows, and drops them from "listing".
void removeLeftovers(int dir, Listing& listing);

} // namespace rc
