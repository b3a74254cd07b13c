#pragma once
// A stack view lines up its arranged subviews along an axis. Each takes its
// intrinsic size (else its current size) along the axis, within the required
// size constraints it holds itself; with "fill" the space left over goes to
// the view that hugs least (the last of equals), or is taken from the one
// that resists compression least, passing over views whose required size
// constraints fix them. Hidden views take no space, and showing or hiding one
// lays the stack out again. Arranging happens in layoutSubviews; adding an arranged view that is
// already arranged moves it to the end.

#include <optional>
#include <vector>

#include "Platform/UIKit/UIView.hpp"

namespace uikit {

enum class UIStackViewDistribution : long { fill, fillEqually, fillProportionally, equalSpacing, equalCentering };
enum class UIStackViewAlignment : long {
    fill,
    leading,
    top = leading,
    firstBaseline,
    center,
    trailing,
    bottom = trailing,
    lastBaseline
};

class UIStackView : public UIView {
public:
    UIStackView() : UIStackView(CGRect{}) {}
    explicit UIStackView(CGRect frame);
    /// A stack view arranging `arranged`, in order.
    static std::shared_ptr<UIStackView> create(const std::vector<UIViewPtr>& arranged = {});

    const std::vector<UIViewPtr>& arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(const UIViewPtr& view);
    void insertArrangedSubview(const UIViewPtr& view, std::size_t index);
    /// Stops arranging the view; it stays a subview, as on the platform.
    void removeArrangedSubview(const UIViewPtr& view);

    UILayoutConstraintAxis axis() const { return axis_; }
    void setAxis(UILayoutConstraintAxis axis);
    UIStackViewDistribution distribution() const { return distribution_; }
    void setDistribution(UIStackViewDistribution distribution);
    UIStackViewAlignment alignment() const { return alignment_; }
    void setAlignment(UIStackViewAlignment alignment);
    CGFloat spacing() const { return spacing_; }
    void setSpacing(CGFloat spacing);
    bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
    void setLayoutMarginsRelativeArrangement(bool relative);

    void layoutSubviews() override;
    CGSize intrinsicContentSize() const override;
    /// A vertical stack that fills across measures its views at its width (less its margins).
    CGSize intrinsicContentSizeForWidth(CGFloat width) const override;
    CGSize sizeThatFits(CGSize) const override { return intrinsicContentSize(); }
    void willRemoveSubview(const UIViewPtr& view) override;

private:
    friend class UIView;
    /// Showing or hiding an arranged view changes what the stack holds: it sizes and arranges anew.
    void arrangedSubviewVisibilityDidChange(const UIView& view);
    void subviewHiddenDidChange(const UIView& view) override { arrangedSubviewVisibilityDidChange(view); }
    /// The view's size along and across, its height measured at `width` when given.
    CGSize naturalSize(const UIView& view, std::optional<CGFloat> width = std::nullopt) const;
    std::optional<CGFloat> arrangedWidth(CGFloat stackWidth) const;
    std::vector<UIViewPtr> visibleArranged() const;

    std::vector<UIViewPtr> arranged_;
    UILayoutConstraintAxis axis_ = UILayoutConstraintAxis::horizontal;
    UIStackViewDistribution distribution_ = UIStackViewDistribution::fill;
    UIStackViewAlignment alignment_ = UIStackViewAlignment::fill;
    CGFloat spacing_ = 0;
    bool marginsRelative_ = false;
};

}  // namespace uikit
