/*
 * Fills the map row, reacts to its directions button and builds its views in code under a nib
 * name. The registered closure creates the views and connects the outlets, which has to happen
 * before configureCell() because that stops the program on a missing one. configureCell() also
 * stores the view model, and a later tap works on that stored model, either through the action
 * sheet or by opening the system map directly.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Map/DetailPageMapTableViewCell.hpp"

#include <limits>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
// The outlets are weak because the view hierarchy owns the views. This gives a strong reference
// for the duration of the caller's work and treats a lost view as a programming error; the tap
// handler locks its outlets itself, since it can go on without them.
template <class T>
std::shared_ptr<T> mapCellOutlet(const std::weak_ptr<T>& outlet) {
    auto view = outlet.lock();
    if (!view) foundation::fatalError("DetailPageMapTableViewCell: an outlet is not connected");
    return view;
}
}  // namespace

std::shared_ptr<uikit::UIAlertController> mapSelectionActionSheet(uikit::UIAlertAction::Handler appleMapHandler,
                                                                  uikit::UIAlertAction::Handler googleMaphandler) {
    auto sheet = uikit::UIAlertController::alertControllerWithTitle(
        foundation::NSLocalizedString("detail.calculateRoute.Options.Title"), std::nullopt,
        uikit::UIAlertControllerStyle::actionSheet);
    sheet->addAction(
        uikit::UIAlertAction::actionWithTitle(foundation::NSLocalizedString("detail.calculateRoute.Option.AppleMaps"),
                                              uikit::UIAlertActionStyle::defaultStyle, std::move(appleMapHandler)));
    sheet->addAction(
        uikit::UIAlertAction::actionWithTitle(foundation::NSLocalizedString("detail.calculateRoute.Option.GoogleMaps"),
                                              uikit::UIAlertActionStyle::defaultStyle, std::move(googleMaphandler)));
    // Cancel has no handler, so dismissing the sheet opens no map.
    sheet->addAction(uikit::UIAlertAction::actionWithTitle(foundation::NSLocalizedString("button.cancel"),
                                                           uikit::UIAlertActionStyle::cancel));
    return sheet;
}

void DetailPageMapTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    auto model = requireViewModel<DetailPageMapViewModel>(with);
    mapCellOutlet(showOnMapButton)->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
    hideSeparator();
    // On reuse this replaces the previous listing's model, so taps from here on concern the new
    // one.
    item_ = model;
    auto rooms = mapCellOutlet(roomsValueLabel);
    const auto roomsText = model->roomsAndLivingSpaceAttributedString();
    rooms->setAttributedText(roomsText);
    // Set in both directions, since a reused cell may still have the label hidden from a listing
    // without these figures.
    rooms->setHidden(!roomsText);
    auto street = mapCellOutlet(streetLabel);
    const auto address = model->addressAttributedString();
    street->setAttributedText(address);
    // The label sits directly in the vertical stack view, which closes the gap when it is hidden.
    street->setHidden(!address);
}

void DetailPageMapTableViewCell::showOnMapButtonTapped(const std::shared_ptr<foundation::NSObject>&) {
    // The local copy keeps this model alive until the tracking call at the end, even if item_ is
    // replaced meanwhile. A cell that was not configured yet ignores the tap.
    auto model = item_;
    if (!model) return;
    if (model->shouldAskMapToUse()) {
        // The handlers act on the view model the cell holds when the user chooses.
        std::weak_ptr<DetailPageMapTableViewCell> weakCell =
            std::static_pointer_cast<DetailPageMapTableViewCell>(sharedView());
        // The handlers capture the cell weakly, so an open sheet does not keep it alive; if the
        // cell is gone when the user chooses, the choice does nothing.
        auto sheet = mapSelectionActionSheet(
            [weakCell](uikit::UIAlertAction&) {
                if (auto cell = weakCell.lock(); cell && cell->item_) cell->item_->openInAppleMaps();
            },
            [weakCell](uikit::UIAlertAction&) {
                if (auto cell = weakCell.lock(); cell && cell->item_) cell->item_->openInGoogleMaps();
            });
        auto image = mapImageView.lock();
        // On iPad an action sheet appears as a popover, and UIKit demands an anchor for it. Where
        // there is no popover controller the step is skipped.
        if (auto popover = sheet->popoverPresentationController(); popover && image) {
            popover->setSourceView(image);
            popover->setSourceRect(image->frame());
        }
        // Without a delegate no sheet appears, yet the tap is still tracked below.
        if (auto page = delegate()) page->doPresent(sheet, showOnMapButton.lock());
    } else {
        // Also the path for a listing without a location; the view model then records a non-fatal
        // error instead of opening a map.
        model->openInAppleMaps();
    }
    // Runs once the sheet has been requested, not after the choice, so it counts taps, including
    // those that end in cancel.
    QMAnalytics::DetailPage::showOnMap(*model->listing()).track();
}

// Must run before the nib of this name is first loaded. The closure captures nothing and builds a
// fresh cell with its own views on each call.
void registerDetailPageMapTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "DetailPageMapTableViewCell",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            auto cell = std::make_shared<DetailPageMapTableViewCell>("DetailPageMapTableViewCell");
            // A starting size: the fixed heights of map (120) and button (44) take 164 of the 260,
            // and the labels and spacing share the rest.
            cell->setFrame({0, 0, nibs::nibWidth, 260});
            auto rooms = nibs::label(uikit::UIFontTextStyle::title2, quelmoGrey90());
            auto roomsStack = nibs::stack(uikit::UILayoutConstraintAxis::horizontal, 0, {rooms});
            auto street = nibs::label(uikit::UIFontTextStyle::headline, quelmoGrey90());
            auto mapContainer = uikit::UIView::create(uikit::CGRect{});
            mapContainer->setBackgroundColor(quelmoGrey0());
            mapContainer->layer()->setCornerRadius(8);
            // The corner radius alone does not cut off subviews; clipping rounds the picture too
            // and trims what aspect fill pushes over the edge.
            mapContainer->setClipsToBounds(true);
            auto map = std::make_shared<uikit::UIImageView>(uikit::UIImage::named("DetailPageMap"));
            map->setContentMode(uikit::UIViewContentMode::scaleAspectFill);
            nibs::pin(map, mapContainer, {});
            mapContainer->heightAnchor().constraintEqualToConstant(120)->setActive(true);
            auto button = std::make_shared<uikit::UIButton>(uikit::UIButtonType::system);
            button->setTitle(foundation::NSLocalizedString("detail.showOnMap"), uikit::UIControlStateNormal);
            button->setContentHorizontalAlignment(uikit::UIControlContentHorizontalAlignment::leading);
            // Otherwise constraints derived from the autoresizing mask would compete with the
            // fixed height below.
            button->setTranslatesAutoresizingMaskIntoConstraints(false);
            button->heightAnchor().constraintEqualToConstant(44)->setActive(true);
            button->addTarget(
                cell, uikit::selector<&DetailPageMapTableViewCell::showOnMapButtonTapped>("showOnMapButtonTapped:"),
                uikit::UIControlEventTouchUpInside);
            auto column =
                nibs::stack(uikit::UILayoutConstraintAxis::vertical, 8, {roomsStack, street, mapContainer, button});
            nibs::pin(column, cell->contentView(), {8, nibs::margin, 12, nibs::margin});
            // By now the column is attached to the content view, so the views outlive the local
            // pointers. The weak outlets would expire on return if the hierarchy did not hold
            // them.
            cell->roomsValueLabel = rooms;
            cell->streetLabel = street;
            cell->roomsAndSpaceStackView = roomsStack;
            cell->mapImageView = map;
            cell->mapContainerView = mapContainer;
            cell->showOnMapButton = button;
            return {cell};
        });
}

}  // namespace quelmoapp
