/*
 * Holds the parts of the segmented picker that don't depend on the option type: mapping a touch to
 * a segment, placing the thumb and building the view. The body asks the thumb callback for a
 * rectangle at the laid-out size and passes drag events, with the bounds of that same layout, to
 * the changed and ended callbacks. PickerState answers them using the arithmetic here, so touch
 * and thumb agree on the segments.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/SegmentedPicker/SegmentedPicker.hpp"

#include <cmath>
#include <limits>

#include "Modules/Groundwork/Sources/Functions.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Color+Quelmo.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"
#include "Modules/Viewcraft/Sources/View+Frame.hpp"
#include "Platform/AudioToolbox/AudioServices.hpp"
#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "Platform/UIKit/UIFeedbackGenerator.hpp"

namespace qmuiutils::detail {

using declarativeui::AnyView;
using declarativeui::CGFloat;
using declarativeui::CGRect;
using declarativeui::CGSize;

// The count test guards the division in segmentWidth; a NaN width fails the comparison, an
// infinite one the last test.
bool SegmentedPickerSegments::usable() const { return count > 0 && width > 0 && std::isfinite(width); }

// Needs usable() to hold, as count - 1 would wrap with no options. With width 300 and three
// segments, x = 250 gives 2, x = 300 gives 3 and is clamped to 2, and x = -150 gives 0.
std::size_t SegmentedPickerSegments::indexAt(CGFloat x) const {
    const CGFloat k = std::trunc(x / segmentWidth());
    // Clamped as a floating-point value first: a far-off location must not overflow the integer.
    if (!(k >= 0)) return 0;
    if (k >= static_cast<CGFloat>(count)) return count - 1;
    return static_cast<std::size_t>(groundwork::limited<long>(static_cast<long>(k),
                                                              groundwork::Range<long>{0, static_cast<long>(count)}));
}

// Rounds the predicted travel to whole segments. The cap of 1 bounds only the upper side, so the
// sign is taken out first and put back: for w = 100, 50 gives 1, 40 gives 0, 260 gives 3 capped to
// 1, and -60 gives -1.
long segmentedPickerFlickStep(CGFloat predictedTranslation, CGFloat segmentWidth) {
    auto step = groundwork::movingSignOut(predictedTranslation, [segmentWidth](CGFloat x) {
        return std::min<CGFloat>(std::trunc((x + 0.5 * segmentWidth) / segmentWidth), 1);
    });
    return static_cast<long>(step);
}

void segmentedPickerSelectionFeedback() {
    uikit::UISelectionFeedbackGenerator().selectionChanged();
    if (!groundwork::runningInSwiftUIPreview()) audiotoolbox::AudioServicesPlaySystemSound(1157);
}

CGFloat segmentedPickerThumbX(std::size_t index, CGFloat dragOffset, CGSize size, std::size_t count) {
    const CGFloat w = size.width / static_cast<CGFloat>(count);
    const CGFloat x = w * static_cast<CGFloat>(index) + dragOffset;
    // With width 300, three options, index 2 and a drag of 40, x is 240 and is held at 200.
    return groundwork::limited<CGFloat>(x, groundwork::ClosedRange<CGFloat>{0, std::max<CGFloat>(0, size.width - w)});
}

AnyView segmentedPickerLabel(const std::string& titleKey, bool highlighted) {
    auto& fonts = Font::quelmo();
    return declarativeui::Text(titleKey)
        .lineLimit(1)
        .font(highlighted ? fonts.title3() : fonts.body())
        .padding(10)
        .frame(std::nullopt, std::numeric_limits<CGFloat>::infinity(), std::nullopt, std::nullopt,
               declarativeui::Alignment::center());
}

AnyView segmentedPickerBody(std::vector<std::pair<std::string, AnyView>> labels,
                            std::function<std::optional<CGRect>(CGSize)> thumb,
                            std::function<void(const declarativeui::DragGestureValue&, CGRect)> changed,
                            std::function<void(const declarativeui::DragGestureValue&, CGRect)> ended) {
    auto row = declarativeui::HStack(declarativeui::ViewList{declarativeui::detail::forEachCore(std::move(labels))});
    // The track and thumb lie behind the row and take its size: the row's height
    // is its labels' (one line each), whatever the width.
    const CGFloat rowHeight = declarativeui::ViewGraph::create(row, {0, 0})->sizeThatFits({}).height;
    auto reader = declarativeui::GeometryReader([row, thumb, changed, ended](const declarativeui::GeometryProxy& proxy) {
        const CGRect bounds{0, 0, proxy.size.width, proxy.size.height};
        AnyView thumbView;
        if (auto rect = thumb(proxy.size)) {
            thumbView = viewcraft::frame(Color::quelmoWhite().view().padding(4), *rect);
        }
        declarativeui::DragGesture drag;
        // With no minimum distance a plain tap also arrives as a drag, which is how tapping
        // selects.
        drag.minimumDistance = 0;
        drag.onChanged = [changed, bounds](const declarativeui::DragGestureValue& value) { changed(value, bounds); };
        drag.onEnded = [ended, bounds](const declarativeui::DragGestureValue& value) { ended(value, bounds); };
        // The row comes last so its text is drawn over the thumb. The gesture sits on the whole
        // stack, so one drag can cross segments.
        return declarativeui::ZStack(declarativeui::ViewList{Color::quelmoGrey10().view(), thumbView, row})
            .gesture(std::move(drag));
    });
    // A geometry reader takes whatever space it is offered, so its height is pinned to the
    // measured row.
    return reader.frame(std::nullopt, rowHeight);
}

}  // namespace qmuiutils::detail
