#pragma once
// Posting to the assistive reader: a screen change, a layout change or an
// announcement. The reader here is whoever drives the screen (tests, the
// terminal host), so the posts are kept for it to read. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace uikit {

class UIView;

enum class UIAccessibilityNotification { screenChanged, layoutChanged, announcement };

struct UIAccessibilityPost {
    UIAccessibilityNotification notification;
    /// The element the reader moves to (screen and layout changes).
    std::weak_ptr<UIView> element;
    /// The text read out (announcements).
    std::optional<std::string> announcement;
};

/// Moves the reader to `element` (or to the screen's first element when none is given).
void UIAccessibilityPostNotification(UIAccessibilityNotification notification,
                                     const std::shared_ptr<UIView>& element = nullptr);
void UIAccessibilityPostAnnouncement(std::string announcement);

/// The latest posts, oldest first; only the last 64 are kept.
std::vector<UIAccessibilityPost> UIAccessibilityRecentPosts();

}  // namespace uikit
