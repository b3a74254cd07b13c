#pragma once
// Measuring and breaking text. A TextMeasurer answers two questions, how
// wide a piece of text is in a font and how high a line of that font is; the
// layout above it breaks lines where ICU allows, counts lines, truncates and
// sums heights. The process's measurer is the real one (FreeType advances of
// the real font files); tests wanting hand-computed numbers install the
// fixed-advance or the table measurer before measuring.
//
// A line is ascender + descender + gap high; sizes for fitting round up.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreText/CTFont.hpp"

namespace coretext {

enum class CTLineBreakMode {
    byWordWrapping,
    byCharWrapping,
    byClipping,
    byTruncatingHead,
    byTruncatingTail,
    byTruncatingMiddle
};

/// A piece of text in one font.
struct CTTextRun {
    std::string text;
    std::shared_ptr<const CTFont> font;
};

struct CTLayoutLine {
    /// Byte range of the line in the whole text (its trailing spaces and newline included).
    std::size_t begin = 0;
    std::size_t end = 0;
    /// What the line shows (trailing spaces dropped, an ellipsis where truncated).
    std::string text;
    CGFloat width = 0;
    CGFloat height = 0;
    CGFloat ascender = 0;
    /// How far the line starts from the leading edge: its paragraph's head indent.
    CGFloat indent = 0;
    bool truncated = false;
};

struct CTLayoutOptions {
    /// Widest a line may be; 0 or less for no limit.
    CGFloat maxWidth = 0;
    /// Most lines; 0 for no limit.
    long numberOfLines = 0;
    CTLineBreakMode lineBreakMode = CTLineBreakMode::byWordWrapping;
    /// Extra space between lines.
    CGFloat lineSpacing = 0;
    /// Where the first line of each paragraph starts and where its other lines start; the
    /// indent comes off the line's width limit.
    CGFloat firstLineHeadIndent = 0;
    CGFloat headIndent = 0;
};

struct CTLayout {
    std::vector<CTLayoutLine> lines;
    /// Widest line (with its indent) and the sum of line heights and spacing, unrounded.
    coregraphics::CGSize size;
    /// The extra space laid between two lines: whoever places the lines adds it, as the size does.
    CGFloat lineSpacing = 0;
    /// The size rounded up to whole points, as fitting reports it.
    coregraphics::CGSize fittingSize() const;
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    /// The advance width of `text` (no newlines) in `font`.
    virtual CGFloat width(std::string_view text, const CTFont& font) const = 0;
    /// The height of one line of `font`.
    virtual CGFloat lineHeight(const CTFont& font) const = 0;
    /// Where the baseline sits below the line's top.
    virtual CGFloat ascender(const CTFont& font) const { return font.ascender(); }

    /// Lays out runs of text within the options' limits.
    CTLayout layout(const std::vector<CTTextRun>& runs, const CTLayoutOptions& options) const;
    CTLayout layout(std::string_view text, const std::shared_ptr<const CTFont>& font,
                    const CTLayoutOptions& options) const;

    /// The process's measurer.
    static std::shared_ptr<const TextMeasurer> current();
    /// Replaces the process's measurer (tests, before anything measures). Null restores the real one.
    static void install(std::shared_ptr<const TextMeasurer> measurer);
};

/// FreeType advances of the font's own files, the fallback face for missing glyphs.
class RealTextMeasurer final : public TextMeasurer {
public:
    CGFloat width(std::string_view text, const CTFont& font) const override;
    CGFloat lineHeight(const CTFont& font) const override;
};

/// Every grapheme advances `advance` points and every line is `lineHeight`
/// high, whatever the font.
class FixedAdvanceTextMeasurer final : public TextMeasurer {
public:
    FixedAdvanceTextMeasurer(CGFloat advance, CGFloat lineHeight) : advance_(advance), lineHeight_(lineHeight) {}
    CGFloat width(std::string_view text, const CTFont& font) const override;
    CGFloat lineHeight(const CTFont&) const override { return lineHeight_; }
    CGFloat ascender(const CTFont&) const override { return lineHeight_ * 0.8; }

private:
    CGFloat advance_;
    CGFloat lineHeight_;
};

/// Widths per grapheme from a table (others take `defaultAdvance`), scaled by
/// pointSize / 16, so a table written for 16 pt serves every size.
class TableTextMeasurer final : public TextMeasurer {
public:
    TableTextMeasurer(std::map<std::string, CGFloat, std::less<>> advances, CGFloat defaultAdvance,
                      CGFloat lineHeightAt16);
    CGFloat width(std::string_view text, const CTFont& font) const override;
    CGFloat lineHeight(const CTFont& font) const override { return lineHeight_ * font.pointSize() / 16; }
    CGFloat ascender(const CTFont& font) const override { return lineHeight(font) * 0.8; }

private:
    std::map<std::string, CGFloat, std::less<>> advances_;
    CGFloat defaultAdvance_;
    CGFloat lineHeight_;
};

}  // namespace coretext
