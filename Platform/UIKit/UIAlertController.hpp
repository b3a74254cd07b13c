#pragma once
// Alerts and action sheets: presented controllers (modal, over everything,
// fading in and out in UIKitTimings::alert). A tap on an enabled action
// dismisses the alert, and the action's handler runs once the dismissal has
// ended, so it can present another controller; disabled actions ignore taps.
// A second cancel action raises NSInternalInconsistencyException.
//
// The activity sheet offers its activities as actions and reports through
// its completion which one ran (or that it was cancelled).

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace uikit {

class UITextField;
class UIButton;

enum class UIAlertControllerStyle : long { actionSheet = 0, alert = 1 };
enum class UIAlertActionStyle : long { defaultStyle = 0, cancel = 1, destructive = 2 };

class UIAlertAction : public foundation::NSObject, public std::enable_shared_from_this<UIAlertAction> {
public:
    using Handler = std::function<void(UIAlertAction&)>;

    UIAlertAction(std::optional<std::string> title, UIAlertActionStyle style, Handler handler);
    static std::shared_ptr<UIAlertAction> actionWithTitle(std::optional<std::string> title, UIAlertActionStyle style,
                                                          Handler handler = nullptr);

    const std::optional<std::string>& title() const { return title_; }
    UIAlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    /// The keys the platform's alert reads by key-value coding: "titleTextColor" (a UIColor)
    /// and "checked" (a bool). Other keys raise NSUndefinedKeyException.
    void setValueForKey(const std::any& value, const std::string& key);
    std::any valueForKey(const std::string& key) const;
    const std::optional<UIColor>& titleTextColor() const { return titleTextColor_; }
    bool isChecked() const { return checked_; }

    const Handler& handler() const { return handler_; }

private:
    friend class UIAlertController;
    std::optional<std::string> title_;
    UIAlertActionStyle style_;
    Handler handler_;
    bool enabled_ = true;
    std::optional<UIColor> titleTextColor_;
    bool checked_ = false;
    std::weak_ptr<UIButton> button_;
};

class UIAlertController : public UIViewController {
public:
    UIAlertController(std::optional<std::string> title, std::optional<std::string> message,
                      UIAlertControllerStyle preferredStyle);
    ~UIAlertController() override;
    static std::shared_ptr<UIAlertController> alertControllerWithTitle(std::optional<std::string> title,
                                                                       std::optional<std::string> message,
                                                                       UIAlertControllerStyle preferredStyle);

    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
    UIAlertControllerStyle preferredStyle() const { return style_; }

    void addAction(const std::shared_ptr<UIAlertAction>& action);
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return actions_; }
    /// The action shown in bold and run by the return key; it must be one of the actions.
    const std::shared_ptr<UIAlertAction>& preferredAction() const { return preferredAction_; }
    void setPreferredAction(std::shared_ptr<UIAlertAction> action);

    /// Alerts only (an action sheet raises NSInternalInconsistencyException).
    void addTextFieldWithConfigurationHandler(std::function<void(UITextField&)> configurationHandler = nullptr);
    const std::vector<std::shared_ptr<UITextField>>& textFields() const { return textFields_; }

    /// A user's tap on the action (the screen driver's path): ignored when disabled, or when
    /// the alert is not on screen or already going.
    void tapAction(const std::shared_ptr<UIAlertAction>& action);
    /// Taps the action with this title; false when there is none.
    bool tapActionWithTitle(const std::string& title);
    /// The action a tap outside an action sheet runs: its cancel action.
    std::shared_ptr<UIAlertAction> cancelAction() const;

    void loadView() override;

    /// The button of an action once the view is loaded.
    std::shared_ptr<UIButton> buttonForAction(const UIAlertAction& action) const;
    /// The button's action target.
    void actionButtonTapped(UIButton* button);

private:
    std::optional<std::string> message_;
    UIAlertControllerStyle style_;
    std::vector<std::shared_ptr<UIAlertAction>> actions_;
    std::shared_ptr<UIAlertAction> preferredAction_;
    std::vector<std::shared_ptr<UITextField>> textFields_;
    std::shared_ptr<UIViewControllerTransitioningDelegate> transitions_;
    bool dismissing_ = false;
};

/// What an activity sheet offers and runs.
struct UIActivity {
    std::string activityType;
    std::string activityTitle;
    /// Runs the activity with the items; answers whether it completed.
    std::function<bool(const std::vector<foundation::Value>&)> perform;
};

inline constexpr std::string_view UIActivityTypeCopyToPasteboard = "com.apple.UIKit.activity.CopyToPasteboard";
inline constexpr std::string_view UIActivityTypeMail = "com.apple.UIKit.activity.Mail";
inline constexpr std::string_view UIActivityTypeMessage = "com.apple.UIKit.activity.Message";

class UIActivityViewController : public UIViewController {
public:
    /// (activity type or none, completed, returned items, error)
    using CompletionWithItemsHandler =
        std::function<void(std::optional<std::string> activityType, bool completed,
                           const std::vector<foundation::Value>& returnedItems, const foundation::ErrorPtr& error)>;

    UIActivityViewController(std::vector<foundation::Value> activityItems,
                             std::vector<UIActivity> applicationActivities);

    const std::vector<foundation::Value>& activityItems() const { return items_; }
    /// The activities offered: the built-in copy, then the application's, less the excluded types.
    std::vector<UIActivity> availableActivities() const;
    const std::vector<std::string>& excludedActivityTypes() const { return excluded_; }
    void setExcludedActivityTypes(std::vector<std::string> types) { excluded_ = std::move(types); }
    const CompletionWithItemsHandler& completionWithItemsHandler() const { return completion_; }
    void setCompletionWithItemsHandler(CompletionWithItemsHandler handler) { completion_ = std::move(handler); }
    /// The "subject" an activity such as mail uses (the platform asks the items' source for it).
    const std::optional<std::string>& subject() const { return subject_; }
    void setValueForKey(const std::any& value, const std::string& key);

    /// A user's choice of an activity by type: runs it, dismisses, then the completion.
    bool chooseActivity(const std::string& activityType);
    /// The user closes the sheet: the completion hears no activity, not completed.
    void cancel();

    void loadView() override;
    void actionButtonTapped(UIButton* button);

private:
    void finish(std::optional<std::string> type, bool completed);
    std::vector<foundation::Value> items_;
    std::vector<UIActivity> applicationActivities_;
    std::vector<std::string> excluded_;
    CompletionWithItemsHandler completion_;
    std::optional<std::string> subject_;
    bool finishing_ = false;
};

}  // namespace uikit
