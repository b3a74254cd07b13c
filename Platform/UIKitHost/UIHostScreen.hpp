#pragma once
// The visible interface as text, built from the screen driver's snapshot of
// the key window: from the top-most modal down (an alert or sheet in a box),
// headings and labels as text, images as `(image "Label")`, interactive
// elements numbered for the commands: buttons and links as `[n Title]`, fields
// as `[n field "Label" = "value"]`, switches and toggles as
// `[n switch "Label" on]`, picker wheels as `[n wheel "Label" = "value"]`,
// segments with their state, a list's headers, rows and footers under
// `[n list]  rows a–b of N`, the pages of a paging view under `[n pages]`, the
// tab bar with badges, and the keyboard while it shows.
//
// The tree is in reading order: top to bottom, and leading to trailing along
// a line, whatever order the views were added or reused in; a list's, row's
// or page's elements stay together under it. What a person cannot reach is
// left out: elements covered by a bar, an opaque view or the keyboard.
// Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/UIScreenDriver.hpp"

namespace uikit {
class UIScrollView;
class UITabBar;
}  // namespace uikit

namespace uikithost {

/// What a number of the printed tree stands for.
struct UIHostTarget {
    enum class Kind { element, row, list, pages, tab };
    Kind kind = Kind::element;
    /// The element to act on (for a row, the cell; for a list or pages, the scroll view).
    uikit::UIScreenElement element;
    /// The scroll view around the element, if any.
    std::weak_ptr<uikit::UIScrollView> scrollView;
    bool isTextInput = false;
    /// What the tree shows inside its brackets after the number ("field \"Note\" = \"\"").
    std::string shownText;
};

class UIHostScreen {
public:
    /// The key window as it shows now; an empty screen without one.
    static UIHostScreen capture(const std::shared_ptr<uikit::UIWindow>& window = nullptr);

    /// The tree, one line per row of text, ending in a newline.
    const std::string& text() const { return text_; }
    /// The element numbered `number` (from 1).
    const UIHostTarget* target(std::size_t number) const;
    std::size_t targetCount() const { return targets_.size(); }
    /// The numbers (from 1) of the elements labelled exactly `label`, or, for those without a label, whose
    /// text in the tree is exactly `label`.
    std::vector<std::size_t> targetsLabelled(std::string_view label) const;
    /// A point of the element that a touch reaches (the centre unless a bar,
    /// another view or the keyboard covers it there); none when it is covered everywhere.
    static std::optional<uikit::CGPoint> reachablePoint(const uikit::UIScreenElement& element,
                                                        const std::shared_ptr<uikit::UIWindow>& window);
    /// The part of `frame` (window coordinates) a person reaches: inside the window and above the keyboard.
    static uikit::CGRect unobscuredFrame(uikit::CGRect frame, const std::shared_ptr<uikit::UIWindow>& window);
    /// The tab bar shown, if any.
    std::shared_ptr<uikit::UITabBar> tabBar() const { return tabBar_.lock(); }

private:
    std::string text_;
    std::vector<UIHostTarget> targets_;
    std::weak_ptr<uikit::UITabBar> tabBar_;
};

}  // namespace uikithost
