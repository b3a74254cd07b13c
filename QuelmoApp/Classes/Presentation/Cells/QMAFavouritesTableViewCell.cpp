/*
 * Turns one listing into a table row with picture, title, price, rooms, size, address and two
 * markers. The nib's factory builds the views and connects them to the cell's weak outlets, so it
 * is the content view's hierarchy that keeps them alive. configureWith writes the texts and hidden
 * flags, asks for the picture and requests a layout pass, and that pass measures the same texts to
 * set the pieces side by side. The picture may arrive after the row has moved on to another
 * listing, so it is matched by listing identifier before it is shown.
 */
#include "QuelmoApp/Classes/Presentation/Cells/QMAFavouritesTableViewCell.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NumberFormatter.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIImageService.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingPicture.hpp"

namespace quelmoapp {

namespace {
// Locks an outlet that configuring cannot do without; a missing one is a fatal error. The layout
// and selection overrides lock their outlets themselves and skip what is not connected.
template <class T>
std::shared_ptr<T> favouritesOutlet(const std::weak_ptr<T>& outlet) {
    auto view = outlet.lock();
    if (!view) foundation::fatalError("QMAFavouritesTableViewCell: an outlet is not connected");
    return view;
}

// No text and an empty text count alike, because configureWith writes an empty string for missing
// rooms or size but no text at all for a missing price.
bool favouritesTextIsEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }
}  // namespace

