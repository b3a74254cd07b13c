/*
 * Gives labels and buttons from interface files the brand font, and adds a busy state, dimming and
 * copying by long press. The font is swapped in awakeFromNib, when the file's own font is known
 * and its text style can be carried over. The busy button and the copyable label build their extra
 * parts once, on first need.
 */
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIMenuController.hpp"
#include "Platform/UIKit/UIPasteboard.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMButton.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMLabel.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

/// The brand font in place of the label's text-style font; a font without a
/// text style stays as the interface file set it.
void applyBrandFontToLabel(uikit::UILabel& label, const ScaledFont& scaledFont) {
    if (!label.font()) return;
    auto style = textStyle(*label.font());
    if (!style) return;
    label.setFont(scaledFont.font(*style));
    // The new font is derived from a text style, so it can follow the user's text size while the
    // label is on screen.
    label.setAdjustsFontForContentSizeCategory(true);
}

const ScaledFont& buttonsScaledQMFont() {
    static const ScaledFont font("OpenSans");
    return font;
}

const ScaledFont& labelsScaledQMFont() {
    static const ScaledFont font("OpenSans");
    return font;
}

}  // namespace

void QMButton::awakeFromNib() {
    uikit::UIButton::awakeFromNib();
    applyBrandFontToLabel(*titleLabel(), buttonsScaledQMFont());
}

// Builds the spinner on first use and returns the same one afterwards. It is added as a subview
// before its constraints are activated, since these need both views in one hierarchy.
const std::shared_ptr<uikit::UIActivityIndicatorView>& LoadingQMButton::activityIndicator() {
    if (!activityIndicator_) {
        activityIndicator_ = uikit::UIActivityIndicatorView::create();
        activityIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
        activityIndicator_->setColor(quelmoWhiteCTA());
        addSubview(activityIndicator_);
        uikit::NSLayoutConstraint::activateConstraints({
            activityIndicator_->centerXAnchor().constraintEqualTo(centerXAnchor()),
            activityIndicator_->centerYAnchor().constraintEqualTo(centerYAnchor()),
        });
    }
    return activityIndicator_;
}

void LoadingQMButton::loading(bool isLoading) {
    if (isLoading) {
        setEnabled(false);
        // Saved before the title is emptied, as the other branch puts this text back.
        originalButtonText_ = titleLabel()->text();
        setTitle(std::string(), uikit::UIControlStateNormal);
        activityIndicator()->startAnimating();
    } else {
        setEnabled(true);
        setTitle(originalButtonText_, uikit::UIControlStateNormal);
        activityIndicator()->stopAnimating();
    }
}

void QMAButton::setEnabled(bool enabled) {
    uikit::UIButton::setEnabled(enabled);
    // Both alphas start at 1.0, so disabling dims nothing until a lower value is set; with 0.4 the
    // button goes to 0.4 and returns to 1.0 when enabled.
    setAlpha(isEnabled() ? alphaForEnabledState_ : alphaForDisabledState_);
}

void QMLabel::awakeFromNib() {
    uikit::UILabel::awakeFromNib();
    if (fromInterfaceFile_) applyBrandFontToLabel(*this, labelsScaledQMFont());
}

// Setup is a second step because it needs a shared pointer to the label, which does not exist yet
// inside a constructor.
std::shared_ptr<QMCopyableLabel> QMCopyableLabel::create(uikit::CGRect frame) {
    auto label = std::make_shared<QMCopyableLabel>(frame);
    label->setUpCopying();
    return label;
}

void QMCopyableLabel::awakeFromNib() {
    QMLabel::awakeFromNib();
    setUpCopying();
}

void QMCopyableLabel::setUpCopying() {
    // A second run would add another recognizer to the same label.
    if (copyingSetUp_) return;
    copyingSetUp_ = true;
    // UIKit labels ignore touches by default, and the long press would never arrive.
    setUserInteractionEnabled(true);
    auto self = std::static_pointer_cast<QMCopyableLabel>(sharedView());
    addGestureRecognizer(std::make_shared<uikit::UILongPressGestureRecognizer>(
        self, uikit::selector<&QMCopyableLabel::showCopyMenu>("showCopyMenu:")));
}

bool QMCopyableLabel::canPerformAction(std::string_view action, const std::shared_ptr<foundation::NSObject>&) const {
    return action == uikit::UIResponderStandardEditActionCopy;
}

void QMCopyableLabel::copy(const std::shared_ptr<foundation::NSObject>&) {
    uikit::UIPasteboard::generalPasteboard().setString(text());
    uikit::UIMenuController::sharedMenuController().hideMenu();
}

void QMCopyableLabel::showCopyMenu(const std::shared_ptr<uikit::UILongPressGestureRecognizer>&) {
    // The menu asks the first responder which actions it can perform, so this comes before showing
    // it. A long press reports several states, and the visibility check keeps later ones from
    // opening the menu again.
    becomeFirstResponder();
    auto& menu = uikit::UIMenuController::sharedMenuController();
    if (!menu.isMenuVisible()) menu.showMenuFromView(sharedView(), bounds());
}

}  // namespace quelmoapp
