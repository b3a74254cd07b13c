#include "Platform/Foundation/NSAttributedString.hpp"

#include "Platform/Foundation/Text.hpp"

namespace foundation {

NSAttributedString::NSAttributedString(std::string string, NSAttributedStringAttributes attributes)
    : string_(std::move(string)) {
    if (!string_.empty()) runs_.push_back(Run{string_, std::move(attributes)});
}

std::size_t NSAttributedString::length() const { return utf16Length(string_); }

const NSAttributedStringAttributes& NSAttributedString::attributesAtIndex(std::size_t index) const {
    static const auto* none = new NSAttributedStringAttributes();
    std::size_t start = 0;
    for (const auto& run : runs_) {
        std::size_t end = start + utf16Length(run.text);
        if (index < end) return run.attributes;
        start = end;
    }
    return *none;
}

void NSAttributedString::append(const NSAttributedString& other) {
    if (&other == this) {
        NSAttributedString copy = other;
        append(copy);
        return;
    }
    string_ += other.string_;
    runs_.insert(runs_.end(), other.runs_.begin(), other.runs_.end());
}

}  // namespace foundation
