#pragma once
// Listings of the plain files of one folder. The folder is given as a URL text
// (a file URL's absolute string), not as a path; a text that is no file URL, a
// missing folder or one that cannot be read gives an empty list. Hidden entries
// and sub-folders never appear, and the listing does not descend.

#include <string_view>
#include <vector>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/URL.hpp"

namespace qmcore {

/// The plain files of the folder, in listing order.
std::vector<foundation::URL> filesAtPath(const foundation::FileManager& manager, std::string_view folder);
/// As above; with `sortedByDate` newest first (equal dates keep listing order, undated files last).
std::vector<foundation::URL> filesAtPath(const foundation::FileManager& manager, std::string_view folder,
                                         bool sortedByDate);
/// As above, keeping only files whose name holds `ofType` anywhere (case-sensitive; empty keeps all).
std::vector<foundation::URL> filesAtPath(const foundation::FileManager& manager, std::string_view folder,
                                         std::string_view ofType, bool sortedByDate);

}  // namespace qmcore
