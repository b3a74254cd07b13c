// The screen audit's checks over the walked hierarchy (see UIScreenAudit.hpp).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIDatePicker.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UIPageControl.hpp"
#include "Platform/UIKit/UIScreenAuditInternal.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UISlider.hpp"
#include "Platform/UIKit/UIStepper.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UITableViewHeaderFooterView.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UITextView.hpp"
#include "Platform/UIKit/UIToolbar.hpp"

namespace uikit::screen_audit {

namespace {

using Check = UIScreenAuditCheck;

/// Rects meet when they share more than this on both axes.
constexpr CGFloat kAuditSlack = 1;
/// How much of a line a label may lack in height before its glyphs are cut.
constexpr CGFloat kAuditLineShortfall = 0.22;

bool auditRectsOverlap(const CGRect& a, const CGRect& b) {
    auto cut = a.intersection(b);
    return !cut.isNull() && cut.width() > kAuditSlack && cut.height() > kAuditSlack;
}

bool auditHasArea(const CGRect& rect) { return !rect.isNull() && rect.width() > 0 && rect.height() > 0; }

bool auditHasZeroSide(const CGRect& frame) { return frame.width() < 0.01 || frame.height() < 0.01; }

std::string auditSize(const CGRect& rect) { return auditNumber(rect.width()) + " × " + auditNumber(rect.height()); }

// ---- contrast ----

double auditLinearChannel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double auditRelativeLuminance(double r, double g, double b) {
    return 0.2126 * auditLinearChannel(r) + 0.7152 * auditLinearChannel(g) + 0.0722 * auditLinearChannel(b);
}

}  // namespace

double auditContrastRatio(const AuditRGB& x, const AuditRGB& y) {
    double a = auditRelativeLuminance(x.r, x.g, x.b);
    double b = auditRelativeLuminance(y.r, y.g, y.b);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::string auditHexColor(const AuditRGB& c) {
    auto byte = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return text;
}

/// The colour drawn behind text within `rect` (window points): the most frequent shade of the
/// drawing there, leaving out pixels of the text's own colour (its glyphs) unless little else
/// shows (text drawn on its own colour). Shades are grouped, so a gradient counts as its band's
/// mean colour rather than as many colours each rarer than the glyphs.
std::optional<AuditRGB> dominantAuditColor(const coregraphics::CGImage& image, CGFloat scale, const CGRect& rect,
                                           const AuditRGB& text) {
    const auto width = static_cast<long>(image.width());
    const auto height = static_cast<long>(image.height());
    long x0 = std::clamp<long>(static_cast<long>(std::floor(rect.minX() * scale)), 0, width);
    long x1 = std::clamp<long>(static_cast<long>(std::ceil(rect.maxX() * scale)), 0, width);
    long y0 = std::clamp<long>(static_cast<long>(std::floor(rect.minY() * scale)), 0, height);
    long y1 = std::clamp<long>(static_cast<long>(std::ceil(rect.maxY() * scale)), 0, height);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    // A fixed grid of samples keeps the cost per text bounded whatever its size.
    const long columns = std::min<long>(x1 - x0, 48);
    const long rows = std::min<long>(y1 - y0, 16);
    const int textRGB[3] = {static_cast<int>(std::lround(text.r * 255)), static_cast<int>(std::lround(text.g * 255)),
                            static_cast<int>(std::lround(text.b * 255))};
    // Each sample as its shade group (4 bits a channel) above its colour, so sorting gathers groups.
    std::vector<std::uint64_t> all;
    std::vector<std::uint64_t> behind;
    all.reserve(static_cast<std::size_t>(columns * rows));
    behind.reserve(static_cast<std::size_t>(columns * rows));
    const auto& rgba = image.rgba();
    for (long row = 0; row < rows; ++row) {
        long y = y0 + ((2 * row + 1) * (y1 - y0)) / (2 * rows);
        for (long column = 0; column < columns; ++column) {
            long x = x0 + ((2 * column + 1) * (x1 - x0)) / (2 * columns);
            const auto* p =
                rgba.data() + (static_cast<std::size_t>(y) * image.width() + static_cast<std::size_t>(x)) * 4;
            const std::uint64_t colour = (std::uint64_t{p[0]} << 16) | (std::uint64_t{p[1]} << 8) | p[2];
            const std::uint64_t group = ((p[0] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[2] >> 4);
            const std::uint64_t sample = (group << 24) | colour;
            all.push_back(sample);
            const bool glyph = std::abs(p[0] - textRGB[0]) <= 16 && std::abs(p[1] - textRGB[1]) <= 16 &&
                               std::abs(p[2] - textRGB[2]) <= 16;
            if (!glyph) behind.push_back(sample);
        }
    }
    auto& samples = behind.size() * 10 >= all.size() ? behind : all;
    std::sort(samples.begin(), samples.end());
    std::size_t bestBegin = 0, bestEnd = 0;
    for (std::size_t i = 0; i < samples.size();) {
        std::size_t j = i;
        while (j < samples.size() && (samples[j] >> 24) == (samples[i] >> 24)) ++j;
        if (j - i > bestEnd - bestBegin) {
            bestBegin = i;
            bestEnd = j;
        }
        i = j;
    }
    double sum[3] = {0, 0, 0};
    for (std::size_t i = bestBegin; i < bestEnd; ++i) {
        sum[0] += static_cast<double>((samples[i] >> 16) & 0xFF);
        sum[1] += static_cast<double>((samples[i] >> 8) & 0xFF);
        sum[2] += static_cast<double>(samples[i] & 0xFF);
    }
    const auto count = static_cast<double>(bestEnd - bestBegin) * 255;
    return AuditRGB{sum[0] / count, sum[1] / count, sum[2] / count};
}

namespace {

struct AuditContrastLine {
    double ratio = 0;
    double limit = 0;
    AuditRGB text;
    double alpha = 1;
    AuditRGB background;
};

/// A button's title, a bar's or tab bar's item, or a field's placeholder: text that is part of a control.
bool auditIsControlText(const AuditRun& run, std::size_t node) {
    auto* label = static_cast<UILabel*>(run.nodes[node].view);
    auto superview = label->superview();
    if (auto* field = dynamic_cast<const UITextField*>(superview.get()))
        return !field->hasText() && field->displayLabel().get() == label;
    for (int a = run.nodes[node].parent; a >= 0; a = run.nodes[static_cast<std::size_t>(a)].parent) {
        auto* view = run.nodes[static_cast<std::size_t>(a)].view;
        if (dynamic_cast<const UIButton*>(view) || dynamic_cast<const UINavigationBar*>(view) ||
            dynamic_cast<const UITabBar*>(view) || dynamic_cast<const UIToolbar*>(view))
            return true;
    }
    return false;
}

constexpr double auditDeliberatelyDimmedOpacity = 0.35;

bool auditLabelIsEnabled(const AuditRun& run, std::size_t node) {
    auto* label = static_cast<UILabel*>(run.nodes[node].view);
    return label->isEnabled() && run.nodes[node].enabledAncestors;
}

/// Zero-sized views are the empty-frame check's; the others skip them.
bool auditShowsLabel(const AuditRun& run, std::size_t node) {
    const auto& n = run.nodes[node];
    return n.labelInfo >= 0 && !auditHasZeroSide(n.frame);
}

}  // namespace

namespace {

/// One line of shown text: its box in the window, its colour and size.
struct AuditTextLine {
    CGRect box;
    UIColor color;
    CGFloat points = 0;
    bool bold = false;
};

/// What the keyboard leaves of `box` (it spans the window's width at the bottom); null when it hides all.
CGRect auditAboveKeyboard(const AuditRun& run, CGRect box) {
    if (run.keyboardRect.isNull() || box.isNull() || box.maxY() <= run.keyboardRect.minY()) return box;
    if (run.keyboardRect.minY() <= box.minY()) return CGRect::null();
    return CGRect{box.minX(), box.minY(), box.width(), run.keyboardRect.minY() - box.minY()};
}

/// The part of `box` that no opaque view drawn above `node` hides, where a cover spans the
/// box's height from one side (a floating button over a row): what shows is judged.
CGRect auditUncoveredPart(const AuditRun& run, std::size_t node, CGRect box) {
    if (!auditHasArea(box)) return box;
    auto first = std::lower_bound(run.covers.begin(), run.covers.end(), run.nodes[node].subtreeEnd);
    for (auto it = first; it != run.covers.end(); ++it) {
        const auto& cover = run.nodes[*it].shownRect;
        // A line box runs a little past its glyphs: three quarters of its height hide the line.
        const auto hidden = cover.intersection(box);
        if (!auditHasArea(hidden) || hidden.height() < box.height() * 0.75) continue;
        const CGFloat left = std::max<CGFloat>(0, cover.minX() - box.minX());
        const CGFloat right = std::max<CGFloat>(0, box.maxX() - cover.maxX());
        if (left >= right)
            box = CGRect{box.minX(), box.minY(), left, box.height()};
        else
            box = CGRect{cover.maxX(), box.minY(), right, box.height()};
        if (!auditHasArea(box)) return box;
    }
    return box;
}

/// The line whose contrast falls furthest below its limit, if any does.
std::optional<AuditContrastLine> worstAuditContrast(const AuditRun& run, std::size_t node,
                                                    const std::vector<AuditTextLine>& lines, const CGRect& shown,
                                                    double opacity, bool controlText) {
    std::optional<AuditContrastLine> worst;
    for (const auto& line : lines) {
        auto box = auditUncoveredPart(
            run, node, auditAboveKeyboard(run, line.box.intersection(shown).intersection(run.windowBounds)));
        if (!auditHasArea(box)) continue;
        const bool large = line.points >= 18 || (line.bold && line.points >= 14);
        const auto& resolved = line.color;
        auto background =
            dominantAuditColor(run.drawn, run.scale, box, {resolved.red(), resolved.green(), resolved.blue()});
        if (!background) continue;
        const double alpha = std::clamp<double>(resolved.alpha() * opacity, 0, 1);
        AuditRGB shownColor{resolved.red() * alpha + background->r * (1 - alpha),
                            resolved.green() * alpha + background->g * (1 - alpha),
                            resolved.blue() * alpha + background->b * (1 - alpha)};
        double ratio = auditContrastRatio(shownColor, *background);
        double limit = large ? run.options.minimumLargeTextContrastRatio : run.options.minimumContrastRatio;
        if (controlText) limit = std::min(limit, run.options.minimumControlTextContrastRatio);
        if (ratio >= limit) continue;
        if (!worst || ratio / limit < worst->ratio / worst->limit) {
            worst = AuditContrastLine{
                ratio, limit, {resolved.red(), resolved.green(), resolved.blue()}, alpha, *background};
        }
    }
    return worst;
}

std::string auditContrastMessage(const std::string& what, const AuditContrastLine& worst) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f:1, below %.1f:1", worst.ratio, worst.limit);
    std::string color = auditHexColor(worst.text);
    if (worst.alpha < 0.995) color += " at " + std::to_string(std::lround(worst.alpha * 100)) + "%";
    return what + " in " + color + " on " + auditHexColor(worst.background) + " has a contrast of " + ratio;
}

/// A list cell's own disclosure indicator or checkmark, which the platform draws in its own colours, or
/// any accessory of a selected or highlighted cell, drawn over the passing selection colour.
bool auditIsPlatformAccessory(const UIImageView& view) {
    auto* cell = dynamic_cast<const UITableViewCell*>(view.superview().get());
    if (!cell || cell->shownAccessoryView().get() != &view) return false;
    return !cell->accessoryView() || cell->isSelected() || cell->isHighlighted();
}

/// The colour a template image draws in: its own tint, else the view's tint colour.
std::optional<UIColor> auditTemplateColor(const UIImageView& view) {
    const auto& image = view.image();
    if (!image || !image->isTemplate()) return std::nullopt;
    if (image->tintColor()) return *image->tintColor();
    return view.tintColor();
}

}  // namespace

void auditContrast(AuditRun& run) {
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        if (!auditShowsLabel(run, i) || !auditLabelIsEnabled(run, i)) continue;
        const auto& node = run.nodes[i];
        // Text dimmed to a third or less is faded on purpose (a busy state, as a description
        // being translated is): like disabled text, it is not held to the contrast of text to read.
        if (node.opacity <= auditDeliberatelyDimmedOpacity) continue;
        const auto& info = run.labels[static_cast<std::size_t>(node.labelInfo)];
        if (run.isCovered(i, run.contentRect(i))) continue;
        auto* label = info.label;
        auto text = label->attributedText();
        if (!text) continue;
        const auto traits = label->traitCollection();
        const auto scale = label->actualScaleFactor();
        std::vector<AuditTextLine> lines;
        for (std::size_t l = 0; l < info.layout.lines.size(); ++l) {
            const auto& line = info.layout.lines[l];
            const auto& attributes = text->attributesAtIndex(foundation::utf16Offset(text->string(), line.begin));
            UIColor color = label->textColor();
            if (auto it = attributes.find(NSForegroundColorAttributeName); it != attributes.end()) {
                if (const auto* c = std::any_cast<UIColor>(&it->second)) color = *c;
            }
            auto font = fontOfAttributes(attributes, label->font());
            lines.push_back(
                {info.lineRects[l], color.resolvedColor(traits), font->pointSize() * scale, font->isBold()});
        }
        auto worst = worstAuditContrast(run, i, lines, node.shownRect, node.opacity, auditIsControlText(run, i));
        if (worst) run.report(Check::contrast, i, auditContrastMessage(auditQuotedText(*label->text()), *worst));
    }
    // Text a view draws itself, judged as a label's.
    for (const auto& drawn : run.drawnTexts) {
        const auto& node = run.nodes[drawn.node];
        if (!node.enabledAncestors) continue;
        const auto traits = node.view->traitCollection();
        std::vector<AuditTextLine> lines;
        const auto& font = drawn.text.font;
        for (const auto& box : drawn.lineRects) {
            if (run.isCovered(drawn.node, box)) continue;
            lines.push_back(
                {box, drawn.text.color.resolvedColor(traits), font ? font->pointSize() : 17, font && font->isBold()});
        }
        auto worst = worstAuditContrast(run, drawn.node, lines, drawn.clip, node.opacity * drawn.text.opacity,
                                        drawn.text.controlText);
        if (worst)
            run.report(Check::contrast, drawn.node, auditContrastMessage(auditQuotedText(drawn.text.text), *worst));
    }
    // A template image or symbol is a user-interface component: 3:1 against what is drawn behind it.
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        const auto& node = run.nodes[i];
        if (node.kind != AuditNodeKind::imageView || !node.onScreen || !node.inScope || !node.enabledAncestors ||
            auditHasZeroSide(node.frame))
            continue;
        auto* view = static_cast<const UIImageView*>(node.view);
        auto color = auditTemplateColor(*view);
        if (!color || auditIsPlatformAccessory(*view)) continue;
        auto box = auditAboveKeyboard(run, run.contentRect(i).intersection(run.windowBounds));
        if (!auditHasArea(box) || run.isCovered(i, box)) continue;
        auto resolved = color->resolvedColor(view->traitCollection());
        const double alpha = std::clamp<double>(resolved.alpha() * node.opacity, 0, 1);
        if (alpha < 0.05) continue;
        auto background =
            dominantAuditColor(run.drawn, run.scale, box, {resolved.red(), resolved.green(), resolved.blue()});
        if (!background) continue;
        AuditRGB shown{resolved.red() * alpha + background->r * (1 - alpha),
                       resolved.green() * alpha + background->g * (1 - alpha),
                       resolved.blue() * alpha + background->b * (1 - alpha)};
        const double ratio = auditContrastRatio(shown, *background);
        const double limit = run.options.minimumControlTextContrastRatio;
        if (ratio >= limit) continue;
        run.report(Check::contrast, i,
                   auditContrastMessage(
                       std::string("the icon"),
                       {ratio, limit, {resolved.red(), resolved.green(), resolved.blue()}, alpha, *background}));
    }
}

