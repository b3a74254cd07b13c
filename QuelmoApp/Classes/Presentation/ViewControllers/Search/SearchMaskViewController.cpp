/*
 * Runs the search form: it turns the tab, object type, form rows and chosen areas into a search
 * parameter and asks a count client how many results that gives. The rent and buy sides each keep
 * a current option and a list of forms by option code, so changing the tab brings back earlier
 * entries. Changes end in requestSearchResultPreview, which lets one request run at a time and
 * repeats it if more changes came meanwhile. Life-cycle calls also go to the pluggable services,
 * and state restoration rebuilds options, forms and areas from an archive.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"

#include <algorithm>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/CoreGraphics/CGPath.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/UIAccessibility.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalyticsObjc.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/ChooseTypeOptions/QMAChooseTypeOptionsViewController.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAVelmarTracking.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMUIVCFormRow+SearchParameter.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskServices.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

using qmuiviewcontrollers::QMUIVCFormConfiguration;

constexpr std::string_view resetPolygonSearchNotification = "QMANotificationResetPolygonSearch";
constexpr std::string_view searchHistoryStoryboardName = "SearchHistoryStoryboard_iPhone";

constexpr std::string_view geoAreasKey = "geoAreas";
constexpr std::string_view chooseTypeKey = "QMAStateKeyChooseType";
constexpr std::string_view rentOptionKey = "QMAStateKeyRentOption";
constexpr std::string_view buyOptionKey = "QMAStateKeyBuyOption";
constexpr std::string_view rentFormKey = "QMAStateKeyRentFormConfiguration";
constexpr std::string_view buyFormKey = "QMAStateKeyBuyFormConfiguration";
constexpr std::string_view rentExtendedKey = "QMAStateKeyRentExtendedViewMode";
constexpr std::string_view buyExtendedKey = "QMAStateKeyBuyExtendedViewMode";

// The archive knows the geo areas once their transformer has registered them.
void registerGeoAreaArchiving() {
    // A function-local static is built on the first call and then kept, so encoding and decoding
    // can both call this without registering twice.
    static const quelmodal::QMDEGeoAreaValueTransformer transformer;
    (void)transformer;
}

// A missing option is archived as an empty value. Decoding then finds no dictionary under the key
// and leaves that side as it was.
foundation::Value optionValue(const std::optional<QMAChooseTypeOption>& option) {
    return option ? foundation::Value(*option) : foundation::Value();
}

// A restored row value: the archive's null stands for no value.
foundation::Value restoredRowValue(const foundation::Value& value) {
    return value.isNull() ? foundation::Value() : value;
}

std::optional<std::string> optionCode(const QMAChooseTypeOption& option) {
    // Options come from a property list, a stored parameter or an archive, so the code can be
    // absent or not a string. Callers treat nullopt as an option without a form.
    const auto* code = option["OptionValue"].asString();
    return code ? std::optional<std::string>(*code) : std::nullopt;
}

// A value that is no array gives an empty list, and elements that are no dictionaries are dropped.
// The side then simply has fewer options, or none.
std::vector<QMAChooseTypeOption> optionList(const foundation::Value& list) {
    std::vector<QMAChooseTypeOption> options;
    if (const auto* array = list.asArray()) {
        for (const auto& element : *array) {
            if (const auto* option = element.asDictionary()) options.push_back(*option);
        }
    }
    return options;
}

// Counts through a new search client over the shared store.
class SearchApiCountClient final : public SearchMaskCountClient {
public:
    void countSearchResultsWithSearchParams(quelmodal::QMDESearchParameter& parameter,
                                            quelmodal::SearchCountCompletion completion) override {
        client_.countSearchResultsWithSearchParams(parameter, std::move(completion));
    }

private:
    quelmodal::SearchApiServiceObjc client_;
};

}  // namespace

SearchMaskViewController::SearchMaskViewController() = default;

SearchMaskViewController::SearchMaskViewController(uikit::UICoder& coder) : QMUIVCFormViewController(coder) {}

std::shared_ptr<QMAPluggableViewController> SearchMaskViewController::setupServices() {
    auto pluggable = std::make_shared<QMAPluggableViewController>();
    // The mask owns the services through pluggableDelegate_, so they get weak pointers; strong
    // ones would form a cycle that keeps the mask alive.
    pluggable->setServices({std::make_shared<SearchMaskConfigurationService>(weakMask()),
                            std::make_shared<SearchMaskTrackingService>(weakMask())});
    return pluggable;
}

SearchMaskViewController::~SearchMaskViewController() = default;

std::weak_ptr<SearchMaskViewController> SearchMaskViewController::weakMask() {
    // shared_from_this needs a shared_ptr that already owns the mask and throws without one.
    // Constructors therefore cannot call this, and the services are made in viewDidLoad.
    return std::static_pointer_cast<SearchMaskViewController>(shared_from_this());
}

// The first child that is a header wins. The result is null before the header is embedded and in a
// mode that has none, so callers have to check it.
std::shared_ptr<HeaderViewController> SearchMaskViewController::headerViewController() const {
    for (const auto& child : children()) {
        if (auto header = std::dynamic_pointer_cast<HeaderViewController>(child)) return header;
    }
    return nullptr;
}

// The lists hold one form per code, because a pair is added after a failed lookup or after the old
// pair was erased. Code that adds pairs has to keep to this, as the first match hides later ones.
std::shared_ptr<QMUIVCFormConfiguration> SearchMaskViewController::find(const Configurations& list,
                                                                        const std::string& code) {
    for (const auto& [key, configuration] : list) {
        if (key == code) return configuration;
    }
    return nullptr;
}

std::shared_ptr<QMUIVCFormConfiguration> SearchMaskViewController::rentConfiguration(const std::string& code) const {
    return find(rentConfigurations_, code);
}

std::shared_ptr<QMUIVCFormConfiguration> SearchMaskViewController::buyConfiguration(const std::string& code) const {
    return find(buyConfigurations_, code);
}

// A factory set from outside takes precedence; otherwise each call makes a new client.
std::shared_ptr<SearchMaskCountClient> SearchMaskViewController::makeCountClient() const {
    if (countClientFactory_) return countClientFactory_();
    return std::make_shared<SearchApiCountClient>();
}

// ---- life cycle ----

void SearchMaskViewController::viewDidLoad() {
    foundation::dispatchPreconditionOnMain("SearchMaskViewController");
    QMUIVCFormViewController::viewDidLoad();
    searchPreviewRequestRunning_ = false;
    // A load starts from nothing: forms of an earlier load are dropped, and the options are read
    // again before anything asks for the current one.
    rentConfigurations_.clear();
    buyConfigurations_.clear();
    loadChooseTypeOptions();
    pluggableDelegate_ = setupServices();
    if (auto label = titleLabel())
        label->setText(foundation::NSLocalizedString("search.title") + searchScreenTitleDebugExtention());
    // The mask starts on the rent tab. Its first appearance then shows the form of the first rent
    // option, unless another tab or option was set in between.
    currentChooseType_ = QMAChooseType{0};
    pluggableDelegate_->viewDidLoad();
    if (auto table = tableView()) table->setBackgroundColor(quelmoWhite());
    if (auto footer = extendSearchContainerView()) footer->setBackgroundColor(quelmoWhite());
    selectedLocations_ = {};
}

void SearchMaskViewController::viewWillAppear(bool animated) {
    QMUIVCFormViewController::viewWillAppear(animated);
    // Setting up the form on each appearance also picks up an option stored by
    // setupChoseTypeOption, which builds no form itself.
    const auto& option = currentChooseType_.value != 0 ? currentBuyOption_ : currentRentOption_;
    if (option) setupConfigurationForOption(*option);
    // Observation starts after the set-up above and lasts until viewWillDisappear. On a return to
    // the mask, a notification sent during the set-up finds no observer and starts no count.
    observeFormChanges();
    // The flag makes the automatic opening happen once per mask. Without it the location screen
    // would open again each time the user came back from it.
    if (!didLoadAreaSuggestionsScreen_ && searchFlow_ == 1) {
        didLoadAreaSuggestionsScreen_ = true;
        showGeoAreasSuggestionScreen();
    }
    updateHeaderZipCity();
    if (pluggableDelegate_) pluggableDelegate_->viewWillAppear();
}

void SearchMaskViewController::viewDidAppear(bool animated) {
    QMUIVCFormViewController::viewDidAppear(animated);
    if (pluggableDelegate_) pluggableDelegate_->viewDidAppear();
    if (operationalMode_ == SearchMaskOperationalMode::search) {
        // currentSearchParams_ holds the parameter built last and is null if none has been built.
        // Without a form the extended flag is reported as false.
        QMAnalyticsObjc::searchMask()
            ->screen(currentSearchParams_, configuration() && configuration()->extendedViewMode(),
                     QMAFirebase::sharedInstance()->newStartScreenEnabled())
            .track();
    }
}

void SearchMaskViewController::viewWillDisappear(bool animated) {
    QMUIVCFormViewController::viewWillDisappear(animated);
    // Releasing the token ends the observation, so form changes made while the mask is hidden
    // start no count.
    formChangeObserver_.reset();
    // Takes back what the configuration service did in viewWillAppear. The bar belongs to the
    // navigation controller, so it would stay hidden on the screens that follow.
    if (auto navigation = searchMaskBarNavigationController(*this)) navigation->setNavigationBarHidden(false, false);
}

void SearchMaskViewController::viewDidLayoutSubviews() {
    QMUIVCFormViewController::viewDidLayoutSubviews();
    // The fit comes before the shadow, because the shadow path copies the container's bounds and
    // must see the new height.
    fitSearchMaskHeaderHeight(*this);
    updateHeaderShadowPath();
}

bool SearchMaskViewController::tableViewShouldHighlightRowAtIndexPath(uikit::UITableView&, const uikit::IndexPath&) {
    // In UIKit a row that refuses highlighting is not selected by a tap either, so touching a row
    // outside its controls does nothing.
    return false;
}

void SearchMaskViewController::performAction(const std::string& action,
                                             const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormRow>& fromRow) {
    if (action != "TrackEventAction" || !fromRow) return;
    const std::string name = fromRow->trackingName().value_or("");
    const bool editing = operationalMode_ == SearchMaskOperationalMode::editAlert;
    // A row with the tracking name rooms gives "adhoc_search_rooms" and "search_rooms" in search
    // mode, and "adhoc_alert_edit_rooms" and "alert_edit_rooms" while an alert is edited.
    QMAGtmTrackingManager::sharedInstance()->fastlaneCellClick(
        std::string(editing ? "adhoc_alert_edit" : "adhoc_search") + "_" + name,
        std::string(editing ? "alert_edit" : "search") + "_" + name);
}

void SearchMaskViewController::observeFormChanges() {
    // With no sender given, changes of whichever form posts them are heard. With no queue given,
    // the block runs on the posting thread, so forms must post on the main thread to satisfy the
    // check in requestSearchResultPreview.
    formChangeObserver_ = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(qmuiviewcontrollers::QMUIVCFormConfigurationChangedNotification), nullptr, nullptr,
        [weak = weakMask()](const foundation::Notification&) {
            auto mask = weak.lock();
            if (!mask || QMADeepLinkManager::sharedInstance().isCurrentlyDeeplinking()) return;
            if (mask->operationalMode_ == SearchMaskOperationalMode::search) {
                mask->requestSearchResultPreview();
            } else if (mask->geoAreas_) {
                // Outside search mode the parameter is brought in line with the rows but nothing
                // is counted. Without areas it is left alone.
                mask->updateSearchParameterWithGeoAreas(mask->geoAreas_);
            }
        });
}

void SearchMaskViewController::updateHeaderZipCity() {
    auto header = headerViewController();
    if (!header) return;
    // The header is a child of the mask and may keep this callback, so the mask is captured weakly
    // to avoid a cycle.
    header->updateZipCityWithGeoAreas(geoAreas_, [weak = weakMask()] {
        auto mask = weak.lock();
        if (!mask) return;
        if (auto delegate = mask->delegate()) delegate->searchMaskViewControllerWillResetResultsButton(*mask);
    });
}

// ---- options and forms ----

void SearchMaskViewController::loadChooseTypeOptions() {
    const auto list = plistResource(chooseTypeOptionListCode);
    buyOptions_ = optionList(list["OptionsBuy"]);
    rentOptions_ = optionList(list["OptionsRent"]);
    // The first entry of each list is the default. An empty list leaves the current option unset,
    // and the code that sets up forms then skips that side.
    currentBuyOption_ = buyOptions_.empty() ? std::nullopt : std::optional(buyOptions_.front());
    currentRentOption_ = rentOptions_.empty() ? std::nullopt : std::optional(rentOptions_.front());
}

// Types other than 0 and 1 leave the shown form as it is.
void SearchMaskViewController::setupConfigurationForOption(const QMAChooseTypeOption& option) {
    if (currentChooseType_.value == 0) {
        setupWithRentConfigurationForOption(option);
    } else if (currentChooseType_.value == 1) {
        setupWithBuyConfigurationForOption(option);
    }
}

void SearchMaskViewController::setupWithRentConfigurationForOption(const QMAChooseTypeOption& option) {
    setupConfigurationForOption(option, true);
}

void SearchMaskViewController::setupWithBuyConfigurationForOption(const QMAChooseTypeOption& option) {
    setupConfigurationForOption(option, false);
}

void SearchMaskViewController::setupConfigurationForOption(const QMAChooseTypeOption& option, bool rent) {
    if (auto header = headerViewController()) header->updateWithOptions(option, QMAChooseType{rent ? 0 : 1});
    const auto code = optionCode(option);
    if (!code) return;
    // Forms are made on first use and kept by code. A user who goes from one option to another and
    // back finds the entries of the first one again.
    auto& list = rent ? rentConfigurations_ : buyConfigurations_;
    auto form = find(list, *code);
    if (!form) {
        form = formConfigurationWithOption(*code);
        if (!form) return;
        list.emplace_back(*code, form);
    }
    setupWithConfiguration(form);
    // The table takes its rows from the current form, so it has to reload after the form was
    // replaced.
    if (auto table = tableView()) table->reloadData();
}

void SearchMaskViewController::maskHeaderViewControllerWillRequestObjectTypeOptions(SearchMaskHeaderViewController&) {
    auto chooser = QMAChooseTypeOptionsViewController::instance();
    const bool rent = currentChooseType_.value == 0;
    const auto& current = rent ? currentRentOption_ : currentBuyOption_;
    if ((rent || currentChooseType_.value == 1) && current && optionCode(*current)) {
        // The side is captured when the chooser opens, so the choice goes to the list it was made
        // from even if the tab changes meanwhile.
        chooser->setupWithOptions(rent ? rentOptions_ : buyOptions_, current,
                                  [weak = weakMask(), rent](const std::optional<QMAChooseTypeOption>& option) {
                                      auto mask = weak.lock();
                                      // No option means that nothing was chosen; the current
                                      // option and its form then stay.
                                      if (!mask || !option) return;
                                      (rent ? mask->currentRentOption_ : mask->currentBuyOption_) = *option;
                                      mask->chooseTypeAction();
                                  });
    }
    auto parentController = parent();
    auto navigation = parentController ? parentController->navigationController() : nullptr;
    if (navigation) navigation->pushViewController(chooser, true);
}

// Stores the option without showing its form. The form follows when a tab is activated or the mask
// appears again. Type 1 goes to the buy side, the rest to rent.
void SearchMaskViewController::setupChoseTypeOption(const QMAChooseTypeOption& option, QMAChooseType kind) {
    (kind.value == 1 ? currentBuyOption_ : currentRentOption_) = option;
}

void SearchMaskViewController::activateRentTab() {
    currentChooseType_ = QMAChooseType{0};
    chooseTypeAction();
}

void SearchMaskViewController::activateBuyTab() {
    currentChooseType_ = QMAChooseType{1};
    chooseTypeAction();
}

void SearchMaskViewController::chooseSearchTypeSegmentedControl(long selectedSegmentIndex) {
    // UIKit reports -1 when no segment is selected; neither comparison matches then and the tab
    // stays.
    if (selectedSegmentIndex == 0) activateRentTab();
    if (selectedSegmentIndex == 1) activateBuyTab();
}

void SearchMaskViewController::chooseTypeAction() {
    if (currentChooseType_.value == 1) {
        if (currentBuyOption_) setupWithBuyConfigurationForOption(*currentBuyOption_);
    } else if (currentRentOption_) {
        setupWithRentConfigurationForOption(*currentRentOption_);
    }
    // The view mode belongs to the form and not to the mask, so the button has to follow the form
    // that was just shown. Going from an extended rent form to a new buy form can therefore change
    // its title.
    if (auto button = extendedSearchButton()) button->setSelected(configuration() && configuration()->extendedViewMode());
    if (!QMADeepLinkManager::sharedInstance().isCurrentlyDeeplinking()) requestSearchResultPreview();
}

bool SearchMaskViewController::extendedSearchModeActive() const {
    // The button answers if there is one, otherwise the form's own mode. This relies on each place
    // that changes the mode setting the button as well.
    if (auto button = extendedSearchButton()) return button->isSelected();
    return extendedViewMode();
}

void SearchMaskViewController::extendedSearchAction(const std::shared_ptr<uikit::UIButton>& sender) {
    // The new mode has to be worked out before toggleExtendedViewMode runs; read afterwards it
    // would come out reversed. A simple form gives true here, and the toggle below then makes the
    // form extended.
    const bool extended = sender ? !sender->isSelected() : !extendedViewMode();
    if (sender) sender->setSelected(extended);
    QMAnalyticsObjc::searchMask()->toggleSearchType(extended, currentChooseType_).track();
    toggleExtendedViewMode();
    if (auto table = tableView(); table && extended) {
        // Without this layout pass the content size would still be that of the table before its
        // rows were added.
        table->layoutIfNeeded();
        const auto contentHeight = table->contentSize().height;
        const auto frameHeight = table->frame().size.height;
        // Content 1200 high in a frame of 700 scrolls to offset 500, which brings the last rows
        // into view. Content that fits is left alone, as the offset would be negative.
        if (contentHeight > frameHeight) table->setContentOffset({0, contentHeight - frameHeight}, true);
    }
    requestSearchResultPreview();
    // Tells assistive technology that the content has changed, with the table as the element to
    // move to.
    if (auto table = tableView()) uikit::UIAccessibilityPostNotification(uikit::UIAccessibilityNotification::screenChanged, table);
}

void SearchMaskViewController::scrollToTop() {
    if (auto table = tableView()) table->setContentOffset({0, 0}, false);
}

// ---- the parameter and its count ----

std::shared_ptr<quelmodal::QMDESearchParameter> SearchMaskViewController::prepareSearchParameterWithFormConfiguration(
    const std::shared_ptr<QMUIVCFormConfiguration>& form, const std::optional<QMAGeoAreas>& areas, bool isRental) {
    // Each build starts from an empty parameter, so criteria of an earlier form or of rows that
    // are no longer shown do not linger in it.
    auto parameter = quelmodal::QMDServiceFactory::objectService()->insertEmptySearchParameterObject();
    if (!parameter) return nullptr;
    if (areas) updateWith(*parameter, form ? form->name() : std::nullopt, *areas, isRental);
    // A form that is missing or has no sections gives null, so callers must be ready for a null
    // parameter.
    if (!form || form->sections().empty()) return nullptr;
    const auto& section = form->sections().front();
    // The rows of the first section write themselves into the parameter in order. The view mode
    // picks the list, so in simple mode values entered in rows that appear just in the extended
    // list do not take part in the search.
    for (const auto& row : extendedViewMode() ? section->extendedRows() : section->rows()) selectAction(row)(*parameter);
    return parameter;
}

void SearchMaskViewController::updateSearchParameterWithGeoAreas(const std::optional<QMAGeoAreas>& areas) {
    geoAreas_ = areas;
    // The areas are stored in either case, but for a type other than 0 and 1 the last built
    // parameter stays.
    if (currentChooseType_.value != 0 && currentChooseType_.value != 1) return;
    currentSearchParams_ =
        prepareSearchParameterWithFormConfiguration(configuration(), geoAreas_, currentChooseType_.value == 0);
}

void SearchMaskViewController::requestSearchResultPreview() {
    foundation::dispatchPreconditionOnMain("SearchMaskViewController");
    // One count runs at a time. Ten changes during a running count set the same flag ten times and
    // lead to one further count, made with the form and areas as they are by then.
    if (searchPreviewRequestRunning_) {
        searchPreviewRequestPending_ = true;
        return;
    }
    auto delegate = this->delegate();
    // Without areas there is nothing to count, so the results button is reset and no parameter is
    // built.
    if (!geoAreas_) {
        if (delegate) delegate->searchMaskViewControllerWillResetResultsButton(*this);
        return;
    }
    if (delegate) delegate->searchMaskViewControllerDidStartPreviewSearch(*this);
    updateSearchParameterWithGeoAreas(geoAreas_);
    // The areas are read back from the parameter, because the build can return null and the areas
    // can be set but empty. Past this check currentSearchParams_ is known to be non-null for the
    // count below.
    const auto areas = currentSearchParams_ ? currentSearchParams_->geoLocationAreas() : std::nullopt;
    if (!areas || areas->empty()) {
        if (delegate) delegate->searchMaskViewControllerWillResetResultsButton(*this);
        return;
    }
    if (operationalMode_ == SearchMaskOperationalMode::editAlert) {
        searchPreviewRequestRunning_ = false;
        return;
    }
    // Set before the client is called. If the client answered at once and the flag were set
    // afterwards, it would stay true and later requests would just be marked as pending.
    searchPreviewRequestRunning_ = true;
    // The completion holds the mask strongly, so the mask lives until the answer arrives and the
    // running flag is cleared on it.
    auto self = std::static_pointer_cast<SearchMaskViewController>(shared_from_this());
    makeCountClient()->countSearchResultsWithSearchParams(
        *currentSearchParams_, [self](std::int64_t count, foundation::ErrorPtr error) {
            if (auto delegate = self->delegate()) delegate->searchMaskViewControllerDidFinishPreviewSearch(*self);
            // A failed count is reported as 0 results. It takes the same way through
            // countFinished, because the running flag has to fall after an error too.
            self->countFinished(error ? 0 : count);
        });
}

void SearchMaskViewController::countFinished(std::int64_t count) {
    if (auto delegate = this->delegate()) delegate->searchMaskViewController(*this, count);
    // The running flag falls before the repeat, since requestSearchResultPreview would otherwise
    // mark itself as pending and return. The pending flag is cleared first as well, so a change
    // during the repeated count can set it anew.
    searchPreviewRequestRunning_ = false;
    if (searchPreviewRequestPending_) {
        searchPreviewRequestPending_ = false;
        requestSearchResultPreview();
    }
}

void SearchMaskViewController::updateWithGeoAreas(const std::optional<QMAGeoAreas>& areas) {
    geoAreas_ = areas;
    // The header is updated from the stored areas, so they have to be assigned first; the count
    // request reads the same member.
    updateHeaderZipCity();
    requestSearchResultPreview();
}

void SearchMaskViewController::setupWithConfigurationForParameter(
    const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) {
    if (!parameter) return;
    currentSearchParams_ = parameter;
    const bool rental = parameter->isRental();
    currentChooseType_ = QMAChooseType{rental ? 0 : 1};
    const std::string code = parameter->choosetype().value_or("");
    // A parameter with the code flat gives an option with the label key "search.options.flat" and
    // the value flat, a shape that optionCode can read. The option need not occur in the lists
    // loaded from the property list.
    QMAChooseTypeOption option{{"LabelKey", "search.options." + code}, {"OptionValue", code}};
    geoAreas_ = parameter->geoLocationAreas();
    updateHeaderZipCity();
    if (auto header = headerViewController()) header->updateWithOptions(option, currentChooseType_);
    auto form = formConfiguration(*parameter);
    auto& list = rental ? rentConfigurations_ : buyConfigurations_;
    (rental ? currentRentOption_ : currentBuyOption_) = option;
    // The form filled from the parameter replaces an earlier one with the same code. If both
    // stayed, find would return the older one and the stored search would not show when the tab is
    // set up again.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == code; }),
               list.end());
    list.emplace_back(code, form);
    setupWithConfiguration(form);
    if (auto table = tableView()) table->reloadData();
    if (auto button = extendedSearchButton()) button->setSelected(extendedViewMode());

    // The parameter is counted as it was given and not rebuilt from the form's rows. The flag
    // makes changes that arrive during this count wait, and countFinished then repeats the count
    // with the form's values.
    searchPreviewRequestRunning_ = true;
    auto self = std::static_pointer_cast<SearchMaskViewController>(shared_from_this());
    makeCountClient()->countSearchResultsWithSearchParams(
        *parameter, [self](std::int64_t count, foundation::ErrorPtr error) { self->countFinished(error ? 0 : count); });
}

void SearchMaskViewController::resetSearch() {
    // The mode is switched back while the old form is still the current one; the forms are dropped
    // after that.
    if (auto button = extendedSearchButton(); button && button->isSelected()) {
        button->setSelected(false);
        toggleExtendedViewMode();
    }
    geoAreas_.reset();
    // Dropping the forms is what clears the entries: the set-up below finds none for the option
    // and builds a new one. The other side gets its new form when its tab is opened.
    rentConfigurations_.clear();
    buyConfigurations_.clear();
    currentRentOption_ = rentOptions_.empty() ? std::nullopt : std::optional(rentOptions_.front());
    currentBuyOption_ = buyOptions_.empty() ? std::nullopt : std::optional(buyOptions_.front());
    // The tab stays as it is; just its option goes back to the first of the list.
    const auto& option = currentChooseType_.value == 1 ? currentBuyOption_ : currentRentOption_;
    if (option) setupConfigurationForOption(*option, currentChooseType_.value != 1);
    updateHeaderZipCity();
    if (qmcore::isPad()) foundation::NotificationCenter::defaultCenter()->post(std::string(resetPolygonSearchNotification));
}

// ---- location selection ----

void SearchMaskViewController::showGeoAreasSuggestionScreen() {
    // The areas may be about to change, so the button's count is reset before the location screen
    // opens.
    if (auto delegate = this->delegate()) delegate->searchMaskViewControllerWillResetResultsButton(*this);
    // Without a block of its creator the mask opens its own selection.
    if (selectLocation_) {
        selectLocation_(geoAreas_);
    } else {
        legacySelectLocationWithGeoAreas(geoAreas_);
    }
    QMAVelmarTracking::sharedInstance()->setSilenceQMAVelmarTracking(true);
}

void SearchMaskViewController::legacySelectLocationWithGeoAreas(const std::optional<QMAGeoAreas>& areas) {
    // UI test runs get the older screen even when the remote switch for the new one is on.
    if (QMAFirebase::sharedInstance()->newLocationScreenEnabled() &&
        !isRunningUITests(foundation::ProcessInfo::processInfo())) {
        // The picker is preselected with its own last result, kept in selectedLocations_, while
        // the older screen below starts from the geo areas.
        auto picker = makeLocationSuggestionScreen(selectedLocations_.locations,
                                                   [weak = weakMask()](QMALocationPickerResult result) {
                                                       auto mask = weak.lock();
                                                       if (!mask) return;
                                                       mask->selectedLocations_ = result;
                                                       // The picker does not close itself, so the mask
                                                       // dismisses it and then passes on the geo areas,
                                                       // which updates the header and starts a count.
                                                       mask->dismiss(true);
                                                       mask->updateWithGeoAreas(result.legacyLocations);
                                                   });
        present(picker, false);
        return;
    }
    presentGeoAreaSuggestionScreen(std::static_pointer_cast<uikit::UIViewController>(shared_from_this()),
                                   areas.value_or(QMAGeoAreas{}),
                                   [weak = weakMask()](const QMAGeoAreas& chosen) {
                                       if (auto mask = weak.lock()) mask->updateWithGeoAreas(chosen);
                                   });
}

void SearchMaskViewController::showNoLocationEnteredError(
    const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) {
    if (auto header = headerViewController()) header->showNoLocationEnteredError(parameter);
}

// ---- the header's events ----

void SearchMaskViewController::maskHeaderViewControllerWillRequestAreaSuggestions(SearchMaskHeaderViewController&) {
    showGeoAreasSuggestionScreen();
}

void SearchMaskViewController::maskHeaderViewControllerWillRequestSearchResultPreviewWithArea(
    SearchMaskHeaderViewController&, const std::shared_ptr<const quelmodal::QMDEGeoArea>& area) {
    if (!area) return;
    // The one area replaces all earlier ones and is copied into a new object. The header reported
    // it itself and is not updated in turn, unlike in updateWithGeoAreas.
    geoAreas_ = QMAGeoAreas{std::make_shared<quelmodal::QMDEGeoArea>(area->name(), area->legacyName(), area->tag(),
                                                                     area->geoAreaType())};
    requestSearchResultPreview();
}

void SearchMaskViewController::searchMaskHeaderViewControllerDidPressLatest(SearchMaskHeaderViewController&) {
    // A block set from outside takes over entirely. Otherwise the storyboard's presence is checked
    // first, because UIKit raises an exception when a storyboard cannot be found.
    if (showSearchHistory_) return showSearchHistory_(*this);
    if (!uikit::UIStoryboard::exists(std::string(searchHistoryStoryboardName), nullptr)) return;
    auto history = uikit::UIStoryboard::storyboardWithName(std::string(searchHistoryStoryboardName), nullptr)
                       ->instantiateInitialViewController();
    if (auto navigation = navigationController(); navigation && history) navigation->pushViewController(history, true);
}

void SearchMaskViewController::searchMaskHeaderViewControllerDidPressReset(SearchMaskHeaderViewController&) {
    resetSearch();
    if (auto table = tableView()) table->reloadData();
}

// ---- title and shadow ----

std::string SearchMaskViewController::searchScreenTitleDebugExtention() {
    const auto selector =
        foundation::UserDefaults::standardUserDefaults()->objectForKey(std::string(qmcore::kQMCServiceEnvironmentSelector));
    // Without a stored selector the title gets no addition. "TEST" and "PROD" add a blank and
    // their localized word, and another value adds the blank alone.
    if (selector.isNull()) return "";
    const auto* text = selector.asString();
    if (text && *text == "TEST") return " " + foundation::NSLocalizedString("search.title.test");
    if (text && *text == "PROD") return " " + foundation::NSLocalizedString("search.title.prod");
    return " ";
}

void SearchMaskViewController::updateHeaderShadowPath() {
    if (!tableHeaderView_) return;
    // An explicit path spares the layer from deriving the shadow's shape from its content. It does
    // not follow the bounds by itself, so it is set again on each layout pass.
    tableHeaderView_->layer()->setShadowPath(coregraphics::CGPath::rect(tableHeaderView_->bounds()));
}

}  // namespace quelmoapp

namespace quelmoapp {

// ---- state restoration ----

void SearchMaskViewController::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    QMUIVCFormViewController::encodeRestorableState(coder);
    // Has to run before the areas are encoded below.
    registerGeoAreaArchiving();
    foundation::Value::Array areas;
    for (const auto& area : geoAreas_.value_or(QMAGeoAreas{})) areas.push_back(foundation::Value::object(area));
    coder.encodeObject(geoAreas_ ? foundation::Value(std::move(areas)) : foundation::Value(), geoAreasKey);
    coder.encodeInteger(static_cast<std::int64_t>(currentChooseType_.value), chooseTypeKey);
    coder.encodeObject(optionValue(currentRentOption_), rentOptionKey);
    coder.encodeObject(optionValue(currentBuyOption_), buyOptionKey);
    // Each side archives the form of its current option; forms of other options are not kept.
    // Without an option, a code or a form the result is null, and the side then stores an empty
    // value and false for the view mode.
    auto shown = [](const Configurations& list, const std::optional<QMAChooseTypeOption>& option) {
        const auto code = option ? optionCode(*option) : std::nullopt;
        return code ? find(list, *code) : nullptr;
    };
    const auto rent = shown(rentConfigurations_, currentRentOption_);
    const auto buy = shown(buyConfigurations_, currentBuyOption_);
    coder.encodeObject(rent ? foundation::Value(rent->collectFormData()) : foundation::Value(), rentFormKey);
    coder.encodeObject(buy ? foundation::Value(buy->collectFormData()) : foundation::Value(), buyFormKey);
    coder.encodeBool(rent && rent->extendedViewMode(), rentExtendedKey);
    coder.encodeBool(buy && buy->extendedViewMode(), buyExtendedKey);
}

std::shared_ptr<QMUIVCFormConfiguration> SearchMaskViewController::restoredConfiguration(const foundation::Value& option,
                                                                                         const foundation::Value& data,
                                                                                         bool extended) const {
    const auto* dictionary = option.asDictionary();
    const auto code = dictionary ? optionCode(*dictionary) : std::nullopt;
    if (!code) return nullptr;
    // Restoring starts from a new form for the code and lays the stored values over it, so rows
    // missing from the archive keep the values of a new form.
    auto form = formConfigurationWithOption(*code);
    if (!form) return nullptr;
    if (const auto* stored = data.asDictionary()) {
        for (const auto& [name, value] : *stored) {
            auto row = form->findRowByName(name);
            // Stored names that the form does not have are skipped, so the remaining values still
            // load if the set of rows has changed.
            if (!row) continue;
            // A dictionary marks a range with two ends, and another value goes straight to the
            // row. A stored lower end of 2 with a null upper end gives the row the value 2 and no
            // upper value.
            if (const auto* range = value.asDictionary()) {
                row->setRowValue(restoredRowValue((*range)[qmuiviewcontrollers::QMUIVCFormConfigurationKeyRangeLowerValue]));
                row->setRowUpperValue(
                    restoredRowValue((*range)[qmuiviewcontrollers::QMUIVCFormConfigurationKeyRangeUpperValue]));
            } else {
                row->setRowValue(value);
            }
        }
    }
    form->setExtendedViewMode(extended);
    return form;
}

void SearchMaskViewController::decodeRestorableState(foundation::NSKeyedUnarchiver& coder) {
    QMUIVCFormViewController::decodeRestorableState(coder);
    registerGeoAreaArchiving();
    using foundation::ArchiveClass;
    // The decoder gets the list of classes it may create, so both the array and its elements have
    // to be named.
    const auto areas = coder.decodeObjectOfClasses(
        {ArchiveClass::NSArray(), ArchiveClass::of<quelmodal::QMDEGeoArea>()}, geoAreasKey);
    bool restoredAreas = false;
    if (const auto* list = areas.asArray(); list && !list->empty()) {
        QMAGeoAreas restored;
        for (const auto& element : *list) {
            if (auto area = element.objectAs<quelmodal::QMDEGeoArea>()) restored.push_back(area);
        }
        // An empty or unreadable list leaves geoAreas_ as it was, and restoredAreas stays false,
        // so no parameter is built from it further down.
        if (!restored.empty()) {
            geoAreas_ = std::move(restored);
            restoredAreas = true;
            updateHeaderZipCity();
        }
    }
    const std::vector<ArchiveClass> plain{ArchiveClass::NSDictionary(), ArchiveClass::NSString(),
                                          ArchiveClass::NSNumber(), ArchiveClass::NSArray(), ArchiveClass::NSNull()};
    // Handles one side, rent or buy, with the side's own keys and members. It returns null if no
    // option was archived or no form can be built for its code.
    auto restoreSide = [&](std::string_view optionKey, std::string_view formKey, std::string_view extendedKey,
                           std::optional<QMAChooseTypeOption>& current, Configurations& list) {
        const auto option = coder.decodeObjectOfClasses(plain, optionKey);
        const auto* dictionary = option.asDictionary();
        if (!dictionary) return std::shared_ptr<QMUIVCFormConfiguration>();
        // The option is taken over before the form is tried, so the set-up at the end can use it
        // even when no form came back.
        current = *dictionary;
        auto form = restoredConfiguration(option, coder.decodeObjectOfClasses(plain, formKey),
                                          coder.decodeBoolForKey(extendedKey));
        const auto code = optionCode(*dictionary);
        if (form && code) {
            // As elsewhere, the old pair goes first so that the code stays unique in the list.
            list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == *code; }),
                       list.end());
            list.emplace_back(*code, form);
        }
        return form;
    };
    auto rent = restoreSide(rentOptionKey, rentFormKey, rentExtendedKey, currentRentOption_, rentConfigurations_);
    auto buy = restoreSide(buyOptionKey, buyFormKey, buyExtendedKey, currentBuyOption_, buyConfigurations_);
    // Both sides are restored whichever tab was open, so changing the tab later finds the other
    // side's entries too.
    currentChooseType_ = QMAChooseType{static_cast<int>(coder.decodeIntegerForKey(chooseTypeKey))};
    const bool buying = currentChooseType_.value == 1;
    if (auto form = buying ? buy : (currentChooseType_.value == 0 ? rent : nullptr)) {
        // The form has to be current before the parameter is built, because the build asks the
        // mask for its view mode to choose the rows.
        setupWithConfiguration(form);
        if (restoredAreas) currentSearchParams_ = prepareSearchParameterWithFormConfiguration(form, geoAreas_, !buying);
    }
    // Ends on the usual path for showing an option. It finds the restored form in the list by its
    // code, brings the header in line and reloads the table. If nothing was archived for the side,
    // the option it already had is used.
    if (buying) {
        if (currentBuyOption_) setupWithBuyConfigurationForOption(*currentBuyOption_);
    } else if (currentRentOption_) {
        setupWithRentConfigurationForOption(*currentRentOption_);
    }
}

}  // namespace quelmoapp
