/*
 * Builds and runs a bottom sheet with one or two wheels for choosing a range, faded in and out
 * over the screen that presents it. The scene is built in code and registered once as a
 * storyboard; pickerViewController instantiates it, loads its view and attaches the delegate and
 * the fades. The caller presents the sheet and then calls configure, which supplies the lists and
 * the starting rows. From then on, a turned wheel updates the stored from and to values, may pull
 * the other wheel along, and reports both to the delegate. The Done button and a tap outside the
 * wheels end in close.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/RangePicker/QMUIVCPickerViewController.hpp"

#include <algorithm>
#include <mutex>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIEvent.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceStyleInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

enum class RangeSheetTransitionType { navigation, modal };

// Shared by both fades, in seconds.
constexpr foundation::TimeInterval kRangeSheetFadeDuration = 0.5;
// The Done button and the titles (72) above the wheels (216).
constexpr uikit::CGFloat kRangeSheetPanelHeight = 72 + 216;

// A transition animator of a kind and a duration; the fades below say how it animates.
class CustomAnimator : public foundation::NSObject, public uikit::UIViewControllerAnimatedTransitioning {
public:
    CustomAnimator(RangeSheetTransitionType type, foundation::TimeInterval duration) : type(type), duration(duration) {}
    foundation::TimeInterval transitionDuration(uikit::UIViewControllerContextTransitioning*) override {
        return duration;
    }
    // The base class has no animation of its own: an animator that does not override this stops
    // the program when its transition starts.
    void animateTransition(uikit::UIViewControllerContextTransitioning&) override {
        foundation::fatalError("You have to implement this method for yourself!");
    }

    RangeSheetTransitionType type;
    foundation::TimeInterval duration;
};

// Fades the presented view in. The animator itself has to put the view into the container, since
// with a custom transition nothing else makes it appear.
class FadePushAnimator : public CustomAnimator {
public:
    using CustomAnimator::CustomAnimator;
    void animateTransition(uikit::UIViewControllerContextTransitioning& context) override {
        auto presented = context.viewControllerForKey(uikit::UITransitionContextKey::to);
        auto view = presented ? presented->view() : nullptr;
        // A strong reference to the context, captured by the completion below, keeps it alive
        // until the animation has ended.
        auto done = context.shared_from_this();
        if (!view || !context.containerView()) {
            // The transition must be completed even when there is nothing to animate; otherwise
            // UIKit goes on waiting for it and the screen stays blocked.
            done->completeTransition(!done->transitionWasCancelled());
            return;
        }
        context.containerView()->addSubview(view);
        // Transparent before the animation block runs, so the fade has a starting point: alpha
        // goes from 0 to 1.
        view->setAlpha(0);
        uikit::UIView::animate(
            transitionDuration(&context), [view] { view->setAlpha(1); },
            [done](bool) { done->completeTransition(!done->transitionWasCancelled()); });
    }
};

// Fades the dismissed view out. The view is already in the container, so it is looked up under the
// from key and not added again.
class FadePopAnimator : public CustomAnimator {
public:
    using CustomAnimator::CustomAnimator;
    // Returns the constant that animateTransition also uses, so the reported and the real duration
    // agree whatever was passed to the constructor.
    foundation::TimeInterval transitionDuration(uikit::UIViewControllerContextTransitioning*) override {
        return kRangeSheetFadeDuration;
    }
    void animateTransition(uikit::UIViewControllerContextTransitioning& context) override {
        auto dismissed = context.viewControllerForKey(uikit::UITransitionContextKey::from);
        auto view = dismissed ? dismissed->view() : nullptr;
        auto done = context.shared_from_this();
        if (!view) {
            // Without a view the dismissal is still reported as finished, for the same reason as
            // in the fade in.
            done->completeTransition(!done->transitionWasCancelled());
            return;
        }
        uikit::UIView::animate(
            kRangeSheetFadeDuration, [view] { view->setAlpha(0); },
            [done](bool) { done->completeTransition(!done->transitionWasCancelled()); });
    }
};

// Supplies the animators for both directions. It keeps no state and makes a new animator per
// transition.
class QMUIVCPresentationManager : public foundation::NSObject, public uikit::UIViewControllerTransitioningDelegate {
public:
    std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const uikit::UIViewControllerPtr&, const uikit::UIViewControllerPtr&,
        const uikit::UIViewControllerPtr&) override {
        return std::make_shared<FadePushAnimator>(RangeSheetTransitionType::modal, kRangeSheetFadeDuration);
    }
    std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const uikit::UIViewControllerPtr&) override {
        return std::make_shared<FadePopAnimator>(RangeSheetTransitionType::modal, kRangeSheetFadeDuration);
    }
};

// Without a main bundle the key itself is shown as the text.
std::string rangeSheetText(std::string_view key) {
    auto bundle = foundation::Bundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, "") : std::string(key);
}

// The scene: the dimmed root, and at its foot a panel with the Done button,
// the two titles with the separator between them, and the wheels.
void buildRangeSheetScene(QMUIVCPickerViewController& sheet, uikit::UIStoryboardSceneBuilder&) {
    using uikit::NSLayoutAttribute;
    using uikit::NSLayoutConstraint;
    using uikit::NSLayoutRelation;
    // A provisional frame; the constraints below hang on the root's edges, so the panel follows
    // when the root takes the screen's real size.
    auto root = uikit::UIView::create({0, 0, 390, 844});
    auto panel = uikit::UIView::create();
    panel->setBackgroundColor(interfaceOverlayPanelColor());
    panel->setClipsToBounds(true);
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(panel);
    root->addConstraints(NSLayoutConstraint::constraintsWithVisualFormat("H:|[panel]|", 0, {}, {{"panel", panel}}));
    // The wheels end above the home indicator; the panel goes on under it to the screen's foot.
    root->addConstraints({
        panel->topAnchor().constraintEqualTo(root->safeAreaLayoutGuide()->bottomAnchor(), -kRangeSheetPanelHeight),
        panel->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
    });

    auto done = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    done->setTitle(rangeSheetText("button.done"), uikit::UIControlStateNormal);
    done->setTitleColor(qmuiutils::quelmoBlue60(), uikit::UIControlStateNormal);
    done->setContentEdgeInsets({0, 12, 0, 12});
    // Takes a shared pointer to the sheet, so the sheet must already be owned by one when its
    // scene is built.
    done->addTarget(std::static_pointer_cast<foundation::NSObject>(sheet.shared_from_this()),
                    uikit::selector<&QMUIVCPickerViewController::didPressDoneButton>("didPressDoneButton:"),
                    uikit::UIControlEventTouchUpInside);
    auto fromTitle = uikit::UILabel::create();
    fromTitle->setText(rangeSheetText("search.picker.from"));
    fromTitle->setTextAlignment(uikit::NSTextAlignment::center);
    fromTitle->setTextColor(qmuiutils::quelmoGrey60());
    auto toTitle = uikit::UILabel::create();
    toTitle->setText(rangeSheetText("search.picker.to"));
    toTitle->setTextAlignment(uikit::NSTextAlignment::center);
    toTitle->setTextColor(qmuiutils::quelmoGrey60());
    auto separator = uikit::UIView::create();
    separator->setBackgroundColor(uikit::UIColor::systemGrayColor());
    auto picker = uikit::UIPickerView::create();
    // The keys are the names used in the visual formats below; renaming one means changing the
    // formats too.
    const std::map<std::string, uikit::UIViewPtr> views{
        {"done", done}, {"from", fromTitle}, {"to", toTitle}, {"separator", separator}, {"picker", picker}};
    // The views must be in the panel before the constraints that tie them to it are added. Turning
    // off the autoresizing mask keeps automatic constraints from conflicting with these.
    for (const auto& [name, view] : views) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        panel->addSubview(view);
    }
    // Measured from the panel's top, Done takes 0 to 44, the titles and separator 44 to 68 and the
    // wheels 72 to 288. That end equals kRangeSheetPanelHeight, so changing a height here means
    // changing the constant as well.
    for (const auto* format : {"H:[done(>=44)]-4-|", "V:|[done(44)]", "V:|-44-[from(24)]", "V:|-44-[to(24)]",
                               "V:|-44-[separator(24)]", "H:[separator(1)]", "H:|[picker]|", "V:|-72-[picker(216)]"}) {
        panel->addConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
    }
    // Kept in a variable because the sheet needs it later: setNumberOfComponents changes its
    // constant to centre the title when there is one wheel.
    auto leading = NSLayoutConstraint::constraintWithItem(
        fromTitle, NSLayoutAttribute::leading, NSLayoutRelation::equal, panel, NSLayoutAttribute::leading, 1, 0);
    panel->addConstraint(leading);
    panel->addConstraint(NSLayoutConstraint::constraintWithItem(
        fromTitle, NSLayoutAttribute::width, NSLayoutRelation::equal, panel, NSLayoutAttribute::width, 0.5, 0));
    // Each title is half the panel wide, from at the left edge and to at the right, so they sit
    // above the two wheels.
    panel->addConstraint(NSLayoutConstraint::constraintWithItem(
        toTitle, NSLayoutAttribute::trailing, NSLayoutRelation::equal, panel, NSLayoutAttribute::trailing, 1, 0));
    panel->addConstraint(NSLayoutConstraint::constraintWithItem(
        toTitle, NSLayoutAttribute::width, NSLayoutRelation::equal, panel, NSLayoutAttribute::width, 0.5, 0));
    panel->addConstraint(NSLayoutConstraint::constraintWithItem(
        separator, NSLayoutAttribute::centerX, NSLayoutRelation::equal, panel, NSLayoutAttribute::centerX, 1, 0));

    // The sheet refers to these views and the constraint weakly; it is the view tree under root
    // that keeps them alive. The picker must be set by the time viewDidLoad connects it.
    sheet.setView(root);
    sheet.pickerView = picker;
    sheet.fromTitleLabel = fromTitle;
    sheet.toTitleLabel = toTitle;
    sheet.separatorView = separator;
    sheet.fromTitleLabelLeadingConstraint = leading;
}

}  // namespace

// May be called before each use: the once flag lets the registration run a single time, even with
// calls from several threads.
void registerPickerViewControllerStoryboard() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UIStoryboardDefinition storyboard;
        storyboard.initialScene = "QMUIVCPickerViewController";
        storyboard.scenes.emplace("QMUIVCPickerViewController",
                                  uikit::UIStoryboardScene::of<QMUIVCPickerViewController>(buildRangeSheetScene));
        uikit::UIStoryboard::registerStoryboard(viewControllersInterfaceBundlePath(),
                                                std::string(qmuiVCPickerViewControllerStoryboardName),
                                                std::move(storyboard));
    });
}

// Returns a sheet ready to present but with empty wheels; configure has to follow. The delegate is
// held weakly, so the caller keeps it alive.
std::shared_ptr<QMUIVCPickerViewController> QMUIVCPickerViewController::pickerViewController(
    std::weak_ptr<QMUIVCPickerViewControllerDelegate> delegate) {
    // Must come first, because the lookup by name below finds the scene through this registration.
    registerPickerViewControllerStoryboard();
    auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(qmuiVCPickerViewControllerStoryboardName),
                                                              viewControllersInterfaceBundle());
    auto sheet = std::dynamic_pointer_cast<QMUIVCPickerViewController>(
        storyboard->instantiateViewControllerWithIdentifier("QMUIVCPickerViewController"));
    if (!sheet) foundation::fatalError("The range picker scene is not a QMUIVCPickerViewController");
    // The controller holds its storyboard weakly: build the scene while this one is alive.
    sheet->loadViewIfNeeded();
    sheet->setDelegate(std::move(delegate));
    // The custom style leaves the presenting screen in place, so it stays visible through the
    // translucent background.
    sheet->setModalPresentationStyle(uikit::UIModalPresentationStyle::custom);
    // UIKit holds a transitioning delegate weakly; the sheet's own member keeps the manager alive
    // for the dismissal too.
    sheet->setTransitioningDelegate(sheet->presentationManager());
    return sheet;
}

// Created on first use and then reused, so both fades of a sheet come from one manager.
std::shared_ptr<uikit::UIViewControllerTransitioningDelegate> QMUIVCPickerViewController::presentationManager() {
    if (!presentationManager_) presentationManager_ = std::make_shared<QMUIVCPresentationManager>();
    return presentationManager_;
}

// Stores the count and arranges the titles to match. A count other than 1 or 2 is stored too, but
// leaves the titles and separator as they are.
void QMUIVCPickerViewController::setNumberOfComponents(std::optional<unsigned long> count) {
    numberOfComponents_ = count;
    if (!count || (*count != 1 && *count != 2)) return;
    auto separator = separatorView.lock();
    auto fromTitle = fromTitleLabel.lock();
    auto toTitle = toTitleLabel.lock();
    auto leading = fromTitleLabelLeadingConstraint.lock();
    const bool single = *count == 1;
    if (separator) separator->setHidden(single);
    // The title is half the sheet wide, so a shift of a quarter centres it: at a width of 390 it
    // starts at 97.5 and ends at 292.5. The width must be final by now, as the constant is not
    // recomputed on a later resize. Asking isViewLoaded first avoids loading the view just to
    // measure it.
    if (leading) leading->setConstant(single && isViewLoaded() ? view()->bounds().size.width / 4 : 0);
    if (fromTitle) fromTitle->setHidden(false);
    if (toTitle) toTitle->setHidden(single);
}

// Replaces lists, values and wheel count together, then moves the wheels to the starting values.
// Selecting rows in code does not call pickerViewDidSelectRow, so the delegate hears nothing until
// the user turns a wheel.
void QMUIVCPickerViewController::configure(std::vector<std::string> fromValueRange,
                                           std::vector<std::string> toValueRange,
                                           std::optional<std::string> initialFromValue,
                                           std::optional<std::string> initialToValue,
                                           unsigned long numberOfComponents) {
    foundation::dispatchPreconditionOnMain("QMUIVCPickerViewController");
    fromValueRange_ = std::move(fromValueRange);
    toValueRange_ = std::move(toValueRange);
    // Stored as given, even when a value is not in its list. If the user turns one wheel, the
    // other value is reported in this form.
    fromValue_ = initialFromValue;
    toValue_ = initialToValue;
    setNumberOfComponents(numberOfComponents);
    auto picker = pickerView.lock();
    if (!picker) return;
    // The picker reads its counts from the members set above, so the reload comes after them and
    // before any row is selected.
    picker->reloadAllComponents();
    if (initialFromValue && !fromValueRange_->empty()) {
        auto found = std::find(fromValueRange_->begin(), fromValueRange_->end(), *initialFromValue);
        // A from value that is missing from the list leaves the first wheel where it is.
        if (found != fromValueRange_->end()) picker->selectRow(found - fromValueRange_->begin(), 0, true);
    }
    const auto& to = *toValueRange_;
    auto foundTo = initialToValue ? std::find(to.begin(), to.end(), *initialToValue) : to.end();
    if (!to.empty() && foundTo != to.end()) {
        // This branch does not look at the wheel count, so a caller with one wheel must pass no
        // initial to value.
        picker->selectRow(foundTo - to.begin(), 1, false);
    } else if (numberOfComponents > 1 && !to.empty()) {
        // With no matching to value, the second wheel goes to its last row, which
        // pickerViewDidSelectRow treats as no maximum. In a list of six entries that is row 5.
        picker->selectRow(static_cast<long>(to.size()) - 1, 1, false);
    }
}

// The delegate is told first and the dismissal starts afterwards, so it can still use the sheet
// during the call.
void QMUIVCPickerViewController::close() {
    if (auto d = delegate()) d->pickerViewControllerWillClose(*this);
    dismiss(true);
}

// Despite the name, this answers taps anywhere in the view that
// gestureRecognizerShouldReceiveTouch lets through, the dimmed area included.
void QMUIVCPickerViewController::didTapInside() { close(); }

void QMUIVCPickerViewController::didPressDoneButton(const std::shared_ptr<foundation::NSObject>&) { close(); }

// Connects the picker and the tap recogniser to the sheet. The picker can ask for data right away;
// until configure has run it gets two wheels without rows.
void QMUIVCPickerViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    if (auto picker = pickerView.lock()) {
        picker->setDelegate(uikit::weakAs<uikit::UIPickerViewDelegate>(*this));
        picker->setDataSource(uikit::weakAs<uikit::UIPickerViewDataSource>(*this));
    }
    // The form under the sheet dims, as under the other overlays, so the sheet's edge shows; what
    // lies behind the dimming is out of reach for assistive readers until the sheet closes.
    view()->setBackgroundColor(uikit::UIColor(0, 0, 0, 0.25));
    view()->setOpaque(false);
    view()->setAccessibilityViewIsModal(true);
    auto tap = std::make_shared<uikit::UITapGestureRecognizer>(
        std::static_pointer_cast<foundation::NSObject>(shared_from_this()),
        uikit::selector<&QMUIVCPickerViewController::didTapInside>("didTapInside"));
    // Without this delegate the recogniser would also take taps on the wheels, and choosing a row
    // by tapping it would close the sheet.
    tap->setDelegate(uikit::weakAs<uikit::UIGestureRecognizerDelegate>(*this));
    view()->addGestureRecognizer(tap);
}

// Component 0 is the from list and 1 the to list; null before configure or for another component.
// The pointer leads into the member, so it must not be kept across a call to configure.
const std::vector<std::string>* QMUIVCPickerViewController::listOfComponent(long component) const {
    if (component == 0) return fromValueRange_ ? &*fromValueRange_ : nullptr;
    if (component == 1) return toValueRange_ ? &*toValueRange_ : nullptr;
    return nullptr;
}

// Counts as two wheels until a number has been set, the same default pickerViewDidSelectRow uses.
long QMUIVCPickerViewController::numberOfComponentsInPickerView(uikit::UIPickerView&) {
    return static_cast<long>(numberOfComponents_.value_or(2));
}

long QMUIVCPickerViewController::pickerViewNumberOfRowsInComponent(uikit::UIPickerView&, long component) {
    const auto* list = listOfComponent(component);
    return list ? static_cast<long>(list->size()) : 0;
}

// Makes a new label for each request and ignores the view offered for reuse, so no text or spoken
// label is carried over from another row.
uikit::UIViewPtr QMUIVCPickerViewController::pickerViewViewForRow(uikit::UIPickerView& picker, long row, long component,
                                                                  const uikit::UIViewPtr&) {
    const auto size = picker.rowSizeForComponent(component);
    auto label = uikit::UILabel::create({0, 0, size.width, size.height});
    label->setTextAlignment(uikit::NSTextAlignment::center);
    if (auto font = qmuibase::quelmoFontRegular(23)) label->setFont(font);
    const auto* list = listOfComponent(component);
    std::optional<std::string> text;
    // A row outside the list gives a label without text instead of reading past the end.
    if (list && row >= 0 && row < static_cast<long>(list->size())) text = (*list)[static_cast<std::size_t>(row)];
    label->setText(text);
    auto d = delegate();
    // The delegate turns the short text into one fit for reading aloud; without a delegate no
    // spoken label is set.
    label->setAccessibilityLabel(d ? d->pickerViewControllerAccesibilityLabelForValue(*this, text) : std::nullopt);
    return label;
}

// Keeps the range in order when a wheel stops. The row arithmetic expects the from list to open
// with a "no minimum" entry and the to list to close with a "no maximum" entry, so from row r and
// to row r - 1 hold the same value. For example, from could be none, 100, 200, 300 and to 100,
// 200, 300, none.
void QMUIVCPickerViewController::pickerViewDidSelectRow(uikit::UIPickerView& picker, long row, long component) {
    const bool twoWheels = numberOfComponents_.value_or(2) > 1;
    if (component == 1 && toValueRange_ && !toValueRange_->empty() && row >= 0 &&
        row < static_cast<long>(toValueRange_->size())) {
        // The last to row means no maximum and is stored as no value, not as its text.
        const auto& to = *toValueRange_;
        toValue_ =
            row == static_cast<long>(to.size()) - 1 ? std::nullopt : std::optional(to[static_cast<std::size_t>(row)]);
        const long fromRow = picker.selectedRowInComponent(0);
        // The to value now lies below the from value: the from wheel follows down to it.
        if (fromRow > 0 && row < fromRow - 1 && toValue_ && !toValue_->empty() && fromValueRange_ &&
            row + 1 < static_cast<long>(fromValueRange_->size())) {
            picker.selectRow(row + 1, 0, true);
            // Selecting in code triggers no callback, so the stored value has to be updated by
            // hand along with the wheel.
            fromValue_ = (*fromValueRange_)[static_cast<std::size_t>(row + 1)];
        }
    } else if (component == 0 && fromValueRange_ && !fromValueRange_->empty() && row >= 0 &&
               row < static_cast<long>(fromValueRange_->size())) {
        // Row 0 of the from list means no minimum and is likewise stored as no value.
        fromValue_ = row == 0 ? std::nullopt : std::optional((*fromValueRange_)[static_cast<std::size_t>(row)]);
        if (twoWheels && toValueRange_) {
            const long toRow = picker.selectedRowInComponent(1);
            // The from value now lies above the to value: the to wheel follows up to it; on no
            // maximum it stays.
            if (toRow < row && toValue_ && !toValue_->empty() && row - 1 < static_cast<long>(toValueRange_->size())) {
                picker.selectRow(row - 1, 1, true);
                toValue_ = (*toValueRange_)[static_cast<std::size_t>(row - 1)];
            }
        }
    }
    // Reports after any adjustment above, so the delegate gets the final pair in one call. With
    // one wheel the to value is withheld, even if one is stored.
    if (auto d = delegate()) d->pickerViewControllerDidSelect(*this, fromValue_, twoWheels ? toValue_ : std::nullopt);
}

// Turns away touches that begin in the picker or its subviews, leaving them to the wheels; the
// rest may close the sheet. If the touched view or the picker is missing, the touch is accepted.
bool QMUIVCPickerViewController::gestureRecognizerShouldReceiveTouch(uikit::UIGestureRecognizer&,
                                                                     uikit::UITouch& touch) {
    auto touched = touch.view();
    auto picker = pickerView.lock();
    return !(touched && picker && touched->isDescendantOfView(*picker));
}

}  // namespace qmuiviewcontrollers