// ---- clipped text ----

namespace {

bool auditModeTruncates(NSLineBreakMode mode) {
    return mode == NSLineBreakMode::byTruncatingHead || mode == NSLineBreakMode::byTruncatingTail ||
           mode == NSLineBreakMode::byTruncatingMiddle;
}

std::string_view auditModeName(NSLineBreakMode mode) {
    switch (mode) {
        case NSLineBreakMode::byWordWrapping:
            return "word wrapping";
        case NSLineBreakMode::byCharWrapping:
            return "character wrapping";
        case NSLineBreakMode::byClipping:
            return "clipping";
        case NSLineBreakMode::byTruncatingHead:
            return "head truncation";
        case NSLineBreakMode::byTruncatingTail:
            return "tail truncation";
        case NSLineBreakMode::byTruncatingMiddle:
            return "middle truncation";
    }
    return "?";
}

/// A field's own text while editing scrolls inside the field, so clipping it there is normal.
bool auditIsEditingFieldText(const UILabel& label) {
    auto* field = dynamic_cast<const UITextField*>(label.superview().get());
    return field && field->isEditing() && field->displayLabel().get() == &label;
}

bool auditRectExceeds(const CGRect& inner, const CGRect& outer) {
    return inner.minX() < outer.minX() - kAuditSlack || inner.maxX() > outer.maxX() + kAuditSlack ||
           inner.minY() < outer.minY() - kAuditSlack || inner.maxY() > outer.maxY() + kAuditSlack;
}

}  // namespace

