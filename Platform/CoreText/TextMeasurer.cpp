#include "Platform/CoreText/TextMeasurer.hpp"

#include <cmath>
#include <mutex>

#include "Platform/CoreText/CTLineBreak.hpp"

namespace coretext {

namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";

struct MeasurerSlot {
    std::mutex mutex;
    std::shared_ptr<const TextMeasurer> measurer;
};

MeasurerSlot& measurerSlot() {
    static auto* slot = new MeasurerSlot();
    return *slot;
}

bool isTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The runs flattened into one text, with each run's start offset.
class RunText {
public:
    RunText(const std::vector<CTTextRun>& runs, const TextMeasurer& measurer) : measurer_(measurer) {
        for (const auto& run : runs) {
            if (!run.font) continue;
            starts_.push_back(text_.size());
            fonts_.push_back(run.font);
            text_ += run.text;
        }
    }

    const std::string& text() const { return text_; }
    bool empty() const { return fonts_.empty(); }

    // Width of [begin, end), split at run boundaries; newlines do not advance.
    CGFloat width(std::size_t begin, std::size_t end) const {
        CGFloat total = 0;
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            std::size_t a = std::max(begin, starts_[i]);
            std::size_t b = std::min(end, i + 1 < starts_.size() ? starts_[i + 1] : text_.size());
            if (a >= b) continue;
            std::string piece;
            for (std::size_t k = a; k < b; ++k) {
                if (text_[k] != '\n' && text_[k] != '\r') piece += text_[k];
            }
            total += measurer_.width(piece, *fonts_[i]);
        }
        return total;
    }

    CGFloat width(std::size_t begin, std::size_t end, std::string_view suffix) const {
        return width(begin, end) + (suffix.empty() ? 0 : measurer_.width(suffix, *fontAt(end ? end - 1 : 0)));
    }

    std::size_t trimmedEnd(std::size_t begin, std::size_t end) const {
        while (end > begin && isTrailingSpace(text_[end - 1])) --end;
        return end;
    }

    const std::shared_ptr<const CTFont>& fontAt(std::size_t offset) const {
        std::size_t index = 0;
        for (std::size_t i = 0; i < starts_.size(); ++i) {
            if (starts_[i] <= offset) index = i;
        }
        return fonts_[index];
    }

    // Height and ascender of the tallest font in [begin, end).
    std::pair<CGFloat, CGFloat> lineMetrics(std::size_t begin, std::size_t end) const {
        CGFloat height = 0, ascender = 0;
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            std::size_t a = starts_[i];
            std::size_t b = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
            bool overlaps =
                (a < end && b > begin) || (begin == end && a <= begin && (b > begin || i + 1 == fonts_.size()));
            if (!overlaps) continue;
            height = std::max(height, measurer_.lineHeight(*fonts_[i]));
            ascender = std::max(ascender, measurer_.ascender(*fonts_[i]));
        }
        if (height == 0) {
            height = measurer_.lineHeight(*fontAt(begin));
            ascender = measurer_.ascender(*fontAt(begin));
        }
        return {height, ascender};
    }

private:
    const TextMeasurer& measurer_;
    std::string text_;
    std::vector<std::size_t> starts_;
    std::vector<std::shared_ptr<const CTFont>> fonts_;
};

std::vector<CTBreakOpportunity> graphemeOpportunities(std::string_view text) {
    std::vector<CTBreakOpportunity> result;
    for (auto offset : graphemeBoundaries(text)) {
        if (offset == 0) continue;
        result.push_back({offset, text[offset - 1] == '\n' && offset < text.size()});
    }
    return result;
}

// A paragraph starts the text and follows each paragraph break (a line separator does not end one).
bool startsParagraph(std::string_view text, std::size_t offset) {
    if (offset == 0) return true;
    const char last = text[offset - 1];
    if (last == '\n' || last == '\r') return true;
    const auto before = text.substr(0, offset);
    return before.ends_with("\xE2\x80\xA9") || before.ends_with("\xC2\x85");
}

}  // namespace

coregraphics::CGSize CTLayout::fittingSize() const {
    // A hair of tolerance keeps exact sums (22.0000000001) from growing a point.
    auto up = [](CGFloat v) { return std::ceil(v - 1e-9); };
    return {up(size.width), up(size.height)};
}

CTLayout TextMeasurer::layout(std::string_view text, const std::shared_ptr<const CTFont>& font,
                              const CTLayoutOptions& options) const {
    return layout(std::vector<CTTextRun>{{std::string(text), font}}, options);
}

