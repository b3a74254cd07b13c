/*
 * Turns stored searches into the texts of the history cards and delivers them to the screen. The
 * interactor loads the entries and passes them to the presenter, which builds one row model per
 * entry from its search criteria. Models and entries then travel together, in the same order,
 * because the screen looks both up by the same index. Delivery is direct on the main thread and
 * queued to it from any other thread.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/SearchHistory/QMASearchHistoryPresenter.hpp"

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchCriteria.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

using quelmodal::SearchCriterionID;

std::string historyText(const std::string& key) { return foundation::NSLocalizedString(key); }

// The stored codes are lowercased to form the lookup keys, so "RENT" and "rent" find the same
// text. With neither code present, the title falls back to the "any" object type.
std::string historyTitle(const std::optional<std::string>& offerType, const std::optional<std::string>& chooseType) {
    if (offerType && chooseType)
        return historyText(foundation::lowercased(*offerType)) + ", " + historyText(foundation::lowercased(*chooseType));
    if (chooseType) return historyText(foundation::lowercased(*chooseType));
    if (offerType) return historyText(foundation::lowercased(*offerType));
    return historyText("search.options.objectType.optionAny");
}

// The most specific source wins: a drawn polygon hides any areas, and areas hide zip and city. Zip
// "8000" with city "Bern" gives "8000 Bern"; with neither, the text is empty.
std::string historyLocation(const quelmodal::SearchCriteria& criteria) {
    if (criteria.text(SearchCriterionID::polygonPath)) return historyText("history.location.polygonSearch");
    const auto areas = criteria.geoAreas().value_or(quelmodal::SearchCriterionAreas{});
    if (areas.size() == 1) return areas.front()->uiRepresentation();
    if (areas.size() > 1) return historyText("label.multipleLocations");
    const auto zip = criteria.text(SearchCriterionID::zip);
    const auto city = criteria.text(SearchCriterionID::city);
    if (zip && city) return *zip + " " + *city;
    return city ? *city : zip.value_or("");
}

// Both bounds give numbers; with either missing, both ends read as open.
std::string historyRange(std::optional<double> from, std::optional<double> to, const std::string& prefix,
                         bool decimal) {
    // A lower bound of 1000 without an upper one goes on as 0 to 0, not as 1000 to 0.
    if (!from || !to) from = to = 0.0;
    return QMAUtilities::rangeDescriptionFrom(from, to, prefix, decimal, false);
}

}  // namespace

// An unset text still gets its line, with nothing after the colon, so the output has seven line
// breaks even for an empty model.
std::string description(const QMASearchHistoryViewModel& model) {
    const std::pair<const char*, const std::optional<std::string>*> fields[] = {
        {"title", &model.title},           {"objectType", &model.objectType}, {"locationText", &model.locationText},
        {"priceLabel", &model.priceLabel}, {"priceValue", &model.priceValue}, {"roomsLabel", &model.roomsLabel},
        {"roomsValue", &model.roomsValue},
    };
    std::string text;
    for (const auto& [name, value] : fields) text += std::string(name) + ": " + value->value_or("") + "\n";
    return text;
}

QMASearchHistoryViewModel QMASearchHistoryViewControllerPresenter::rowModel(const quelmodal::QMDESearchParameter& entry) {
    const auto criteria = quelmodal::SearchCriteria::read(entry);
    const auto offerType = criteria.text(SearchCriterionID::offerType);
    // An entry without an offer type counts as rental, which selects both the price label and the
    // criterion the range is read from.
    const bool rental = !offerType || foundation::lowercased(*offerType) == "rent";
    const auto objectType = criteria.text(SearchCriterionID::objectType);
    std::string objectTypeText = historyText("search.options.objectType.optionAny");
    if (objectType) {
        auto code = *objectType;
        // Commas become dots to match the form of the text keys: a code "A,B" looks up
        // "search.options.objectType.optionA.B".
        for (auto& c : code)
            if (c == ',') c = '.';
        objectTypeText = historyText("search.options.objectType.option" + code);
    }
    const auto money = rental ? SearchCriterionID::rent : SearchCriterionID::price;
    const std::string currency = std::string(qmcore::kQMCCurrencyCHF) + " ";
    return QMASearchHistoryViewModel{
        historyTitle(offerType, criteria.text(SearchCriterionID::chooseType)),
        objectTypeText,
        historyLocation(criteria),
        historyText(rental ? "history.price.rent" : "history.price.buy"),
        historyRange(criteria.decimal(money), criteria.upperDecimal(money), currency, false),
        historyText("history.rooms"),
        historyRange(criteria.decimal(SearchCriterionID::rooms), criteria.upperDecimal(SearchCriterionID::rooms), "",
                     true),
    };
}

void QMASearchHistoryViewControllerPresenter::presentFetchedData(const QMASearchHistoryEntries& entries) {
    std::vector<QMASearchHistoryViewModel> models;
    models.reserve(entries.size());
    // A null entry gets an empty model instead of being skipped, since leaving it out would shift
    // every later model against its entry.
    for (const auto& entry : entries) models.push_back(entry ? rowModel(*entry) : QMASearchHistoryViewModel{});
    if (!foundation::Thread::isMainThread()) {
        // The entries are captured by copy because the caller's reference may be gone when the
        // block runs. The weak pointer needs this presenter to be owned by a shared_ptr; if it has
        // died by then, the data is dropped.
        foundation::DispatchQueue::main()->async(
            [weak = weak_from_this(), entries, models = std::move(models)]() mutable {
                auto self = weak.lock();
                if (!self) return;
                if (auto controller = self->controller_.lock())
                    controller->displayData(std::move(entries), std::move(models));
            });
        return;
    }
    if (auto controller = controller_.lock()) controller->displayData(entries, std::move(models));
}

void QMASearchHistoryViewControllerInteractor::fetchSearchHistoryData() {
    auto objects = quelmodal::QMDServiceFactory::objectService();
    // Without a service an empty list still goes to the presenter, so the screen is updated rather
    // than left with older rows.
    presenter_->presentFetchedData(objects ? objects->loadSearchHistory() : QMASearchHistoryEntries{});
}

}  // namespace quelmoapp
