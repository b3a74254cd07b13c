#pragma once
// The location suggestion screen: a search field whose text, from two
// non-blank characters on, asks the geo-area service for suggestions; a list
// of them below (current location first); and a tag bar of the areas chosen
// so far. With nothing selected a tap on a row chooses and leaves; with areas
// selected it adds, up to eight, never twice the same. Leaving hands the
// selection to `selectedActionHandler`; the caller removes the screen.
//
// Only the newest suggestion request counts: an answer to a request that a
// later keystroke superseded, or that the cleared list cancelled, changes
// neither the list nor the activity indicator. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionTableViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCTagBarViewController/QMUIVCTagBarViewController.hpp"
#include "QuelmoDAL/Classes/Services/GeoAreaServiceObjc.hpp"

namespace qmuiviewcontrollers {

class QMUIVCGeoAreaSuggestionViewController : public uikit::UIViewController,
                                              public uikit::UITextFieldDelegate,
                                              public QMUIVCTagBarDataSource {
public:
    using SelectedActionHandler = std::function<void(quelmodal::GeoAreas)>;
    using BackHandler = std::function<void()>;

    static constexpr std::size_t maximumNumberOfGeoAreas = 8;
    static constexpr uikit::CGFloat tagBarShownHeight = 61;

    explicit QMUIVCGeoAreaSuggestionViewController(uikit::UICoder& coder) : uikit::UIViewController(coder) {}

    /// The screen from its storyboard, with the service, the areas already
    /// chosen (taken unchanged) and the two handlers.
    static std::shared_ptr<QMUIVCGeoAreaSuggestionViewController> instantiateWith(
        std::shared_ptr<quelmodal::GeoAreaServiceObjc> service, std::optional<quelmodal::GeoAreas> geoAreas,
        SelectedActionHandler selectedActionHandler, BackHandler onBack);

    std::weak_ptr<uikit::UITextField> textField;
    std::weak_ptr<uikit::UIActivityIndicatorView> activityIndicatorView;
    std::weak_ptr<uikit::NSLayoutConstraint> tagBarContainerHeightConstraint;

    void setSelectedActionHandler(SelectedActionHandler handler) { selectedActionHandler_ = std::move(handler); }
    void setOnBack(BackHandler handler) { onBack_ = std::move(handler); }
    const std::shared_ptr<quelmodal::GeoAreaServiceObjc>& service() const { return service_; }
    void setService(std::shared_ptr<quelmodal::GeoAreaServiceObjc> service) { service_ = std::move(service); }
    const quelmodal::GeoAreas& selectedGeoAreas() const { return selectedGeoAreas_; }
    bool isSelectionInducedDismissal() const { return isSelectionInducedDismissal_; }
    bool isNewStartScreenEnabled() const { return isNewStartScreenEnabled_; }
    void setIsNewStartScreenEnabled(bool enabled) { isNewStartScreenEnabled_ = enabled; }

    std::shared_ptr<QMUIVCGeoAreaSuggestionTableViewController> suggestionTableViewController() const;
    std::shared_ptr<QMUIVCTagBarViewController> tagBarViewController() const;

    // The tag bar's data source: the selection.
    std::string textForTag(const QMUIVCTag& tag) override;
    void addTag(const QMUIVCTag& tag) override;
    void removeTag(const QMUIVCTag& tag) override;
    QMUIVCTag tagAtIndex(std::size_t index) override;
    std::size_t numberOfTags() override { return selectedGeoAreas_.size(); }

    bool textFieldShouldChangeCharactersInRange(uikit::UITextField& field, foundation::NSRange range,
                                                const std::string& replacementString) override;
    bool textFieldShouldReturn(uikit::UITextField& field) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void backButtonPressed();
    void locateAction();
    void updateSuggestionViewControllerWithSuggestions(std::optional<quelmodal::GeoAreas> suggestions,
                                                       std::optional<std::string> searchTerm);
    /// Chooses the area and leaves; none means the current location.
    void selectGeoArea(const std::shared_ptr<const quelmodal::QMDEGeoArea>& area);
    /// Adds the area to the selection and stays; none means the current location.
    void addGeoArea(const std::shared_ptr<const quelmodal::QMDEGeoArea>& area);
    void selectCurrentLocation();
    void addCurrentLocation();
    void retrieveCurrentLocationByAdding(bool adding);
    void resetAndLeave();
    void leaveScreen();
    bool selectedGeoAreasContainsGeoArea(const quelmodal::QMDEGeoArea& area) const;
    bool canAddMoreGeoAreas() const { return selectedGeoAreas_.size() < maximumNumberOfGeoAreas; }
    void showTagBarAnimated(bool animated);
    void hideTagBarAnimated(bool animated);
    void removeAllGeoAreas();

private:
    void setupTextField();
    void setupTagBar();
    void setTagBarHeight(uikit::CGFloat height, bool animated, bool reloadAfterwards);
    void reloadTagBar();
    void presentGeoAreaAlert(const std::string& titleKey, const std::string& message);
    /// Cancels whatever suggestion answer is still awaited.
    std::uint64_t nextSuggestionRequest() { return ++suggestionRequest_; }
    std::weak_ptr<QMUIVCGeoAreaSuggestionViewController> weakSelf();

    // The platform's controllers hold their storyboard weakly; the view loads from it later.
    std::shared_ptr<uikit::UIStoryboard> storyboard_;
    std::shared_ptr<quelmodal::GeoAreaServiceObjc> service_;
    SelectedActionHandler selectedActionHandler_;
    BackHandler onBack_;
    quelmodal::GeoAreas selectedGeoAreas_;
    bool isSelectionInducedDismissal_ = false;
    bool isNewStartScreenEnabled_ = false;
    std::uint64_t suggestionRequest_ = 0;
};

}  // namespace qmuiviewcontrollers
