/*
 * Declares three independent view types that give typed access to their labels, icons and buttons.
 * They hold these parts weakly, so whoever fills a block must also keep the parts alive, usually
 * by adding them as subviews. The terms-and-privacy block also stores two addresses, which its
 * actions read at the moment of the tap.
 */
#pragma once
// The header and footer blocks of forms and sections, filled by the form's
// header builder: an annotation, an info annotation, and the terms-and-privacy
// block whose two links open in the in-app browser.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"

namespace qmuiviewcontrollers {

// The setters only record a reference; they do not add the part to the view. A part that nothing
// else owns is destroyed, and its getter then returns null, so check the result before use.
class QMUIVCAnnotationHeaderView : public uikit::UIView {
public:
    using uikit::UIView::UIView;
    std::shared_ptr<uikit::UILabel> label() const { return label_.lock(); }
    void setLabel(const std::shared_ptr<uikit::UILabel>& v) { label_ = v; }
    std::shared_ptr<uikit::UIImageView> iconView() const { return iconView_.lock(); }
    void setIconView(const std::shared_ptr<uikit::UIImageView>& v) { iconView_ = v; }

private:
    std::weak_ptr<uikit::UILabel> label_;
    std::weak_ptr<uikit::UIImageView> iconView_;
};

// Derives from UIView directly, not from QMUIVCAnnotationHeaderView, so code that handles one type
// does not accept the other.
class QMUIVCInfoAnnotationHeaderView : public uikit::UIView {
public:
    using uikit::UIView::UIView;
    std::shared_ptr<uikit::UILabel> infoLabel() const { return infoLabel_.lock(); }
    void setInfoLabel(const std::shared_ptr<uikit::UILabel>& v) { infoLabel_ = v; }
    std::shared_ptr<uikit::UILabel> annotationLabel() const { return annotationLabel_.lock(); }
    void setAnnotationLabel(const std::shared_ptr<uikit::UILabel>& v) { annotationLabel_ = v; }
    std::shared_ptr<uikit::UIImageView> iconView() const { return iconView_.lock(); }
    void setIconView(const std::shared_ptr<uikit::UIImageView>& v) { iconView_ = v; }

private:
    std::weak_ptr<uikit::UILabel> infoLabel_;
    std::weak_ptr<uikit::UILabel> annotationLabel_;
    std::weak_ptr<uikit::UIImageView> iconView_;
};

class QMUIVCPrivacyPolicyHeaderView : public uikit::UIView {
public:
    using uikit::UIView::UIView;
    std::shared_ptr<uikit::UILabel> label() const { return label_.lock(); }
    void setLabel(const std::shared_ptr<uikit::UILabel>& v) { label_ = v; }
    std::shared_ptr<uikit::UIButton> gtcButton() const { return gtcButton_.lock(); }
    // Stores the button without connecting it; gtcAction has to be attached as its target
    // separately.
    void setGtcButton(const std::shared_ptr<uikit::UIButton>& v) { gtcButton_ = v; }
    std::shared_ptr<uikit::UIButton> privacyPolicyButton() const { return privacyPolicyButton_.lock(); }
    void setPrivacyPolicyButton(const std::shared_ptr<uikit::UIButton>& v) { privacyPolicyButton_ = v; }
    const std::optional<foundation::URL>& gtcURL() const { return gtcURL_; }
    // Passing nullopt turns the matching action into a no-op but leaves the button as it is. The
    // same holds for the privacy policy address.
    void setGtcURL(std::optional<foundation::URL> url) { gtcURL_ = std::move(url); }
    const std::optional<foundation::URL>& privacyPolicyURL() const { return privacyPolicyURL_; }
    void setPrivacyPolicyURL(std::optional<foundation::URL> url) { privacyPolicyURL_ = std::move(url); }

    // The sender is ignored: which page opens depends on the action called, so each button must be
    // wired to its own.
    void gtcAction(const std::shared_ptr<foundation::NSObject>& sender);
    void privacyPolicyAction(const std::shared_ptr<foundation::NSObject>& sender);
    /// The in-app browser, full screen with a horizontal flip, on the top-most controller; an
    /// address the browser refuses (not https) gets the invalid-address alert.
    void openURLInWebView(const foundation::URL& url, const std::string& title);

private:
    std::weak_ptr<uikit::UILabel> label_;
    std::weak_ptr<uikit::UIButton> gtcButton_;
    std::weak_ptr<uikit::UIButton> privacyPolicyButton_;
    // Held by value, unlike the weakly held views, so the addresses live as long as the block.
    std::optional<foundation::URL> gtcURL_;
    std::optional<foundation::URL> privacyPolicyURL_;
};

}  // namespace qmuiviewcontrollers