namespace {

/// The nearest ancestor that clips the node (scroll views that clip included), if any.
int auditClippingAncestor(const AuditRun& run, std::size_t node) {
    for (int p = run.nodes[node].parent; p >= 0; p = run.nodes[static_cast<std::size_t>(p)].parent) {
        if (run.nodes[static_cast<std::size_t>(p)].view->clipsToBounds()) return p;
    }
    return -1;
}

/// Text that a clipping ancestor (a popover, a card) leaves wholly out, where the window would show it and
/// no scroll view brings it in: as cut as text half out, not invisible.
void auditClippedAwayText(AuditRun& run) {
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        const auto& node = run.nodes[i];
        if (node.kind != AuditNodeKind::label || node.onScreen || !node.inScope || auditHasZeroSide(node.frame))
            continue;
        auto* label = static_cast<const UILabel*>(node.view);
        if (!label->text() || label->text()->empty()) continue;
        if (!auditHasArea(node.frame.intersection(run.windowBounds))) continue;
        if (auditHasArea(node.frame.intersection(node.nonScrollClip))) continue;
        // Only when the views above it show: what a hidden or clipped-away container holds is that container's.
        if (node.parent >= 0 && !run.nodes[static_cast<std::size_t>(node.parent)].onScreen &&
            !dynamic_cast<const UIButton*>(run.nodes[static_cast<std::size_t>(node.parent)].view))
            continue;
        const int cutter = auditClippingAncestor(run, i);
        // A container collapsed to nothing hides its content on purpose.
        if (cutter < 0 || auditHasZeroSide(run.nodes[static_cast<std::size_t>(cutter)].frame) ||
            !run.nodes[static_cast<std::size_t>(cutter)].onScreen)
            continue;
        const auto& above = *run.nodes[static_cast<std::size_t>(cutter)].view;
        run.report(Check::clippedText, i,
                   auditQuotedText(*label->text()) + " lies wholly outside its clipping ancestor " +
                       auditClassName(above) + " (" + auditViewPathOf(above) + ")");
    }
}

