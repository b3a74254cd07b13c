#pragma once
// The watchlist row of one kept listing: its first picture, texts and the
// paused and no-longer-online markers.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"

namespace quelmodal {
class QMDEItem;
}

namespace quelmoapp {

class QMAFavouritesTableViewCell : public uikit::UITableViewCell, public cellregistration::NibReusable {
public:
    /// Loads a small picture; the handler runs on the main queue with the image (none on failure).
    using PictureLoader =
        std::function<void(const foundation::URL& url, std::function<void(uikit::UIImagePtr image)> handler)>;
    /// The shared image service at the small size with the CDN's named transformation.
    static PictureLoader& pictureLoader();

    using UITableViewCell::UITableViewCell;

    void resetContent();
    void configureWith(const quelmodal::QMDEItem& item);
    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;
    /// Lines up the price, rooms and size texts with the separators that show,
    /// and the markers that show, each as wide as its text.
    void layoutSubviews() override;

    std::weak_ptr<uikit::UIImageView> pictureImageView;
    std::weak_ptr<uikit::UILabel> titleLabel;
    std::weak_ptr<uikit::UILabel> priceLabel;
    std::weak_ptr<uikit::UILabel> roomsLabel;
    std::weak_ptr<uikit::UILabel> sizeLabel;
    std::weak_ptr<uikit::UILabel> addressLabel;
    std::weak_ptr<uikit::UILabel> firstSeparatorLabel;
    std::weak_ptr<uikit::UILabel> secondSeparatorLabel;
    std::weak_ptr<uikit::UIView> pausedLabelContainerView;
    std::weak_ptr<uikit::UIStackView> availabilityStackView;
    std::weak_ptr<uikit::UILabel> notAvailableLabel;

private:
    // The listing whose picture was last asked for: a late picture of another one is dropped.
    std::optional<std::string> pictureListingID_;
};

/// Registers the nib "QMAFavouritesTableViewCell" with the main bundle.
void registerQMAFavouritesTableViewCellNib();

}  // namespace quelmoapp
