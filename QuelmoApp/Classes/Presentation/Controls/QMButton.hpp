#pragma once
// Buttons of the interface files: the brand font in place of a text-style
// font, a busy state, and dimming when disabled.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"

namespace quelmoapp {

/// Made from interface files only; the title label's text-style font becomes
/// the brand font of that style when the file has been loaded.
class QMButton : public uikit::UIButton {
public:
    explicit QMButton(uikit::UICoder& coder) : uikit::UIButton(coder.frame()) {}
    void awakeFromNib() override;
};

class LoadingQMButton : public QMButton {
public:
    using QMButton::QMButton;
    /// On: disabled, no title, the indicator turning. Off: enabled, the title back.
    void loading(bool isLoading);
    /// Null until the busy state was first used.
    const std::shared_ptr<uikit::UIActivityIndicatorView>& activityIndicatorIfMade() const {
        return activityIndicator_;
    }

private:
    const std::shared_ptr<uikit::UIActivityIndicatorView>& activityIndicator();
    std::optional<std::string> originalButtonText_;
    std::shared_ptr<uikit::UIActivityIndicatorView> activityIndicator_;
};

/// Dims to alphaForDisabledState when disabled; the alpha changes only when
/// isEnabled is set.
class QMAButton : public uikit::UIButton {
public:
    explicit QMAButton(uikit::UICoder& coder) : uikit::UIButton(coder.frame()) {}
    explicit QMAButton(uikit::CGRect frame = {}) : uikit::UIButton(frame) {}

    double alphaForDisabledState() const { return alphaForDisabledState_; }
    void setAlphaForDisabledState(double alpha) { alphaForDisabledState_ = alpha; }
    void setEnabled(bool enabled) override;

private:
    double alphaForDisabledState_ = 1.0;
    double alphaForEnabledState_ = 1.0;
};

}  // namespace quelmoapp