/// Text a view draws itself: truncated, or cut by the box it was given or by what clips it.
void auditClippedDrawnText(AuditRun& run) {
    for (const auto& drawn : run.drawnTexts) {
        const auto& node = run.nodes[drawn.node];
        const auto text = auditQuotedText(drawn.text.text);
        if (drawn.text.truncated && !auditMayTruncate(*node.view)) {
            run.report(Check::clippedText, drawn.node, text + " is truncated");
            continue;
        }
        const CGFloat lineHeight = drawn.lineRects.front().height();
        const CGFloat tolerance = std::max<CGFloat>(kAuditSlack, lineHeight * kAuditLineShortfall);
        const auto& t = drawn.textRect;
        // Across, what clips it cuts it; down, lists scroll, so only its own box counts.
        auto across = drawn.clip.intersection(node.nonScrollClip);
        if (across.isNull() || t.minX() < across.minX() - kAuditSlack || t.maxX() > across.maxX() + kAuditSlack) {
            run.report(Check::clippedText, drawn.node, text + " is cut at its sides by what clips it");
        } else if (t.minY() < drawn.bounds.minY() - tolerance || t.maxY() > drawn.bounds.maxY() + tolerance) {
            run.report(Check::clippedText, drawn.node,
                       text + " needs " + auditNumber(t.height()) + " pt of height in a box " +
                           auditNumber(drawn.bounds.height()) + " pt high");
        }
    }
}

}  // namespace

