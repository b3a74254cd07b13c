#pragma once
// What a banner row of the result list asks the ad server for: the ad unit of
// its position, language and offer type, and the key-values of the search it
// stands in (only when the user allows targeting).

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.hpp"

namespace quelmodal {
class QMDESearchParameter;
}

namespace quelmoapp {

struct Banner {
    long index = 0;
    /// The search's offer type ("rent" for rentals).
    std::optional<std::string> offerType;
    /// "en", "de", "fr" or "it".
    std::string publisher;
    std::string pageType;

    /// "inside-full-pos1" for banners 0, 2, 4 …, "inside-full-pos2" for 1, 3, 5 ….
    std::string unitId() const;
    /// "/<network>/<publisher>-<site>/<unitId>/<rent|buy>/<pageType>", lower-cased; always present.
    std::optional<std::string> unitPath() const;

    friend bool operator==(const Banner&, const Banner&) = default;
};

/// The build's ad settings: the ad network code and the site name of the unit path.
std::string_view adNetworkCode();
std::string_view adSiteName();

/// "from - to" of a range's integer parts, "/" for a missing bound.
struct NumericRange {
    std::optional<double> from;
    std::optional<double> to;
    std::string stringValue() const;
};

/// The banner row's item: equal, and hashed, by its banner alone.
class SearchResultPageBannerCellViewModel {
public:
    using Targeting = std::map<std::string, std::string>;

    SearchResultPageBannerCellViewModel(Banner banner, std::shared_ptr<quelmodal::QMDESearchParameter> searchParam,
                                        bool allowsTargeting);

    const Banner& banner() const { return banner_; }
    const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParam() const { return searchParam_; }
    bool allowsTargeting() const { return allowsTargeting_; }

    /// The request's key-values, computed anew: empty without targeting; else the search's criteria
    /// and the partner keywords under "plx_keywords" when they join to a non-empty text.
    foundation::Result<Targeting> customTargeting() const;

    friend bool operator==(const SearchResultPageBannerCellViewModel& a, const SearchResultPageBannerCellViewModel& b) {
        return a.banner_ == b.banner_;
    }

private:
    Banner banner_;
    std::shared_ptr<quelmodal::QMDESearchParameter> searchParam_;
    bool allowsTargeting_;
};

/// The key-values of a search, by the targeting keys; for tests and the view model.
foundation::Result<SearchResultPageBannerCellViewModel::Targeting> customTargetingValues(
    const quelmodal::QMDESearchParameter& searchParameter, const std::string& pageType);

}  // namespace quelmoapp

template <>
struct std::hash<quelmoapp::Banner> {
    std::size_t operator()(const quelmoapp::Banner& banner) const noexcept;
};

template <>
struct std::hash<quelmoapp::SearchResultPageBannerCellViewModel> {
    std::size_t operator()(const quelmoapp::SearchResultPageBannerCellViewModel& model) const noexcept {
        return std::hash<quelmoapp::Banner>{}(model.banner());
    }
};
