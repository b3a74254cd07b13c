#include "Platform/UIKit/NSAttributedString+UIKit.hpp"

namespace uikit {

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
    return coretext::CTLineBreakMode::byWordWrapping;
}

UIFontPtr fontOfAttributes(const foundation::NSAttributedStringAttributes& attributes, const UIFontPtr& fallback) {
    if (auto it = attributes.find(NSFontAttributeName); it != attributes.end()) {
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
    if (paragraph.tailIndent > 0) width = maxWidth > 0 ? std::min(maxWidth, paragraph.tailIndent) : paragraph.tailIndent;
    else if (maxWidth > 0) width = std::max<CGFloat>(1, maxWidth + paragraph.tailIndent);
    options.maxWidth = width;
    options.numberOfLines = numberOfLines;
    options.lineBreakMode = ctLineBreakMode(lineBreakMode);
    options.lineSpacing = paragraph.lineSpacing;
    options.firstLineHeadIndent = paragraph.firstLineHeadIndent;
    options.headIndent = paragraph.headIndent;
    return coretext::TextMeasurer::current()->layout(runs, options);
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
    return layoutAttributedString(text, 0, 0, NSLineBreakMode::byWordWrapping).size;
}

CGRect boundingRectWithSize(std::string_view text, CGSize size, unsigned options,
                            const foundation::NSAttributedStringAttributes& attributes) {
    return attributedStringBoundingRect(foundation::NSAttributedString(std::string(text), attributes), size, options);
}

CGRect attributedStringBoundingRect(const foundation::NSAttributedString& text, CGSize size, unsigned options) {
    bool wraps = (options & NSStringDrawingUsesLineFragmentOrigin) != 0;
    auto layout = layoutAttributedString(text, wraps ? size.width : 0, 0, NSLineBreakMode::byWordWrapping);
    return {0, 0, layout.size.width, layout.size.height};
}

}  // namespace uikit