void auditClippedText(AuditRun& run) {
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        if (!auditShowsLabel(run, i)) continue;
        const auto& node = run.nodes[i];
        const auto& info = run.labels[static_cast<std::size_t>(node.labelInfo)];
        if (run.isCovered(i, run.contentRect(i))) continue;
        const auto& label = *info.label;
        const auto mode = label.lineBreakMode();
        const auto bounds = label.bounds();
        const auto& layout = info.layout;
        const auto text = auditQuotedText(*label.text());
        bool truncated =
            std::any_of(layout.lines.begin(), layout.lines.end(), [](const auto& l) { return l.truncated; });
        if (truncated && !auditIsEditingFieldText(label)) {
            std::string shown =
                layout.lines.size() == 1 ? " on one line" : " in " + std::to_string(layout.lines.size()) + " lines";
            if (!auditModeTruncates(mode)) {
                run.report(Check::clippedText, i,
                           text + " does not fit" + shown + " of " + auditNumber(bounds.width()) + " pt, and " +
                               std::string(auditModeName(mode)) + " cuts it instead of truncating");
                continue;
            }
            // Truncated text hides what it says unless its view says that is fine (a row's secondary line).
            if (!auditMayTruncate(label)) {
                run.report(
                    Check::clippedText, i,
                    text + " does not fit" + shown + " of " + auditNumber(bounds.width()) + " pt and is truncated");
                continue;
            }
        }
        // The label draws every line, centred: text higher than the label spills out of it, and a fifth of
        // a line short already cuts the descenders.
        const CGFloat tolerance = std::max<CGFloat>(kAuditSlack, layout.lines.front().height * kAuditLineShortfall);
        if (layout.size.height > bounds.height() + tolerance) {
            run.report(Check::clippedText, i,
                       text + " needs " + auditNumber(layout.size.height) + " pt of height (" +
                           std::to_string(layout.lines.size()) + " lines) in a label " + auditNumber(bounds.height()) +
                           " pt high");
            continue;
        }
        if (auditRectExceeds(info.textRect, node.nonScrollClip)) {
            // Name the nearest clipping ancestor that cuts it along an axis nothing between them scrolls.
            const UIView* cutter = nullptr;
            unsigned scrolled = 0;
            for (int p = node.parent; p >= 0 && !cutter; p = run.nodes[static_cast<std::size_t>(p)].parent) {
                const auto& above = run.nodes[static_cast<std::size_t>(p)];
                const bool isScrollView = above.kind == AuditNodeKind::scrollView;
                scrolled |= auditScrollAxes(*above.view);
                if (!isScrollView && !above.view->clipsToBounds()) continue;
                const auto& t = info.textRect;
                const auto& f = above.frame;
                bool acrossCut = t.minX() < f.minX() - kAuditSlack || t.maxX() > f.maxX() + kAuditSlack;
                bool downCut = t.minY() < f.minY() - kAuditSlack || t.maxY() > f.maxY() + kAuditSlack;
                if ((acrossCut && !(scrolled & kAuditScrollsHorizontally)) ||
                    (downCut && !(scrolled & kAuditScrollsVertically))) {
                    cutter = above.view;
                }
            }
            run.report(Check::clippedText, i,
                       text + " is cut by its clipping ancestor " +
                           (cutter ? auditClassName(*cutter) + " (" + auditViewPathOf(*cutter) + ")" : "view"));
        }
    }
    auditClippedAwayText(run);
    auditClippedDrawnText(run);
}

// ---- elements: what a person sees as one thing (the overlap, bar and edge checks) ----

namespace {

/// A shown element not inside another: a label with text, an image view with an
/// image, a control or a text view.
bool auditIsElement(const AuditRun& run, std::size_t i) {
    const auto& node = run.nodes[i];
    if (!node.onScreen || !node.inScope || node.elementAncestor >= 0 || auditHasZeroSide(node.frame)) return false;
    switch (node.kind) {
        case AuditNodeKind::label:
            return node.labelInfo >= 0;
        case AuditNodeKind::imageView:
            return static_cast<const UIImageView*>(node.view)->image() != nullptr;
        case AuditNodeKind::control:
        case AuditNodeKind::textView:
            return true;
        default:
            return false;
    }
}

/// Text or a control: what must not lie under a bar.
bool auditIsTextOrControl(const AuditRun& run, std::size_t i) {
    auto kind = run.nodes[i].kind;
    return kind == AuditNodeKind::label || kind == AuditNodeKind::control || kind == AuditNodeKind::textView;
}

struct AuditElement {
    std::size_t node;
    CGRect rect;
};

std::vector<AuditElement> collectAuditElements(const AuditRun& run) {
    std::vector<AuditElement> elements;
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        if (!auditIsElement(run, i)) continue;
        auto rect = run.contentRect(i);
        if (!auditHasArea(rect) || run.isCovered(i, rect)) continue;
        elements.push_back({i, rect});
    }
    return elements;
}

/// Whether the node or an ancestor below `common` declares that it floats over content.
bool auditFloatsBelow(const AuditRun& run, std::size_t node, std::size_t common) {
    for (int p = static_cast<int>(node); p >= 0 && static_cast<std::size_t>(p) != common;
         p = run.nodes[static_cast<std::size_t>(p)].parent) {
        if (run.nodes[static_cast<std::size_t>(p)].view->floatsOverContent()) return true;
    }
    return false;
}

/// Whether a list's section header or footer from `node` up to (not including) `common` paints an
/// opaque background over all of `cut`: pinned over the rows scrolling under it, it hides them
/// as a bar does instead of colliding with them.
bool auditOpaqueCoverBelow(const AuditRun& run, std::size_t node, std::size_t common, const CGRect& cut) {
    for (int p = static_cast<int>(node); p >= 0 && static_cast<std::size_t>(p) != common;
         p = run.nodes[static_cast<std::size_t>(p)].parent) {
        const auto& n = run.nodes[static_cast<std::size_t>(p)];
        if (!dynamic_cast<const UITableViewHeaderFooterView*>(n.view)) continue;
        const auto& background = n.view->backgroundColor();
        if (!background || n.opacity < 0.99) continue;
        if (background->resolvedColor(n.view->traitCollection()).alpha() >= 0.99 && n.shownRect.contains(cut))
            return true;
    }
    return false;
}

std::size_t auditCommonAncestor(const AuditRun& run, std::size_t a, std::size_t b) {
    int p = static_cast<int>(b);
    while (p >= 0 && !run.isAncestorOrSelf(static_cast<std::size_t>(p), a))
        p = run.nodes[static_cast<std::size_t>(p)].parent;
    return p >= 0 ? static_cast<std::size_t>(p) : 0;
}

}  // namespace

