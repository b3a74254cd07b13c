/*
 * Maps each sort option to its button text, sort key, tracking label, API order and direction, and
 * runs the sorter built on those mappings. sortingController keeps the search and builds a sheet;
 * a tap stores the picked option and tells the delegate. The delegate can then call
 * requestSortedItems, which needs both the kept search and a picked option. It either hands the
 * given items straight back or loads them anew, and the answer arrives through
 * resultSorterDidFinishSorting. The sheet's actions and the load callback hold the sorter weakly,
 * so a sorter that is gone gets no calls.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMAResultSorting.hpp"

#include <algorithm>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"

namespace quelmoapp {

const std::vector<QMAResultSorting>& allResultSortings() {
    // Built once on first use and never destroyed, so the returned reference stays valid even
    // while other statics are torn down at exit. The order here is also the order of the buttons
    // in the sheet, because sortingController walks this list.
    static const auto* all = new std::vector<QMAResultSorting>{
        QMAResultSorting::topOffers,       QMAResultSorting::latest,          QMAResultSorting::priceAscending,
        QMAResultSorting::priceDescending, QMAResultSorting::roomsAscending,  QMAResultSorting::roomsDescending,
        QMAResultSorting::citiesAscending, QMAResultSorting::citiesDescending, QMAResultSorting::location,
        QMAResultSorting::distance,        QMAResultSorting::cancel};
    return *all;
}

std::optional<QMAResultSorting> resultSortingFromValue(int value) {
    // The accepted numbers are exactly the enumerators: 9 gives distance, 10 and -1 give none, 99
    // gives cancel. A new enumerator has to be admitted here too, or its value is refused.
    if ((value >= 0 && value <= 9) || value == 99) return static_cast<QMAResultSorting>(value);
    return std::nullopt;
}

bool isAscending(QMAResultSorting option) {
    switch (option) {
        case QMAResultSorting::priceAscending:
        case QMAResultSorting::roomsAscending:
        case QMAResultSorting::citiesAscending:
        case QMAResultSorting::location:
        case QMAResultSorting::distance:
        case QMAResultSorting::cancel:
            return true;
        // Top offers, latest and the three descending options land here, so latest is requested in
        // descending order of creation date. A new option also counts as descending until it gets
        // a case above.
        default:
            return false;
    }
}

std::string_view sortParameter(QMAResultSorting option) {
    using namespace quelmodal;
    switch (option) {
        case QMAResultSorting::topOffers:
            return QMDObjectlistSortTopOffers;
        case QMAResultSorting::latest:
            return QMDObjectlistSortTimestamp;
        case QMAResultSorting::priceAscending:
        case QMAResultSorting::priceDescending:
            return QMDObjectlistSortPrice;
        case QMAResultSorting::roomsAscending:
        case QMAResultSorting::roomsDescending:
            return QMDObjectlistSortRooms;
        case QMAResultSorting::citiesAscending:
        case QMAResultSorting::citiesDescending:
            return QMDObjectlistSortPlaces;
        case QMAResultSorting::location:
            return QMDObjectlistSortLocation;
        case QMAResultSorting::distance:
            return QMDObjectlistSortDistance;
        case QMAResultSorting::cancel:
            return QMDObjectlistSortCancelled;
    }
    // Reached only by a value that is no enumerator. Without a default label the compiler can warn
    // when a new option lacks a case.
    return {};
}

namespace {

std::string_view buttonTitleKey(QMAResultSorting option) {
    switch (option) {
        case QMAResultSorting::topOffers: return "objectList.sortType.topOffers";
        case QMAResultSorting::latest: return "objectList.sortType.latest";
        case QMAResultSorting::priceAscending: return "objectList.sortType.price.ascending";
        case QMAResultSorting::priceDescending: return "objectList.sortType.price.descending";
        case QMAResultSorting::roomsAscending: return "objectList.sortType.rooms.ascending";
        case QMAResultSorting::roomsDescending: return "objectList.sortType.rooms.descending";
        case QMAResultSorting::citiesAscending: return "objectList.sortType.cities.ascending";
        case QMAResultSorting::citiesDescending: return "objectList.sortType.cities.descending";
        case QMAResultSorting::location: return "objectList.sortType.location";
        case QMAResultSorting::distance: return "objectList.sortType.distance";
        case QMAResultSorting::cancel: return "button.cancel";
    }
    return {};
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The cast to unsigned char is needed since std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold for non-ASCII bytes.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string buttonTitle(QMAResultSorting option) {
    return foundation::NSLocalizedString(std::string(buttonTitleKey(option)));
}

std::string_view trackingLabel(QMAResultSorting option) {
    switch (option) {
        case QMAResultSorting::topOffers: return "sortTopOffers";
        case QMAResultSorting::latest: return "sortLatest";
        case QMAResultSorting::priceAscending:
        case QMAResultSorting::priceDescending: return "sortPrice";
        case QMAResultSorting::roomsAscending:
        // The label for rooms speaks of size, unlike the sort key and the button text. Both
        // directions share one label here, as they do for price and cities, so tracking does not
        // tell them apart.
        case QMAResultSorting::roomsDescending: return "sortSize";
        case QMAResultSorting::citiesAscending:
        case QMAResultSorting::citiesDescending: return "sortPlaces";
        case QMAResultSorting::location: return "sortLocation";
        case QMAResultSorting::distance: return "sortDistance";
        case QMAResultSorting::cancel: return "cancel";
    }
    return {};
}

quelmodal::SortType sortType(QMAResultSorting option, std::string_view offerType) {
    switch (option) {
        case QMAResultSorting::latest:
            return quelmodal::SortType::dateCreated;
        case QMAResultSorting::priceAscending:
        case QMAResultSorting::priceDescending:
            // "RENT", "rent" and "Rent" all give the monthly rent; any other text, the empty one
            // included, gives the purchase price.
            return equalsIgnoringCase(offerType, "RENT") ? quelmodal::SortType::monthlyRent
                                                         : quelmodal::SortType::purchasePrice;
        case QMAResultSorting::roomsAscending:
        case QMAResultSorting::roomsDescending:
            return quelmodal::SortType::numberOfRooms;
        // Top offers, cities, location, distance and cancel have no order of their own in this
        // mapping and share the listing type.
        default:
            return quelmodal::SortType::listingType;
    }
}

std::vector<QMAResultSorting> sortingTypes(const std::optional<std::string>& choosetype) {
    using S = QMAResultSorting;
    // These codes get the two room options on top of the price options; the codes in the second
    // table do not. Neither table leads to the cities, location or distance options.
    static constexpr std::string_view residential[] = {"rentflatonly", "rentflat", "rentofh", "rentfurnflat",
                                                       "purchflat",    "purchofh", "purchfaofh"};
    static constexpr std::string_view commercial[] = {"rentgarage",  "rentoffice",   "rentbobj",
                                                      "rentstorage", "purchland",    "purchgarage",
                                                      "purchbobj",   "purchbofbobj", "purchofhbobj"};
    if (!choosetype) return {};
    // The match is exact and case-sensitive, unlike the offer type in sortType: "rentflat" is
    // found, "RentFlat" is not and yields an empty list.
    if (std::find(std::begin(residential), std::end(residential), *choosetype) != std::end(residential))
        return {S::topOffers, S::latest, S::priceAscending, S::priceDescending, S::roomsAscending,
                S::roomsDescending, S::cancel};
    if (std::find(std::begin(commercial), std::end(commercial), *choosetype) != std::end(commercial))
        return {S::topOffers, S::latest, S::priceAscending, S::priceDescending, S::cancel};
    return {};
}

std::string QMAResultSorter::urlSortParameter() const {
    return resultSorting_ ? std::string(sortParameter(*resultSorting_)) : std::string();
}

std::string QMAResultSorter::trackingLabel() const {
    // The namespace is spelled out because the member function of the same name hides the free one
    // inside this class.
    return resultSorting_ ? std::string(quelmoapp::trackingLabel(*resultSorting_)) : std::string();
}

std::shared_ptr<uikit::UIAlertController> QMAResultSorter::sortingController(
    const std::shared_ptr<uikit::UIView>&, const std::shared_ptr<uikit::UIBarButtonItem>&,
    const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParameter) {
    foundation::dispatchPreconditionOnMain("QMAResultSorter::sortingController");
    // Kept for requestSortedItems, which has no search argument of its own. A null search is
    // stored as well and makes that method return false.
    searchParameter_ = searchParameter;
    auto sheet = uikit::UIAlertController::alertControllerWithTitle(
        foundation::NSLocalizedString("objectList.sort.title"), std::nullopt,
        uikit::UIAlertControllerStyle::actionSheet);
    auto offered = sortingTypes(searchParameter ? searchParameter->choosetype() : std::nullopt);
    if (offered.empty()) offered.push_back(QMAResultSorting::cancel);
    // Needs a sorter owned by a shared_ptr; otherwise this weak pointer is empty and the buttons
    // do nothing when tapped.
    std::weak_ptr<QMAResultSorter> weakSelf = weak_from_this();
    for (const auto option : allResultSortings()) {
        // Walking the full list and skipping what is not offered fixes the button order, whatever
        // order sortingTypes returns.
        if (std::find(offered.begin(), offered.end(), option) == offered.end()) continue;
        auto action = uikit::UIAlertAction::actionWithTitle(
            buttonTitle(option),
            option == QMAResultSorting::cancel ? uikit::UIAlertActionStyle::cancel
                                               : uikit::UIAlertActionStyle::destructive,
            [weakSelf, option](uikit::UIAlertAction&) {
                auto self = weakSelf.lock();
                if (!self) return;
                // Stored before the delegate is told, so the delegate can read the option or call
                // requestSortedItems from within the callback. Cancel is stored like the other
                // options; the flag passed along tells it apart.
                self->resultSorting_ = option;
                if (auto delegate = self->delegate()) delegate->resultSorterDidStartSorting(*self, option == QMAResultSorting::cancel);
            });
        action->setValueForKey(std::any(qmuiutils::quelmoBlue60()), "titleTextColor");
        // The check mark follows the order the list shows, not the last tap in the sheet.
        if (option == mostRecentSortOption_) action->setValueForKey(std::any(true), "checked");
        sheet->addAction(action);
    }
    // On the iPad UIKit shows an action sheet as a popover and raises an exception when it has no
    // anchor. The anchor is an empty rectangle in the middle of the top view, at (512, 384) for
    // bounds of 1024 by 768 at the origin, and no arrow is permitted as there is no button to
    // point at.
    if (qmcore::isPad()) {
        auto top = qmuiviewcontrollers::QMUIAlerts::topViewController();
        auto popover = sheet->popoverPresentationController();
        if (top && popover) {
            auto anchor = top->view();
            const auto bounds = anchor->bounds();
            popover->setSourceView(anchor);
            popover->setSourceRect(uikit::CGRect{bounds.midX(), bounds.midY(), 0, 0});
            popover->setPermittedArrowDirections(0);
        }
    }
    return sheet;
}

bool QMAResultSorter::requestSortedItems(const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items,
                                         std::uint64_t itemsCount) {
    foundation::dispatchPreconditionOnMain("QMAResultSorter::requestSortedItems");
    if (!searchParameter_ || !resultSorting_) return false;
    // The list already shows this order, so no request is sent. The delegate is called before this
    // method returns, whereas a load answers through its callback.
    if (*resultSorting_ == mostRecentSortOption_) {
        if (auto target = delegate()) target->resultSorterDidFinishSorting(*this, items);
        return true;
    }
    // Changed when the load starts, so a sheet opened in the meantime already checks the new
    // option.
    mostRecentSortOption_ = *resultSorting_;
    // A search without an offer type counts as a rental, so its price options sort by monthly
    // rent.
    const auto offerType = searchParameter_->offertype().value_or("RENT");
    auto client = quelmodal::SearchApiServiceObjc().service();
    std::weak_ptr<QMAResultSorter> weakSelf = weak_from_this();
    // With priceDescending and the offer type "BUY" this asks for the purchase price in descending
    // order; with roomsAscending it asks for the number of rooms in ascending order, whatever the
    // offer type.
    client->loadSearchResults(
        *searchParameter_, static_cast<std::int64_t>(itemsCount),
        quelmoapp::isAscending(*resultSorting_) ? quelmodal::SortDirection::asc : quelmodal::SortDirection::desc,
        sortType(*resultSorting_, offerType),
        [weakSelf](quelmodal::SearchItems results, foundation::ErrorPtr error) {
            auto self = weakSelf.lock();
            if (!self) return;
            auto target = self->delegate();
            if (!target) return;
            // A failed load is reported as an empty list, so the delegate is still called but
            // cannot tell an error from a search without hits.
            target->resultSorterDidFinishSorting(*self, error ? quelmodal::SearchItems{} : results);
        });
    return true;
}

void QMAResultSorter::sortByLatest(const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items) {
    if (auto target = delegate()) target->resultSorterDidFinishSorting(*this, items);
}

}  // namespace quelmoapp
