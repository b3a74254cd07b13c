#pragma once
// The key facts of a listing as caption and value rows, and the partner's
// mortgage comparison for listings for sale while the remote flag allows it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace quelmoapp {

/// The section view models that may offer the partner's mortgage comparison.
class FinancialAdvisoryIntegration {
public:
    virtual ~FinancialAdvisoryIntegration() = default;
    virtual const std::shared_ptr<quelmodal::QMDEItem>& listing() const = 0;
    virtual const std::shared_ptr<quelmodal::QMDFirebaseServiceInterface>& firebaseProvider() const = 0;
    virtual std::optional<foundation::URL> moneyParkURL() const = 0;

    /// Hidden unless the listing is for sale and the remote flag is on; the flag is read
    /// only for a listing for sale.
    bool shouldHideFinancialAdvisoryIntegration() const;
};

class DetailPageMainInformationViewModel final : public DetailPageViewModel, public FinancialAdvisoryIntegration {
public:
    static constexpr std::string_view squareMeterChar = "\u33A1";
    static constexpr std::string_view cubicMeterChar = "\u33A5";
    /// The signs the page shows: the application's fonts have no glyph for the two square
    /// characters, so the areas read "m²" and the volume "m³".
    static constexpr std::string_view displayedSquareMeterSign = "m\u00B2";
    static constexpr std::string_view displayedCubicMeterSign = "m\u00B3";

    /// The campaign query items of one source text: pieces split at "&", each a name and a
    /// value split at "="; empty parts dropped, a piece with fewer than two parts ignored.
    struct UtmParams {
        explicit UtmParams(std::string_view source);
        std::vector<foundation::URLQueryItem> items;
    };

    DetailPageMainInformationViewModel(std::string squareMeterChar, std::string cubicMeterChar,
                                       std::shared_ptr<quelmodal::QMDEItem> listing,
                                       std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> firebaseProvider);

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    const std::shared_ptr<quelmodal::QMDFirebaseServiceInterface>& firebaseProvider() const override {
        return firebaseProvider_;
    }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    std::optional<std::string> numberOfRooms() const;
    std::optional<std::string> numberOfApartments() const;
    std::optional<std::string> numberOfToilets() const;
    std::optional<std::string> numberOfGuestToilets() const;
    std::optional<std::string> numberOfBathrooms() const;
    std::optional<std::string> numberOfShowers() const;
    std::optional<std::string> floor() const;
    std::optional<std::string> numberOfFloors() const;
    std::optional<std::string> surfaceLiving() const;
    std::optional<std::string> totalFloorSpace() const;
    std::optional<std::string> singleFloorSpace() const;
    std::optional<std::string> lotSize() const;
    std::optional<std::string> cubage() const;
    std::optional<std::string> ceilinghHeight() const;
    std::optional<std::string> hallHeight() const;
    std::optional<std::string> floorLoad() const;
    std::optional<std::string> elevatorCapacity() const;
    std::optional<std::string> craneCapacity() const;
    std::optional<std::string> grossPremium() const;
    std::optional<std::string> yearLastRenovated() const;
    std::optional<std::string> yearOfConstruction() const;
    std::string availableFrom() const;

    /// The 21 optional rows in the cell's order (availability, always shown, is not among them).
    std::vector<std::optional<std::string>> factRows() const;

    /// The localized partner address with "zipcode" and "price" (when the listing has them)
    /// and the campaign items as its whole query.
    std::optional<foundation::URL> moneyParkURL() const override;

private:
    std::optional<std::string> area(std::optional<double> value) const;

    std::string squareMeterChar_;
    std::string cubicMeterChar_;
    std::shared_ptr<quelmodal::QMDEItem> listing_;
    std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> firebaseProvider_;
};

/// A stored number's own decimal text: 3 reads "3", 2.5 reads "2.5".
std::string plainNumberText(double value);

}  // namespace quelmoapp
