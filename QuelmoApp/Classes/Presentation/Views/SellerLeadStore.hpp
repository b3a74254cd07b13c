#pragma once
// Whether a user who contacts the advertiser of a listing for sale is asked
// whether they also plan to sell, and the answer they gave, kept in the user
// defaults so the question is not asked again too soon.

#include <memory>
#include <optional>
#include <string_view>

#include "Platform/Combine/Published.hpp"
#include "Platform/Foundation/Date.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace foundation {
class UserDefaults;
}

namespace quelmoapp {

enum class SellerLeadValue { no, yesSellLater, yesSellIn3Month, undefined };

std::string_view rawValue(SellerLeadValue value);
std::optional<SellerLeadValue> sellerLeadValueFromRawValue(std::string_view text);
/// The value sent with the lead-sent tracking event.
std::string_view analyticsValue(SellerLeadValue value);

class SellerLeadStore {
public:
    static constexpr int sellerLeadRefreshMonthInterval = 3;

    explicit SellerLeadStore(std::shared_ptr<foundation::UserDefaults> userDefaults);

    /// Absent when nothing or an unknown text is stored.
    std::optional<SellerLeadValue> sellerLeadValue() const;
    void setSellerLeadValue(std::optional<SellerLeadValue> value);
    /// Absent unless the stored object is a date.
    std::optional<foundation::Date> sellerLeadDateSet() const;
    void setSellerLeadDateSet(std::optional<foundation::Date> date);

    bool shouldSellerLeadViewBeVisible(quelmodal::ListingOfferType offerType) const;

private:
    std::shared_ptr<foundation::UserDefaults> userDefaults_;
};

/// The state of the prompt's three answer rows: a check mark and an active label per row.
class SellerLeadViewModel : public combine::ObservableObject {
public:
    explicit SellerLeadViewModel(SellerLeadValue sellerLeadValue);

    combine::Published<bool> yesWithinNextThreeMonthsCheckmarkImageViewVisible{this, false};
    combine::Published<bool> yesLaterCheckmarkImageViewVisible{this, false};
    combine::Published<bool> noCheckmarkImageViewVisible{this, false};
    combine::Published<bool> yesWithinNextThreeMonthsLabelActive{this, false};
    combine::Published<bool> yesLaterLabelActive{this, false};
    combine::Published<bool> noLabelActive{this, false};

    SellerLeadValue sellerLeadValue() const { return sellerLeadValue_; }
    /// Refreshes the six flags (the initial value does not).
    void setSellerLeadValue(SellerLeadValue value);

private:
    SellerLeadValue sellerLeadValue_;
};

}  // namespace quelmoapp