void auditOverlap(AuditRun& run) {
    auto elements = collectAuditElements(run);
    std::sort(elements.begin(), elements.end(), [](const AuditElement& a, const AuditElement& b) {
        return a.rect.minY() != b.rect.minY() ? a.rect.minY() < b.rect.minY() : a.node < b.node;
    });
    struct Pair {
        std::size_t below, above;
        CGRect cut;
    };
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& a = elements[i];
        for (std::size_t j = i + 1; j < elements.size() && elements[j].rect.minY() < a.rect.maxY() - kAuditSlack; ++j) {
            const auto& b = elements[j];
            if (!auditRectsOverlap(a.rect, b.rect)) continue;
            if (run.isAncestorOrSelf(a.node, b.node) || run.isAncestorOrSelf(b.node, a.node)) continue;
            // Text over a picture or inside a control's box is normal; two texts drawn over each other are not.
            const bool bothText =
                run.nodes[a.node].kind == AuditNodeKind::label && run.nodes[b.node].kind == AuditNodeKind::label;
            if (!bothText && (a.rect.contains(b.rect) || b.rect.contains(a.rect))) continue;
            // Content reaching into a bar is the bar check's finding, not an overlap with the bar's items.
            if (run.nodes[a.node].barAncestor != run.nodes[b.node].barAncestor) continue;
            auto common = auditCommonAncestor(run, a.node, b.node);
            if (auditFloatsBelow(run, a.node, common) || auditFloatsBelow(run, b.node, common)) continue;
            auto [below, above] = std::minmax(a.node, b.node);
            const auto cut = a.rect.intersection(b.rect);
            if (auditOpaqueCoverBelow(run, above, common, cut)) continue;
            pairs.push_back({below, above, cut});
        }
    }
    // In drawing order of the view on top, so the findings do not depend on the sort.
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& x, const Pair& y) { return x.above != y.above ? x.above < y.above : x.below < y.below; });
    for (const auto& pair : pairs) {
        const auto& other = *run.nodes[pair.below].view;
        run.report(Check::overlap, pair.above,
                   auditElementName(*run.nodes[pair.above].view) + " overlaps " + auditElementName(other) + " (" +
                       auditViewPathOf(other) + ") by " + auditSize(pair.cut) + " pt");
    }
}

// ---- under the bars ----

void auditUnderBars(AuditRun& run) {
    struct Zone {
        std::string name;
        CGRect rect;
        int node;  // the bar's node, -1 for the status bar and the home indicator
    };
    std::vector<Zone> zones;
    const auto insets = run.window.safeAreaInsets();
    const auto& bounds = run.windowBounds;
    if (insets.top > 0)
        zones.push_back({"the status bar", {bounds.minX(), bounds.minY(), bounds.width(), insets.top}, -1});
    if (insets.bottom > 0) {
        zones.push_back(
            {"the home indicator", {bounds.minX(), bounds.maxY() - insets.bottom, bounds.width(), insets.bottom}, -1});
    }
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        const auto& node = run.nodes[i];
        if (node.kind != AuditNodeKind::bar || !node.onScreen || !node.inScope || auditHasZeroSide(node.frame))
            continue;
        std::string name = dynamic_cast<const UINavigationBar*>(node.view) ? "the navigation bar"
                           : dynamic_cast<const UITabBar*>(node.view)      ? "the tab bar"
                                                                           : "the toolbar";
        zones.push_back({std::move(name), node.shownRect.intersection(bounds), static_cast<int>(i)});
    }
    if (zones.empty()) return;
    for (const auto& element : collectAuditElements(run)) {
        const auto& node = run.nodes[element.node];
        // Content scrolls under the bars.
        if (!auditIsTextOrControl(run, element.node) || (node.scrollAxes & kAuditScrollsVertically)) continue;
        std::vector<std::string> under;
        for (const auto& zone : zones) {
            if (zone.node >= 0) {
                const auto bar = static_cast<std::size_t>(zone.node);
                // A bar covers only what is drawn before it: a screen presented over a bar lies above it.
                if (run.isAncestorOrSelf(bar, element.node) || element.node >= run.nodes[bar].subtreeEnd) continue;
            }
            if (auditRectsOverlap(element.rect, zone.rect)) under.push_back(zone.name);
        }
        if (under.empty()) continue;
        std::string list;
        for (std::size_t k = 0; k < under.size(); ++k) {
            list += k == 0 ? "" : k + 1 == under.size() ? " and " : ", ";
            list += under[k];
        }
        run.report(Check::underBars, element.node, auditElementName(*node.view) + " lies under " + list);
    }
}

// ---- off screen ----

void auditOffScreen(AuditRun& run) {
    const auto& bounds = run.windowBounds;
    for (const auto& element : collectAuditElements(run)) {
        const auto& node = run.nodes[element.node];
        // What a scroll view scrolls is already cut by its edges (the element's rect is what it shows):
        // past the window's edges, the window cuts it, and scrolling cannot bring it in.
        const auto& r = element.rect;
        std::vector<std::string_view> edges;
        if (r.minX() < bounds.minX() - kAuditSlack) edges.push_back("left");
        if (r.maxX() > bounds.maxX() + kAuditSlack) edges.push_back("right");
        if (r.minY() < bounds.minY() - kAuditSlack) edges.push_back("top");
        if (r.maxY() > bounds.maxY() + kAuditSlack) edges.push_back("bottom");
        if (edges.empty()) continue;
        std::string list;
        for (std::size_t k = 0; k < edges.size(); ++k) {
            list += k == 0 ? "" : k + 1 == edges.size() ? " and " : ", ";
            list += edges[k];
        }
        run.report(
            Check::offScreen, element.node,
            auditElementName(*node.view) + " is cut by the window's " + list + (edges.size() > 1 ? " edges" : " edge"));
    }
}

// ---- hit region ----

