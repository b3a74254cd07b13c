#pragma once
// The map section: rooms and living space, the address, and directions to the
// listing in the system map application or, when installed and chosen, the
// second map application.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/Foundation/URL.hpp"
#include "QuelmoApp/Classes/Core/URLOpener.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp {

class DetailPageMapViewModel final : public DetailPageViewModel {
public:
    /// The host of the system map service's web link.
    static constexpr std::string_view systemMapServiceHost = "maps.quelmo.example";

    DetailPageMapViewModel(std::shared_ptr<quelmodal::QMDEItem> listing, std::shared_ptr<URLOpener> mapsOpener);

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    /// The street (headline, dark) and the postal code and city (subheadline, grey).
    std::optional<foundation::NSAttributedString> addressAttributedString() const;
    /// The rooms and the living space, each figure followed by its word.
    std::optional<foundation::NSAttributedString> roomsAndLivingSpaceAttributedString() const;
    /// The listing has a location and the second map application can be opened.
    bool shouldAskMapToUse() const;
    void openInAppleMaps();
    void openInGoogleMaps();

    /// The place named in the directions: street and postal code, else the street, else the
    /// coordinate.
    std::optional<std::string> mapDisplayName() const;
    std::optional<foundation::URL> appleMapURL() const;
    std::optional<foundation::URL> googleMapURL() const;

private:
    std::optional<std::string> streetName() const;
    std::optional<std::string> postCodeAndCity() const;
    std::optional<std::string> numberOfRooms() const;
    std::optional<std::string> floorSpace() const;
    std::string listingRecordDescription() const;

    std::shared_ptr<URLOpener> mapsOpener_;
    std::shared_ptr<quelmodal::QMDEItem> listing_;
};

/// The shortest decimal text of a double that reads back as the same value.
std::string shortestDoubleText(double value);

}  // namespace quelmoapp