// Hands out a mutable reference, so assigning to it replaces the loader for every cell. The object
// is made on the first call and never deleted, which keeps it usable while other statics are being
// destroyed.
QMAFavouritesTableViewCell::PictureLoader& QMAFavouritesTableViewCell::pictureLoader() {
    static auto* loader = new PictureLoader([](const foundation::URL& url,
                                               std::function<void(uikit::UIImagePtr)> handler) {
        auto service = qmuibase::QMUIImageService::sharedInstance();
        // The handler still gets its one call when there is no service, and gets it before the
        // loader returns. Callers must have their state ready by then.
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

// Clears the texts and the picture only. The hidden flags of separators and markers stay as they
// are until configureWith sets them.
void QMAFavouritesTableViewCell::resetContent() {
    for (const auto& label : {titleLabel, priceLabel, roomsLabel, sizeLabel, addressLabel})
        favouritesOutlet(label)->setText(std::nullopt);
    favouritesOutlet(pictureImageView)->setImage(nullptr);
}

// Runs on the main thread only. Each text is written in every branch, even when the listing lacks
// the value, since a reused row would otherwise keep the previous listing's text. Rooms, size and
// price must be set before the separators, which read those labels back.
void QMAFavouritesTableViewCell::configureWith(const quelmodal::QMDEItem& item) {
    foundation::dispatchPreconditionOnMain("QMAFavouritesTableViewCell::configureWith");
    favouritesOutlet(titleLabel)->setText(item.title());

    // Street, then postal code and city, each part only when present: no stray or doubled blanks.
    std::string place = item.zip().value_or("");
    // Postal code "8000" and city "Zürich" give "8000 Zürich"; the city alone gives "Zürich" with
    // no blank in front.
    if (const auto city = item.city().value_or(""); !city.empty()) place += (place.empty() ? "" : " ") + city;
    const auto street = item.street().value_or("");
    // When either part is empty, joining the two yields just the other one, so the comma appears
    // only between two real parts.
    favouritesOutlet(addressLabel)->setText(street.empty() || place.empty() ? street + place : street + ", " + place);

    auto size = favouritesOutlet(sizeLabel);
    // The cast to long cuts off a fraction and does not round: 84.7 would show as 84.
    if (auto surface = item.surfaceLiving())
        size->setText(std::to_string(static_cast<long>(*surface)) + " " +
                      foundation::NSLocalizedString("watchlist.squareMeter"));
    else
        size->setText(std::string());

    auto rooms = favouritesOutlet(roomsLabel);
    if (auto number = item.numberRooms()) {
        // One decimal is always printed, so 3.5 gives "3.5" and 4 gives "4.0". The largest finite
        // float needs 39 digits before the point, so sign, point, decimal and terminator still fit
        // in 64 characters.
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(static_cast<float>(*number)));
        rooms->setText(std::string(text) + " " + foundation::NSLocalizedString("watchlist.rooms"));
    } else {
        rooms->setText(std::string());
    }

    auto price = favouritesOutlet(priceLabel);
    if (auto selling = item.sellingPrice()) {
        // A price of zero or less means "on request" and is shown as such, while a missing price
        // leaves the label without text.
        if (*selling <= 0)
            price->setText(foundation::NSLocalizedString("detail.onRequest"));
        else
            price->setText(item.currency().value_or("") + " " + currencyFormatter().string(*selling).value_or(""));
    } else {
        price->setText(std::nullopt);
    }

    favouritesOutlet(pausedLabelContainerView)->setHidden(!item.paused());
    favouritesOutlet(notAvailableLabel)->setText(foundation::NSLocalizedString("favorites.offline.tag"));
    // The second dot stands before the size and the first between price and rooms. With a price
    // and a size but no rooms, only the second shows, so the two texts still have a single dot
    // between them.
    favouritesOutlet(secondSeparatorLabel)->setHidden(favouritesTextIsEmpty(size->text()));
    favouritesOutlet(firstSeparatorLabel)
        ->setHidden(favouritesTextIsEmpty(rooms->text()) || favouritesTextIsEmpty(price->text()));

    auto picture = favouritesOutlet(pictureImageView);
    // Set again on each call because the placeholder branch below switches the mode to center, and
    // a reused row would otherwise draw a photo that way.
    picture->setContentMode(uikit::UIViewContentMode::scaleAspectFill);
    const auto images = item.images();
    const auto listingID = item.advID();
    // The identifier is as necessary as the picture: without it a late answer could not be matched
    // to its listing.
    if (!images.empty() && listingID) {
        setTag(static_cast<long>(std::hash<std::string>{}(*listingID)));
        // Has to be stored before the loader is called, since the loader may answer within the
        // call and the handler compares against this value.
        pictureListingID_ = listingID;
        // Weak, so a pending request does not keep a discarded cell alive. The cell must already
        // be owned by a shared pointer here.
        std::weak_ptr<QMAFavouritesTableViewCell> weakCell =
            std::static_pointer_cast<QMAFavouritesTableViewCell>(sharedView());
        pictureLoader()(images.front()->url(), [weakCell, requested = *listingID](uikit::UIImagePtr image) {
            auto cell = weakCell.lock();
            // If the row asked for listing A and was then configured with a picture of listing B,
            // the field holds B when A's picture comes in, and A's is dropped. The whole
            // identifier is compared, not the hash in the tag, as two identifiers can share a
            // hash.
            if (!cell || cell->pictureListingID_ != requested) return;
            if (auto view = cell->pictureImageView.lock()) view->setImage(std::move(image));
        });
    } else {
        // Centered, the placeholder keeps its own size instead of being enlarged and cropped to
        // fill the frame.
        picture->setImage(uikit::UIImage::named("NoImageSmall"));
        picture->setContentMode(uikit::UIViewContentMode::center);
    }

    favouritesOutlet(availabilityStackView)->setHidden(!item.isOffline());
    // Frames on the facts and marker lines depend on text widths and hidden flags, so they are
    // stale once these have changed.
    setNeedsLayout();
}

void QMAFavouritesTableViewCell::setSelected(bool selected, bool animated) {
    // The selection must not repaint the paused marker: keep its colour across it.
    auto marker = pausedLabelContainerView.lock();
    if (!marker) {
        UITableViewCell::setSelected(selected, animated);
        return;
    }
    // Has to be read before the base class runs, because UIKit's cells change the background
    // colours of their subviews when selected.
    const auto colour = marker->backgroundColor();
    UITableViewCell::setSelected(selected, animated);
    marker->setBackgroundColor(colour);
}

// Highlighting under a touch is a separate state from selection and needs the same saving and
// restoring of the marker's colour.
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

namespace {
constexpr uikit::CGFloat favouritesNibWidth = 375;
constexpr uikit::CGFloat favouritesMargin = 16;
// Left edge of all texts: the margin of 16, the picture's 104 and a gap of 12 add up to 132.
constexpr uikit::CGFloat favouritesTextX = 132;
constexpr uikit::CGFloat favouritesFactsY = 37;
constexpr uikit::CGFloat favouritesMarkersY = 84;
constexpr uikit::CGFloat favouritesMarkerHeight = 22;

std::shared_ptr<uikit::UILabel> favouritesNibLabel(uikit::CGRect frame, uikit::UIFontTextStyle style,
                                                   const uikit::UIColor& color) {
    auto label = std::make_shared<uikit::UILabel>(frame);
    label->setFont(uikit::UIFont::preferredFontForTextStyle(style));
    label->setTextColor(color);
    return label;
}

// Rounded up so that a fractional width does not cut the text: 41.2 becomes 42. A label without
// text reports 0, which makes the layout skip it together with its gap.
uikit::CGFloat favouritesTextWidth(const uikit::UILabel& label) {
    if (!label.text() || label.text()->empty()) return 0;
    return std::ceil(label.sizeThatFits({0, 0}).width);
}
}  // namespace

// Places two lines by hand, the facts and below them the markers, each starting at the same left
// edge. The base class goes first so that the content view's bounds are up to date when the right
// limit is taken from them.
void QMAFavouritesTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    auto content = contentView();
    const auto right = content->bounds().width() - favouritesMargin;
    auto x = favouritesTextX;
    // Each shown piece takes its text's width while room is left; the last one shown is cut short.
    const auto place = [&x, right](const std::shared_ptr<uikit::UIView>& view, uikit::CGFloat width, uikit::CGFloat y,
                                   uikit::CGFloat height, uikit::CGFloat gap) {
        // A skipped view leaves x alone, so the next one moves up into its place.
        if (!view || view->isHidden() || width <= 0) return;
        // In a content view 375 wide the limit is 359. A text of width 50 at x = 340 gets 19, and
        // x moves on to 362 with a gap of 3. For the next text only -3 would be left, which the
        // lower bound turns into 0 instead of a negative width.
        const auto shown = std::max<uikit::CGFloat>(0, std::min(width, right - x));
        view->setFrame({x, y, shown, height});
        x += shown + gap;
    };
    // The order here is the order on screen. With widths of 70, 4 and 60 for price, dot and rooms
    // they start at 132, 205 and 212.
    for (const auto& outlet : {priceLabel, firstSeparatorLabel, roomsLabel, secondSeparatorLabel, sizeLabel}) {
        auto label = outlet.lock();
        if (label) place(label, favouritesTextWidth(*label), favouritesFactsY, 20, 3);
    }
    x = favouritesTextX;
    auto paused = pausedLabelContainerView.lock();
    if (paused && !paused->subviews().empty()) {
        // Relies on the text label being the marker's first subview, as the nib builds it; with
        // anything else there the marker keeps its old frame.
        if (auto text = std::dynamic_pointer_cast<uikit::UILabel>(paused->subviews().front())) {
            // The box is 12 wider than its text, 6 on either side. A text of 50 makes a box of 62
            // from 132 to 194, and the next marker starts at 200.
            const auto width = favouritesTextWidth(*text);
            text->setFrame({6, 0, width, favouritesMarkerHeight});
            place(paused, width + 12, favouritesMarkersY, favouritesMarkerHeight, 6);
        }
    }
    // Only the stack's own frame is set, because it arranges its label inside its margins of 6.
    // With the paused marker hidden, this one starts at the left edge.
    auto availability = availabilityStackView.lock();
    auto notAvailable = notAvailableLabel.lock();
    if (availability && notAvailable)
        place(availability, favouritesTextWidth(*notAvailable) + 12, favouritesMarkersY, favouritesMarkerHeight, 6);
}

void registerQMAFavouritesTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "QMAFavouritesTableViewCell",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            auto cell = std::make_shared<QMAFavouritesTableViewCell>("QMAFavouritesTableViewCell");
            cell->setFrame(uikit::CGRect{0, 0, favouritesNibWidth, 114});
            auto content = cell->contentView();
            auto picture = std::make_shared<uikit::UIImageView>(uikit::CGRect{favouritesMargin, 12, 104, 90});
            picture->setClipsToBounds(true);
            picture->setBackgroundColor(quelmoGrey0());
            picture->layer()->setCornerRadius(4);
            content->addSubview(picture);
            // The picture gives the row its height, as the watchlist sizes its rows by their content.
            picture->setTranslatesAutoresizingMaskIntoConstraints(false);
            // The 12 above, the height of 90 and the 12 below add up to 114, the height of the
            // cell's initial frame. Changing one of them changes the row height.
            uikit::NSLayoutConstraint::activateConstraints({
                picture->leadingAnchor().constraintEqualTo(content->leadingAnchor(), favouritesMargin),
                picture->topAnchor().constraintEqualTo(content->topAnchor(), 12),
                picture->widthAnchor().constraintEqualToConstant(104),
                picture->heightAnchor().constraintEqualToConstant(90),
                picture->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -12),
            });
            const auto textWidth = favouritesNibWidth - favouritesTextX - favouritesMargin;
            auto title = favouritesNibLabel({favouritesTextX, 12, textWidth, 22}, uikit::UIFontTextStyle::headline,
                                            quelmoGrey90());
            title->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
            // Facts start with zero width and get their real one in layoutSubviews. The dots
            // receive their text here once; later only their hidden flag changes.
            auto fact = [](const char* text) {
                auto label = favouritesNibLabel({favouritesTextX, favouritesFactsY, 0, 20},
                                                uikit::UIFontTextStyle::footnote, quelmoGrey90());
                if (text) label->setText(std::string(text));
                return label;
            };
            auto price = fact(nullptr);
            // Takes the point size of the footnote font just set, so the price differs from the
            // other facts in weight but not in size.
            price->setFont(uikit::UIFont::boldSystemFontOfSize(price->font()->pointSize()));
            auto first = fact("·");
            auto rooms = fact(nullptr);
            auto second = fact("·");
            auto size = fact(nullptr);
            auto address = favouritesNibLabel({favouritesTextX, 60, textWidth, 20}, uikit::UIFontTextStyle::subheadline,
                                              quelmoGrey60());
            address->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
            // A row keeps to its height: a long title or address ends in an ellipsis, the page shows it whole.
            title->setMayTruncate(true);
            address->setMayTruncate(true);
            for (const uikit::UIViewPtr& view :
                 std::initializer_list<uikit::UIViewPtr>{title, price, first, rooms, second, size, address})
                content->addSubview(view);
            // The markers: dark text on a light tint of their colour, a small rounded box each.
            auto paused =
                uikit::UIView::create(uikit::CGRect{favouritesTextX, favouritesMarkersY, 80, favouritesMarkerHeight});
            paused->setBackgroundColor(quelmoBlue0());
            paused->layer()->setCornerRadius(4);
            auto pausedText = favouritesNibLabel({6, 0, 68, favouritesMarkerHeight}, uikit::UIFontTextStyle::footnote,
                                                 quelmoBlue90());
            pausedText->setText(foundation::NSLocalizedString("listing.detail.paused.title"));
            paused->addSubview(pausedText);
            content->addSubview(paused);
            // A starting frame only: layoutSubviews moves the marker next to the paused one and
            // fits it to its text. The 123 is the label's 111 plus both margins.
            auto availability = std::make_shared<uikit::UIStackView>(
                uikit::CGRect{favouritesTextX + 88, favouritesMarkersY, 123, favouritesMarkerHeight});
            availability->setBackgroundColor(quelmoOrange0());
            availability->layer()->setCornerRadius(4);
            availability->setLayoutMargins({0, 6, 0, 6});
            // Without this flag the stack would ignore the margins set above and the text would
            // touch the box's edges.
            availability->setLayoutMarginsRelativeArrangement(true);
            auto notAvailable = favouritesNibLabel({0, 0, 111, favouritesMarkerHeight},
                                                   uikit::UIFontTextStyle::footnote, quelmoOrange90());
            availability->addArrangedSubview(notAvailable);
            content->addSubview(availability);
            // The outlets are weak, so each view must already hang in the content view's tree; one
            // left out of it would be gone once this function returns.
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
