#include "Platform/UIKit/UIPasteboard.hpp"

namespace uikit {

UIPasteboard& UIPasteboard::generalPasteboard() {
    static auto* pasteboard = new UIPasteboard();
    return *pasteboard;
}

std::optional<std::string> UIPasteboard::string() const {
    std::lock_guard lock(mutex_);
    if (!strings_.empty()) return strings_.front();
    if (url_) return url_->absoluteString();
    return std::nullopt;
}

void UIPasteboard::setString(std::optional<std::string> string) {
    std::lock_guard lock(mutex_);
    strings_.clear();
    if (string) strings_.push_back(std::move(*string));
    url_.reset();
    image_.reset();
    ++changeCount_;
}

std::vector<std::string> UIPasteboard::strings() const {
    std::lock_guard lock(mutex_);
    return strings_;
}

void UIPasteboard::setStrings(std::vector<std::string> strings) {
    std::lock_guard lock(mutex_);
    strings_ = std::move(strings);
    url_.reset();
    image_.reset();
    ++changeCount_;
}

std::optional<foundation::URL> UIPasteboard::url() const {
    std::lock_guard lock(mutex_);
    return url_;
}

void UIPasteboard::setURL(std::optional<foundation::URL> url) {
    std::lock_guard lock(mutex_);
    strings_.clear();
    url_ = std::move(url);
    image_.reset();
    ++changeCount_;
}

UIImagePtr UIPasteboard::image() const {
    std::lock_guard lock(mutex_);
    return image_;
}

void UIPasteboard::setImage(UIImagePtr image) {
    std::lock_guard lock(mutex_);
    strings_.clear();
    url_.reset();
    image_ = std::move(image);
    ++changeCount_;
}

bool UIPasteboard::hasStrings() const {
    std::lock_guard lock(mutex_);
    return !strings_.empty() || url_.has_value();
}

bool UIPasteboard::hasURLs() const {
    std::lock_guard lock(mutex_);
    return url_.has_value();
}

bool UIPasteboard::hasImages() const {
    std::lock_guard lock(mutex_);
    return image_ != nullptr;
}

long UIPasteboard::changeCount() const {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

}  // namespace uikit
