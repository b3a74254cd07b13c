#include "QuelmoApp/Classes/Presentation/Cells/QMAFavouritesTableViewCell.hpp"

#include <cmath>
#include <cstdio>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NumberFormatter.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIImageService.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingPicture.hpp"

namespace quelmoapp {

namespace {
template <class T>
std::shared_ptr<T> favouritesOutlet(const std::weak_ptr<T>& outlet) {
    auto view = outlet.lock();
    if (!view) foundation::fatalError("QMAFavouritesTableViewCell: an outlet is not connected");
    return view;
}

bool favouritesTextIsEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }
}  // namespace

QMAFavouritesTableViewCell::PictureLoader& QMAFavouritesTableViewCell::pictureLoader() {
    static auto* loader = new PictureLoader([](const foundation::URL& url,
                                               std::function<void(uikit::UIImagePtr)> handler) {
        auto service = qmuibase::QMUIImageService::sharedInstance();
        if (!service) {
            handler(nullptr);
            return;
        }
        service->imageAtURL(url, qmuibase::QMUIImageServiceOutputSize::small, true,
                            [handler = std::move(handler)](uikit::UIImagePtr image,
                                                           const std::optional<foundation::URL>&) { handler(image); });
    });
    return *loader;
}

void QMAFavouritesTableViewCell::resetContent() {
    for (const auto& label : {titleLabel, priceLabel, roomsLabel, sizeLabel, addressLabel})
        favouritesOutlet(label)->setText(std::nullopt);
    favouritesOutlet(pictureImageView)->setImage(nullptr);
}

void QMAFavouritesTableViewCell::configureWith(const quelmodal::QMDEItem& item) {
    foundation::dispatchPreconditionOnMain("QMAFavouritesTableViewCell::configureWith");
    favouritesOutlet(titleLabel)->setText(item.title());

    const auto street = item.street().value_or("");
    const auto streetPart = street.empty() ? street : street + ", ";
    favouritesOutlet(addressLabel)
        ->setText(streetPart + " " + item.zip().value_or("") + " " + item.city().value_or(""));

    auto size = favouritesOutlet(sizeLabel);
    if (auto surface = item.surfaceLiving())
        size->setText(std::to_string(static_cast<long>(*surface)) + " " +
                      foundation::NSLocalizedString("watchlist.squareMeter"));
    else
        size->setText(std::string());

    auto rooms = favouritesOutlet(roomsLabel);
    if (auto number = item.numberRooms()) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(static_cast<float>(*number)));
        rooms->setText(std::string(text) + " " + foundation::NSLocalizedString("watchlist.rooms"));
    } else {
        rooms->setText(std::string());
    }

    auto price = favouritesOutlet(priceLabel);
    if (auto selling = item.sellingPrice()) {
        if (*selling <= 0)
            price->setText(foundation::NSLocalizedString("detail.onRequest"));
        else
            price->setText(item.currency().value_or("") + " " + currencyFormatter().string(*selling).value_or(""));
    } else {
        price->setText(std::nullopt);
    }

    favouritesOutlet(pausedLabelContainerView)->setHidden(!item.paused());
    favouritesOutlet(notAvailableLabel)->setText(foundation::NSLocalizedString("favorites.offline.tag"));
    favouritesOutlet(secondSeparatorLabel)->setHidden(favouritesTextIsEmpty(size->text()));
    favouritesOutlet(firstSeparatorLabel)
        ->setHidden(favouritesTextIsEmpty(rooms->text()) || favouritesTextIsEmpty(price->text()));

    auto picture = favouritesOutlet(pictureImageView);
    picture->setContentMode(uikit::UIViewContentMode::scaleAspectFill);
    const auto images = item.images();
    const auto listingID = item.advID();
    if (!images.empty() && listingID) {
        setTag(static_cast<long>(std::hash<std::string>{}(*listingID)));
        pictureListingID_ = listingID;
        std::weak_ptr<QMAFavouritesTableViewCell> weakCell =
            std::static_pointer_cast<QMAFavouritesTableViewCell>(sharedView());
        pictureLoader()(images.front()->url(), [weakCell, requested = *listingID](uikit::UIImagePtr image) {
            auto cell = weakCell.lock();
            if (!cell || cell->pictureListingID_ != requested) return;
            if (auto view = cell->pictureImageView.lock()) view->setImage(std::move(image));
        });
    } else {
        picture->setImage(uikit::UIImage::named("NoImageSmall"));
        picture->setContentMode(uikit::UIViewContentMode::center);
    }

    favouritesOutlet(availabilityStackView)->setHidden(!item.isOffline());
}

void QMAFavouritesTableViewCell::setSelected(bool selected, bool animated) {
    // The selection must not repaint the paused marker: keep its colour across it.
    auto marker = pausedLabelContainerView.lock();
    if (!marker) {
        UITableViewCell::setSelected(selected, animated);
        return;
    }
    const auto colour = marker->backgroundColor();
    UITableViewCell::setSelected(selected, animated);
    marker->setBackgroundColor(colour);
}

void QMAFavouritesTableViewCell::setHighlighted(bool highlighted, bool animated) {
    auto marker = pausedLabelContainerView.lock();
    if (!marker) {
        UITableViewCell::setHighlighted(highlighted, animated);
        return;
    }
    const auto colour = marker->backgroundColor();
    UITableViewCell::setHighlighted(highlighted, animated);
    marker->setBackgroundColor(colour);
}

void registerQMAFavouritesTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "QMAFavouritesTableViewCell",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            auto cell = std::make_shared<QMAFavouritesTableViewCell>("QMAFavouritesTableViewCell");
            cell->setFrame(uikit::CGRect{0, 0, 375, 112});
            auto content = cell->contentView();
            auto picture = std::make_shared<uikit::UIImageView>(uikit::CGRect{16, 12, 120, 88});
            auto label = [&content](uikit::CGRect frame) {
                auto made = std::make_shared<uikit::UILabel>(frame);
                content->addSubview(made);
                return made;
            };
            content->addSubview(picture);
            auto title = label({148, 12, 211, 20});
            auto price = label({148, 36, 90, 18});
            auto first = label({240, 36, 8, 18});
            first->setText("·");
            auto rooms = label({250, 36, 50, 18});
            auto second = label({302, 36, 8, 18});
            second->setText("·");
            auto size = label({312, 36, 47, 18});
            auto address = label({148, 58, 211, 18});
            auto paused = uikit::UIView::create(uikit::CGRect{148, 80, 80, 20});
            paused->setBackgroundColor(uikit::UIColor::lightGrayColor());
            content->addSubview(paused);
            auto availability = std::make_shared<uikit::UIStackView>(uikit::CGRect{236, 80, 123, 20});
            auto notAvailable = std::make_shared<uikit::UILabel>(uikit::CGRect{0, 0, 123, 20});
            availability->addArrangedSubview(notAvailable);
            content->addSubview(availability);
            cell->pictureImageView = picture;
            cell->titleLabel = title;
            cell->priceLabel = price;
            cell->roomsLabel = rooms;
            cell->sizeLabel = size;
            cell->addressLabel = address;
            cell->firstSeparatorLabel = first;
            cell->secondSeparatorLabel = second;
            cell->pausedLabelContainerView = paused;
            cell->availabilityStackView = availability;
            cell->notAvailableLabel = notAvailable;
            return {cell};
        });
}

}  // namespace quelmoapp
