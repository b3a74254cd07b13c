#pragma once
// The result list as the catalogue's states reach it, for the screens opened from it.

#include <memory>
#include <string>

#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageViewController.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

/// Rentals of flats in one town (`areaTag`) or the whole country (empty), pushed over the search
/// page as a search pushes them; null after a failure.
std::shared_ptr<quelmoapp::SearchResultPageViewController> pushResultList(ScreenBuild& build,
                                                                          const std::string& areaTag);
/// Waits for the list's first page of results.
bool waitForResultRows(ScreenBuild& build, const std::shared_ptr<quelmoapp::SearchResultPageViewController>& page);

}  // namespace quelmoscreens
