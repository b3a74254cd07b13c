#include "Platform/UIKit/UIAlertController.hpp"

#include "Platform/UIKit/UIImageView.hpp"

#include <algorithm>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIPasteboard.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UISystemTexts.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace uikit {

namespace {

[[noreturn]] void raiseUndefinedAlertKey(const std::string& className, const std::string& key) {
    foundation::NSException::raise("NSUndefinedKeyException", "[<" + className +
                                                                  "> setValue:forUndefinedKey:]: this class is not key "
                                                                  "value coding-compliant for the key " +
                                                                  key + ".");
}

// Alerts and sheets fade over everything in UIKitTimings::alert.
class UIAlertFadeAnimator : public UIViewControllerAnimatedTransitioning {
public:
    explicit UIAlertFadeAnimator(bool presenting) : presenting_(presenting) {}
    foundation::TimeInterval transitionDuration(UIViewControllerContextTransitioning* context) override {
        return context && !context->isAnimated() ? 0 : UIKitTimings::alert;
    }
    void animateTransition(UIViewControllerContextTransitioning& context) override {
        auto key = presenting_ ? UITransitionContextKey::to : UITransitionContextKey::from;
        auto view = context.viewForKey(key);
        auto controller = context.viewControllerForKey(key);
        if (presenting_ && view) {
            context.containerView()->addSubview(view);
            view->setFrame(context.finalFrameForViewController(*controller));
            view->setAlpha(0);
        }
        auto shared = context.shared_from_this();
        UIView::animate(
            transitionDuration(&context),
            [&] {
                if (view) view->setAlpha(presenting_ ? 1 : 0);
            },
            [shared](bool) { shared->completeTransition(!shared->transitionWasCancelled()); });
    }

private:
    bool presenting_;
};

class UIAlertTransitions : public UIViewControllerTransitioningDelegate {
public:
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const UIViewControllerPtr&, const UIViewControllerPtr&, const UIViewControllerPtr&) override {
        return std::make_shared<UIAlertFadeAnimator>(true);
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const UIViewControllerPtr&) override {
        return std::make_shared<UIAlertFadeAnimator>(false);
    }
};

}  // namespace

// ---- actions ----

UIAlertAction::UIAlertAction(std::optional<std::string> title, UIAlertActionStyle style, Handler handler)
    : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

std::shared_ptr<UIAlertAction> UIAlertAction::actionWithTitle(std::optional<std::string> title,
                                                              UIAlertActionStyle style, Handler handler) {
    return std::make_shared<UIAlertAction>(std::move(title), style, std::move(handler));
}

void UIAlertAction::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (auto button = button_.lock()) button->setEnabled(enabled);
}

void UIAlertAction::setValueForKey(const std::any& value, const std::string& key) {
    if (key == "titleTextColor") {
        if (const auto* color = std::any_cast<UIColor>(&value)) {
            titleTextColor_ = *color;
        } else {
            titleTextColor_.reset();
        }
        if (auto button = button_.lock()) button->setTitleColor(titleTextColor_, UIControlStateNormal);
        return;
    }
    if (key == "checked") {
        const auto* flag = std::any_cast<bool>(&value);
        checked_ = flag && *flag;
        return;
    }
    raiseUndefinedAlertKey("UIAlertAction", key);
}

std::any UIAlertAction::valueForKey(const std::string& key) const {
    if (key == "titleTextColor") return titleTextColor_ ? std::any(*titleTextColor_) : std::any();
    if (key == "checked") return std::any(checked_);
    if (key == "title") return title_ ? std::any(*title_) : std::any();
    raiseUndefinedAlertKey("UIAlertAction", key);
}

// ---- the alert ----

UIAlertController::UIAlertController(std::optional<std::string> title, std::optional<std::string> message,
                                     UIAlertControllerStyle preferredStyle)
    : message_(std::move(message)), style_(preferredStyle), transitions_(std::make_shared<UIAlertTransitions>()) {
    setTitle(std::move(title));
    // On a pad a sheet of actions is a popover, which its presenter anchors; an alert fades in the middle.
    const bool padSheet = preferredStyle == UIAlertControllerStyle::actionSheet &&
                          UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
    setModalPresentationStyle(padSheet ? UIModalPresentationStyle::popover : UIModalPresentationStyle::custom);
    setTransitioningDelegate(transitions_);
}

UIAlertController::~UIAlertController() = default;

std::shared_ptr<UIAlertController> UIAlertController::alertControllerWithTitle(std::optional<std::string> title,
                                                                               std::optional<std::string> message,
                                                                               UIAlertControllerStyle preferredStyle) {
    return std::make_shared<UIAlertController>(std::move(title), std::move(message), preferredStyle);
}