CTLayout TextMeasurer::layout(const std::vector<CTTextRun>& runs, const CTLayoutOptions& options) const {
    CTLayout result;
    result.lineSpacing = options.lineSpacing;
    RunText source(runs, *this);
    const std::string& text = source.text();
    if (source.empty() || text.empty()) return result;

    const bool wraps = options.maxWidth > 0;
    auto indentAt = [&](std::size_t begin) {
        return startsParagraph(text, begin) ? options.firstLineHeadIndent : options.headIndent;
    };
    // What the line's indent leaves of the width; at least a point, so a line always takes a grapheme.
    auto limitAt = [&](std::size_t begin) { return std::max<CGFloat>(1, options.maxWidth - indentAt(begin)); };
    auto fits = [&](std::size_t begin, std::size_t end) {
        return !wraps || source.width(begin, source.trimmedEnd(begin, end)) <= limitAt(begin) + 1e-9;
    };
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    auto opportunities = options.lineBreakMode == CTLineBreakMode::byCharWrapping ? graphemeOpportunities(text)
                                                                                  : lineBreakOpportunities(text);
    const auto graphemes = graphemeBoundaries(text);
    std::size_t lineStart = 0;
    std::size_t lastFit = 0;  // 0: nothing fits yet on this line
    for (std::size_t i = 0; i < opportunities.size();) {
        const auto& op = opportunities[i];
        if (!fits(lineStart, op.offset)) {
            if (lastFit > lineStart) {
                ranges.push_back({lineStart, lastFit});
                lineStart = lastFit;
                lastFit = 0;
                continue;  // measure this opportunity again on the new line
            }
            // One word wider than the line: break it between graphemes, at least one per line.
            std::size_t cut = 0;
            for (auto g : graphemes) {
                if (g <= lineStart || g > op.offset) continue;
                if (cut != 0 && !fits(lineStart, g)) break;
                cut = g;
            }
            if (cut == 0 || cut >= op.offset) {
                cut = op.offset;
            }
            if (cut < op.offset) {
                ranges.push_back({lineStart, cut});
                lineStart = cut;
                lastFit = 0;
                continue;
            }
        }
        if (op.mandatory) {
            ranges.push_back({lineStart, op.offset});
            lineStart = op.offset;
            lastFit = 0;
        } else {
            lastFit = op.offset;
        }
        ++i;
    }
    if (lineStart < text.size()) ranges.push_back({lineStart, text.size()});

    bool truncate = options.numberOfLines > 0 && ranges.size() > static_cast<std::size_t>(options.numberOfLines);
    if (truncate) {
        ranges.resize(static_cast<std::size_t>(options.numberOfLines));
        ranges.back().second = text.size();
    }
    for (std::size_t n = 0; n < ranges.size(); ++n) {
        auto [begin, end] = ranges[n];
        CTLayoutLine line;
        line.begin = begin;
        line.end = end;
        line.indent = indentAt(begin);
        const CGFloat limit = limitAt(begin);
        std::size_t visibleEnd = source.trimmedEnd(begin, end);
        bool last = n + 1 == ranges.size();
        const auto mode = options.lineBreakMode;
        bool tooWide = wraps && source.width(begin, visibleEnd) > limit + 1e-9;
        if (last && (truncate || tooWide) && mode != CTLineBreakMode::byClipping &&
            mode != CTLineBreakMode::byCharWrapping && mode != CTLineBreakMode::byWordWrapping) {
            // Drop graphemes from the end until the text and the ellipsis fit.
            std::size_t cut = visibleEnd;
            for (auto it = graphemes.rbegin(); it != graphemes.rend(); ++it) {
                if (*it > visibleEnd) continue;
                cut = *it;
                if (cut <= begin || !wraps ||
                    source.width(begin, source.trimmedEnd(begin, cut), ellipsis) <= limit + 1e-9) {
                    break;
                }
            }
            cut = source.trimmedEnd(begin, std::max(cut, begin));
            line.text = text.substr(begin, cut - begin) + std::string(ellipsis);
            line.width = source.width(begin, cut, ellipsis);
            line.truncated = true;
        } else {
            if (last && (truncate || tooWide)) line.truncated = true;
            for (std::size_t k = begin; k < visibleEnd; ++k) {
                if (text[k] != '\n' && text[k] != '\r') line.text += text[k];
            }
            line.width = source.width(begin, visibleEnd);
            if (wraps && line.truncated) line.width = std::min(line.width, limit);
        }
        auto [height, ascender] = source.lineMetrics(begin, std::max(visibleEnd, begin));
        line.height = height;
        line.ascender = ascender;
        result.size.width = std::max(result.size.width, line.indent + line.width);
        result.size.height += height + (n > 0 ? options.lineSpacing : 0);
        result.lines.push_back(std::move(line));
    }
    return result;
}

std::shared_ptr<const TextMeasurer> TextMeasurer::current() {
    auto& slot = measurerSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.measurer) slot.measurer = std::make_shared<const RealTextMeasurer>();
    return slot.measurer;
}

void TextMeasurer::install(std::shared_ptr<const TextMeasurer> measurer) {
    auto& slot = measurerSlot();
    std::lock_guard lock(slot.mutex);
    slot.measurer = std::move(measurer);
}

CGFloat RealTextMeasurer::width(std::string_view text, const CTFont& font) const { return font.width(text); }
CGFloat RealTextMeasurer::lineHeight(const CTFont& font) const { return font.lineHeight(); }

CGFloat FixedAdvanceTextMeasurer::width(std::string_view text, const CTFont&) const {
    return advance_ * static_cast<CGFloat>(graphemeBoundaries(text).size() - 1);
}

TableTextMeasurer::TableTextMeasurer(std::map<std::string, CGFloat, std::less<>> advances, CGFloat defaultAdvance,
                                     CGFloat lineHeightAt16)
    : advances_(std::move(advances)), defaultAdvance_(defaultAdvance), lineHeight_(lineHeightAt16) {}

CGFloat TableTextMeasurer::width(std::string_view text, const CTFont& font) const {
    auto bounds = graphemeBoundaries(text);
    CGFloat total = 0;
    for (std::size_t i = 1; i < bounds.size(); ++i) {
        auto g = text.substr(bounds[i - 1], bounds[i] - bounds[i - 1]);
        auto it = advances_.find(g);
        total += it == advances_.end() ? defaultAdvance_ : it->second;
    }
    return total * font.pointSize() / 16;
}

}  // namespace coretext
