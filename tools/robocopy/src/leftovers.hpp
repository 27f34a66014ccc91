// Temporary files that a killed copy left in a destination folder. A copy
// holds its temporary locked while it writes it, so a temporary that can be
// locked is a leftover; one that another run is writing stays.
#pragma once

#include "listing.hpp"

#include <string_view>

namespace rc {

// True for a name the copier gives its temporary files.
bool isTemporaryName(std::string_view name);

// True when "listing" (of a destination folder) shows a temporary name that
// "source" (the listing of its source folder) does not have: a file of that
// name in the source is a file like any other.
bool hasLeftoverNames(const Listing& listing, const Listing& source);

// Removes the leftover temporaries of the open folder "dir" that "listing"
// (of that folder) shows, and drops them from "listing"; names that "source"
// has too are left alone.
void removeLeftovers(int dir, Listing& listing, const Listing& source);

} // namespace rc
