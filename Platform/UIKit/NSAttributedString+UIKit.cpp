/*
 * Turns attributed text into laid-out lines, sizes and rectangles. The sizing functions all end in
 * layoutAttributedString, which pairs each run with a font, folds the first run's paragraph style
 * and the caller's limits into layout options, and asks a process-wide cache for the result. The
 * cache calls the current text measurer only when it holds no equal key. A width of zero means
 * unbounded throughout, so code that narrows a real width must not let it fall to zero.
 */
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"

#include <functional>
#include <mutex>
#include <unordered_map>

namespace uikit {

namespace {

// Laying text out is most of what a layout pass spends: the same label or button title is
// measured at the same width many times while constraints settle. A layout is kept by all it
// depends on: each run's text, face and size, the measuring options and the measurer. Whatever
// else the attributes hold (colours, links, underlines) does not move a line.
struct LayoutKey {
    std::vector<coretext::CTTextRun> runs;
    coretext::CTLayoutOptions options;
    // Holding the measurer keeps its address from being reused while an entry exists, which is
    // what makes comparing by pointer sound.
    std::shared_ptr<const coretext::TextMeasurer> measurer;

    // An option that moves lines must be compared here, or text would be given a layout made under
    // other options. Run counts are compared first so that the loop can index both lists.
    bool operator==(const LayoutKey& other) const {
        if (measurer != other.measurer || runs.size() != other.runs.size()) return false;
        const auto& a = options;
        const auto& b = other.options;
        if (a.maxWidth != b.maxWidth || a.numberOfLines != b.numberOfLines || a.lineBreakMode != b.lineBreakMode ||
            a.lineSpacing != b.lineSpacing || a.firstLineHeadIndent != b.firstLineHeadIndent ||
            a.headIndent != b.headIndent)
            return false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const auto& x = runs[i];
            const auto& y = other.runs[i];
            if (x.text != y.text || (x.font == nullptr) != (y.font == nullptr)) return false;
            // Fonts match by face and point size, so separate font objects that agree on both
            // share one layout.
            if (x.font && (x.font->face() != y.font->face() || x.font->pointSize() != y.font->pointSize()))
                return false;
        }
        return true;
    }
};

// Equal keys must hash alike, so only values that the equality also compares may be mixed in.
// Spacing, indents and faces are left out; keys that differ only there collide and are told apart
// by the equality.
struct LayoutKeyHash {
    std::size_t operator()(const LayoutKey& key) const {
        std::size_t h = std::hash<const void*>()(key.measurer.get());
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<CGFloat>()(key.options.maxWidth));
        mix(static_cast<std::size_t>(key.options.numberOfLines));
        mix(static_cast<std::size_t>(key.options.lineBreakMode));
        for (const auto& run : key.runs) {
            mix(std::hash<std::string>()(run.text));
            if (run.font) mix(std::hash<CGFloat>()(run.font->pointSize()));
        }
        return h;
    }
};

class LayoutCache {
public:
    // The lock is released while measuring, so a slow layout does not hold up other threads. Two
    // threads may therefore measure the same key; each returns its own result and the first one
    // stored stays.
    coretext::CTLayout layout(LayoutKey key) {
        {
            std::lock_guard lock(mutex_);
            if (auto it = layouts_.find(key); it != layouts_.end()) return it->second;
        }
        auto layout = key.measurer->layout(key.runs, key.options);
        std::lock_guard lock(mutex_);
        // A screen's texts are a few hundred; past that the oldest screens' are not worth keeping.
        if (layouts_.size() >= kMaximumLayouts) layouts_.clear();
        // The key is moved only now because the measuring above still reads its runs. If another
        // thread has stored an equal key, emplace leaves that entry in place.
        layouts_.emplace(std::move(key), layout);
        return layout;
    }

private:
    // Reaching this count empties the whole map: storing one more layout when 2048 are held leaves
    // just the new one. Callers hold copies, so clearing does not disturb them.
    static constexpr std::size_t kMaximumLayouts = 2048;
    std::mutex mutex_;
    std::unordered_map<LayoutKey, coretext::CTLayout, LayoutKeyHash> layouts_;
};

// The cache is never destroyed, so it can still be used while other statics are being torn down at
// exit.
LayoutCache& layoutCache() {
    static auto* cache = new LayoutCache();
    return *cache;
}

}  // namespace

