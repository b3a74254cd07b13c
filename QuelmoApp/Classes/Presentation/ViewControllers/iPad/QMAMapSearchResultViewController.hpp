#pragma once
// The map side of the map search: the result map with the polygon, map-type
// and locate-me buttons over it. Presented on its own from a result list, it
// comes in the portrait navigation controller of scene
// "MapSearchNonRotatingNavigationController" of storyboard
// "SearchStoryboard_iPad" and shows the listings of its `state`. Main thread only.

#include <memory>
#include <optional>
#include <string_view>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Categories/UIViewController+QMAHelpers.hpp"

namespace quelmoapp {

class QMAResultMapViewControllerPad;

inline constexpr std::string_view QMASearchStoryboardPadName = "SearchStoryboard_iPad";
inline constexpr std::string_view QMAMapSearchNonRotatingNavigationControllerScene =
    "MapSearchNonRotatingNavigationController";

/// Registers the storyboard's scenes in the main bundle.
void registerSearchStoryboardPad();

class QMAMapSearchResultViewController : public uikit::UIViewController {
public:
    QMAMapSearchResultViewController() = default;
    explicit QMAMapSearchResultViewController(uikit::UICoder& coder) : uikit::UIViewController(coder) {}
    std::string className() const override { return "QMAMapSearchResultViewController"; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    /// The left button: "button.back", dismissing the screen.
    void installBackBarButtonItem();
    void backAction();
    void mapLayerAction();
    void polygonSearchAction(const std::shared_ptr<uikit::UIButton>& sender);
    void locateMeOnMapAction();
    void resetPolygonSearch();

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

private:
    void installResultMapViewController();

    bool polygonSearchStateWasRecreated_ = false;
    std::optional<QMAResultScreenState> state_;
};

}  // namespace quelmoapp
