#include "Platform/UIKit/UIAccessibility.hpp"

#include <deque>

#include "Platform/Foundation/MainThread.hpp"

namespace uikit {

namespace {

constexpr std::size_t keptAccessibilityPosts = 64;

std::deque<UIAccessibilityPost>& accessibilityPosts() {
    static auto* posts = new std::deque<UIAccessibilityPost>();
    return *posts;
}

void keepAccessibilityPost(UIAccessibilityPost post) {
    auto& posts = accessibilityPosts();
    posts.push_back(std::move(post));
    if (posts.size() > keptAccessibilityPosts) posts.pop_front();
}

}  // namespace

void UIAccessibilityPostNotification(UIAccessibilityNotification notification, const std::shared_ptr<UIView>& element) {
    foundation::dispatchPreconditionOnMain("UIAccessibilityPostNotification");
    keepAccessibilityPost({notification, element, std::nullopt});
}

void UIAccessibilityPostAnnouncement(std::string announcement) {
    foundation::dispatchPreconditionOnMain("UIAccessibilityPostAnnouncement");
    keepAccessibilityPost({UIAccessibilityNotification::announcement, {}, std::move(announcement)});
}

std::vector<UIAccessibilityPost> UIAccessibilityRecentPosts() {
    foundation::dispatchPreconditionOnMain("UIAccessibilityRecentPosts");
    const auto& posts = accessibilityPosts();
    return {posts.begin(), posts.end()};
}

}  // namespace uikit
