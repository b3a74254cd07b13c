#include "Platform/UIKit/UILabel.hpp"

#include <cmath>

#include "Platform/CoreText/CTFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"

namespace uikit {

UILabel::UILabel(CGRect frame) : UIView(frame), font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::labelColor()) {
    setUserInteractionEnabled(false);
    setOpaque(false);
    setContentMode(UIViewContentMode::redraw);
    // Text hugs a little more than a plain view, so a label beside a stretchable view keeps its size.
    setContentHuggingPriority(UILayoutPriorityDefaultLow + 1, UILayoutConstraintAxis::horizontal);
    setContentHuggingPriority(UILayoutPriorityDefaultLow + 1, UILayoutConstraintAxis::vertical);
}

std::optional<std::string> UILabel::text() const {
    if (attributed_) return attributed_->string();
    return text_;
}

void UILabel::setText(std::optional<std::string> text) {
    // The same text again (a reused cell given its row anew) keeps the glyphs drawn for it.
    const bool same = !attributed_ && text_ == text;
    auto drawn = same ? std::move(drawn_) : std::nullopt;
    text_ = std::move(text);
    attributed_.reset();
    textDidChange();
    drawn_ = std::move(drawn);
}

std::optional<foundation::NSAttributedString> UILabel::attributedText() const {
    if (attributed_) return attributed_;
    if (!text_) return std::nullopt;
    return content();
}

void UILabel::setAttributedText(std::optional<foundation::NSAttributedString> text) {
    attributed_ = std::move(text);
    text_.reset();
    textDidChange();
}

void UILabel::setFont(UIFontPtr font) {
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(17);
    textDidChange();
}

void UILabel::setTextColor(std::optional<UIColor> color) {
    textColor_ = color.value_or(UIColor::labelColor());
    drawn_.reset();
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(long lines) {
    numberOfLines_ = std::max(0L, lines);
    textDidChange();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
    lineBreakMode_ = mode;
    textDidChange();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
    adjustsFontSize_ = adjusts;
    setNeedsDisplay();
}

void UILabel::setMinimumScaleFactor(CGFloat factor) {
    minimumScaleFactor_ = std::clamp<CGFloat>(factor, 0, 1);
    setNeedsDisplay();
}

void UILabel::setPreferredMaxLayoutWidth(CGFloat width) {
    preferredMaxLayoutWidth_ = width;
    textDidChange();
}

void UILabel::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsDisplay();
}

void UILabel::traitCollectionDidChange(const std::optional<UITraitCollection>& previous) {
    UIView::traitCollectionDidChange(previous);
    drawn_.reset();
    const auto category = traitCollection().preferredContentSizeCategory;
    if (!adjustsFontForContentSizeCategory_ || (previous && previous->preferredContentSizeCategory == category)) return;
    bool changed = false;
    if (auto resized = font_->forContentSizeCategory(category)) {
        font_ = std::move(resized);
        changed = true;
    }
    if (attributed_) {
        foundation::NSMutableAttributedString resizedText;
        for (const auto& run : attributed_->runs()) {
            auto attributes = run.attributes;
            if (auto runFont = fontOfAttributes(attributes, nullptr)) {
                if (auto resized = runFont->forContentSizeCategory(category)) {
                    attributes[std::string(NSFontAttributeName)] = std::move(resized);
                    changed = true;
                }
            }
            resizedText.appendAttributedString(foundation::NSAttributedString(run.text, attributes));
        }
        if (changed) attributed_ = std::move(resizedText);
    }
    if (changed) textDidChange();
}

