#pragma once
// The search form: one form of the search forms at a time, chosen by the
// offer kind (rent or buy) and the object-type option of that kind. Every
// change of a row, the kind, the option, the locations or the extended mode
// rebuilds a new stored search parameter from the form and counts its
// listings; the count goes to the delegate, which shows it on its button.
// Counts run one at a time: a change during a count is remembered and
// counted once the answer is in, so the number shown belongs to the form as
// it is. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormViewController.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Core/ViewControllerServices/QMAPluggableViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/MaskHeaderViewControllerDelegate.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMAResultSorting.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController+LocationPicker.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"

namespace quelmodal {
class QMDESearchParameter;
}

namespace quelmoapp {

class SearchMaskViewController;

using QMAGeoAreas = std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>;
/// An object-type option: "LabelKey" (its label's key) and "OptionValue" (its form's code).
using QMAChooseTypeOption = foundation::Value::Dictionary;

/// 0 the search tab's ad-hoc search, 1 editing a saved search.
enum class SearchMaskOperationalMode : std::int64_t { search = 0, editAlert = 1 };

/// Receives the count of the form's search.
class SearchMaskViewControllerDelegate {
public:
    virtual ~SearchMaskViewControllerDelegate() = default;
    /// A count arrived: at most 1001, 0 when the request failed.
    virtual void searchMaskViewController(SearchMaskViewController& mask, std::int64_t resultCountUpdated) = 0;
    /// The count no longer applies (no location, the location selection opened, locations cleared).
    virtual void searchMaskViewControllerWillResetResultsButton(SearchMaskViewController& mask) = 0;
    virtual void searchMaskViewControllerDidStartPreviewSearch(SearchMaskViewController& mask) = 0;
    /// Sent just before the count itself.
    virtual void searchMaskViewControllerDidFinishPreviewSearch(SearchMaskViewController& mask) = 0;
};

/// What the mask tells the header above it.
class HeaderViewController {
public:
    virtual ~HeaderViewController() = default;
    /// Shows the areas in the location field; runs `completion` when there are none.
    virtual void updateZipCityWithGeoAreas(const std::optional<QMAGeoAreas>& geoAreas,
                                           foundation::UniqueFunction<void()> completion) = 0;
    virtual void updateWithOptions(const QMAChooseTypeOption& option, QMAChooseType chooseType) = 0;
    virtual void showNoLocationEnteredError(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) = 0;
};

/// Counts the listings of a parameter; the completion runs once, on the main queue.
class SearchMaskCountClient {
public:
    virtual ~SearchMaskCountClient() = default;
    virtual void countSearchResultsWithSearchParams(quelmodal::QMDESearchParameter& parameter,
                                                    quelmodal::SearchCountCompletion completion) = 0;
};

class SearchMaskViewController : public qmuiviewcontrollers::QMUIVCFormViewController,
                                 public MaskHeaderViewControllerDelegate {
public:
    using SelectLocation = std::function<void(const std::optional<QMAGeoAreas>&)>;
    using ShowSearchHistory = std::function<void(SearchMaskViewController&)>;

    SearchMaskViewController();
    explicit SearchMaskViewController(uikit::UICoder& coder);
    ~SearchMaskViewController() override;

    std::string className() const override { return "SearchMaskViewController"; }

    // ---- outlets and state ----
    const uikit::UIViewPtr& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(uikit::UIViewPtr view) { tableHeaderView_ = std::move(view); }
    std::shared_ptr<uikit::UIButton> extendedSearchButton() const { return extendedSearchButton_.lock(); }
    void setExtendedSearchButton(const std::shared_ptr<uikit::UIButton>& button) { extendedSearchButton_ = button; }
    std::shared_ptr<uikit::UILabel> titleLabel() const { return titleLabel_.lock(); }
    void setTitleLabel(const std::shared_ptr<uikit::UILabel>& label) { titleLabel_ = label; }
    uikit::UIViewPtr extendSearchContainerView() const { return extendSearchContainerView_.lock(); }
    void setExtendSearchContainerView(const uikit::UIViewPtr& view) { extendSearchContainerView_ = view; }
    std::shared_ptr<SearchMaskViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SearchMaskViewControllerDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<quelmodal::QMDESearchParameter>& currentSearchParams() const { return currentSearchParams_; }
    /// Sets the parameter only.
    void configureCurrentSearchParams(std::shared_ptr<quelmodal::QMDESearchParameter> parameter) {
        currentSearchParams_ = std::move(parameter);
    }
    QMAChooseType currentChooseType() const { return currentChooseType_; }
    /// Sets the kind only.
    void resultListUrlChooseTypeSetting(QMAChooseType chooseType) { currentChooseType_ = chooseType; }
    SearchMaskOperationalMode operationalMode() const { return operationalMode_; }
    void setOperationalMode(SearchMaskOperationalMode mode) { operationalMode_ = mode; }
    unsigned long searchFlow() const { return searchFlow_; }
    void setSearchFlow(unsigned long flow) { searchFlow_ = flow; }
    /// The first child that is a header; null without one.
    std::shared_ptr<HeaderViewController> headerViewController() const;
    const std::optional<QMAGeoAreas>& geoAreas() const { return geoAreas_; }
    const QMALocationPickerResult& selectedLocations() const { return selectedLocations_; }
    const std::optional<QMAChooseTypeOption>& currentRentOption() const { return currentRentOption_; }
    const std::optional<QMAChooseTypeOption>& currentBuyOption() const { return currentBuyOption_; }
    const std::vector<QMAChooseTypeOption>& rentOptions() const { return rentOptions_; }
    const std::vector<QMAChooseTypeOption>& buyOptions() const { return buyOptions_; }
    bool searchPreviewRequestRunning() const { return searchPreviewRequestRunning_; }
    bool didLoadAreaSuggestionsScreen() const { return didLoadAreaSuggestionsScreen_; }
    const SelectLocation& selectLocation() const { return selectLocation_; }
    void setSelectLocation(SelectLocation block) { selectLocation_ = std::move(block); }
    const ShowSearchHistory& showSearchHistory() const { return showSearchHistory_; }
    void setShowSearchHistory(ShowSearchHistory block) { showSearchHistory_ = std::move(block); }
    /// The loaded form of each option, under its code.
    std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration> rentConfiguration(const std::string& code) const;
    std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration> buyConfiguration(const std::string& code) const;
    /// A new count client for every count; a new search client over the shared store by default.
    void setCountClientFactory(std::function<std::shared_ptr<SearchMaskCountClient>()> factory) {
        countClientFactory_ = std::move(factory);
    }

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override;
    void decodeRestorableState(foundation::NSKeyedUnarchiver& coder) override;
    /// The two services: configuration, then tracking.
    std::shared_ptr<QMAPluggableViewController> setupServices();
    const std::shared_ptr<QMAPluggableViewController>& pluggableDelegate() const { return pluggableDelegate_; }
    bool tableViewShouldHighlightRowAtIndexPath(uikit::UITableView& tableView,
                                                const uikit::IndexPath& indexPath) override;
    void performAction(const std::string& action,
                       const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormRow>& fromRow) override;

    // ---- operations ----
    /// Rebuilds the parameter from the form and counts it.
    void requestSearchResultPreview();
    /// A location selection's result: shown in the header, then counted.
    void updateWithGeoAreas(const std::optional<QMAGeoAreas>& geoAreas);
    /// Rebuilds the parameter with these areas, without counting.
    void updateSearchParameterWithGeoAreas(const std::optional<QMAGeoAreas>& geoAreas);
    /// Loads a stored search into the mask and counts that very parameter.
    void setupWithConfigurationForParameter(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter);
    /// Drops the locations and every entered value; counts nothing.
    void resetSearch();
    void activateRentTab();
    void activateBuyTab();
    /// Shows the form of the current option of the current kind and counts.
    void chooseTypeAction();
    void setupConfigurationForOption(const QMAChooseTypeOption& option);
    void setupWithRentConfigurationForOption(const QMAChooseTypeOption& option);
    void setupWithBuyConfigurationForOption(const QMAChooseTypeOption& option);
    void showGeoAreasSuggestionScreen();
    void legacySelectLocationWithGeoAreas(const std::optional<QMAGeoAreas>& geoAreas);
    void showNoLocationEnteredError(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter);
    bool extendedSearchModeActive() const;
    void scrollToTop();
    /// Stores the option for that kind; nothing else.
    void setupChoseTypeOption(const QMAChooseTypeOption& option, QMAChooseType chooseTypeAccordingOfferType);
    void loadChooseTypeOptions();
    /// A new parameter in the shared store from the form's first section; null for a form without sections.
    std::shared_ptr<quelmodal::QMDESearchParameter> prepareSearchParameterWithFormConfiguration(
        const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>& configuration,
        const std::optional<QMAGeoAreas>& withGeoAreas, bool isRental);
    /// "", or a blank and the environment's name when an environment is chosen.
    static std::string searchScreenTitleDebugExtention();
    void updateHeaderShadowPath();

    // ---- the header's events ----
    void maskHeaderViewControllerDidSelectTypeOption(SearchMaskHeaderViewController&, unsigned long) override {}
    void maskHeaderViewControllerWillRequestAreaSuggestions(SearchMaskHeaderViewController&) override;
    /// Pushes the object-type chooser of the current kind on the parent's navigation controller.
    void maskHeaderViewControllerWillRequestObjectTypeOptions(SearchMaskHeaderViewController&) override;
    /// The area becomes the only location, and the form is counted.
    void maskHeaderViewControllerWillRequestSearchResultPreviewWithArea(
        SearchMaskHeaderViewController&, const std::shared_ptr<const quelmodal::QMDEGeoArea>& area) override;
    void maskHeaderViewControllerDidSelectBuyTab(SearchMaskHeaderViewController&) override { activateBuyTab(); }
    void maskHeaderViewControllerDidSelectRentTab(SearchMaskHeaderViewController&) override { activateRentTab(); }
    bool respondsToDidPressReset() const override { return true; }
    /// Clears the mask and reloads the form.
    void searchMaskHeaderViewControllerDidPressReset(SearchMaskHeaderViewController&) override;
    bool respondsToDidPressLatest() const override { return true; }
    /// The creator's history block, else the history storyboard's page pushed on the mask's stack.
    void searchMaskHeaderViewControllerDidPressLatest(SearchMaskHeaderViewController&) override;

    // ---- actions ----
    void extendedSearchAction(const std::shared_ptr<uikit::UIButton>& sender);
    void chooseSearchTypeSegmentedControl(long selectedSegmentIndex);

private:
    using Configurations = std::vector<std::pair<std::string, std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>>>;
    static std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration> find(const Configurations& list,
                                                                             const std::string& code);
    void setupConfigurationForOption(const QMAChooseTypeOption& option, bool rent);
    std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration> restoredConfiguration(
        const foundation::Value& option, const foundation::Value& data, bool extended) const;
    void countFinished(std::int64_t count);
    void observeFormChanges();
    void updateHeaderZipCity();
    std::shared_ptr<SearchMaskCountClient> makeCountClient() const;
    std::weak_ptr<SearchMaskViewController> weakMask();

    uikit::UIViewPtr tableHeaderView_;
    std::weak_ptr<uikit::UIButton> extendedSearchButton_;
    std::weak_ptr<uikit::UILabel> titleLabel_;
    std::weak_ptr<uikit::UIView> extendSearchContainerView_;
    std::weak_ptr<SearchMaskViewControllerDelegate> delegate_;
    std::shared_ptr<quelmodal::QMDESearchParameter> currentSearchParams_;
    QMAChooseType currentChooseType_{};
    SearchMaskOperationalMode operationalMode_ = SearchMaskOperationalMode::search;
    std::optional<QMAGeoAreas> geoAreas_;
    std::optional<QMAChooseTypeOption> currentRentOption_;
    std::optional<QMAChooseTypeOption> currentBuyOption_;
    std::vector<QMAChooseTypeOption> buyOptions_;
    std::vector<QMAChooseTypeOption> rentOptions_;
    unsigned long searchFlow_ = 0;
    SelectLocation selectLocation_;
    ShowSearchHistory showSearchHistory_;
    Configurations rentConfigurations_;
    Configurations buyConfigurations_;
    // The last result of the declarative location picker; empty after loading.
    QMALocationPickerResult selectedLocations_;
    bool searchPreviewRequestRunning_ = false;
    // A count trigger that arrived while a count ran: one more count once the answer is in.
    bool searchPreviewRequestPending_ = false;
    bool didLoadAreaSuggestionsScreen_ = false;
    std::shared_ptr<foundation::NotificationObserverToken> formChangeObserver_;
    std::function<std::shared_ptr<SearchMaskCountClient>()> countClientFactory_;
    std::shared_ptr<QMAPluggableViewController> pluggableDelegate_;
};

}  // namespace quelmoapp
