#pragma once
// Windows: the roots of view trees. The visible windows are held strongly
// (in the order they became visible); the first key window is the key
// window. A window's safe-area insets and status-bar size default to the
// phone screen's (47 points at the top, 34 at the bottom, on an 844-point
// tall screen) and can be set by the host or a test.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIViewHostInternal.hpp"

namespace uikit {

class UIViewController;

class UIWindow : public UIView, private detail::UIWindowHost {
public:
    UIWindow();
    explicit UIWindow(CGRect frame);
    ~UIWindow() override;

    static std::shared_ptr<UIWindow> create(std::optional<CGRect> frame = {});

    /// Shows the window and makes it key (the previous key window resigns).
    void makeKeyAndVisible();
    void makeKeyWindow();
    /// Tells the window's views and controllers whose traits now differ (the
    /// screen rotated, the system appearance changed).
    void traitEnvironmentDidChange() { propagateTraitChange(); }
    bool isKeyWindow() const;
    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow() {}
    CGFloat windowLevel() const { return windowLevel_; }
    void setWindowLevel(CGFloat level) { windowLevel_ = level; }

    /// The slot for the root controller; controllers fill in what it shows.
    const std::shared_ptr<UIViewController>& rootViewController() const { return rootViewController_; }
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    UIEdgeInsets safeAreaInsets() const override;
    void setSafeAreaInsets(std::optional<UIEdgeInsets> insets);
    /// The status bar: the window's width by the top inset.
    CGRect statusBarFrame() const;

    /// The first visible key window.
    static std::shared_ptr<UIWindow> keyWindow();
    /// The visible windows, in the order they became visible.
    static std::vector<std::shared_ptr<UIWindow>> visibleWindows();

    /// Shows or hides the window (hidden windows leave the visible list).
    void setWindowHidden(bool hidden);

private:
    friend class UIView;
    std::shared_ptr<UIWindow> hostWindow() const override;
    void setHostHidden(bool hidden) override { setWindowHidden(hidden); }
    CGFloat windowLevel_ = 0;
    std::shared_ptr<UIViewController> rootViewController_;
    std::optional<UIEdgeInsets> safeAreaInsets_;
};

}  // namespace uikit
