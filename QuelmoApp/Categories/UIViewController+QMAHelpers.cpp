#include "QuelmoApp/Categories/UIViewController+QMAHelpers.hpp"

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/QuartzCore/CATransaction.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIToolbar.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCActivityOverlayViewController/QMUIVCActivityOverlayViewController.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

void embed(uikit::UIViewController& parent, const uikit::UIViewControllerPtr& child,
           const uikit::UIViewPtr& container) {
    foundation::dispatchPreconditionOnMain("embed");
    auto target = container ? container : parent.view();
    auto childView = child->view();
    target->addSubview(childView);
    uikit::NSLayoutConstraint::activateConstraints({
        target->leadingAnchor().constraintEqualTo(childView->leadingAnchor()),
        target->trailingAnchor().constraintEqualTo(childView->trailingAnchor()),
        target->topAnchor().constraintEqualTo(childView->topAnchor()),
        target->bottomAnchor().constraintEqualTo(childView->bottomAnchor()),
    });
    childView->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent.addChild(child);
    child->didMoveToParentViewController(parent.sharedController());
}

void presentActivityOverlay(
    uikit::UIViewController& controller, const std::string& title,
    std::function<void(const std::shared_ptr<qmuiviewcontrollers::QMUIVCActivityOverlayViewController>&)> loadHandler) {
    auto overlay = qmuiviewcontrollers::QMUIVCActivityOverlayViewController::createWithInfo(title);
    if (!overlay) return;
    controller.present(overlay, true, [overlay, loadHandler = std::move(loadHandler)]() {
        if (loadHandler) loadHandler(overlay);
    });
}

void QMABlockButton::setDidTouchUpInside(std::function<void(QMABlockButton&)> callback) {
    didTouchUpInside_ = std::move(callback);
    const auto action = uikit::selector<&QMABlockButton::touchUpInsideHandler>("touchUpInsideHandler");
    auto self = sharedView();
    if (didTouchUpInside_)
        addTarget(self, action, uikit::UIControlEventTouchUpInside);
    else
        removeTarget(self, action.name, uikit::UIControlEventTouchUpInside);
}

void QMABlockButton::touchUpInsideHandler() {
    if (auto callback = didTouchUpInside_) callback(*this);
}

void addDoneLeftBarButtonItemToController(uikit::UIViewController& controller, std::function<void()> doneAction) {
    foundation::dispatchPreconditionOnMain("addDoneLeftBarButtonItem");
    auto button = std::make_shared<QMABlockButton>(uikit::UIButtonType::system);
    button->setTintColor(quelmoBlue60());
    button->titleLabel()->setFont(qmuibase::QMUIUtilities::fontSemiboldWithSize(16));
    button->setTitle(foundation::NSLocalizedString("button.cancel"), uikit::UIControlStateNormal);
    button->setDidTouchUpInside([doneAction = std::move(doneAction)](QMABlockButton&) {
        if (doneAction) doneAction();
    });
    controller.navigationItem()->setLeftBarButtonItem(uikit::UIBarButtonItem::withCustomView(button));
}

void pushViewController(uikit::UINavigationController& navigation, const uikit::UIViewControllerPtr& controller,
                        bool animated, std::function<void()> completion) {
    quartzcore::CATransaction::begin();
    navigation.pushViewController(controller, animated);
    quartzcore::CATransaction::setCompletionBlock([completion = std::move(completion)]() {
        if (completion) completion();
    });
    quartzcore::CATransaction::commit();
}

void adjustAppearence(uikit::UIViewController& controller, const uikit::UIFontPtr& font) {
    uikit::UINavigationBarAppearance appearance;
    appearance.configureWithOpaqueBackground();
    appearance.backgroundColor = quelmoWhite();
    if (font) {
        appearance.titleTextAttributes[std::string(uikit::NSFontAttributeName)] = font;
        appearance.largeTitleTextAttributes[std::string(uikit::NSFontAttributeName)] = font;
        auto& proxy = uikit::UINavigationBar::appearance();
        proxy.translucent = false;
        proxy.standardAppearance = appearance;
        proxy.compactAppearance = appearance;
        proxy.scrollEdgeAppearance = appearance;
    }
    if (auto navigation = controller.navigationController()) {
        navigation->navigationBar()->setStandardAppearance(appearance);
        navigation->navigationBar()->setScrollEdgeAppearance(appearance);
    }
}

void adjustAppearenceBar(uikit::UIViewController& controller) {
    adjustAppearence(controller, ScaledFont("OpenSans").font(uikit::UIFontTextStyle::caption1));
}

namespace {
class DoneAccessoryTarget : public foundation::NSObject {
public:
    explicit DoneAccessoryTarget(std::weak_ptr<uikit::UITextField> field) : field_(std::move(field)) {}
    void doneButtonAction() {
        if (auto field = field_.lock()) field->resignFirstResponder();
    }

private:
    std::weak_ptr<uikit::UITextField> field_;
};

// Bar items hold their targets weakly: the toolbar keeps its target alive.
class DoneAccessoryToolbar : public uikit::UIToolbar {
public:
    using UIToolbar::UIToolbar;
    std::shared_ptr<DoneAccessoryTarget> target;
};
}  // namespace

void setDoneAccessory(uikit::UITextField& textField, bool doneAccessory) {
    if (!doneAccessory) return;
    auto toolbar = std::make_shared<DoneAccessoryToolbar>(
        uikit::CGRect{0, 0, uikit::UIScreen::mainScreen().bounds().size.width, 50});
    toolbar->setBarStyle(uikit::UIBarStyle::defaultStyle);
    toolbar->target =
        std::make_shared<DoneAccessoryTarget>(std::dynamic_pointer_cast<uikit::UITextField>(textField.sharedView()));
    toolbar->setItems(
        {uikit::UIBarButtonItem::flexibleSpaceItem(),
         uikit::UIBarButtonItem::withTitle(
             foundation::NSLocalizedString("button.done"), uikit::UIBarButtonItemStyle::done, toolbar->target,
             uikit::selector<&DoneAccessoryTarget::doneButtonAction>("doneButtonAction"))});
    toolbar->sizeToFit();
    textField.setInputAccessoryView(toolbar);
}

void QMAResultScreenState::addItems(const std::optional<std::vector<std::any>>& items) {
    if (!items || items->empty() || !items_) return;
    items_->insert(items_->end(), items->begin(), items->end());
}

}  // namespace quelmoapp
