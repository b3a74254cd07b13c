#pragma once
// The map side of the map search: the result map with the polygon, map-type
// and locate-me buttons over it, a blurred cover while no list is coupled, and
// the coach marks of the buttons and of drawing. On a tablet it is the main
// area of the search tab's flap container; presented on its own from a result
// list, it comes in the portrait navigation controller of scene
// "MapSearchNonRotatingNavigationController" of storyboard
// "SearchStoryboard_iPad" and shows the listings of its `state`. Main thread only.

#include <memory>
#include <optional>
#include <string_view>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIVisualEffectView.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingHost.hpp"
#include "QuelmoApp/Categories/UIViewController+QMAHelpers.hpp"

namespace quelmoapp {

class QMAResultMapViewControllerPad;

inline constexpr std::string_view QMASearchStoryboardPadName = "SearchStoryboard_iPad";
inline constexpr std::string_view QMAMapSearchNonRotatingNavigationControllerScene =
    "MapSearchNonRotatingNavigationController";
inline constexpr std::string_view QMAMapSearchViewControllerScene = "QMAMapSearchViewController";
inline constexpr std::string_view QMAMapSearchScenarioFile = "OnboardingScenario_MapSearch";
inline constexpr std::string_view QMADrawPolygonScenarioFile = "OnboardingScenario_DrawPolygon";

/// Registers the storyboard's scenes in the main bundle: the initial navigation controller of the
/// tablet's map search, the flap container and its two areas, and the map side presented alone.
void registerSearchStoryboardPad();

class QMAMapSearchResultViewController : public uikit::UIViewController,
                                         public qmuiviewcontrollers::QMUIVCOnboardingHost {
public:
    QMAMapSearchResultViewController() = default;
    explicit QMAMapSearchResultViewController(uikit::UICoder& coder) : uikit::UIViewController(coder) {}
    std::string className() const override { return "QMAMapSearchResultViewController"; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override;
    void decodeRestorableState(foundation::NSKeyedUnarchiver& coder) override;

    /// The left button: "button.back", dismissing the screen.
    void installBackBarButtonItem();
    void backAction();
    void mapLayerAction();
    void polygonSearchAction(const std::shared_ptr<uikit::UIButton>& sender);
    void locateMeOnMapAction();
    void resetPolygonSearch();
    /// Hidden exactly when the coupled list cannot search an outline.
    void updatePolygonSearchButtonState();
    /// On a tablet the cover hides the map until a list is coupled, except inside the map search's flap.
    void updateMapCoverState();
    void beginOnboardingDrawPolygon();

    // Coach marks.
    std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingScenario> onboardingScenario() const override {
        return onboardingScenario_;
    }
    void setOnboardingScenario(std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingScenario> scenario) override {
        onboardingScenario_ = std::move(scenario);
    }
    std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingPresenter> onboardingPresenterForSequence(
        const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingSequence>& sequence) override;
    void preparePresenter(const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingPresenter>&,
                          const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingSequence>&) override {}
    void onboardingSequenceEnded(
        const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingSequence>& sequence,
        const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingScenario>& forScenario) override;
    bool shouldSkipStep(const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingStep>&) override { return false; }
    uikit::UIViewPtr sourceViewForStep(const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingStep>& step) override;
    uikit::CGRect sourceRectForStep(const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingStep>& step) override;
    void beginOnboarding() override;

    const std::optional<QMAResultScreenState>& state() const { return state_; }
    void setState(std::optional<QMAResultScreenState> state) { state_ = std::move(state); }
    bool polygonSearchStateWasRecreated() const { return polygonSearchStateWasRecreated_; }
    /// The first child.
    std::shared_ptr<QMAResultMapViewControllerPad> resultMapViewController() const;

    std::weak_ptr<uikit::UIView> containerView;
    std::weak_ptr<uikit::UIView> buttonContainerView;
    std::weak_ptr<uikit::UIButton> polygonSearchButton;
    std::weak_ptr<uikit::UIButton> mapLayerButton;
    std::weak_ptr<uikit::UIButton> locateMeOnMapButton;
    std::weak_ptr<uikit::UIVisualEffectView> coverView;
    std::weak_ptr<uikit::UILabel> coverInstructionLabel;

private:
    void installResultMapViewController();
    void beginScenario(std::string_view file);
    std::shared_ptr<uikit::UIButton> buttonForStep(
        const std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingStep>& step) const;

    bool polygonSearchStateWasRecreated_ = false;
    std::optional<QMAResultScreenState> state_;
    std::shared_ptr<qmuiviewcontrollers::QMUIVCOnboardingScenario> onboardingScenario_;
    std::shared_ptr<foundation::NotificationObserverToken> resetPolygonObserver_;
};

}  // namespace quelmoapp
