/*
 * Registers the cells of the detail page's information sections. The work has two levels: nibs are
 * registered once for the whole process, whereas the cell classes are registered anew for each
 * table passed in. Both lists name the same eleven cells, and a new section cell has to be added
 * to both. Their order has no effect on the page, where DetailPageDataSource::buildSections sets
 * the sequence of rows.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionCells.hpp"

#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/AdNumberAndObjectRef/DetailPageObjectRefTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Advertiser/DetailPageAdvertiserTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Attachments/DetailPageAttachmentsTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Costs/DetailPageCostsTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DescriptionSection/DetailPageDescriptionTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FeaturesAndFurnishing/DetailPageFeaturesAndFurnishingTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FraudDetection/DetailPageFraudDetectionTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PPA/DetailPagePPATableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/DetailPageSpotlightTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Survey/DetailPageSurveyTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/TipsAndTools/DetailPageTipsAndToolsTableViewCell.hpp"

namespace quelmoapp {

void registerDetailPageSectionCellNibs() {
    // Initializing a function-local static runs the lambda on the first call only, and C++
    // guarantees this even when threads arrive together. Later calls skip the whole list, so a
    // second detail page does not register the nibs again. The value itself carries no
    // information; it exists to give the static something to hold.
    static const bool registered = [] {
        registerDetailPageCostsTableViewCellNib();
        registerDetailPageFeaturesAndFurnishingTableViewCellNib();
        registerDetailPageDescriptionTableViewCellNib();
        registerDetailPageSurveyTableViewCellNib();
        registerDetailPageAdvertiserTableViewCellNib();
        registerDetailPageFraudDetectionTableViewCellNib();
        registerDetailPageTipsAndToolsTableViewCellNib();
        registerDetailPageObjectRefTableViewCellNib();
        registerDetailPageAttachmentsTableViewCellNib();
        registerDetailPagePPATableViewCellNib();
        registerDetailPageSpotlightTableViewCellNib();
        return true;
    }();
    (void)registered;
}

void registerDetailPageSectionCells(uikit::UITableView& table) {
    // Kept ahead of the cell registrations so that the nibs are known before any table refers to
    // these cells. Calling it for every table costs next to nothing after the first time.
    registerDetailPageSectionCellNibs();
    // Registrations belong to the one table, so this list cannot be guarded by a static like the
    // nibs: a second table would be left without its cells.
    cellregistration::registerCell<DetailPageCostsTableViewCell>(table);
    cellregistration::registerCell<DetailPageFeaturesAndFurnishingTableViewCell>(table);
    cellregistration::registerCell<DetailPageDescriptionTableViewCell>(table);
    cellregistration::registerCell<DetailPageSurveyTableViewCell>(table);
    cellregistration::registerCell<DetailPageAdvertiserTableViewCell>(table);
    cellregistration::registerCell<DetailPageFraudDetectionTableViewCell>(table);
    cellregistration::registerCell<DetailPageTipsAndToolsTableViewCell>(table);
    cellregistration::registerCell<DetailPageObjectRefTableViewCell>(table);
    cellregistration::registerCell<DetailPageAttachmentsTableViewCell>(table);
    cellregistration::registerCell<DetailPagePPATableViewCell>(table);
    cellregistration::registerCell<DetailPageSpotlightTableViewCell>(table);
}

}  // namespace quelmoapp
