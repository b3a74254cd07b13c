/*
 * Hosts one control for choosing a value, a wheel, a date picker or a table, on a screen shown
 * over another. A factory method picks an interface name and stores the handler, loadView builds
 * the views for that name, and viewDidLoad connects the handler to the control. The wheel and the
 * tables then talk to their handler directly, while date changes pass through dateChangedAction.
 * Closing goes through dismissViewController, which canDismiss_ guards from the loading of the
 * view until the dismissal starts.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOptionsViewController/QMUIVCOptionsViewController.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceStyleInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOverlayTransitionHelper/QMUIVCOverlayTransitionHelper.hpp"

namespace qmuiviewcontrollers {

namespace {

// These names also choose the layout: loadView compares nibName() with the table, picker and date
// picker names and gives any other name the plain list.
constexpr const char* kOptionsPickerInterface = "QMUIVCOptionsPickerViewController";
constexpr const char* kOptionsTableInterface = "QMUIVCOptionsTableViewController";
constexpr const char* kOptionsListInterface = "QMUIVCOptionsListViewController";
constexpr const char* kOptionsDatePickerInterface = "QMUIVCOptionsDatePickerViewController";
// Sets both the control's height and the panel's top edge above the safe area. The two must agree
// for the control to end exactly at the safe area's lower edge.
constexpr uikit::CGFloat kOptionsControlHeight = 216;

// loadView calls shared_from_this(), so an overlay must be owned by a shared_ptr before its view
// loads.
std::shared_ptr<QMUIVCOptionsViewController> makeOptionsOverlay(const char* interfaceName) {
    return std::make_shared<QMUIVCOptionsViewController>(std::string(interfaceName), viewControllersInterfaceBundle());
}

}  // namespace

QMUIVCOptionsViewController::QMUIVCOptionsViewController(std::optional<std::string> nibName,
                                                         std::shared_ptr<foundation::Bundle> bundle)
    : uikit::UIViewController(std::move(nibName), std::move(bundle)) {
    // The default is the fade; a factory method may replace it before the overlay is presented.
    setTransitionHelper(std::make_shared<QMUIVCOverlayTransitionHelper>());
    // With the custom style UIKit leaves the presenting screen's view in place, so it can be seen
    // through the dimming.
    setModalPresentationStyle(uikit::UIModalPresentationStyle::custom);
}

void QMUIVCOptionsViewController::setTransitionHelper(
    std::shared_ptr<uikit::UIViewControllerTransitioningDelegate> helper) {
    transitionHelper_ = std::move(helper);
    // Passes the member because `helper` was moved from on the line above and is now null.
    setTransitioningDelegate(transitionHelper_);
}

std::shared_ptr<QMUIVCOptionsViewController> QMUIVCOptionsViewController::createWithPickerHandler(
    std::shared_ptr<QMUIVCPickerHandler> handler) {
    auto overlay = makeOptionsOverlay(kOptionsPickerInterface);
    overlay->pickerHandler_ = std::move(handler);
    return overlay;
}

std::shared_ptr<QMUIVCOptionsViewController> QMUIVCOptionsViewController::createWithTableHandler(
    std::shared_ptr<QMUIVCTableHandler> handler) {
    auto overlay = makeOptionsOverlay(kOptionsTableInterface);
    overlay->tableHandler_ = std::move(handler);
    // Replaces the fade set by the constructor. It has to happen before presentation, when UIKit
    // asks the delegate for an animator.
    overlay->setTransitionHelper(std::make_shared<QMUIVCOverlayPushTransitionHelper>());
    return overlay;
}

std::shared_ptr<QMUIVCOptionsViewController> QMUIVCOptionsViewController::createOverlayWithTableHandler(
    std::shared_ptr<QMUIVCTableHandler> handler) {
    // Takes the same handler type as createWithTableHandler but gets the low list panel and keeps
    // the fade.
    auto overlay = makeOptionsOverlay(kOptionsListInterface);
    overlay->tableHandler_ = std::move(handler);
    return overlay;
}

std::shared_ptr<QMUIVCOptionsViewController> QMUIVCOptionsViewController::createWithDatePickerHandler(
    std::shared_ptr<QMUIVCDatePickerHandler> handler, std::optional<foundation::Date> initialDate,
    std::optional<foundation::Date> minimumDate, std::optional<foundation::Date> maximumDate) {
    auto overlay = makeOptionsOverlay(kOptionsDatePickerInterface);
    overlay->datePickerHandler_ = std::move(handler);
    // The dates are just stored here, since the date picker does not exist until loadView;
    // viewDidLoad applies them.
    overlay->initialDate_ = initialDate;
    overlay->minimumDate_ = minimumDate;
    overlay->maximumDate_ = maximumDate;
    return overlay;
}

void QMUIVCOptionsViewController::loadView() {
    // The four layouts: a dimmed background that closes the overlay, and the control.
    const auto bounds = uikit::UIScreen::mainScreen().bounds();
    auto root = std::make_shared<uikit::UIView>(bounds);
    const std::string name = nibName().value_or("");
    // shared_from_this() yields the base type, while the selectors below name methods of this
    // class, hence the cast.
    auto self = std::static_pointer_cast<QMUIVCOptionsViewController>(shared_from_this());
    // The table layout fills the whole root and has neither dimming nor panel, so no tap area
    // closes it.
    if (name == kOptionsTableInterface) {
        auto table = std::make_shared<uikit::UITableView>(bounds, uikit::UITableViewStyle::grouped);
        table->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
        root->addSubview(table);
        // The member is a weak pointer: the superview owns the table, and tableView() returns null
        // once the view tree is gone.
        tableView_ = table;
        setView(root);
        return;
    }
    // The dimming over the screen behind closes the overlay with a tap anywhere on it. It is a
    // tap area, not a control: it lies under the bars, which the dimming covers too.
    auto background = std::make_shared<uikit::UIView>(bounds);
    background->setBackgroundColor(uikit::UIColor(0, 0, 0, 0.25));
    background->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    // A plain view is invisible to assistive readers by default. These three settings present the
    // dimming as a labelled close button.
    background->setIsAccessibilityElement(true);
    background->setAccessibilityLabel(viewControllersLocalized("button.close"));
    background->setAccessibilityTraits(uikit::UIAccessibilityTraitButton);
    background->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
        self, uikit::selector<&QMUIVCOptionsViewController::dismissAction>("dismissAction:")));
    // Added before the panel, so the panel lies on top and taps on the control do not reach the
    // closing gesture.
    root->addSubview(background);
    // What lies behind the dimming is out of reach for assistive readers until the overlay closes.
    root->setAccessibilityViewIsModal(true);
    // The control sits on a panel of its own at the foot of the screen, above the home indicator.
    auto panel = uikit::UIView::create();
    panel->setBackgroundColor(interfaceOverlayPanelColor());
    panel->setClipsToBounds(true);
    // Otherwise UIKit would turn the view's frame into constraints that conflict with the ones
    // activated below.
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(panel);
    uikit::UIViewPtr control;
    if (name == kOptionsPickerInterface) {
        auto picker = uikit::UIPickerView::create({0, 0, bounds.size.width, kOptionsControlHeight});
        pickerView_ = picker;
        control = picker;
    } else if (name == kOptionsDatePickerInterface) {
        auto picker = uikit::UIDatePicker::create({0, 0, bounds.size.width, kOptionsControlHeight});
        picker->setDatePickerMode(uikit::UIDatePickerMode::date);
        // Each change of the wheel reaches the handler through this target; the picker has no
        // delegate to connect in viewDidLoad.
        picker->addTarget(self, uikit::selector<&QMUIVCOptionsViewController::dateChangedAction>("dateChangedAction:"),
                          uikit::UIControlEventValueChanged);
        datePicker_ = picker;
        control = picker;
    } else {
        auto table = std::make_shared<uikit::UITableView>(uikit::CGRect{0, 0, bounds.size.width, kOptionsControlHeight},
                                                          uikit::UITableViewStyle::plain);
        tableView_ = table;
        control = table;
    }
    control->setTranslatesAutoresizingMaskIntoConstraints(false);
    panel->addSubview(control);
    auto safe = root->safeAreaLayoutGuide();
    // The views must already share an ancestor, or UIKit rejects the constraints. On a root 844
    // high with a bottom inset of 34, the safe area ends at 810: the panel runs from 594 to 844
    // and the control from 594 to 810, so the panel's colour fills the strip below the control.
    uikit::NSLayoutConstraint::activateConstraints({
        panel->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        panel->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        panel->topAnchor().constraintEqualTo(safe->bottomAnchor(), -kOptionsControlHeight),
        panel->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        control->topAnchor().constraintEqualTo(panel->topAnchor()),
        control->leadingAnchor().constraintEqualTo(panel->leadingAnchor()),
        control->trailingAnchor().constraintEqualTo(panel->trailingAnchor()),
        control->heightAnchor().constraintEqualToConstant(kOptionsControlHeight),
    });
    setView(root);
}

void QMUIVCOptionsViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    // Each factory method sets one kind of handler, so at most one of these three blocks does
    // anything. A null handler leaves its control unconnected.
    if (pickerHandler_) {
        if (auto picker = pickerView()) {
            picker->setDelegate(pickerHandler_);
            picker->setDataSource(pickerHandler_);
        }
    }
    if (tableHandler_) {
        if (auto table = tableView()) {
            table->setDelegate(tableHandler_);
            table->setDataSource(tableHandler_);
        }
    }
    if (datePickerHandler_) {
        if (auto picker = datePicker()) {
            // Without an initial date the picker opens on the clock's current time; an absent
            // limit leaves that side open.
            picker->setDate(initialDate_.value_or(foundation::Clock::current().now()));
            picker->setMinimumDate(minimumDate_);
            picker->setMaximumDate(maximumDate_);
        }
    }
    // Until this point the flag is false, and a request to close before the view has loaded does
    // nothing.
    canDismiss_ = true;
}

void QMUIVCOptionsViewController::viewWillDisappear(bool animated) {
    uikit::UIViewController::viewWillDisappear(animated);
    // When the view disappears for another reason, such as being covered by a further screen, the
    // flag stays true and the overlay can still be closed later.
    canDismiss_ = !isBeingDismissed();
}

void QMUIVCOptionsViewController::dismissAction(const std::shared_ptr<foundation::NSObject>&) {
    // A tap takes the same path as a call from code, so the same guard applies to both.
    dismissViewController();
}

void QMUIVCOptionsViewController::dateChangedAction(const std::shared_ptr<foundation::NSObject>&) {
    // Locks the weak pointer once, so the picker that is checked is also the one read. The handler
    // hears every change at once, and the overlay stays open.
    auto picker = datePicker();
    if (datePickerHandler_ && picker) datePickerHandler_->viewControllerDateSelected(*this, picker->date());
}

void QMUIVCOptionsViewController::dismissViewController() {
    if (!canDismiss_) return;
    // The presenter comes first, and the pop is used just when there is none. With neither, the
    // call has no effect.
    if (auto presenting = presentingViewController()) {
        presenting->dismiss(true);
    } else if (auto navigation = navigationController()) {
        navigation->popViewController(true);
    }
}

}  // namespace qmuiviewcontrollers
