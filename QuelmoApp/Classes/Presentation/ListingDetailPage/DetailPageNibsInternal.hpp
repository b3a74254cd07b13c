#pragma once
// Small builders shared by the layouts of the detail page's cells.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace quelmoapp::detailpagenibs {

inline constexpr uikit::CGFloat nibWidth = 375;
inline constexpr uikit::CGFloat margin = 16;

/// A label in the text style and colour, wrapping; its text localized from `key` when given.
std::shared_ptr<uikit::UILabel> label(uikit::UIFontTextStyle style, const uikit::UIColor& color,
                                      std::optional<std::string> key = std::nullopt);
/// A stack along `axis` with the arranged views.
std::shared_ptr<uikit::UIStackView> stack(uikit::UILayoutConstraintAxis axis, uikit::CGFloat spacing,
                                          std::initializer_list<uikit::UIViewPtr> views);
/// `view` inside `container`, at `insets` from its edges, giving the container its height.
void pin(const uikit::UIViewPtr& view, const uikit::UIViewPtr& container, uikit::UIEdgeInsets insets);
/// An image view of `size` showing the named image.
std::shared_ptr<uikit::UIImageView> icon(const std::string& imageName, uikit::CGFloat size);

}  // namespace quelmoapp::detailpagenibs
