#pragma once
// Buttons: a control with a title label and an image view, whose title,
// attributed title, title colour, image and background image are set per
// control state. A state without its own value shows the normal state's.
// Subviews are made on first use (a view cannot add subviews before it is
// owned by a shared_ptr), so titleLabel() and imageView() answer views that
// are already in place. The title label shrinks by its own rules
// (adjustsFontSizeToFitWidth and minimumScaleFactor) when the title is wider
// than the room the image and the insets leave.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/UIAppearance.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"

namespace uikit {

enum class UIButtonType : long {
    custom = 0,
    system = 1,
    detailDisclosure = 2,
    infoLight = 3,
    infoDark = 4,
    contactAdd = 5,
    close = 7,
};

class UIButton : public UIControl {
public:
    /// What buttons set as a toolbar's items start with.
    static UIButtonInToolbarAppearanceProxy& appearanceWhenContainedInToolbar();
    UIButton() : UIButton(CGRect{}) {}
    /// A custom button.
    explicit UIButton(CGRect frame);
    explicit UIButton(UIButtonType type);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type) { return std::make_shared<UIButton>(type); }
    static std::shared_ptr<UIButton> create(CGRect frame = {}) { return std::make_shared<UIButton>(frame); }

    UIButtonType buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    std::optional<std::string> currentTitle() const;
    void setTitleColor(std::optional<UIColor> color, unsigned state);
    /// The colour set for the state (falling back as titles do), else the type's: white for
    /// custom buttons; for system ones the tint, faded while highlighted, grey while disabled.
    std::optional<UIColor> titleColorForState(unsigned state) const;
    /// The colour drawn now; a disabled system button dims a colour borrowed from another state.
    UIColor currentTitleColor() const;
    void setImage(UIImagePtr image, unsigned state);
    UIImagePtr imageForState(unsigned state) const;
    UIImagePtr currentImage() const;
    void setBackgroundImage(UIImagePtr image, unsigned state);
    UIImagePtr backgroundImageForState(unsigned state) const;
    UIImagePtr currentBackgroundImage() const;
    void setAttributedTitle(std::optional<foundation::NSAttributedString> title, unsigned state);
    std::optional<foundation::NSAttributedString> attributedTitleForState(unsigned state) const;
    std::optional<foundation::NSAttributedString> currentAttributedTitle() const;

    const std::shared_ptr<UILabel>& titleLabel() const;
    const std::shared_ptr<UIImageView>& imageView() const;

    UIEdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(UIEdgeInsets insets);
    UIEdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(UIEdgeInsets insets);
    UIEdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(UIEdgeInsets insets);
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }

    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void tintColorDidChange() override;

    std::optional<std::string> accessibilityLabel() const override;
    unsigned long long accessibilityTraits() const override;

protected:
    void stateDidChange() override;

private:
    struct TitleRow {
        CGFloat y = 0;
        CGFloat height = 0;
    };
    void layoutRightToLeft(const CGRect& content, CGSize image, CGSize title, TitleRow titleRow, CGFloat imageY);

    template <class T>
    static const T* valueForState(const std::map<unsigned, T>& values, unsigned state);
    void ensureSubviews() const;
    void refreshContent();
    CGSize titleSize() const;
    CGSize imageSize() const;

    UIButtonType type_ = UIButtonType::custom;
    std::map<unsigned, std::optional<std::string>> titles_;
    std::map<unsigned, std::optional<UIColor>> titleColors_;
    std::map<unsigned, UIImagePtr> images_;
    std::map<unsigned, UIImagePtr> backgroundImages_;
    std::map<unsigned, std::optional<foundation::NSAttributedString>> attributedTitles_;
    mutable std::shared_ptr<UILabel> titleLabel_;
    mutable std::shared_ptr<UIImageView> imageView_;
    mutable std::shared_ptr<UIImageView> backgroundView_;
    UIEdgeInsets contentInsets_{};
    UIEdgeInsets titleInsets_{};
    UIEdgeInsets imageInsets_{};
    bool adjustsImageWhenHighlighted_ = true;
};

}  // namespace uikit
