#pragma once
// The sort options of a result list, the sorter that offers them in a sheet
// and loads the shown listings again in the chosen order, and the search
// form's offer-type choice.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuelmoDAL/Classes/Entities/SearchListingsQueryPayload.hpp"

namespace quelmodal {
class QMDEItem;
class QMDESearchParameter;
}  // namespace quelmodal

namespace uikit {
class UIAlertController;
class UIBarButtonItem;
class UIView;
}  // namespace uikit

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

/// In raw-value order: 0 to 9, then 99.
const std::vector<QMAResultSorting>& allResultSortings();
/// The option of an integer value; none for a value outside the closed set.
std::optional<QMAResultSorting> resultSortingFromValue(int value);
/// True for price and rooms ascending, cities A-Z, location, distance and cancel.
bool isAscending(QMAResultSorting option);
/// The sort key sent with a search; the two directions of price, rooms and cities share theirs.
std::string_view sortParameter(QMAResultSorting option);
/// The localised text of the option's key ("objectList.sortType…", "button.cancel").
std::string buttonTitle(QMAResultSorting option);
std::string_view trackingLabel(QMAResultSorting option);
/// The search API's order: the price options ask for the monthly rent when `offerType` is "RENT"
/// in any case, else the purchase price.
quelmodal::SortType sortType(QMAResultSorting option, std::string_view offerType);
/// The options offered for a choose-type code, in sheet order; none for another code.
std::vector<QMAResultSorting> sortingTypes(const std::optional<std::string>& choosetype);

class QMAResultSorter;

class QMAResultSorterDelegate {
public:
    virtual ~QMAResultSorterDelegate() = default;
    virtual void resultSorterDidStartSorting(QMAResultSorter& sorter, bool cancelled) = 0;
    virtual void resultSorterDidFinishSorting(QMAResultSorter& sorter,
                                              const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& results) = 0;
};

/// Main thread only. Made with std::make_shared: the sheet's actions hold it weakly.
class QMAResultSorter : public std::enable_shared_from_this<QMAResultSorter> {
public:
    QMAResultSorter() = default;

    /// The option last picked in the sheet, or none.
    const std::optional<QMAResultSorting>& resultSorting() const { return resultSorting_; }
    void setResultSorting(std::optional<QMAResultSorting> option) { resultSorting_ = option; }
    /// The order the list shows; top offers at creation.
    QMAResultSorting mostRecentSortOption() const { return mostRecentSortOption_; }
    void setMostRecentSortOption(QMAResultSorting option) { mostRecentSortOption_ = option; }
    const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParameter() const { return searchParameter_; }
    std::shared_ptr<QMAResultSorterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QMAResultSorterDelegate> delegate) { delegate_ = std::move(delegate); }

    /// The picked option's direction; false while none was picked.
    bool isAscending() const { return resultSorting_ && quelmoapp::isAscending(*resultSorting_); }
    /// The picked option's sort parameter; empty while none was picked.
    std::string urlSortParameter() const;
    std::string trackingLabel() const;

    /// The sort sheet for `searchParameter`'s options, the shown one checked; a code with no options
    /// gets Cancel alone, so the sheet can always be dismissed. `view` and `barButtonItem` are not used.
    std::shared_ptr<uikit::UIAlertController> sortingController(
        const std::shared_ptr<uikit::UIView>& view, const std::shared_ptr<uikit::UIBarButtonItem>& barButtonItem,
        const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParameter);
    /// Loads the listings again in the picked order (at most 1000, in pages of 100) and hands them to the
    /// delegate; the picked order equal to the shown one hands `items` back at once. False, with no
    /// callback, without a search or a picked option.
    bool requestSortedItems(const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items, std::uint64_t itemsCount);
    /// Hands the listings unchanged to the delegate.
    void sortByLatest(const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items);

private:
    std::optional<QMAResultSorting> resultSorting_;
    std::shared_ptr<quelmodal::QMDESearchParameter> searchParameter_;
    QMAResultSorting mostRecentSortOption_ = QMAResultSorting::topOffers;
    std::weak_ptr<QMAResultSorterDelegate> delegate_;
};

/// The search form's offer-type choice: 0 is renting, every other value buying.
struct QMAChooseType {
    int value = 0;
    bool isRent() const { return value == 0; }
};

}  // namespace quelmoapp
