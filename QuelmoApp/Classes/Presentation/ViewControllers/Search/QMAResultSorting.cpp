#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMAResultSorting.hpp"

#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"

namespace quelmoapp {

std::optional<QMAResultSorting> resultSortingFromValue(int value) {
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
    return {};
}

}  // namespace quelmoapp