namespace {

/// The platform's controls of a fixed height, whose size the platform chooses.
bool auditIsFixedSizeControl(const UIView& view) {
    return dynamic_cast<const UISwitch*>(&view) || dynamic_cast<const UISegmentedControl*>(&view) ||
           dynamic_cast<const UISlider*>(&view) || dynamic_cast<const UIStepper*>(&view) ||
           dynamic_cast<const UIPageControl*>(&view) || dynamic_cast<const UITextField*>(&view) ||
           dynamic_cast<const UIDatePicker*>(&view);
}

/// The platform's small symbol buttons (detail, info, add): the platform widens their hit region itself.
bool auditIsSystemSymbolButton(const UIView& view) {
    auto* button = dynamic_cast<const UIButton*>(&view);
    if (!button) return false;
    switch (button->buttonType()) {
        case UIButtonType::detailDisclosure:
        case UIButtonType::infoLight:
        case UIButtonType::infoDark:
        case UIButtonType::contactAdd:
        case UIButtonType::close:
            return true;
        default:
            return false;
    }
}

bool auditHasTapRecognizer(const UIView& view) {
    const auto& recognizers = view.gestureRecognizers();
    return std::any_of(recognizers.begin(), recognizers.end(), [](const auto& r) {
        return r->isEnabled() && dynamic_cast<const UITapGestureRecognizer*>(r.get()) != nullptr;
    });
}

/// Whether taps at the corners of the side × side box centred on the view reach it: a view may take
/// touches beyond what it draws (its pointInside reaches further), and then its hit region is that box.
bool auditTouchesReachBox(AuditRun& run, const AuditNode& node, CGFloat side) {
    const auto& f = node.frame;
    const CGFloat width = std::max(f.width(), side), height = std::max(f.height(), side);
    const CGFloat left = f.midX() - width / 2, top = f.midY() - height / 2;
    // Half a point inside, so a box edge that meets the view's neighbour is not read as the neighbour's.
    constexpr CGFloat in = 0.5;
    for (const CGPoint corner : {CGPoint{left + in, top + in}, CGPoint{left + width - in, top + in},
                                 CGPoint{left + in, top + height - in}, CGPoint{left + width - in, top + height - in}}) {
        auto hit = run.window.hitTest(corner);
        if (!hit || (hit.get() != node.view && !hit->isDescendantOfView(*node.view))) return false;
    }
    return true;
}

}  // namespace

void auditHitRegion(AuditRun& run) {
    const CGFloat side = run.options.minimumHitRegionSide;
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        const auto& node = run.nodes[i];
        if (!node.onScreen || !node.inScope || !node.interactive || !node.enabledAncestors) continue;
        if (auditHasZeroSide(node.frame)) continue;
        const auto& view = *node.view;
        bool tappable = false;
        if (auto* control = dynamic_cast<const UIControl*>(&view)) {
            tappable = control->isEnabled() && !auditIsFixedSizeControl(view) && !auditIsSystemSymbolButton(view);
        } else {
            tappable = auditHasTapRecognizer(view);
        }
        if (!tappable) continue;
        // The pieces of a fixed-size control (a field's clear button) are the platform's.
        if (node.elementAncestor >= 0 &&
            auditIsFixedSizeControl(*run.nodes[static_cast<std::size_t>(node.elementAncestor)].view)) {
            continue;
        }
        if (node.frame.width() >= side - 0.01 && node.frame.height() >= side - 0.01) continue;
        if (run.isCovered(i, node.shownRect)) continue;
        if (auditTouchesReachBox(run, node, side)) continue;
        run.report(Check::hitRegion, i,
                   auditElementName(view) + " is " + auditSize(node.frame) + " pt, under " + auditNumber(side) + " × " +
                       auditNumber(side) + " pt");
    }
}

// ---- description ----

namespace {

bool auditHasText(const std::optional<std::string>& text) { return text && !text->empty(); }

/// Whether a shown descendant of the node is a label with text or an image view with an image.
bool auditSubtreeShowsSomething(const AuditRun& run, std::size_t node) {
    for (std::size_t k = node + 1; k < run.nodes[node].subtreeEnd; ++k) {
        const auto& d = run.nodes[k];
        if (d.labelInfo >= 0) return true;
        if (d.kind == AuditNodeKind::imageView && static_cast<const UIImageView*>(d.view)->image()) return true;
    }
    return false;
}

/// Why the element says nothing to a person or an assistive reader, or nothing when it does.
std::optional<std::string> auditMissingDescription(const AuditRun& run, std::size_t i) {
    const auto& view = *run.nodes[i].view;
    const bool labelled = auditHasText(view.accessibilityLabel());
    if (auto* image = dynamic_cast<const UIImageView*>(&view)) {
        if (image->image() || labelled) return std::nullopt;
        return "shows no image and has no accessibility label";
    }
    if (auto* button = dynamic_cast<const UIButton*>(&view)) {
        if (labelled || auditHasText(button->currentTitle())) return std::nullopt;
        if (auto title = button->currentAttributedTitle(); title && !title->string().empty()) return std::nullopt;
        // An image tells an assistive reader nothing: an icon-only button needs its label.
        if (button->currentImage() || button->currentBackgroundImage())
            return "shows only an image and has no accessibility label";
        return "has neither a title, an image nor an accessibility label";
    }
    if (auto* field = dynamic_cast<const UITextField*>(&view)) {
        if (labelled || auditHasText(field->text()) || auditHasText(field->placeholder())) return std::nullopt;
        return "has neither text, a placeholder nor an accessibility label";
    }
    if (dynamic_cast<const UIControl*>(&view) && !auditIsFixedSizeControl(view)) {
        if (labelled || auditSubtreeShowsSomething(run, i)) return std::nullopt;
        return "has neither text, an image nor an accessibility label";
    }
    return std::nullopt;
}

std::string auditMissedNamesText(const std::vector<UIImage::MissedName>& names) {
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k) {
        text += k == 0 ? "" : ", ";
        text += (names[k].symbol ? "symbol " : "") + auditQuotedText(names[k].name);
    }
    return text;
}

}  // namespace