void UIAlertController::addAction(const std::shared_ptr<UIAlertAction>& action) {
    foundation::dispatchPreconditionOnMain("UIAlertController.addAction");
    if (!action) return;
    if (action->style() == UIAlertActionStyle::cancel && cancelAction()) {
        foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                       "UIAlertController can only have one action with a style of "
                                       "UIAlertActionStyleCancel");
    }
    actions_.push_back(action);
}

std::shared_ptr<UIAlertAction> UIAlertController::cancelAction() const {
    for (const auto& action : actions_) {
        if (action->style() == UIAlertActionStyle::cancel) return action;
    }
    return nullptr;
}

void UIAlertController::setPreferredAction(std::shared_ptr<UIAlertAction> action) {
    if (action && std::find(actions_.begin(), actions_.end(), action) == actions_.end()) {
        foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                       "The -preferredAction of an alert controller must be contained in its "
                                       "-actions array.");
    }
    preferredAction_ = std::move(action);
}

void UIAlertController::addTextFieldWithConfigurationHandler(std::function<void(UITextField&)> configurationHandler) {
    if (style_ != UIAlertControllerStyle::alert) {
        foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                       "Text fields can only be added to an alert controller of style "
                                       "UIAlertControllerStyleAlert");
    }
    auto field = UITextField::create({0, 0, 238, 24});
    if (configurationHandler) configurationHandler(*field);
    textFields_.push_back(field);
    if (auto root = viewIfLoaded()) root->setNeedsLayout();
}

namespace {

// The card's look, light and dark: a panel that stands out from the dimmed screen in both.
UIColor alertPanelColor() {
    return UIColor::dynamic(UIColor::whiteColor(), UIColor::colorWithRed(0.17, 0.17, 0.18, 1));
}
UIColor alertDimmingColor() {
    return UIColor::dynamic(UIColor::colorWithWhite(0, 0.2), UIColor::colorWithWhite(0, 0.48));
}
constexpr CGFloat alertWidth = 270;
constexpr CGFloat alertTextInset = 16;
constexpr CGFloat alertTextTop = 20;
constexpr CGFloat alertTextGap = 4;
constexpr CGFloat alertTextBottom = 20;
constexpr CGFloat alertFieldHeight = 24;
constexpr CGFloat alertFieldGap = 8;
constexpr CGFloat alertButtonHeight = 44;
constexpr CGFloat alertPopoverWidth = 320;

}  // namespace

