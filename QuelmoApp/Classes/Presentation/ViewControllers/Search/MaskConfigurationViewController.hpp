#pragma once
// The block of the search form where the user chooses what to search for:
// rent or buy, the object type and the location field with locate-me. It
// edits no parameter: every choice goes to its delegate (the header), and it
// shows what the mask tells it. Locate-me is the one flow it runs itself:
// permission, the position's postal code, its first area reported. Main
// thread only; the closures hold the block weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/CoreLocation/CLPlacemark.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"

namespace quelmoapp {

class MaskConfigurationViewController;

class MaskConfigurationViewControllerDelegate {
public:
    virtual ~MaskConfigurationViewControllerDelegate() = default;
    virtual void maskConfigurationViewControllerDidSelectTypeOption(MaskConfigurationViewController& block,
                                                                    unsigned long option) = 0;
    virtual void maskConfigurationViewControllerWillRequestAreaSuggestions(MaskConfigurationViewController& block) = 0;
    virtual void maskConfigurationViewControllerWillRequestObjectTypeOptions(
        MaskConfigurationViewController& block) = 0;
    virtual void maskConfigurationViewControllerWillRequestSearchResultPreviewWithArea(
        MaskConfigurationViewController& block, const std::shared_ptr<const quelmodal::QMDEGeoArea>& area) = 0;
    virtual void maskConfigurationViewControllerDidSelectBuyTab(MaskConfigurationViewController& block) = 0;
    virtual void maskConfigurationViewControllerDidSelectRentTab(MaskConfigurationViewController& block) = 0;
};

/// What locate-me asks of the platform; the shared location provider and a geo-area service by default.
struct MaskLocateServices {
    /// Runs the block once location use is allowed; never when it is refused.
    std::function<void(std::function<void()>)> whenLocationAllowed;
    std::function<void(foundation::UniqueFunction<void(std::optional<corelocation::CLPlacemark>)>)> reverseGeocode;
    std::function<void(const corelocation::CLPlacemark&, foundation::UniqueFunction<void(std::optional<QMAGeoAreas>)>)>
        areasForPlacemark;

    static MaskLocateServices standard();
};

/// The popover that asks for a location points at the field shifted 30 points to the left.
uikit::CGRect noLocationMessagePopoverSourceRect(const uikit::CGRect& fieldFrame);
/// The message's width in the brand font at 14 points plus 65, by 45 points.
uikit::CGSize noLocationMessagePopoverContentSize(const std::string& message);

class MaskConfigurationViewController : public uikit::UIViewController {
public:
    explicit MaskConfigurationViewController(MaskLocateServices services = MaskLocateServices::standard());
    explicit MaskConfigurationViewController(uikit::UICoder& coder);

    /// The block's height in the header: the segments, the object type and the location field.
    static constexpr uikit::CGFloat preferredHeight = 152;

    std::string className() const override { return "MaskConfigurationViewController"; }

    std::weak_ptr<uikit::UIButton> chooseObjectTypeButton;
    std::weak_ptr<uikit::UIView> chevron;
    std::weak_ptr<uikit::UISegmentedControl> chooseTypeOptionSegmentedControl;
    std::weak_ptr<uikit::UIView> zipCityRoundedView;
    std::weak_ptr<uikit::UITextField> zipCityTextField;
    /// The shadow behind the field, hidden in dark mode.
    std::weak_ptr<uikit::UIView> searchMaskShadow;

    std::shared_ptr<MaskConfigurationViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MaskConfigurationViewControllerDelegate>& delegate) { delegate_ = delegate; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void traitCollectionDidChange(const std::optional<uikit::UITraitCollection>& previous) override;

    /// One area shows its display text, several "label.multipleLocations"; none runs
    /// `completion` and then clears the field.
    void updateZipCity(const std::optional<QMAGeoAreas>& geoAreas, foundation::UniqueFunction<void()> completion);
    void updateWithOptions(const QMAChooseTypeOption& option, QMAChooseType chooseType);
    /// The field turns orange and the popover asks for a location.
    void showNoLocationEnteredError();
    /// The popover went away: the field is white again.
    bool popoverPresentationControllerShouldDismissPopover();

    void didTapChooseTypeOptions();
    /// The location field opens the location selection instead of a keyboard.
    void editingDidBegin(const std::shared_ptr<uikit::UITextField>& sender);
    void didChangeTypeOption(long selectedSegmentIndex);
    void didChangeTypeOptionAction(const std::shared_ptr<uikit::UISegmentedControl>& sender);
    void locateAction();

    /// The idle field: its placeholder, enabled, and the text when one is given.
    void configureZipCity(const std::optional<std::string>& text);
    /// The areas found for the position: the first one is shown and reported.
    void configureWith(const std::optional<QMAGeoAreas>& areas);

private:
    std::weak_ptr<MaskConfigurationViewController> weakBlock();
    void setFieldBackground(const uikit::UIColor& color);
    void updateShadowForInterfaceStyle();

    MaskLocateServices services_;
    std::weak_ptr<MaskConfigurationViewControllerDelegate> delegate_;
    // The presentation holds its delegate weakly.
    std::shared_ptr<uikit::UIPopoverPresentationControllerDelegate> popoverDelegate_;
};

}  // namespace quelmoapp
