/*
 * Translates between the rows of a search form and a stored search parameter, in both directions.
 * Towards the parameter, selectAction wraps a row, and applyRow picks the rule for its name and
 * writes only values that pass it. Towards the form, formConfiguration reads the property list for
 * the parameter's choice of type and FormFiller sets each row from the stored fields, falling back
 * to the row's defaults. Both directions find the stored field through the shared criteria table,
 * so a row name must match there as well as in the form file. The rest loads form files by code
 * and presents the screen for choosing areas.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMUIVCFormRow+SearchParameter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionViewController.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoDAL/Classes/Services/GeoAreaServiceObjc.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Attributes.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchCriteria.hpp"

namespace quelmoapp {

namespace {

using foundation::Value;
using qmuiviewcontrollers::QMUIVCFormConfiguration;
using qmuiviewcontrollers::QMUIVCFormRow;
using quelmodal::QMDESearchParameter;
using quelmodal::SearchCriterionID;
namespace attributes = quelmodal::attributes;

// The form codes, then the option list: the codes a form file may be asked for.
constexpr std::array<std::string_view, 18> formConfigurationTypes{
    "rentflat",  "rentflatonly", "rentofh",  "rentfurnflat", "rentgarage", "rentoffice",   "rentstorage",
    "rentbobj",  "rentworking",  "purchflat", "purchfaofh",  "purchofh",   "purchland",    "purchbobj",
    "purchbof",  "purchofhbobj", "purchgarage", chooseTypeOptionListCode,
};

// Codes must match exactly, including case. This check comes before a code is used as a file name.
bool isFormConfigurationType(std::string_view code) {
    return std::find(formConfigurationTypes.begin(), formConfigurationTypes.end(), code) !=
           formConfigurationTypes.end();
}

// The option list is a valid file to load but is kept from serving as the form of a search.
bool isSearchFormCode(std::string_view code) {
    return code != chooseTypeOptionListCode && isFormConfigurationType(code);
}

// A row value read as a number; anything else counts as 0.
double realOf(const Value& value) {
    // A boolean is handled first and counts as 1 or 0. NaN and infinity count as 0, so the
    // comparisons and integer casts that use this result get a finite number.
    if (value.isBool()) return *value.asBool() ? 1 : 0;
    auto number = value.asDouble();
    return number && std::isfinite(*number) ? *number : 0;
}

// The unsigned reading of a number: fractions cut off, negatives wrap as the platform's
// unsigned conversion does.
std::uint64_t unsignedOf(const Value& value) {
    // The signed reading is tried first, so -1 wraps to 18446744073709551615 and then compares as
    // a very large number.
    if (auto whole = value.asInt64()) return static_cast<std::uint64_t>(*whole);
    if (auto whole = value.asUInt64()) return *whole;
    const double real = realOf(value);
    // As a double this limit is 2 to the power of 64. Numbers from there on are cut to the largest
    // value, since casting them would be undefined.
    if (real >= 18446744073709551615.0) return UINT64_MAX;
    if (real <= -9223372036854775808.0) return static_cast<std::uint64_t>(INT64_MIN);
    // A negative double goes through the signed type because a direct cast to unsigned is
    // undefined for it: -2.7 is cut to -2 and then wraps.
    return real < 0 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(real)) : static_cast<std::uint64_t>(real);
}

// Booleans count as numbers here, which lets flag rows pass the same test as numeric ones.
bool isNumber(const Value& value) { return value.isNumber() || value.isBool(); }

// Whole compares unsigned numbers with their fractions cut off, so 2.9 equals 2; real compares
// doubles and keeps half steps apart.
enum class Compare { whole, real };
// The strict variant leaves a value equal to the minimum unwritten: with a minimum of 1, a value
// of 1 is skipped and 1.5 is stored.
enum class Lower { atLeastMin, aboveMinAndPositive };
// The variants differ in how they treat values at or below zero. In a whole comparison the last
// two amount to the same test, at least 1 after conversion to unsigned.
enum class Upper { atMostMax, positiveAtMostMax, nonZeroAtMostMax };
enum class Store { whole, real };

// Says how one row's two bounds are tested and stored. The lower condition is consulted only for
// real comparisons; whole ones use "at least the minimum" in every case. How a value is compared
// and how it is stored are separate choices: apartments compare as real numbers but are stored
// whole.
struct RangeRule {
    std::string_view rowName;
    SearchCriterionID criterion;
    Compare compare;
    Lower lower;
    Upper upper;
    Store store;
};

// Rows and fields come from the criteria table; only the conditions are named here.
constexpr std::array<RangeRule, 9> rangeRules{{
    {"search.rent", SearchCriterionID::rent, Compare::whole, Lower::atLeastMin, Upper::atMostMax, Store::whole},
    {"search.price", SearchCriterionID::price, Compare::whole, Lower::atLeastMin, Upper::atMostMax, Store::whole},
    {"search.apartments", SearchCriterionID::apartments, Compare::real, Lower::atLeastMin, Upper::nonZeroAtMostMax,
     Store::whole},
    {"search.surfaceLiving", SearchCriterionID::surfaceLiving, Compare::whole, Lower::atLeastMin,
     Upper::positiveAtMostMax, Store::whole},
    {"search.surfaceUsable", SearchCriterionID::surfaceUsable, Compare::whole, Lower::atLeastMin,
     Upper::positiveAtMostMax, Store::whole},
    {"search.surfaceProperty", SearchCriterionID::surfaceProperty, Compare::whole, Lower::atLeastMin,
     Upper::positiveAtMostMax, Store::whole},
    {"search.volume", SearchCriterionID::volume, Compare::whole, Lower::atLeastMin, Upper::positiveAtMostMax,
     Store::whole},
    {"search.yearBuilt", SearchCriterionID::yearBuilt, Compare::whole, Lower::atLeastMin, Upper::atMostMax,
     Store::whole},
    {"search.rooms", SearchCriterionID::rooms, Compare::real, Lower::aboveMinAndPositive, Upper::positiveAtMostMax,
     Store::real},
}};

// These rows hold text and are written only when the choice differs from the row's default.
constexpr std::array<std::string_view, 2> textRowNames{"search.objectType", "search.floor"};
constexpr std::array<std::string_view, 6> flagRowNames{"search.balcony",     "search.animalAllowed",
                                                        "search.minergyBuilt", "search.lift",
                                                        "search.wheelchair", "search.newBuilding"};

// A name without an entry in the criteria table gives an empty attribute name, so a row added to
// the lists above needs an entry there too.
std::string_view attributeOf(std::string_view rowName) {
    const auto* criterion = quelmodal::searchCriterionForFormRow(rowName);
    return criterion ? criterion->storedAttribute : std::string_view{};
}

// A whole value is cut, not rounded: 3.9 is stored as 3. A negative number wraps in the unsigned
// step and returns to itself in the cast back.
void store(QMDESearchParameter& parameter, std::string_view attribute, const Value& value, Store kind) {
    if (kind == Store::real) {
        attributes::setDecimal(parameter, attribute, realOf(value));
    } else {
        attributes::setWhole(parameter, attribute, static_cast<std::int64_t>(unsignedOf(value)));
    }
}

// A bound is compared only against a limit the form gives; without it nothing is written.
bool lowerHolds(const RangeRule& rule, const QMUIVCFormRow& row) {
    // Only the limit has to be a number. A row value that is not one counts as 0, so with a
    // minimum of 0 it passes and 0 is stored, which formConfiguration later shows as the row's
    // default.
    if (!isNumber(row.minValue())) return false;
    const Value& value = row.rowValue();
    if (rule.compare == Compare::whole) return unsignedOf(value) >= unsignedOf(row.minValue());
    const double l = realOf(value);
    const double min = realOf(row.minValue());
    return rule.lower == Lower::atLeastMin ? l >= min : (l > min && l > 0);
}

bool upperHolds(const RangeRule& rule, const QMUIVCFormRow& row) {
    if (!isNumber(row.maxValue())) return false;
    const Value& value = row.rowUpperValue();
    if (rule.compare == Compare::whole) {
        const std::uint64_t u = unsignedOf(value);
        // A value above the maximum is not written at all, rather than being reduced to it. With a
        // maximum of 1000, 1000 may be stored and 1001 leaves the field as it was.
        if (u > unsignedOf(row.maxValue())) return false;
        return rule.upper == Upper::atMostMax || u >= 1;
    }
    const double u = realOf(value);
    if (u > realOf(row.maxValue())) return false;
    switch (rule.upper) {
        case Upper::atMostMax: return true;
        case Upper::positiveAtMostMax: return u > 0;
        case Upper::nonZeroAtMostMax: return u != 0;
    }
    // Reached only for a value outside the enumeration, since each named case returns.
    return false;
}

void applyRange(const RangeRule& rule, const QMUIVCFormRow& row, QMDESearchParameter& parameter) {
    const auto& criterion = quelmodal::searchCriterion(rule.criterion);
    // The bounds are independent, so one may be written without the other, and no check is made
    // that the lower one is below the upper. A bound that fails keeps whatever the parameter held
    // before; it is not cleared.
    if (lowerHolds(rule, row)) store(parameter, criterion.storedAttribute, row.rowValue(), rule.store);
    if (upperHolds(rule, row)) store(parameter, criterion.storedUpperAttribute, row.rowUpperValue(), rule.store);
}

void applyRadius(const QMUIVCFormRow& row, QMDESearchParameter& parameter) {
    // The radius depends on the chosen areas, so they must be set on the parameter before this row
    // is applied.
    if (!parameter.locationsCompatibleWithRadiusParameter()) return;
    if (!isNumber(row.rowValue()) || !isNumber(row.minValue())) return;
    // The comparison uses whole numbers but the stored value keeps its fraction. With a minimum of
    // 0, a radius of 0.5 counts as 0 and is skipped, while 1.5 is stored as 1.5.
    if (unsignedOf(row.rowValue()) <= unsignedOf(row.minValue())) return;
    attributes::setDecimal(parameter, attributeOf("search.radius"), realOf(row.rowValue()));
}

// The first day of the current month, 00:00, plus the row's months.
void applyAvailability(const QMUIVCFormRow& row, QMDESearchParameter& parameter) {
    if (!isNumber(row.rowValue())) return;
    const auto now = foundation::Date::now();
    const foundation::Calendar gregorian(foundation::Calendar::Identifier::gregorian);
    auto components =
        gregorian.dateComponents({foundation::CalendarComponent::year, foundation::CalendarComponent::month}, now);
    // The components carry only year and month, which puts the date on the first day at midnight.
    // Should the calendar give no date, the current moment is the starting point.
    const auto firstOfMonth = gregorian.date(components).value_or(now);
    // Fractions of a month are cut off. A row value of 2 applied on 17 May gives 1 July.
    const auto months = static_cast<long>(realOf(row.rowValue()));
    attributes::setDate(parameter, attributeOf("search.availableFrom"),
                        foundation::Calendar::current().dateByAdding(foundation::CalendarComponent::month, months,
                                                                     firstOfMonth));
}

// A row is handled by the first branch that knows its name. Rows without a name or with an unknown
// one leave the parameter untouched, so a form may hold rows that play no part in the search.
void applyRow(const QMUIVCFormRow& row, QMDESearchParameter& parameter) {
    if (!row.name()) return;
    const std::string_view name = *row.name();
    if (name == "search.radius") return applyRadius(row, parameter);
    for (const auto& rule : rangeRules) {
        if (rule.rowName == name) return applyRange(rule, row, parameter);
    }
    if (std::find(textRowNames.begin(), textRowNames.end(), name) != textRowNames.end()) {
        const auto* value = row.rowValue().asString();
        const auto* fallback = row.defaultValue().asString();
        // Both the value and the default must be text. Returning to the default does not erase a
        // text the parameter already holds.
        if (value && fallback && *value != *fallback) attributes::setText(parameter, attributeOf(name), *value);
        return;
    }
    if (name == "search.availableFrom") return applyAvailability(row, parameter);
    if (std::find(flagRowNames.begin(), flagRowNames.end(), name) != flagRowNames.end()) {
        // Any number other than zero is stored as 1 and zero as 0, so a flag switched off is
        // written too.
        if (isNumber(row.rowValue())) attributes::setWhole(parameter, attributeOf(name), realOf(row.rowValue()) != 0);
    }
}

// A missing field becomes an empty value instead of 0, which lets the fill methods tell "not set"
// from a stored zero.
Value wholeValue(std::optional<std::int64_t> value) { return value ? Value(*value) : Value(); }
Value realValue(std::optional<double> value) { return value ? Value(*value) : Value(); }

// Reads either field of the parameter as the value a row holds.
Value fieldValue(const QMDESearchParameter& parameter, std::string_view attribute) {
    // The criteria table decides how the field is read. An attribute it does not list is read as a
    // whole number.
    const auto* criterion = quelmodal::searchCriterionForStoredAttribute(attribute);
    if (criterion && criterion->valueType == quelmodal::SearchCriterionValueType::decimal)
        return realValue(attributes::decimal(parameter, attribute));
    return wholeValue(attributes::whole(parameter, attribute));
}

// Zero, nothing or below one (half a room) shows the row's default.
bool showsDefault(const Value& value) { return value.isNull() || realOf(value) < 1; }

// Copies the parameter's fields into the rows of one form. It keeps references to both, so it must
// not outlive them. Rows the form lacks are skipped, so one sequence of calls serves all forms.
class FormFiller {
public:
    FormFiller(const QMDESearchParameter& parameter, QMUIVCFormConfiguration& form)
        : parameter_(parameter), form_(form) {}

    // Passing false for the check lets a row be filled without ever opening the extended view, as
    // is done for rent and price.
    void fillRange(std::string_view rowName, bool extendedCheck = true) {
        auto row = form_.findRowByName(rowName);
        const auto* criterion = quelmodal::searchCriterionForFormRow(rowName);
        if (!row || !criterion) return;
        row->setRowValue(fieldValue(parameter_, criterion->storedAttribute));
        row->setRowUpperValue(fieldValue(parameter_, criterion->storedUpperAttribute));
        // A default put in here does not count as a set criterion and cannot open the extended
        // view. For rooms, a stored 0.5 is replaced by the default, while 1.5 stays and is
        // checked.
        if (showsDefault(row->rowValue())) {
            row->setRowValue(row->defaultValue());
        } else if (extendedCheck) {
            check(*row);
        }
        if (showsDefault(row->rowUpperValue())) {
            row->setRowUpperValue(row->defaultUpperValue());
        } else if (extendedCheck) {
            check(*row);
        }
    }

    void fillRadius() {
        auto row = form_.findRowByName("search.radius");
        if (!row) return;
        // Unlike the ranges, a missing radius empties the row and no default is used. A radius
        // below 1 is shown as stored but does not open the extended view.
        row->setRowValue(realValue(parameter_.withinDistance()));
        if (static_cast<std::int64_t>(realOf(row->rowValue())) != 0) check(*row);
    }

    void fillSingle(std::string_view rowName, Value value) {
        auto row = form_.findRowByName(rowName);
        if (!row) return;
        // Only a stored value is checked for the extended view; the default stands for a criterion
        // that was not set.
        if (value.isNull()) {
            row->setRowValue(row->defaultValue());
        } else {
            row->setRowValue(std::move(value));
            check(*row);
        }
    }

    void fillFlag(std::string_view rowName) {
        auto row = form_.findRowByName(rowName);
        if (!row) return;
        const auto flag = attributes::whole(parameter_, attributeOf(rowName));
        // A stored 0 shows as off and still counts as set, so it can open the extended view. With
        // nothing stored the row's value is emptied.
        row->setRowValue(flag ? Value(*flag != 0) : Value());
        if (flag) check(*row);
    }

private:
    void check(const QMUIVCFormRow& row) {
        // The mode is only ever switched on here: one filled row that needs the extended view is
        // enough, and later rows cannot close it again.
        if (!form_.extendedViewMode()) form_.setExtendedViewMode(extendedViewMode(row));
    }

    const QMDESearchParameter& parameter_;
    QMUIVCFormConfiguration& form_;
};

// Gives null for a missing file, unreadable contents or a top level that is not a dictionary, and
// leaves the fallback to the caller. The code is not checked here, so callers test it first.
std::shared_ptr<QMUIVCFormConfiguration> readForm(std::string_view code) {
    auto path = foundation::Bundle::mainBundle()->pathForResource(code, "plist");
    if (!path) return nullptr;
    auto contents = foundation::PropertyListSerialization::propertyListWithContentsOfFile(*path);
    if (!contents.ok() || !contents.value().isDictionary()) return nullptr;
    return QMUIVCFormConfiguration::initWithConfigurationData(contents.value().asDictionary());
}

}  // namespace

const std::vector<std::string_view>& searchFormChooseTypes() {
    // Dropping the last element leaves out the option list, which therefore has to stay at the end
    // of the array. The vector is built once and never deleted, so the returned reference stays
    // valid even during shutdown.
    static const auto* codes =
        new std::vector<std::string_view>(formConfigurationTypes.begin(), formConfigurationTypes.end() - 1);
    return *codes;
}

std::function<void(QMDESearchParameter&)> selectAction(const std::shared_ptr<QMUIVCFormRow>& row) {
    // The action shares ownership of the row and reads its values when it runs, not when it is
    // made, so later edits by the user are included.
    return [row](QMDESearchParameter& parameter) {
        if (row) applyRow(*row, parameter);
    };
}

void updateWith(QMDESearchParameter& parameter, const std::optional<std::string>& chooseType,
                const std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>& geoAreas, bool isRental) {
    // All three fields are overwritten, even by an empty area list or a missing type. The offer
    // type comes from the flag alone, so the caller has to keep it in line with the type code.
    parameter.setGeoLocationAreas(geoAreas);
    parameter.setOffertype(std::string(isRental ? "rent" : "sale"));
    parameter.setChoosetype(chooseType);
}

// The screen size is not looked at here: a row marked as non-extended on large screens never
// counts, whatever the device.
bool extendedViewMode(const QMUIVCFormRow& row) { return row.extendedView() && !row.nonExtendedOnLargeScreen(); }

std::shared_ptr<QMUIVCFormConfiguration> formConfiguration(const QMDESearchParameter& parameter) {
    const auto chooseType = parameter.choosetype();
    std::shared_ptr<QMUIVCFormConfiguration> form;
    // Only an exact form code leads to a file. A missing or unknown code, or a file that cannot be
    // read, ends in an empty configuration, so the result is never null.
    if (chooseType && isSearchFormCode(*chooseType)) form = readForm(*chooseType);
    if (!form) form = QMUIVCFormConfiguration::initWithConfigurationData(nullptr);
    if (!form) form = std::make_shared<QMUIVCFormConfiguration>();
    // Has to happen before the rows are filled, because the filler can open the extended view but
    // not close it.
    form->setExtendedViewMode(false);

    const std::string code = foundation::lowercased(chooseType.value_or(""));
    FormFiller filler(parameter, *form);
    // The type code decides which amount is filled: "rentflat" fills the rent row and "purchofh"
    // the price row. A code with neither part fills neither.
    if (code.find("rent") != std::string::npos) filler.fillRange("search.rent", false);
    if (code.find("purch") != std::string::npos) filler.fillRange("search.price", false);
    for (auto name : {"search.rooms", "search.surfaceLiving", "search.surfaceUsable", "search.surfaceProperty"})
        filler.fillRange(name);
    filler.fillRadius();
    filler.fillSingle("search.floor", parameter.floor() ? Value(*parameter.floor()) : Value());
    filler.fillSingle("search.availableFrom", parameter.availableFrom() ? Value(*parameter.availableFrom()) : Value());
    for (auto name : {"search.yearBuilt", "search.apartments", "search.volume"}) filler.fillRange(name);
    for (auto name : flagRowNames) filler.fillFlag(name);
    return form;
}

std::shared_ptr<QMUIVCFormConfiguration> formConfigurationWithOption(std::string_view code) {
    // Unlike formConfiguration, this also accepts the option list, and it returns null instead of
    // an empty form. The rows keep the values of the file, as no parameter is involved.
    if (!isFormConfigurationType(code)) return nullptr;
    return readForm(code);
}

void presentGeoAreaSuggestionScreen(const std::shared_ptr<uikit::UIViewController>& presenter,
                                    const std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>& geoAreas,
                                    std::function<void(const std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>&)> completion) {
    if (!presenter) return;
    auto navigation = presenter->navigationController();
    // The screen is pushed, not presented modally, so without a navigation controller nothing
    // happens and the completion is never called.
    if (!navigation) return;
    std::weak_ptr<uikit::UIViewController> weak = presenter;
    // Read once, so that the screen's setting and the push animation below agree.
    const bool newStartScreen = QMAFirebase::sharedInstance()->newStartScreenEnabled();
    auto screen = qmuiviewcontrollers::QMUIVCGeoAreaSuggestionViewController::instantiateWith(
        std::make_shared<quelmodal::GeoAreaServiceObjc>(),
        geoAreas.size() >= 2 ? std::optional(geoAreas) : std::nullopt,
        [weak, completion](quelmodal::GeoAreas chosen) {
            // The completion gets the areas before the notification goes out, so observers run
            // after the caller has handled them. Both happen even if the presenter is gone; only
            // the step back needs it.
            if (completion) completion(chosen);
            auto presenter = weak.lock();
            foundation::NotificationCenter::defaultCenter()->post(
                std::string(chosen.empty() ? "QMANotificationSearchLocationEmpty" : "QMANotificationSearchLocationFilled"),
                presenter);
            if (presenter && presenter->navigationController()) presenter->navigationController()->popViewController(true);
        },
        [weak] {
            // The second action leads back to the first page of the stack and reports no areas to
            // the completion.
            auto presenter = weak.lock();
            if (presenter && presenter->navigationController())
                presenter->navigationController()->popToRootViewController(true);
        });
    if (!screen) return;
    // Set before the push, so the screen knows its mode before it appears. With the new start
    // screen the push is not animated.
    screen->setIsNewStartScreenEnabled(newStartScreen);
    navigation->pushViewController(screen, !newStartScreen);
}

foundation::Value::Dictionary plistResource(std::string_view code) {
    // Meant for files that must be present: a wrong code, a missing file or a corrupt one ends the
    // program here, where readForm would return null. The caller receives its own copy of the
    // dictionary.
    if (!isFormConfigurationType(code)) foundation::fatalError("Wrong form configuration type !!!");
    auto path = foundation::Bundle::mainBundle()->pathForResource(code, "plist");
    if (!path) foundation::fatalError("The form file doesnt exist !!!");
    auto contents = foundation::PropertyListSerialization::propertyListWithContentsOfFile(*path);
    if (!contents.ok() || !contents.value().isDictionary()) foundation::fatalError("corrupt form data file !!!");
    return *contents.value().asDictionary();
}

}  // namespace quelmoapp
