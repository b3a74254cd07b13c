#pragma once
// What UIKit adds to styled text: attribute names and values (fonts,
// colours, links, underlines, paragraph styles) and measuring. Measuring
// goes through the process's TextMeasurer; sizes are unrounded (fitting
// rounds up).

#include <optional>
#include <string>
#include <string_view>

#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace uikit {

/// A UIFontPtr.
inline constexpr std::string_view NSFontAttributeName = "NSFont";
/// A UIColor.
inline constexpr std::string_view NSBackgroundColorAttributeName = "NSBackgroundColor";
/// A foundation::URL or a std::string.
inline constexpr std::string_view NSLinkAttributeName = "NSLink";
/// An NSUnderlineStyle (as long).
inline constexpr std::string_view NSUnderlineStyleAttributeName = "NSUnderline";
inline constexpr std::string_view NSUnderlineColorAttributeName = "NSUnderlineColor";
inline constexpr std::string_view NSStrikethroughStyleAttributeName = "NSStrikethrough";
/// An NSParagraphStyle.
inline constexpr std::string_view NSParagraphStyleAttributeName = "NSParagraphStyle";
/// A CGFloat.
inline constexpr std::string_view NSKernAttributeName = "NSKern";

enum NSUnderlineStyle : long {
    NSUnderlineStyleNone = 0,
    NSUnderlineStyleSingle = 1,
    NSUnderlineStyleThick = 2,
    NSUnderlineStyleDouble = 9,
};

enum class NSTextAlignment : long { left = 0, center = 1, right = 2, justified = 3, natural = 4 };

enum class NSLineBreakMode : long {
    byWordWrapping = 0,
    byCharWrapping = 1,
    byClipping = 2,
    byTruncatingHead = 3,
    byTruncatingTail = 4,
    byTruncatingMiddle = 5,
};

struct NSParagraphStyle {
    CGFloat lineSpacing = 0;
    CGFloat paragraphSpacing = 0;
    CGFloat firstLineHeadIndent = 0;
    CGFloat headIndent = 0;
    CGFloat tailIndent = 0;
    NSTextAlignment alignment = NSTextAlignment::natural;
    NSLineBreakMode lineBreakMode = NSLineBreakMode::byWordWrapping;
    CGFloat minimumLineHeight = 0;
    CGFloat maximumLineHeight = 0;
    static NSParagraphStyle defaultParagraphStyle() { return {}; }
};

enum NSStringDrawingOptions : unsigned {
    NSStringDrawingUsesLineFragmentOrigin = 1u << 0,
    NSStringDrawingUsesFontLeading = 1u << 1,
    NSStringDrawingTruncatesLastVisibleLine = 1u << 5,
};

coretext::CTLineBreakMode ctLineBreakMode(NSLineBreakMode mode);

/// The font of attributes, else `fallback`, else the 12-point system font (the platform's default).
UIFontPtr fontOfAttributes(const foundation::NSAttributedStringAttributes& attributes,
                           const UIFontPtr& fallback = nullptr);

/// Lays out styled text (each piece in its font; the first piece's paragraph
/// style gives line spacing and indents).
coretext::CTLayout layoutAttributedString(const foundation::NSAttributedString& text, CGFloat maxWidth,
                                          long numberOfLines, NSLineBreakMode lineBreakMode,
                                          const UIFontPtr& defaultFont = nullptr);

/// Where a laid-out line starts in a box `width` wide: at its indent, centred in what the
/// indent leaves, or against the trailing edge. Drawing, the audit and hit-testing all place lines so.
CGFloat lineOriginX(const coretext::CTLayoutLine& line, CGFloat width, NSTextAlignment alignment);

/// One line of text in the attributes' font, unrounded.
CGSize sizeWithAttributes(std::string_view text, const foundation::NSAttributedStringAttributes& attributes);
CGSize attributedStringSize(const foundation::NSAttributedString& text);
/// Wrapped within `size.width` when the options use line-fragment origins, unrounded.
CGRect boundingRectWithSize(std::string_view text, CGSize size, unsigned options,
                            const foundation::NSAttributedStringAttributes& attributes);
CGRect attributedStringBoundingRect(const foundation::NSAttributedString& text, CGSize size, unsigned options);

}  // namespace uikit