void UIAlertController::loadView() {
    // The alert's card: title, message, text fields and one button per action, stacked. Texts wrap at the
    // card's width and each takes the height of its lines; hairlines part the buttons from the texts and
    // from each other.
    auto screen = UIScreen::mainScreen().bounds();
    auto root = UIView::create(screen);
    root->setBackgroundColor(alertDimmingColor());
    // Modal for assistive readers (and the screen driver): nothing behind it shows.
    root->setAccessibilityViewIsModal(true);
    const bool alert = style_ == UIAlertControllerStyle::alert;
    // A sheet in a popover is the card alone, as wide as its actions need; the bubble frames it.
    const bool inPopover = !alert && modalPresentationStyle() == UIModalPresentationStyle::popover &&
                           UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
    const CGFloat width = alert ? alertWidth : inPopover ? alertPopoverWidth : screen.width() - 16;
    auto card = UIView::create({0, 0, width, 0});
    card->setBackgroundColor(alertPanelColor());
    card->layer()->setCornerRadius(alert ? 14 : 13);
    card->setClipsToBounds(true);
    CGFloat y = 0;
    bool anyText = false;
    auto addLabel = [&](const std::optional<std::string>& text, UIFontPtr font, const UIColor& color) {
        if (!text || text->empty()) return;
        y += anyText ? alertTextGap : alertTextTop;
        anyText = true;
        auto label = UILabel::create({alertTextInset, y, width - 2 * alertTextInset, 0});
        label->setText(text);
        label->setNumberOfLines(0);
        label->setTextAlignment(NSTextAlignment::center);
        label->setFont(std::move(font));
        label->setTextColor(color);
        const CGFloat height = label->sizeThatFits({width - 2 * alertTextInset, 0}).height;
        label->setFrame({alertTextInset, y, width - 2 * alertTextInset, height});
        card->addSubview(label);
        y += height;
    };
    // A sheet's title and message are quieter than an alert's: its actions are what it offers.
    addLabel(title(), UIFont::systemFontOfSize(alert ? 17 : 13, UIFontWeight::semibold),
             alert ? UIColor::labelColor() : UIColor::secondaryLabelColor());
    addLabel(message_, UIFont::systemFontOfSize(13), alert ? UIColor::labelColor() : UIColor::secondaryLabelColor());
    if (anyText) y += textFields_.empty() ? alertTextBottom : alertFieldGap;
    for (const auto& field : textFields_) {
        field->setFrame({alertTextInset, y, width - 2 * alertTextInset, alertFieldHeight});
        card->addSubview(field);
        y += alertFieldHeight + alertFieldGap;
    }
    if (!textFields_.empty()) y += alertTextBottom - alertFieldGap;
    auto self = std::static_pointer_cast<UIAlertController>(sharedController());
    // The cancel action goes last, as the platform lays it out.
    std::vector<std::shared_ptr<UIAlertAction>> ordered;
    for (const auto& action : actions_) {
        if (action->style() != UIAlertActionStyle::cancel) ordered.push_back(action);
    }
    if (auto cancel = cancelAction()) ordered.push_back(cancel);
    // An alert with exactly two actions shows them side by side, the cancel action leading.
    const bool sideBySide = alert && ordered.size() == 2;
    if (sideBySide && ordered[1]->style() == UIAlertActionStyle::cancel) std::swap(ordered[0], ordered[1]);
    // The preferred action is the bold one; without one, the cancel action is.
    const auto emphasised = preferredAction_ ? preferredAction_ : cancelAction();
    const CGFloat hairline = 1 / std::max<CGFloat>(1, UIScreen::mainScreen().scale());
    auto addHairline = [&](CGRect frame) {
        auto line = UIView::create(frame);
        line->setBackgroundColor(UIColor::separatorColor());
        line->setUserInteractionEnabled(false);
        card->addSubview(line);
    };
    for (std::size_t index = 0; index < ordered.size(); ++index) {
        const auto& action = ordered[index];
        CGRect frame{0, y, width, alertButtonHeight};
        if (sideBySide) frame = {index == 0 ? 0 : width / 2, y, width / 2, alertButtonHeight};
        if (y > 0 && (!sideBySide || index == 0)) addHairline({0, y, width, hairline});
        if (sideBySide && index == 1) addHairline({width / 2, y, hairline, alertButtonHeight});
        auto button = UIButton::create(frame);
        button->setTitle(action->title(), UIControlStateNormal);
        UIColor color =
            action->style() == UIAlertActionStyle::destructive ? UIColor::systemRedColor() : UIColor::systemBlueColor();
        button->setTitleColor(action->titleTextColor().value_or(color), UIControlStateNormal);
        button->titleLabel()->setFont(
            UIFont::systemFontOfSize(17, action == emphasised ? UIFontWeight::semibold : UIFontWeight::regular));
        button->setEnabled(action->isEnabled());
        button->addTarget(self, selector<&UIAlertController::actionButtonTapped>("actionButtonTapped:"),
                          UIControlEventTouchUpInside);
        action->button_ = button;
        card->addSubview(button);
        // A checked action shows its check mark at the trailing edge and reads as selected.
        if (action->isChecked()) {
            constexpr CGFloat markSide = 20;
            auto mark = UIImageView::create(UIImage::systemName("checkmark"));
            mark->setFrame({frame.maxX() - alertTextInset - markSide, frame.minY() + (frame.height() - markSide) / 2,
                            markSide, markSide});
            mark->setContentMode(UIViewContentMode::scaleAspectFit);
            mark->setTintColor(action->titleTextColor().value_or(color));
            mark->setUserInteractionEnabled(false);
            card->addSubview(mark);
            button->setAccessibilityTraits(UIAccessibilityTraitButton | UIAccessibilityTraitSelected);
        }
        if (!sideBySide || index == 1) y += alertButtonHeight;
    }
    if (inPopover) {
        if (preferredContentSize().width <= 0) setPreferredContentSize({width, y});
        root->setFrame({0, 0, width, y});
        root->setBackgroundColor(std::nullopt);
        card->setFrame(root->bounds());
        card->layer()->setCornerRadius(UIPopoverPresentationController::bubbleCornerRadius);
        card->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        root->addSubview(card);
        setView(root);
        return;
    }
    card->setFrame(
        {(screen.width() - width) / 2, alert ? (screen.height() - y) / 2 : screen.height() - y - 42, width, y});
    card->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                              UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    root->addSubview(card);
    setView(root);
}

std::shared_ptr<UIButton> UIAlertController::buttonForAction(const UIAlertAction& action) const {
    return action.button_.lock();
}

void UIAlertController::actionButtonTapped(UIButton* button) {
    for (const auto& action : actions_) {
        if (action->button_.lock().get() == button) {
            tapAction(action);
            return;
        }
    }
}

bool UIAlertController::tapActionWithTitle(const std::string& title) {
    for (const auto& action : actions_) {
        if (action->title() == title) {
            tapAction(action);
            return true;
        }
    }
    return false;
}

