#pragma once
// The modal contact screen for one or several listings given by id: it finds
// them in the local store (loading missing ones from the listing service
// first), embeds the contact form and frames it with the send and cancel
// buttons and the terms and privacy links.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITextView.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Categories/UIViewController+QMAHelpers.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAContactFormViewController.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp {

inline constexpr std::string_view ObjectlistStoryboardName = "ObjectlistStoryboard_iPhone";
inline constexpr std::string_view ContactFormNavigationControllerIdentifier = "ContactFormNavigationController";

/// A screen that shows listings given by id: the stored ones at once, missing ones after
/// the listing service delivered them. Main thread only.
class QMALoadingItem {
public:
    virtual ~QMALoadingItem() = default;
    virtual const std::vector<std::string>& advIDs() const = 0;
    virtual void setAdvIDs(std::vector<std::string> ids) = 0;
    virtual void configureWith(std::vector<std::shared_ptr<quelmodal::QMDEItem>> items) = 0;
    /// The adopting screen.
    virtual uikit::UIViewController& loadingViewController() = 0;

    /// Looks the ids up; missing ones are loaded (listing and details at once) and looked up
    /// again. `configureWith` always runs later on the main queue, with the listings in id order.
    void load();
    /// One indicator shared by every adopter, made for the first screen that asks.
    std::shared_ptr<uikit::UIActivityIndicatorView> spinner();
};

class QMAContactFormContainerViewController : public uikit::UIViewController,
                                              public QMALoadingItem,
                                              public UIViewControllerAppearenceAdjustable,
                                              public uikit::UITextViewDelegate {
public:
    explicit QMAContactFormContainerViewController(uikit::UICoder& coder) : uikit::UIViewController(coder) {}

    std::weak_ptr<uikit::UIButton> sendFormButton;
    std::weak_ptr<uikit::UIBarButtonItem> cancelButton;
    std::weak_ptr<uikit::UIView> containerView;
    std::weak_ptr<uikit::UILabel> copyEmailLabel;
    std::weak_ptr<uikit::UITextView> privacyPolicyTextView;

    const std::vector<std::string>& advIDs() const override { return advIDs_; }
    void setAdvIDs(std::vector<std::string> ids) override { advIDs_ = std::move(ids); }
    void configureWith(std::vector<std::shared_ptr<quelmodal::QMDEItem>> items) override;
    uikit::UIViewController& loadingViewController() override { return *this; }

    /// The embedded form, once it exists.
    std::shared_ptr<QMAContactFormViewController> contactFormViewController() const;
    const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& item() const { return item_; }

    void sendFormButtonTapped();
    void cancelButtonPressed();
    bool textViewShouldInteractWithURL(uikit::UITextView&, const foundation::URL&, foundation::NSRange,
                                       uikit::UITextItemInteraction) override {
        return true;
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override;
    void decodeRestorableState(foundation::NSKeyedUnarchiver& coder) override;
    void applicationFinishedRestoringState() override;
    std::vector<uikit::UIViewControllerPtr> childrenForRestoration() const override;

private:
    std::shared_ptr<QMAContactFormViewController> contactViewController();
    /// As the keyboard starts to rise, the form's list scrolls so that the field typed into stays in
    /// what the list still shows once the button has risen with the keyboard guide.
    void keepTypedFieldInSight();

    std::vector<std::string> advIDs_;
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> item_;
    bool isStateRestoration_ = false;
    std::shared_ptr<QMAContactFormViewController> contactViewController_;
    std::shared_ptr<foundation::NotificationObserverToken> keyboardObserver_;
};

/// Registers "ObjectlistStoryboard_iPhone" with the contact screen's navigation controller,
/// the screen and the form.
void registerObjectlistStoryboard();
/// The navigation controller of the contact screen for `advIDs`, ready to be presented.
std::shared_ptr<uikit::UINavigationController> makeContactFormNavigationController(std::vector<std::string> advIDs);

}  // namespace quelmoapp