void UILabel::textDidChange() {
    drawn_.reset();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

foundation::NSAttributedString UILabel::content(CGFloat scale) const {
    auto font = scale == 1 ? font_ : font_->withSize(font_->pointSize() * scale);
    if (attributed_) {
        if (scale == 1) return *attributed_;
        foundation::NSMutableAttributedString scaled;
        for (const auto& run : attributed_->runs()) {
            auto attributes = run.attributes;
            auto runFont = fontOfAttributes(attributes, font_);
            attributes[std::string(NSFontAttributeName)] = runFont->withSize(runFont->pointSize() * scale);
            scaled.appendAttributedString(foundation::NSAttributedString(run.text, attributes));
        }
        return scaled;
    }
    return foundation::NSAttributedString(
        text_.value_or(""),
        {{std::string(NSFontAttributeName), font}, {std::string(NSForegroundColorAttributeName), textColor_}});
}

coretext::CTLayout UILabel::layoutFor(CGFloat width, CGFloat scale) const {
    // One line never wraps: it is cut by the line-break mode at the width.
    return layoutAttributedString(content(scale), width, numberOfLines_, lineBreakMode_, font_);
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    if (!text() || text()->empty()) return {0, 0};
    CGFloat width = numberOfLines_ == 1 ? 0 : size.width;
    return layoutFor(width).fittingSize();
}

CGSize UILabel::intrinsicContentSize() const {
    if (!text() || text()->empty()) return {0, 0};
    CGFloat width = preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_
                    : numberOfLines_ != 1        ? bounds().width()
                                                 : 0;
    return layoutFor(width).fittingSize();
}

CGSize UILabel::intrinsicContentSizeForWidth(CGFloat width) const {
    if (!text() || text()->empty()) return {0, 0};
    if (preferredMaxLayoutWidth_ > 0 || numberOfLines_ == 1 || width <= 0) return intrinsicContentSize();
    return layoutFor(width).fittingSize();
}

CGFloat UILabel::actualScaleFactor() const {
    if (!adjustsFontSize_ || numberOfLines_ != 1 || bounds().width() <= 0) return 1;
    CGFloat natural = layoutFor(0).size.width;
    if (natural <= bounds().width()) return 1;
    return std::max(minimumScaleFactor_ > 0 ? minimumScaleFactor_ : 0.0, bounds().width() / natural);
}

coretext::CTLayout UILabel::currentLayout() const { return layoutFor(bounds().width(), actualScaleFactor()); }

// Each attribute run of a line is placed in its own font and colour; text past the source
// (a truncation's ellipsis) takes the attributes of the line's last run.
const UILabel::DrawnText& UILabel::drawnText(CGFloat scale) const {
    const CGRect frame = bounds();
    if (drawn_ && drawn_->bounds == frame && drawn_->scale == scale && drawn_->alignment == alignment_) return *drawn_;
    DrawnText drawn{frame, scale, alignment_, {}};
    auto layout = layoutFor(frame.width(), scale);
    auto source = content(scale);
    const auto& whole = source.string();
    std::vector<coretext::CTGlyphRun> placed;
    auto place = [&](std::string_view text, const foundation::NSAttributedStringAttributes& attributes, CGFloat pen,
                     CGFloat baseline) {
        UIColor color = textColor_;
        if (auto it = attributes.find(NSForegroundColorAttributeName); it != attributes.end()) {
            if (const auto* c = std::any_cast<UIColor>(&it->second)) color = *c;
        }
        placed.clear();
        pen = coretext::CTFontPlaceText(*fontOfAttributes(attributes, font_)->ctFont(), text, pen, baseline, placed);
        for (auto& run : placed) drawn.runs.push_back({color, std::move(run)});
        return pen;
    };
    // Centred vertically, as labels draw.
    CGFloat y = frame.minY() + (frame.height() - layout.size.height) / 2;
    for (const auto& line : layout.lines) {
        CGFloat pen = frame.minX() + lineOriginX(line, frame.width(), alignment_);
        const CGFloat baseline = y + line.ascender;
        y += line.height + layout.lineSpacing;
        if (source.length() == 0) {
            place(line.text, {}, pen, baseline);
            continue;
        }
        // A truncated line's ellipsis follows the kept text, whose trailing spaces were dropped:
        // past the kept text the line's bytes no longer match the source's, so the ellipsis is
        // placed whole rather than split at a source run's end.
        constexpr std::string_view ellipsis = "\xE2\x80\xA6";
        const std::size_t kept = line.truncated && std::string_view(line.text).ends_with(ellipsis)
                                     ? line.text.size() - ellipsis.size()
                                     : line.text.size();
        const foundation::NSAttributedStringAttributes* last = nullptr;
        std::size_t shown = 0;
        while (shown < kept) {
            const auto sourceByte = std::min(line.begin + shown, whole.empty() ? 0 : whole.size() - 1);
            foundation::NSRange run;
            const auto& attributes = source.attributesAtIndex(foundation::utf16Offset(whole, sourceByte), &run);
            const auto runEnd = foundation::byteOffset(whole, run.upperBound());
            std::size_t length = kept - shown;
            if (line.begin + shown < whole.size() && runEnd > line.begin + shown)
                length = std::min(length, runEnd - (line.begin + shown));
            pen = place(std::string_view(line.text).substr(shown, length), attributes, pen, baseline);
            last = &attributes;
            shown += length;
        }
        if (kept < line.text.size()) {
            const auto sourceByte = std::min(line.begin, whole.empty() ? 0 : whole.size() - 1);
            place(std::string_view(line.text).substr(kept),
                  last ? *last : source.attributesAtIndex(foundation::utf16Offset(whole, sourceByte), nullptr), pen,
                  baseline);
        }
    }
    drawn_ = std::move(drawn);
    return *drawn_;
}

void UILabel::draw(CGRect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context || !text()) return;
    for (const auto& run : drawnText(actualScaleFactor()).runs) {
        UIColor color = run.color;
        if (!enabled_) color = color.withAlphaComponent(color.alpha() * 0.5);
        context->setFillColor(color.cgColor());
        context->showGlyphs(run.glyphs.file, run.glyphs.pointSize, run.glyphs.glyphs, run.glyphs.positions);
    }
}

}  // namespace uikit