void UIAlertController::tapAction(const std::shared_ptr<UIAlertAction>& action) {
    foundation::dispatchPreconditionOnMain("UIAlertController.tapAction");
    if (!action || !action->isEnabled() || dismissing_) return;
    if (std::find(actions_.begin(), actions_.end(), action) == actions_.end()) return;
    if (!presentingViewController() || isBeingPresented()) return;
    dismissing_ = true;
    auto self = std::static_pointer_cast<UIAlertController>(sharedController());
    // The handler runs once the alert has gone, so it can present what comes next.
    dismiss(true, [self, action] {
        if (action->handler()) action->handler()(*action);
        self->dismissing_ = false;
    });
}

// ---- the activity sheet ----

UIActivityViewController::UIActivityViewController(std::vector<foundation::Value> activityItems,
                                                   std::vector<UIActivity> applicationActivities)
    : items_(std::move(activityItems)), applicationActivities_(std::move(applicationActivities)) {
    setModalPresentationStyle(UIModalPresentationStyle::pageSheet);
}

std::vector<UIActivity> UIActivityViewController::availableActivities() const {
    std::vector<UIActivity> all;
    all.push_back({std::string(UIActivityTypeCopyToPasteboard), system_texts::copy(),
                   [](const std::vector<foundation::Value>& items) {
                       std::vector<std::string> strings;
                       for (const auto& item : items) {
                           if (const auto* s = item.asString()) strings.push_back(*s);
                       }
                       if (strings.empty()) return false;
                       UIPasteboard::generalPasteboard().setStrings(std::move(strings));
                       return true;
                   }});
    for (const auto& activity : applicationActivities_) all.push_back(activity);
    std::erase_if(all, [&](const UIActivity& a) {
        return std::find(excluded_.begin(), excluded_.end(), a.activityType) != excluded_.end();
    });
    return all;
}

void UIActivityViewController::setValueForKey(const std::any& value, const std::string& key) {
    if (key == "subject") {
        if (const auto* s = std::any_cast<std::string>(&value)) {
            subject_ = *s;
        } else {
            subject_.reset();
        }
        return;
    }
    raiseUndefinedAlertKey("UIActivityViewController", key);
}

void UIActivityViewController::loadView() {
    constexpr CGFloat margin = 16, rowHeight = 44, rowPitch = 52, popoverWidth = 320;
    const auto activities = availableActivities();
    const CGFloat contentHeight = 2 * margin + static_cast<CGFloat>(activities.size()) * rowPitch + rowHeight;
    // A popover is as wide as a sheet of actions needs, not the screen; the rows follow whatever
    // width the presentation gives the view.
    if (preferredContentSize().width <= 0) setPreferredContentSize({popoverWidth, contentHeight});
    auto root = UIView::create(UIScreen::mainScreen().bounds());
    root->setBackgroundColor(UIColor::systemBackgroundColor());
    root->setAccessibilityViewIsModal(true);
    auto self = std::static_pointer_cast<UIActivityViewController>(sharedController());
    auto addRow = [&](const std::string& title, std::optional<std::string> type, CGFloat y) {
        // System buttons: titles in the tint, legible on the sheet in either appearance.
        auto button = UIButton::buttonWithType(UIButtonType::system);
        button->setFrame({margin, y, root->bounds().width() - 2 * margin, rowHeight});
        button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        button->setTitle(title, UIControlStateNormal);
        if (type) button->setAccessibilityIdentifier(*type);
        button->addTarget(self, selector<&UIActivityViewController::actionButtonTapped>("actionButtonTapped:"),
                          UIControlEventTouchUpInside);
        root->addSubview(button);
        return button;
    };
    CGFloat y = margin;
    for (const auto& activity : activities) {
        addRow(activity.activityTitle, activity.activityType, y);
        y += rowPitch;
    }
    auto close = addRow(system_texts::cancel(), std::nullopt, y);
    if (auto label = close->titleLabel())
        label->setFont(UIFont::boldSystemFontOfSize(label->font() ? label->font()->pointSize() : 17));
    setView(root);
}

void UIActivityViewController::actionButtonTapped(UIButton* button) {
    if (!button) return;
    if (auto type = button->accessibilityIdentifier()) {
        chooseActivity(*type);
    } else {
        cancel();
    }
}

bool UIActivityViewController::chooseActivity(const std::string& activityType) {
    if (finishing_) return false;
    for (const auto& activity : availableActivities()) {
        if (activity.activityType != activityType) continue;
        bool completed = activity.perform ? activity.perform(items_) : true;
        finish(activityType, completed);
        return true;
    }
    return false;
}

void UIActivityViewController::cancel() {
    if (!finishing_) finish(std::nullopt, false);
}

void UIActivityViewController::finish(std::optional<std::string> type, bool completed) {
    finishing_ = true;
    auto self = std::static_pointer_cast<UIActivityViewController>(sharedController());
    auto report = [self, type, completed] {
        self->finishing_ = false;
        if (self->completion_) self->completion_(type, completed, {}, nullptr);
    };
    if (presentingViewController()) {
        dismiss(true, report);
    } else {
        report();
    }
}

}  // namespace uikit
