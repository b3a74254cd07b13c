#pragma once
// The pasteboard: the general one of the process (the host's stand-in for the
// system's), holding strings, URLs or images. Any thread may read and write it;
// each write counts up changeCount.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/UIImage.hpp"

namespace uikit {

class UIPasteboard {
public:
    static UIPasteboard& generalPasteboard();

    std::optional<std::string> string() const;
    /// Replaces the contents with one string; null empties the pasteboard.
    void setString(std::optional<std::string> string);
    std::vector<std::string> strings() const;
    void setStrings(std::vector<std::string> strings);
    std::optional<foundation::URL> url() const;
    void setURL(std::optional<foundation::URL> url);
    UIImagePtr image() const;
    void setImage(UIImagePtr image);
    bool hasStrings() const;
    bool hasURLs() const;
    bool hasImages() const;
    long changeCount() const;

    UIPasteboard() = default;
    UIPasteboard(const UIPasteboard&) = delete;
    UIPasteboard& operator=(const UIPasteboard&) = delete;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> strings_;
    std::optional<foundation::URL> url_;
    UIImagePtr image_;
    long changeCount_ = 0;
};

}  // namespace uikit
