#pragma once
// The modal loading overlay: a rounded panel with a white activity indicator
// and one line of text over the screen below, which stays visible. Its view
// comes from the interface file "QMUIVCActivityOverlayViewController" of the
// view-controllers resource bundle. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Function.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace qmuiviewcontrollers {

inline constexpr std::string_view QMUIVCActivityOverlayNibName = "QMUIVCActivityOverlayViewController";

class QMUIVCActivityOverlayViewController : public uikit::UIViewController {
public:
    /// The overlay from its interface file with `info` set; null when the resource bundle is missing.
    static std::shared_ptr<QMUIVCActivityOverlayViewController> createWithInfo(std::optional<std::string> info);

    /// Over full screen with a cross-dissolve.
    QMUIVCActivityOverlayViewController(std::optional<std::string> nibName, std::shared_ptr<foundation::Bundle> bundle);

    void viewDidLoad() override;
    unsigned long supportedInterfaceOrientations() const override;

    /// The presenter dismisses the overlay, animated.
    void dismissViewController();
    void close() { close(nullptr); }
    /// A tenth of a second later, if the overlay still exists, its presenter dismisses it
    /// animated and then runs the completion. The overlay is held weakly meanwhile.
    void close(foundation::UniqueFunction<void()> completion);
    /// The target of the delayed close: runs the block.
    void performDelayed(foundation::UniqueFunction<void()> block);

    const std::optional<std::string>& info() const { return info_; }
    void setInfo(std::optional<std::string> info) { info_ = std::move(info); }

    // Outlets.
    std::weak_ptr<uikit::UIView> backgroundView;
    std::shared_ptr<uikit::UILabel> infoLabel;
    std::shared_ptr<uikit::UIActivityIndicatorView> activityIndicatorView;

private:
    std::optional<std::string> info_;
};

}  // namespace qmuiviewcontrollers
