#pragma once
// What screens share on top of the platform's controllers: embedding a child,
// the loading overlay, a left done button, a push with completion, the opaque
// bar appearance, the done toolbar of text fields and the result-list state
// handed to the map.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace qmuiviewcontrollers {
class QMUIVCActivityOverlayViewController;
}
namespace quelmodal {
class QMDESearchParameter;
class QMDTResultPage;
}  // namespace quelmodal

namespace quelmoapp {

/// Adds the child's view to `container` (the controller's own view when null), pinned to its edges.
void embed(uikit::UIViewController& parent, const uikit::UIViewControllerPtr& child,
           const uikit::UIViewPtr& container = nullptr);

/// Presents the shared loading overlay animated; the handler gets it once shown. Nothing when none is made.
void presentActivityOverlay(
    uikit::UIViewController& controller, const std::string& title,
    std::function<void(const std::shared_ptr<qmuiviewcontrollers::QMUIVCActivityOverlayViewController>&)> loadHandler);

/// A button that runs its callback on touch-up-inside while one is set.
class QMABlockButton : public uikit::UIButton {
public:
    using UIButton::UIButton;
    const std::function<void(QMABlockButton&)>& didTouchUpInside() const { return didTouchUpInside_; }
    void setDidTouchUpInside(std::function<void(QMABlockButton&)> callback);
    void touchUpInsideHandler();

private:
    std::function<void(QMABlockButton&)> didTouchUpInside_;
};

/// Adopted by screens that get a left done button.
struct DismissableWithLeftBarButtonItem {};

/// The left bar button titled "button.cancel" that runs `doneAction`.
template <class Controller>
requires std::is_base_of_v<DismissableWithLeftBarButtonItem, Controller> &&
    std::is_base_of_v<uikit::UIViewController, Controller>
void addDoneLeftBarButtonItem(Controller& controller, std::function<void()> doneAction);
void addDoneLeftBarButtonItemToController(uikit::UIViewController& controller, std::function<void()> doneAction);

template <class Controller>
requires std::is_base_of_v<DismissableWithLeftBarButtonItem, Controller> &&
    std::is_base_of_v<uikit::UIViewController, Controller>
void addDoneLeftBarButtonItem(Controller& controller, std::function<void()> doneAction) {
    addDoneLeftBarButtonItemToController(controller, std::move(doneAction));
}

/// A navigation controller whose status bar follows its top screen.
class QMNavigationController : public uikit::UINavigationController {
public:
    using UINavigationController::UINavigationController;
    uikit::UIViewControllerPtr childForStatusBarStyle() const override { return topViewController(); }
};

/// Pushes inside a transaction whose completion is `completion`.
void pushViewController(uikit::UINavigationController& navigation, const uikit::UIViewControllerPtr& controller,
                        bool animated, std::function<void()> completion);

/// Adopted by screens with the uniform opaque white bar.
struct UIViewControllerAppearenceAdjustable {};
/// Opaque white on this controller's bar; with a font also the process-wide bar appearance.
void adjustAppearence(uikit::UIViewController& controller, const uikit::UIFontPtr& font);
/// The map search screen's bar, with the caption-1 brand font.
void adjustAppearenceBar(uikit::UIViewController& controller);

/// Setting true installs a fresh toolbar with a done button that ends editing; false does nothing.
void setDoneAccessory(uikit::UITextField& textField, bool doneAccessory);

/// A result list's state handed to the map.
class QMAResultScreenState {
public:
    QMAResultScreenState(std::shared_ptr<quelmodal::QMDESearchParameter> searchParameter,
                         std::shared_ptr<quelmodal::QMDTResultPage> resultPage,
                         std::optional<std::vector<std::any>> items)
        : searchParameter_(std::move(searchParameter)), resultPage_(std::move(resultPage)), items_(std::move(items)) {}
    const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParameter() const { return searchParameter_; }
    const std::shared_ptr<quelmodal::QMDTResultPage>& resultPage() const { return resultPage_; }
    const std::optional<std::vector<std::any>>& items() const { return items_; }
    void setItems(std::optional<std::vector<std::any>> items) { items_ = std::move(items); }
    /// Appends a non-empty list; a state without items keeps none.
    void addItems(const std::optional<std::vector<std::any>>& items);

private:
    std::shared_ptr<quelmodal::QMDESearchParameter> searchParameter_;
    std::shared_ptr<quelmodal::QMDTResultPage> resultPage_;
    std::optional<std::vector<std::any>> items_;
};

}  // namespace quelmoapp
