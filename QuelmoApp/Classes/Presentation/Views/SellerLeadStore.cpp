/*
 * Keeps a seller lead answer and its date in user defaults and decides from them whether the
 * seller lead view should be shown. A constant table ties each answer to its stored text and its
 * analytics text. Answer and date are written by separate setters, so a caller saving an answer
 * that should expire has to set the date as well. The view model holds the current choice and
 * turns it into checkmark and label flags.
 */
#include "QuelmoApp/Classes/Presentation/Views/SellerLeadStore.hpp"

#include <array>
#include <utility>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace quelmoapp {

namespace {

constexpr const char* sellerLeadValueKey = "sellerLeadValue";
constexpr const char* sellerLeadDateSetKey = "sellerLeadDateSet";

struct SellerLeadValueTexts {
    SellerLeadValue value;
    std::string_view raw;
    std::string_view analytics;
};

// The rows must stay in the order of the enum's numeric values, because the lookup below uses the
// value as an index. The raw texts are what user defaults hold, so changing one makes saved
// answers unreadable.
constexpr std::array<SellerLeadValueTexts, 4> sellerLeadValueTexts{{
    {SellerLeadValue::no, "no", "no"},
    {SellerLeadValue::yesSellLater, "yesSellLater", "yesSellLater"},
    {SellerLeadValue::yesSellIn3Month, "yesSellIn3Month", "SellIn3Month"},
    {SellerLeadValue::undefined, "undefined", "notCompleted"},
}};

const SellerLeadValueTexts& textsOfSellerLeadValue(SellerLeadValue value) {
    return sellerLeadValueTexts[static_cast<std::size_t>(value)];
}

}  // namespace

std::string_view rawValue(SellerLeadValue value) { return textsOfSellerLeadValue(value).raw; }

std::string_view analyticsValue(SellerLeadValue value) { return textsOfSellerLeadValue(value).analytics; }

// Only the raw column is searched: "yesSellIn3Month" is found, while its analytics text
// "SellIn3Month" gives nullopt.
std::optional<SellerLeadValue> sellerLeadValueFromRawValue(std::string_view text) {
    for (const auto& entry : sellerLeadValueTexts) {
        if (entry.raw == text) return entry.value;
    }
    return std::nullopt;
}

SellerLeadStore::SellerLeadStore(std::shared_ptr<foundation::UserDefaults> userDefaults)
    : userDefaults_(std::move(userDefaults)) {}

// An unknown stored text reads the same as no answer, so the visibility check treats it as never
// answered.
std::optional<SellerLeadValue> SellerLeadStore::sellerLeadValue() const {
    auto text = userDefaults_->stringForKey(sellerLeadValueKey);
    return text ? sellerLeadValueFromRawValue(*text) : std::nullopt;
}

void SellerLeadStore::setSellerLeadValue(std::optional<SellerLeadValue> value) {
    if (value) {
        userDefaults_->setObject(foundation::Value(std::string(rawValue(*value))), sellerLeadValueKey);
    } else {
        // Removing the key differs from storing undefined: without an answer the view may show at
        // once, while undefined first has to expire.
        userDefaults_->removeObject(sellerLeadValueKey);
    }
}

std::optional<foundation::Date> SellerLeadStore::sellerLeadDateSet() const {
    return userDefaults_->objectForKey(sellerLeadDateSetKey).asDate();
}

void SellerLeadStore::setSellerLeadDateSet(std::optional<foundation::Date> date) {
    if (date) {
        userDefaults_->setObject(foundation::Value(*date), sellerLeadDateSetKey);
    } else {
        userDefaults_->removeObject(sellerLeadDateSetKey);
    }
}

bool SellerLeadStore::shouldSellerLeadViewBeVisible(quelmodal::ListingOfferType offerType) const {
    auto remoteConfiguration = quelmodal::QMDFirebaseService::shared();
    if (!remoteConfiguration || !remoteConfiguration->sellerLeadEnabled()) return false;
    if (offerType != quelmodal::ListingOfferType::buy) return false;
    auto stored = sellerLeadValue();
    if (!stored) return true;
    if (*stored == SellerLeadValue::yesSellLater || *stored == SellerLeadValue::yesSellIn3Month) return false;
    // "no" and "undefined" expire after three calendar months.
    auto dateSet = sellerLeadDateSet();
    // An answer without a date has no age to measure, so the view stays hidden.
    if (!dateSet) return false;
    auto expiry = foundation::Calendar::current().dateByAdding(foundation::CalendarComponent::month,
                                                               sellerLeadRefreshMonthInterval, *dateSet);
    if (!expiry) return true;
    // With a three-month interval, an answer dated 10 January expires on 10 April at the same time
    // of day, and the view returns only once that moment has passed.
    return *expiry < foundation::Date::now();
}

SellerLeadViewModel::SellerLeadViewModel(SellerLeadValue sellerLeadValue) : sellerLeadValue_(sellerLeadValue) {}

// At most one of the three conditions holds, so a new choice also clears the earlier one;
// undefined matches none and turns all six flags off.
void SellerLeadViewModel::setSellerLeadValue(SellerLeadValue value) {
    sellerLeadValue_ = value;
    const bool inThreeMonths = value == SellerLeadValue::yesSellIn3Month;
    const bool later = value == SellerLeadValue::yesSellLater;
    const bool no = value == SellerLeadValue::no;
    yesWithinNextThreeMonthsCheckmarkImageViewVisible.set(inThreeMonths);
    yesLaterCheckmarkImageViewVisible.set(later);
    noCheckmarkImageViewVisible.set(no);
    yesWithinNextThreeMonthsLabelActive.set(inThreeMonths);
    yesLaterLabelActive.set(later);
    noLabelActive.set(no);
}

}  // namespace quelmoapp