coretext::CTLineBreakMode ctLineBreakMode(NSLineBreakMode mode) {
    switch (mode) {
        case NSLineBreakMode::byWordWrapping:
            return coretext::CTLineBreakMode::byWordWrapping;
        case NSLineBreakMode::byCharWrapping:
            return coretext::CTLineBreakMode::byCharWrapping;
        case NSLineBreakMode::byClipping:
            return coretext::CTLineBreakMode::byClipping;
        case NSLineBreakMode::byTruncatingHead:
            return coretext::CTLineBreakMode::byTruncatingHead;
        case NSLineBreakMode::byTruncatingTail:
            return coretext::CTLineBreakMode::byTruncatingTail;
        case NSLineBreakMode::byTruncatingMiddle:
            return coretext::CTLineBreakMode::byTruncatingMiddle;
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return coretext::CTLineBreakMode::byWordWrapping;
}

UIFontPtr fontOfAttributes(const foundation::NSAttributedStringAttributes& attributes, const UIFontPtr& fallback) {
    if (auto it = attributes.find(NSFontAttributeName); it != attributes.end()) {
        // The pointer form of any_cast gives null for a value of another type instead of throwing.
        // A wrongly typed or null font thus falls through to the fallback.
        if (const auto* font = std::any_cast<UIFontPtr>(&it->second); font && *font) return *font;
    }
    return fallback ? fallback : UIFont::systemFontOfSize(12);
}

coretext::CTLayout layoutAttributedString(const foundation::NSAttributedString& text, CGFloat maxWidth,
                                          long numberOfLines, NSLineBreakMode lineBreakMode,
                                          const UIFontPtr& defaultFont) {
    std::vector<coretext::CTTextRun> runs;
    NSParagraphStyle paragraph;
    bool first = true;
    for (const auto& run : text.runs()) {
        // Only the first run is consulted: if it has no paragraph style the defaults stand, even
        // when a later run has one.
        if (first) {
            if (auto it = run.attributes.find(NSParagraphStyleAttributeName); it != run.attributes.end()) {
                if (const auto* style = std::any_cast<NSParagraphStyle>(&it->second)) paragraph = *style;
            }
            first = false;
        }
        runs.push_back({run.text, fontOfAttributes(run.attributes, defaultFont)->ctFont()});
    }
    coretext::CTLayoutOptions options;
    // A positive tail indent is the line's end measured from the leading margin; zero or negative,
    // it is measured back from the trailing margin.
    CGFloat width = maxWidth;
    // With a width of 300, a tail indent of 200 gives 200 and one of -20 gives 280. With a width
    // of 10, -20 would give -10, so it is held at 1 to remain a limit.
    if (paragraph.tailIndent > 0) width = maxWidth > 0 ? std::min(maxWidth, paragraph.tailIndent) : paragraph.tailIndent;
    else if (maxWidth > 0) width = std::max<CGFloat>(1, maxWidth + paragraph.tailIndent);
    options.maxWidth = width;
    options.numberOfLines = numberOfLines;
    options.lineBreakMode = ctLineBreakMode(lineBreakMode);
    options.lineSpacing = paragraph.lineSpacing;
    options.firstLineHeadIndent = paragraph.firstLineHeadIndent;
    options.headIndent = paragraph.headIndent;
    // The measurer is fetched on each call and is part of the key, so layouts made by an earlier
    // measurer are not returned for a new one.
    return layoutCache().layout({std::move(runs), options, coretext::TextMeasurer::current()});
}

CGFloat lineOriginX(const coretext::CTLayoutLine& line, CGFloat width, NSTextAlignment alignment) {
    if (alignment == NSTextAlignment::center) return line.indent + (width - line.indent - line.width) / 2;
    if (alignment == NSTextAlignment::right) return width - line.width;
    return line.indent;
}

CGSize sizeWithAttributes(std::string_view text, const foundation::NSAttributedStringAttributes& attributes) {
    return attributedStringSize(foundation::NSAttributedString(std::string(text), attributes));
}

CGSize attributedStringSize(const foundation::NSAttributedString& text) {
    // The two zeros set no width and no line limit.
    return layoutAttributedString(text, 0, 0, NSLineBreakMode::byWordWrapping).size;
}

CGRect boundingRectWithSize(std::string_view text, CGSize size, unsigned options,
                            const foundation::NSAttributedStringAttributes& attributes) {
    return attributedStringBoundingRect(foundation::NSAttributedString(std::string(text), attributes), size, options);
}

CGRect attributedStringBoundingRect(const foundation::NSAttributedString& text, CGSize size, unsigned options) {
    // Of the options only this one is read. The given height is not used, so the rectangle can be
    // taller than the size passed in.
    bool wraps = (options & NSStringDrawingUsesLineFragmentOrigin) != 0;
    auto layout = layoutAttributedString(text, wraps ? size.width : 0, 0, NSLineBreakMode::byWordWrapping);
    return {0, 0, layout.size.width, layout.size.height};
}

}  // namespace uikit
