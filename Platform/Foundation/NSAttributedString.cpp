#include "Platform/Foundation/NSAttributedString.hpp"

#include <algorithm>

#include "Platform/Foundation/Text.hpp"

namespace foundation {

NSAttributedString::NSAttributedString(std::string string, NSAttributedStringAttributes attributes)
    : string_(std::move(string)) {
    if (!string_.empty()) runs_.push_back(Run{string_, std::move(attributes)});
}

std::size_t NSAttributedString::length() const { return utf16Length(string_); }

const NSAttributedStringAttributes& NSAttributedString::attributesAtIndex(std::size_t index,
                                                                          NSRange* effectiveRange) const {
    static const auto* none = new NSAttributedStringAttributes();
    std::size_t start = 0;
    for (const auto& run : runs_) {
        std::size_t end = start + utf16Length(run.text);
        if (index < end) {
            if (effectiveRange) *effectiveRange = {start, end - start};
            return run.attributes;
        }
        start = end;
    }
    if (effectiveRange) *effectiveRange = {start, 0};
    return *none;
}

const std::any* NSAttributedString::attributeAtIndex(std::string_view name, std::size_t index,
                                                     NSRange* effectiveRange) const {
    const auto& attributes = attributesAtIndex(index, effectiveRange);
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &it->second;
}

void NSAttributedString::enumerateAttribute(
    std::string_view name, NSRange range,
    const std::function<void(const std::any* value, NSRange range, bool& stop)>& block) const {
    std::size_t start = 0;
    bool stop = false;
    for (const auto& run : runs_) {
        std::size_t end = start + utf16Length(run.text);
        std::size_t a = std::max(start, range.location), b = std::min(end, range.upperBound());
        if (a < b) {
            auto it = run.attributes.find(name);
            block(it == run.attributes.end() ? nullptr : &it->second, NSRange{a, b - a}, stop);
            if (stop) return;
        }
        start = end;
    }
}

NSAttributedString NSAttributedString::attributedSubstringFromRange(NSRange range) const {
    auto [a, b] = byteRange(range);
    NSAttributedString out;
    std::size_t start = 0;
    for (const auto& run : runs_) {
        std::size_t end = start + run.text.size();
        std::size_t x = std::max(start, a), y = std::min(end, b);
        if (x < y) {
            out.runs_.push_back(Run{run.text.substr(x - start, y - x), run.attributes});
            out.string_ += out.runs_.back().text;
        }
        start = end;
    }
    return out;
}

std::pair<std::size_t, std::size_t> NSAttributedString::byteRange(NSRange range) const {
    std::size_t total = length();
    std::size_t from = std::min(range.location, total);
    std::size_t to = std::min(range.location + std::min(range.length, total), total);
    return {byteOffset(string_, from), byteOffset(string_, to)};
}

std::size_t NSAttributedString::splitAt(std::size_t offset) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        std::size_t end = start + runs_[i].text.size();
        if (offset == start) return i;
        if (offset < end) {
            Run tail{runs_[i].text.substr(offset - start), runs_[i].attributes};
            runs_[i].text.resize(offset - start);
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return i + 1;
        }
        start = end;
    }
    return runs_.size();
}

void NSAttributedString::editAttributes(NSRange range, const std::function<void(NSAttributedStringAttributes&)>& edit) {
    auto [a, b] = byteRange(range);
    if (a >= b) return;
    std::size_t first = splitAt(a);
    std::size_t last = splitAt(b);
    for (std::size_t i = first; i < last; ++i) edit(runs_[i].attributes);
}

void NSAttributedString::replaceCharacters(NSRange range, const std::string& text) {
    auto [a, b] = byteRange(range);
    NSAttributedStringAttributes inherited;
    if (!runs_.empty()) {
        std::size_t index = utf16Offset(string_, a);
        inherited = a < b || index == 0 ? attributesAtIndex(index) : attributesAtIndex(index - 1);
    }
    std::size_t first = splitAt(a);
    std::size_t last = splitAt(b);
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first), runs_.begin() + static_cast<std::ptrdiff_t>(last));
    if (!text.empty()) runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(first), Run{text, inherited});
    string_.replace(a, b - a, text);
}

void NSMutableAttributedString::addAttribute(const std::string& name, std::any value, NSRange range) {
    editAttributes(range, [&](NSAttributedStringAttributes& attributes) { attributes[name] = value; });
}

void NSMutableAttributedString::addAttributes(const NSAttributedStringAttributes& added, NSRange range) {
    editAttributes(range, [&](NSAttributedStringAttributes& attributes) {
        for (const auto& [name, value] : added) attributes[name] = value;
    });
}

void NSMutableAttributedString::setAttributes(const NSAttributedStringAttributes& replaced, NSRange range) {
    editAttributes(range, [&](NSAttributedStringAttributes& attributes) { attributes = replaced; });
}

void NSMutableAttributedString::removeAttribute(std::string_view name, NSRange range) {
    editAttributes(range, [&](NSAttributedStringAttributes& attributes) {
        if (auto it = attributes.find(name); it != attributes.end()) attributes.erase(it);
    });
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
