#include "Platform/UIKit/UIAppearance.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UISlider.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UIToolbar.hpp"

namespace uikit {

// Each proxy is made on first use and kept for the process.

UISliderAppearanceProxy& UISlider::appearance() {
    foundation::dispatchPreconditionOnMain("UISlider.appearance");
    static auto* proxy = new UISliderAppearanceProxy();
    return *proxy;
}

UITableViewAppearanceProxy& UITableView::appearance() {
    foundation::dispatchPreconditionOnMain("UITableView.appearance");
    static auto* proxy = new UITableViewAppearanceProxy();
    return *proxy;
}

UIScrollViewAppearanceProxy& UIScrollView::appearance() {
    foundation::dispatchPreconditionOnMain("UIScrollView.appearance");
    static auto* proxy = new UIScrollViewAppearanceProxy();
    return *proxy;
}

UIToolbarAppearanceProxy& UIToolbar::appearance() {
    foundation::dispatchPreconditionOnMain("UIToolbar.appearance");
    static auto* proxy = new UIToolbarAppearanceProxy();
    return *proxy;
}

UIButtonInToolbarAppearanceProxy& UIButton::appearanceWhenContainedInToolbar() {
    foundation::dispatchPreconditionOnMain("UIButton.appearanceWhenContainedInToolbar");
    static auto* proxy = new UIButtonInToolbarAppearanceProxy();
    return *proxy;
}

UITableViewCellAppearanceProxy& UITableViewCell::appearance() {
    foundation::dispatchPreconditionOnMain("UITableViewCell.appearance");
    static auto* proxy = new UITableViewCellAppearanceProxy();
    return *proxy;
}

UIActivityIndicatorViewAppearanceProxy& UIActivityIndicatorView::appearance() {
    foundation::dispatchPreconditionOnMain("UIActivityIndicatorView.appearance");
    static auto* proxy = new UIActivityIndicatorViewAppearanceProxy();
    return *proxy;
}

UISwitchAppearanceProxy& UISwitch::appearance() {
    foundation::dispatchPreconditionOnMain("UISwitch.appearance");
    static auto* proxy = new UISwitchAppearanceProxy();
    return *proxy;
}

}  // namespace uikit