void auditDescription(AuditRun& run) {
    const auto missedImages = UIImage::takeMissedNames();
    bool missedImagesShown = false;
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        const auto& node = run.nodes[i];
        if (!node.onScreen || !node.inScope || node.elementAncestor >= 0 || auditHasZeroSide(node.frame)) continue;
        if (node.kind != AuditNodeKind::imageView && node.kind != AuditNodeKind::control) continue;
        const bool emptyImage =
            node.kind == AuditNodeKind::imageView && !static_cast<const UIImageView*>(node.view)->image();
        auto missing = auditMissingDescription(run, i);
        // An image name that found nothing leaves an image view (or a button) without its image.
        if (!missedImages.empty() && (emptyImage || missing)) {
            auto why = missing ? *missing : std::string("shows no image");
            run.report(Check::description, i,
                       auditElementName(*node.view) + " " + why + "; no image was found for " +
                           auditMissedNamesText(missedImages));
            missedImagesShown = true;
        } else if (missing) {
            run.report(Check::description, i, auditElementName(*node.view) + " " + *missing);
        }
    }
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        if (!auditShowsLabel(run, i)) continue;
        const auto& text = run.labels[static_cast<std::size_t>(run.nodes[i].labelInfo)].label->text();
        if (!text) continue;
        if (auto missed = foundation::Bundle::missedStringKey(*text)) {
            run.report(Check::description, i,
                       "shows " + auditQuotedText(*text) + ", a key the strings table \"" + missed->table +
                           "\" has no text for");
        }
    }
    if (!missedImages.empty() && !missedImagesShown) {
        run.report(Check::description, run.window, "no image was found for " + auditMissedNamesText(missedImages));
    }
}

// ---- empty frame ----

namespace {

/// A zero width (or height) that an active constraint of constant 0 gives on purpose.
bool auditIsCollapsedByConstraint(const UIView& view, bool zeroWidth, bool zeroHeight) {
    for (const UIView* holder = &view; holder; holder = holder->superview().get()) {
        for (const auto& c : holder->constraints()) {
            if (!c->isActive() || c->relation() != NSLayoutRelation::equal || c->constant() != 0) continue;
            if (c->firstItem().view.lock().get() != &view) continue;
            if (c->secondItem().view.lock() || c->secondItem().guide.lock()) {
                if (c->multiplier() != 0) continue;
            }
            if ((zeroWidth && c->firstAttribute() == NSLayoutAttribute::width) ||
                (zeroHeight && c->firstAttribute() == NSLayoutAttribute::height)) {
                return true;
            }
        }
    }
    return false;
}

/// Whether the view shows something of its own: text, an image or an intrinsic size.
std::optional<std::string> auditOwnContent(const UIView& view) {
    if (auto* label = dynamic_cast<const UILabel*>(&view)) {
        if (auditHasText(label->text())) return "the text " + auditQuotedText(*label->text());
        return std::nullopt;
    }
    if (auto* image = dynamic_cast<const UIImageView*>(&view)) {
        if (image->image()) return std::string("an image");
        return std::nullopt;
    }
    auto size = view.intrinsicContentSize();
    if (size.width > 0 || size.height > 0) {
        return "an intrinsic size of " + auditNumber(std::max<CGFloat>(size.width, 0)) + " × " +
               auditNumber(std::max<CGFloat>(size.height, 0)) + " pt";
    }
    return std::nullopt;
}

/// Whether a shown view of the node's subtree (the node included) shows something of its own.
bool auditSubtreeHasContent(const AuditRun& run, std::size_t node) {
    for (std::size_t k = node; k < run.nodes[node].subtreeEnd; ++k) {
        if (auditOwnContent(*run.nodes[k].view)) return true;
    }
    return false;
}

/// What the view has to show, if anything: its own content, else its subviews that show something.
std::optional<std::string> auditViewContent(const AuditRun& run, std::size_t i) {
    if (auto own = auditOwnContent(*run.nodes[i].view)) return own;
    std::size_t showing = 0;
    for (std::size_t k = i + 1; k < run.nodes[i].subtreeEnd; k = run.nodes[k].subtreeEnd) {
        if (auditSubtreeHasContent(run, k)) ++showing;
    }
    if (showing == 0) return std::nullopt;
    return showing == 1 ? std::string("a subview with content") : std::to_string(showing) + " subviews with content";
}

}  // namespace

void auditEmptyFrame(AuditRun& run) {
    for (std::size_t i = 1; i < run.nodes.size();) {
        const auto& node = run.nodes[i];
        const bool zeroWidth = node.frame.width() < 0.01, zeroHeight = node.frame.height() < 0.01;
        if (!node.inScope || node.shownRect.isNull() || (!zeroWidth && !zeroHeight)) {
            ++i;
            continue;
        }
        // What lies inside an empty frame is this view's finding, not one of its own.
        const std::size_t next = node.subtreeEnd;
        if (!node.view->clipsToBounds() && !auditIsCollapsedByConstraint(*node.view, zeroWidth, zeroHeight)) {
            if (auto content = auditViewContent(run, i)) {
                run.report(
                    Check::emptyFrame, i,
                    auditClassName(*node.view) + " has " + *content + " but a " + auditSize(node.frame) + " pt frame");
            }
        }
        i = next;
    }
}

// ---- layout ----

void auditLayout(AuditRun& run) {
    for (const auto& record : detail::unresolvedConstraintRecords()) {
        const auto& c = *record.constraint;
        std::shared_ptr<UIView> inWindow;
        for (const auto* item : {&c.firstItem(), &c.secondItem()}) {
            auto view = item->owningView();
            if (view && view->window().get() == &run.window) {
                inWindow = view;
                break;
            }
        }
        if (!inWindow) continue;
        run.report(Check::layout, *inWindow, "the constraint " + c.description() + " is not used: " + record.reason);
    }
}

}  // namespace uikit::screen_audit
