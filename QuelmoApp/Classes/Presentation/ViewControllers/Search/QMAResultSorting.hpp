#pragma once
// The sort options of a result list, the sorter that holds the current one,
// and the search form's offer-type choice.

#include <optional>
#include <string_view>

namespace quelmoapp {

enum class QMAResultSorting {
    topOffers = 0,
    latest = 1,
    priceAscending = 2,
    priceDescending = 3,
    roomsAscending = 4,
    roomsDescending = 5,
    citiesAscending = 6,
    citiesDescending = 7,
    location = 8,
    distance = 9,
    cancel = 99,
};

/// The option of an integer value; none for a value outside the closed set.
std::optional<QMAResultSorting> resultSortingFromValue(int value);
/// True for price and rooms ascending, cities A-Z, location, distance and cancel.
bool isAscending(QMAResultSorting option);
/// The sort key sent with a search; the two directions of price, rooms and cities share theirs.
std::string_view sortParameter(QMAResultSorting option);

struct QMAResultSorter {
    /// The current option, or none.
    std::optional<QMAResultSorting> resultSorting;
    /// The option last chosen.
    std::optional<QMAResultSorting> mostRecentSortOption;
    /// The current option's direction; false when there is none.
    bool isAscending() const { return resultSorting && quelmoapp::isAscending(*resultSorting); }
};

/// The search form's offer-type choice: 0 is renting, every other value buying.
struct QMAChooseType {
    int value = 0;
    bool isRent() const { return value == 0; }
};

}  // namespace quelmoapp
