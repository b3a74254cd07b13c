/*
 * Connects a ViewGraph to UIKit: a hosting view gives it a size, touches, keyboard input and a
 * drawing context, and a hosting controller adds the alert, the environment and the navigation
 * item. Layout sets the graph's size and then updates it; the graph reports back through
 * graphDidUpdate(), which asks for drawing and brings the fitting size, the focus and, by an
 * observer, the alert in line. The graph has its own coordinates, so touches are shifted by
 * contentOrigin() on the way in, and drawing, accessibility frames and drawn texts on the way out.
 */
#include "Platform/DeclarativeUI/UIHostingController.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/CoreGraphics/CGImage.hpp"
#include "Platform/CoreText/CTFont.hpp"
#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIEvent.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"

namespace declarativeui {

namespace {
// Fitting sizes come as zero or as a huge "no limit" from UIKit's callers.
std::optional<CGFloat> hostingProposalLength(CGFloat length) {
    // A missing length leaves that side open, so {320, 0} asks for the height at a width of 320.
    // NaN passes both comparisons and is caught by isfinite().
    if (length <= 0 || !std::isfinite(length) || length >= 1e6) return std::nullopt;
    return length;
}
}  // namespace

// The handlers are set last, so that neither creating nor measuring the graph can call back into a
// view still under construction.
UIHostingView::UIHostingView(AnyView rootView, CGRect frame)
    : uikit::UIView(frame), graph_(ViewGraph::create(std::move(rootView), frame.size, false)) {
    // The value graphDidUpdate() compares with; without it the first update could report a change
    // that is none.
    lastFittingSize_ = graph_->sizeThatFits({});
    // The view lives in a shared_ptr only after construction: the graph's callbacks find it through a raw
    // pointer that the destructor clears with them.
    graph_->setUpdateHandler([this] { graphDidUpdate(); });
    graph_->setFocusHandler([this](const std::shared_ptr<ViewNode>& field) { focus(field); });
}

// The graph is shared and can outlive the view. A handler left in it would then call into a
// destroyed object.
UIHostingView::~UIHostingView() {
    graph_->setUpdateHandler(nullptr);
    graph_->setFocusHandler(nullptr);
}

// Asks for layout too, because layoutSubviews() brings the graph up to date.
void UIHostingView::setRootView(AnyView rootView) {
    graph_->setRootView(std::move(rootView));
    setNeedsLayout();
}

// The flag changes both the graph's size, set in layoutSubviews(), and its position, used in
// draw(), so both are asked for.
void UIHostingView::setLaysOutInSafeArea(bool inside) {
    laysOutInSafeArea_ = inside;
    setNeedsLayout();
    setNeedsDisplay();
}

// Where the graph's zero point lies in the view. With a top inset of 47 and none at the left, the
// graph's (10, 10) is the view's (10, 57). The keyboard changes only the bottom inset and so plays
// no part here.
CGPoint UIHostingView::contentOrigin() const {
    if (!laysOutInSafeArea_) return {};
    auto insets = safeAreaInsets();
    return {insets.left, insets.top};
}

// The height of the strip at the view's bottom that the keyboard covers, compared in window
// coordinates. A view ending at 844 with a keyboard starting at 553 gives 291. One that ends above
// the keyboard gives 0, and one wholly below its upper edge no more than its own height.
CGFloat UIHostingView::keyboardOverlap() const {
    if (!window() || !uikit::UIKeyboard::isVisible()) return 0;
    const auto inWindow = convertRectToView(bounds(), nullptr);
    return std::clamp<CGFloat>(inWindow.maxY() - uikit::UIKeyboard::frame().minY(), 0, bounds().height());
}

// Takes the larger of the two bottom values, not their sum: a strip of 34 and an overlap of 291
// give 291.
uikit::UIEdgeInsets UIHostingView::layoutInsets() const {
    auto insets = safeAreaInsets();
    // The keyboard is part of the safe area: it covers the home indicator's strip too.
    insets.bottom = std::max(insets.bottom, keyboardOverlap());
    return insets;
}

// The size goes in before the update, so one pass lays out for the new space. Insets can exceed
// the bounds, as in a view that still has no size, and the lower limit of 0 keeps the graph from
// getting a negative length.
void UIHostingView::layoutSubviews() {
    CGSize size = bounds().size;
    if (laysOutInSafeArea_) {
        auto insets = layoutInsets();
        size = {std::max<CGFloat>(0, size.width - insets.left - insets.right),
                std::max<CGFloat>(0, size.height - insets.top - insets.bottom)};
    }
    if (!(graph_->size() == size)) graph_->setSize(size);
    graph_->updateIfNeeded();
}

// The graph's update handler. The observer comes last, when redrawing, fitting size and focus have
// been dealt with.
void UIHostingView::graphDidUpdate() {
    setNeedsDisplay();
    // Only a new fitting size concerns the layout around the view.
    CGSize fitting = graph_->sizeThatFits({});
    if (!(fitting == lastFittingSize_)) {
        // Stored before invalidating, so that an update set off by the invalidation finds the new
        // size recorded and does not repeat it.
        lastFittingSize_ = fitting;
        invalidateIntrinsicContentSize();
    }
    syncFocus();
    if (updateObserver_) {
        // A copy is called, so the function stays alive even if it replaces or clears
        // updateObserver_ while it runs.
        auto observer = updateObserver_;
        observer();
    }
}

// Runs on entering and on leaving a window. The list is emptied first, so a move from one window
// to another does not gather a second set of observers.
void UIHostingView::didMoveToWindow() {
    keyboardObservers_.clear();
    if (window()) {
        // The keyboard's frame is final as soon as it starts to move: lay out for it at once.
        std::weak_ptr<UIView> weak = sharedView();
        // Holds the view weakly, so that a registration in the shared notification center does not
        // keep it alive. It only asks for layout; layoutSubviews() then reads the keyboard's
        // frame.
        auto relayout = [weak](const foundation::Notification&) {
            if (auto view = weak.lock()) view->setNeedsLayout();
        };
        auto& center = foundation::NotificationCenter::defaultCenter();
        for (auto name : {uikit::UIKeyboardWillShowNotification, uikit::UIKeyboardWillHideNotification})
            keyboardObservers_.push_back(center->addObserver(std::string(name), nullptr, nullptr, relayout));
    }
    // Lets onAppear actions follow the window: coming back to one runs them again.
    graph_->setOnScreen(window() != nullptr);
}

// Each side is translated on its own. The answer is the size of the content alone, without the
// safe area.
CGSize UIHostingView::sizeThatFits(CGSize size) const {
    return graph_->sizeThatFits({hostingProposalLength(size.width), hostingProposalLength(size.height)});
}

CGSize UIHostingView::intrinsicContentSize() const { return graph_->sizeThatFits({}); }

// Moves the frames from the graph's coordinates to the view's, the reverse of graphPoint().
std::vector<uikit::UIAccessibilityElement> UIHostingView::accessibilityElements() const {
    std::vector<uikit::UIAccessibilityElement> elements;
    const CGPoint origin = contentOrigin();
    for (auto& element : graph_->accessibilityElements())
        elements.push_back({element.label, element.value, element.identifier, element.traits,
                            element.frame.offsetBy(origin.x, origin.y)});
    return elements;
}

// ---- touches ----

CGPoint UIHostingView::graphPoint(CGPoint point) const {
    // With a top inset of 47, a touch at y = 100 in the view reaches the graph at 53.
    const CGPoint origin = contentOrigin();
    return {point.x - origin.x, point.y - origin.y};
}

// Follows one touch at a time, the first of the set, until it ends or is cancelled. Other fingers
// are ignored meanwhile, so the graph is not given a second beginning in the middle of a touch.
void UIHostingView::touchesBegan(const uikit::UITouchSet& touches, uikit::UIEvent*) {
    if (trackedTouch_ || touches.empty()) return;
    trackedTouch_ = touches.front();
    graph_->touchBegan(graphPoint(trackedTouch_->locationInView(sharedView())));
}

// A set can hold other fingers as well; only the tracked one is passed on.
void UIHostingView::touchesMoved(const uikit::UITouchSet& touches, uikit::UIEvent*) {
    for (const auto& touch : touches)
        if (touch == trackedTouch_) graph_->touchMoved(graphPoint(touch->locationInView(sharedView())));
}

// trackedTouch_ is cleared before the graph is told, because touchEnded() can run a tap's action,
// and what that sets off must find the view ready for the next touch.
void UIHostingView::touchesEnded(const uikit::UITouchSet& touches, uikit::UIEvent*) {
    for (const auto& touch : touches) {
        if (touch != trackedTouch_) continue;
        trackedTouch_.reset();
        graph_->touchEnded(graphPoint(touch->locationInView(sharedView())));
    }
}

// Keeps the order of touchesEnded(): the view is free again before the graph hears of it.
void UIHostingView::touchesCancelled(const uikit::UITouchSet& touches, uikit::UIEvent*) {
    for (const auto& touch : touches) {
        if (touch != trackedTouch_) continue;
        trackedTouch_.reset();
        graph_->touchCancelled();
    }
}

// ---- the focused text field ----

void UIHostingView::focus(const std::shared_ptr<ViewNode>& field) {
    // The previous field's binding turns false before the new one's turns true, so the two do not
    // both claim the focus. Bindings are read before they are written, so one that already has the
    // right value sets off no change.
    if (auto previous = focusedField_.lock(); previous && previous != field) {
        if (auto binding = previous->focusBinding(); binding && binding->get()) binding->set(false);
    }
    // Stored before the view becomes first responder, so that text input arriving from then on
    // finds its field.
    focusedField_ = field;
    // When the view already has the keyboard, only the field changes and the keyboard stays up. If
    // the view is refused, the field is dropped and its binding is not set to true.
    if (!isFirstResponder() && !becomeFirstResponder()) {
        focusedField_.reset();
        return;
    }
    if (auto binding = field->focusBinding(); binding && !binding->get()) binding->set(true);
}

// A field's focus binding and the keyboard agree: a true binding focuses its field, a false one
// (or a field that left the graph) gives the keyboard back.
void UIHostingView::syncFocus() {
    // The reference is weak, so a field that has been destroyed comes out as null and is treated
    // like one whose binding turned false. A field without a binding keeps its focus.
    auto focused = focusedField_.lock();
    if (focused) {
        auto binding = focused->focusBinding();
        if (binding && !binding->get()) focused.reset();
    }
    if (!focused) {
        // The first field found with a true binding wins. Returning here leaves the keyboard up,
        // so it does not go away and come back between two fields.
        for (const auto& field : graph_->findAll(ViewKind::textField)) {
            auto binding = field->focusBinding();
            if (binding && binding->get() && window()) {
                focus(field);
                return;
            }
        }
        // Cleared before resigning, so that didResignFirstResponder() finds no field and writes to
        // no binding.
        focusedField_.reset();
        if (isFirstResponder()) resignFirstResponder();
    }
}

// Empties focusedField_ before it touches the binding, so that an update caused by that write does
// not find the old field still focused.
void UIHostingView::didResignFirstResponder() {
    auto field = std::exchange(focusedField_, {}).lock();
    if (!field) return;
    if (auto binding = field->focusBinding(); binding && binding->get()) binding->set(false);
}

// False without a focused field as well as for an empty one.
bool UIHostingView::hasText() const {
    auto field = focusedField_.lock();
    return field && !field->text().empty();
}

// A newline on its own is the return key and ends editing; resigning then sets the field's binding
// to false. Anything else goes to the graph unchanged, even if it contains a newline.
void UIHostingView::insertText(const std::string& text) {
    auto field = focusedField_.lock();
    if (!field) return;
    if (text == "\n") {
        resignFirstResponder();
        return;
    }
    graph_->type(field, text);
}

void UIHostingView::deleteBackward() {
    auto field = focusedField_.lock();
    if (!field) return;
    std::string text = field->text();
    // Needed before the subtraction below, because size() - 1 wraps round to a huge number for an
    // empty string.
    if (text.empty()) return;
    // Drop the last code point (its UTF-8 continuation bytes with it).
    std::size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // For "é", stored as C3 A9, the loop steps back from A9 to C3 and both bytes go. Cutting off
    // only the last byte would leave broken UTF-8.
    text.erase(end);
    graph_->replaceText(field, text);
}

// ---- drawing ----

namespace {

// Drawing and drawnTexts() both get their font here, so they agree on 17 points where none was
// set.
uikit::UIFontPtr declarativeTextFont(const ViewNode& node) {
    return node.font() ? node.font() : uikit::UIFont::systemFontOfSize(17);
}

coretext::CTLayout declarativeTextLayout(const ViewNode& node, CGRect rect,
                                         const std::vector<coretext::CTTextRun>& runs) {
    // A limit of 0 stands for no limit, and the text wraps by words within the rectangle's width.
    // With a limit above 0 the tail is cut instead, so a limit of 1 ends an overlong text in an
    // ellipsis.
    coretext::CTLayoutOptions options;
    options.maxWidth = rect.size.width;
    options.lineBreakMode = coretext::CTLineBreakMode::byWordWrapping;
    options.numberOfLines = node.lineLimit().value_or(0);
    if (options.numberOfLines > 0) options.lineBreakMode = coretext::CTLineBreakMode::byTruncatingTail;
    options.lineSpacing = node.lineSpacing();
    return coretext::TextMeasurer::current()->layout(runs, options);
}

/// What a text or a field shows, in its pieces' fonts.
std::vector<coretext::CTTextRun> declarativeShownRuns(const ViewNode& node, const std::string& shown) {
    // A text brings its own runs, and `shown` is not used for it. A field has a single run, made
    // of its text or its placeholder.
    if (node.kind() == ViewKind::text) return node.textRuns(declarativeTextFont(node));
    return {{shown, declarativeTextFont(node)->ctFont()}};
}

// Each piece of a line in its own font; what lies past the text (a truncation's ellipsis) takes
// the font of the line's last piece.
void drawDeclarativeText(coregraphics::CGContext& context, const ViewNode& node, CGRect rect, const std::string& text,
                         const uikit::UIColor& color) {
    // The same runs go to the layout and to the loop below, because line.begin counts bytes over
    // all runs joined together.
    const auto runs = declarativeShownRuns(node, text);
    auto layout = declarativeTextLayout(node, rect, runs);
    context.setFillColor(color.cgColor());
    CGFloat y = rect.origin.y;
    for (const auto& line : layout.lines) {
        CGFloat pen = rect.origin.x;
        std::size_t shown = 0;
        // Each round finds the run that holds byte `at` and draws to the end of that run or of the
        // line. With runs of 10, 8 and 9 bytes and a first line of 15, it draws 10 bytes in the
        // first font and 5 in the second.
        while (shown < line.text.size()) {
            const std::size_t at = line.begin + shown;
            std::size_t runBegin = 0;
            std::size_t index = 0;
            // Empty runs are stepped over. The search stops at the last run even when `at` lies
            // past the whole text, which is how an ellipsis gets a font.
            while (index + 1 < runs.size() && at >= runBegin + runs[index].text.size())
                runBegin += runs[index++].text.size();
            const std::size_t runEnd = runBegin + runs[index].text.size();
            std::size_t length = line.text.size() - shown;
            // Only a run with another after it limits the piece; the last one takes all that is
            // left of the line. The length is at least 1 either way, so the loop ends.
            if (index + 1 < runs.size() && runEnd > at) length = std::min(length, runEnd - at);
            // The returned pen position is where the next piece starts. All pieces use the line's
            // ascender, so fonts of different sizes stand on one baseline.
            pen = coretext::CTFontDrawText(*runs[index].font, context, std::string_view(line.text).substr(shown, length),
                                           pen, y + line.ascender);
            shown += length;
        }
        // One point below the baseline and as long as the line itself, not as wide as the
        // rectangle.
        if (node.isUnderlined()) context.fill(CGRect(rect.origin.x, y + line.ascender + 1, line.width, 1));
        y += line.height + node.lineSpacing();
    }
}

void drawDeclarativeImage(coregraphics::CGContext& context, const ViewNode& node, CGRect rect) {
    auto image = node.isSystemImage() ? uikit::UIImage::systemName(node.text())
                                      : uikit::UIImage::named(node.text(), node.imageBundle());
    // Without an image of that name nothing is drawn, and the space laid out for it stays empty.
    if (!image) return;
    auto pixels = coregraphics::CGImage::create(image->pixelWidth(), image->pixelHeight(),
                                                image->renderedPixels(node.foregroundColor()));
    if (pixels) context.draw(*pixels, rect);
}

// Draws only what the node shows by itself, within its content frame, so padding stays free.
// Containers fall to the default case; drawDeclarativeNode() takes care of children.
void drawDeclarativeContent(coregraphics::CGContext& context, const ViewNode& node) {
    const CGRect rect = node.contentFrame();
    switch (node.kind()) {
        case ViewKind::color:
            context.setFillColor(node.foregroundColor().cgColor());
            context.fill(rect);
            break;
        case ViewKind::shape: {
            auto path = node.shapeDescription().path(rect);
            if (auto fill = node.shapeFillColor()) {
                context.beginPath();
                context.addPath(path);
                context.setFillColor(fill->cgColor());
                context.fillPath();
            }
            // Filling uses up the context's path, so it is added again for the stroke. The stroke
            // comes second, or the fill would cover its inner half.
            if (auto stroke = node.shapeStrokeColor()) {
                context.beginPath();
                context.addPath(path);
                context.setStrokeColor(stroke->cgColor());
                context.setLineWidth(node.shapeLineWidth());
                context.strokePath();
            }
            if (!node.shapeFillColor() && !node.shapeStrokeColor()) {
                // An unstyled shape fills with the foreground colour.
                context.beginPath();
                context.addPath(path);
                context.setFillColor(node.foregroundColor().cgColor());
                context.fillPath();
            }
            break;
        }
        case ViewKind::text:
            drawDeclarativeText(context, node, rect, node.text(), node.foregroundColor());
            break;
        case ViewKind::textField:
            // An empty field shows its placeholder in the placeholder grey, whatever the text's colour.
            if (auto text = node.text(); !text.empty()) {
                drawDeclarativeText(context, node, rect, text, node.foregroundColor());
            } else if (auto placeholder = node.placeholder(); !placeholder.empty()) {
                drawDeclarativeText(context, node, rect, placeholder, uikit::UIColor::placeholderTextColor());
            }
            break;
        case ViewKind::image:
            drawDeclarativeImage(context, node, rect);
            break;
        case ViewKind::progressView:
            // A fraction makes a bar, its absence a spinner. At 0.75 and a width of 200, the
            // accent colour covers 150 points.
            if (auto fraction = node.progressFraction()) {
                // A bar: the controls' fill as the track, the accent colour as far as it has come.
                context.setFillColor(uikit::UIColor::systemFillColor().cgColor());
                context.fill(rect);
                context.setFillColor(uikit::UIColor::systemBlueColor().cgColor());
                context.fill(
                    CGRect(rect.origin, {rect.size.width * static_cast<CGFloat>(*fraction), rect.size.height}));
            } else {
                // A spinner, as the activity indicator draws it: eight spokes fading round the circle.
                const CGFloat radius = std::min(rect.size.width, rect.size.height) / 2;
                const CGPoint centre{rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
                const auto ink = uikit::UIColor::secondaryLabelColor().cgColor();
                context.setLineWidth(radius / 4);
                context.setLineCap(coregraphics::CGLineCap::round);
                for (int spoke = 0; spoke < 8; ++spoke) {
                    const double angle = spoke * std::numbers::pi / 4;
                    // Spoke 0 has 0.3 of the ink's own alpha, and the share rises evenly to 0.3 +
                    // 0.7 = 1 at spoke 7.
                    context.setStrokeColor(ink.withAlpha(ink.alpha * (0.3 + 0.7 * spoke / 7.0)));
                    context.move(
                        {centre.x + std::cos(angle) * radius * 0.45, centre.y + std::sin(angle) * radius * 0.45});
                    context.addLine(
                        {centre.x + std::cos(angle) * radius * 0.9, centre.y + std::sin(angle) * radius * 0.9});
                    context.strokePath();
                }
            }
            break;
        case ViewKind::toggle:
            // A styled toggle shows the content its style built, which is drawn as children; a
            // switch would come on top of that.
            if (node.isStyledToggle()) break;
            {
                // The switch sits at the trailing edge: green when on.
                CGRect track(rect.origin.x + rect.size.width - 51, rect.origin.y + (rect.size.height - 31) / 2, 51, 31);
                auto on = node.isOn().value_or(false);
                context.setFillColor(
                    (on ? uikit::UIColor::systemGreenColor() : uikit::UIColor::systemGrayColor()).cgColor());
                context.beginPath();
                context.addPath(ShapeDescription{ShapeKind::capsule}.path(track));
                context.fillPath();
                context.setFillColor(uikit::UIColor::whiteColor().cgColor());
                // The 27-point knob keeps 2 points from the track's edge: off it starts at 2, on
                // at 51 - 27 - 2 = 22, and (31 - 27) / 2 = 2 from the top.
                context.fillEllipse(CGRect(on ? track.origin.x + 22 : track.origin.x + 2, track.origin.y + 2, 27, 27));
            }
            break;
        default:
            break;
    }
}

// Draws a subtree from back to front: background attachments, the node's own content, its ordinary
// children, then overlays. Saving and restoring the state around it keeps the node's clips and
// alpha from reaching its siblings.
void drawDeclarativeNode(coregraphics::CGContext& context, const ViewNode& node) {
    // Skips the whole subtree, and returns before the state is saved, so saves and restores stay
    // paired.
    if (node.opacity() < 0.01) return;
    context.saveGState();
    for (const auto& [shape, rect] : node.clips()) {
        context.beginPath();
        context.addPath(shape.path(rect));
        context.clip();
    }
    // Children scrolled past the edge keep frames outside the box, so they have to be cut off
    // here.
    if (node.kind() == ViewKind::scrollView || node.kind() == ViewKind::list) context.clip(node.contentFrame());
    // Setting the alpha replaces the value in force instead of multiplying it, so opacity() must
    // already include what applies from outside, as it does for the overlay in the tests.
    context.setAlpha(node.opacity());
    const auto& children = node.children();
    // children() mixes attachments with ordinary children. Each child meets the condition of one
    // of the three loops, so none is drawn twice.
    for (const auto& child : children)
        if (child->isAttachment() && !node.attachmentIsOverlay(*child)) drawDeclarativeNode(context, *child);
    drawDeclarativeContent(context, node);
    for (const auto& child : children)
        if (!child->isAttachment()) drawDeclarativeNode(context, *child);
    for (const auto& child : children)
        if (child->isAttachment() && node.attachmentIsOverlay(*child)) drawDeclarativeNode(context, *child);
    context.restoreGState();
}

}  // namespace

namespace {

// The texts below `node` as drawDeclarativeNode draws them, cut by the clips around them.
void collectDeclarativeTexts(const ViewNode& node, CGRect clip, bool inButton, bool inScroll,
                             std::vector<uikit::UIDrawnText>& texts) {
    // The same threshold as in drawing, so that texts left out there are not reported here.
    if (node.opacity() < 0.01) return;
    // A clip shape counts with its rectangle here. The clip and both flags are passed by value, so
    // what one branch adds does not reach its siblings.
    for (const auto& [shape, rect] : node.clips()) clip = clip.intersection(rect);
    if (node.kind() == ViewKind::scrollView || node.kind() == ViewKind::list) {
        clip = clip.intersection(node.contentFrame());
        inScroll = true;
    }
    // Clips only shrink on the way down, so once nothing is left, no text below can show.
    if (clip.isNull()) return;
    inButton = inButton || node.kind() == ViewKind::button;
    std::optional<std::pair<std::string, uikit::UIColor>> shown;
    if (node.kind() == ViewKind::text) {
        shown.emplace(node.text(), node.foregroundColor());
    } else if (node.kind() == ViewKind::textField) {
        if (auto text = node.text(); !text.empty()) {
            shown.emplace(text, node.foregroundColor());
        } else if (auto placeholder = node.placeholder(); !placeholder.empty()) {
            shown.emplace(placeholder, uikit::UIColor::placeholderTextColor());
        }
    }
    // Uses the runs and the layout function of the drawing code, so that the reported lines and
    // truncation match what is painted.
    if (shown && !shown->first.empty()) {
        const CGRect rect = node.contentFrame();
        auto layout = declarativeTextLayout(node, rect, declarativeShownRuns(node, shown->first));
        uikit::UIDrawnText text;
        text.text = shown->first;
        text.bounds = rect;
        text.clip = clip;
        text.font = declarativeTextFont(node);
        text.color = shown->second;
        text.opacity = node.opacity();
        // A text at any depth inside a button counts as control text, and so does a field's
        // placeholder. Typed text in a field outside a button does not.
        text.controlText = inButton || (node.kind() == ViewKind::textField && node.text().empty());
        text.scrolls = inScroll;
        // Steps down as the drawing does: two 20-point lines with a spacing of 4 start 24 apart.
        // One truncated line marks the whole text as truncated.
        CGFloat y = rect.origin.y;
        for (const auto& line : layout.lines) {
            text.lineRects.push_back({rect.origin.x, y, line.width, line.height});
            text.truncated = text.truncated || line.truncated;
            y += line.height + node.lineSpacing();
        }
        texts.push_back(std::move(text));
    }
    // Attachments are among the children, so texts in backgrounds and overlays are reported too.
    for (const auto& child : node.children()) collectDeclarativeTexts(*child, clip, inButton, inScroll, texts);
}

}  // namespace

// Starts with a clip too large to cut ordinary content. The bounds, the clip and the line
// rectangles are shifted together at the end, so they still fit each other in the view's
// coordinates.
std::vector<uikit::UIDrawnText> UIHostingView::drawnTexts() const {
    std::vector<uikit::UIDrawnText> texts;
    if (auto root = graph_->root()) collectDeclarativeTexts(*root, CGRect{-1e9, -1e9, 2e9, 2e9}, false, false, texts);
    const CGPoint origin = contentOrigin();
    if (origin.x != 0 || origin.y != 0) {
        for (auto& text : texts) {
            text.bounds = text.bounds.offsetBy(origin.x, origin.y);
            text.clip = text.clip.offsetBy(origin.x, origin.y);
            for (auto& line : text.lineRects) line = line.offsetBy(origin.x, origin.y);
        }
    }
    return texts;
}

// Does nothing without a current context. The graph is updated first, so that a change made since
// the last layout is drawn with its new frames. The rectangle passed in is not used; the whole
// tree is drawn.
void UIHostingView::draw(CGRect) {
    auto context = uikit::UIGraphicsGetCurrentContext();
    if (!context) return;
    graph_->updateIfNeeded();
    const CGPoint origin = contentOrigin();
    context->saveGState();
    context->translateBy(origin.x, origin.y);
    drawDeclarativeNode(*context, *graph_->root());
    context->restoreGState();
}

// The view is made later, in loadView(); until then the content is kept only here.
UIHostingController::UIHostingController(AnyView rootView) : rootView_(std::move(rootView)) {}

void UIHostingController::loadView() {
    auto view = std::make_shared<UIHostingView>(rootView_);
    // The system background behind the content, as the platform's hosting controllers draw;
    // a clear background colour lets what lies below show through.
    view->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    // shared_from_this() needs a controller owned by a shared_ptr. The capture is weak because the
    // controller owns the view, and the view owns this observer; a strong one would close a circle
    // and keep both alive.
    std::weak_ptr<UIHostingController> weak = std::static_pointer_cast<UIHostingController>(shared_from_this());
    view->setGraphUpdateObserver([weak] {
        if (auto controller = weak.lock()) controller->syncAlert();
    });
    // Has to come before installEnvironment(), which reaches the graph through view().
    setView(view);
    installEnvironment();
}

// A flag that turned true before the screen showed could not present its alert, because
// syncAlert() needs a window, so it is looked at again here.
void UIHostingController::viewDidAppear(bool) { syncAlert(); }

// The unchecked cast relies on loadView() having installed a UIHostingView; a different view would
// break this and the other casts below.
void UIHostingController::setLaysOutInSafeArea(bool inside) {
    std::static_pointer_cast<UIHostingView>(view())->setLaysOutInSafeArea(inside);
}

// The alert follows its flag: presented while it is true (and the screen shows), dismissed when
// it turns false; a tapped button clears the flag, then runs its action.
void UIHostingController::syncAlert() {
    // Asks whether the view is loaded first, because graph() goes through the view. Without one
    // there is no request.
    auto request = isViewLoaded() ? graph()->alertRequest() : std::nullopt;
    auto shown = alert_.lock();
    if (!request) {
        // Dismisses only the controller's own alert, and only once, so another screen presented
        // from here is left alone.
        if (shown && presentedViewController() == shown && !shown->isBeingDismissed()) shown->dismiss(true);
        alert_.reset();
        return;
    }
    // Presents nothing while its own alert is still there, something else is presented or there is
    // no window. The flag stays true, so a later graph update or viewDidAppear() tries again.
    if (shown || presentedViewController() || !view()->window()) return;
    auto alert = uikit::UIAlertController::alertControllerWithTitle(request->title, request->message,
                                                                    uikit::UIAlertControllerStyle::alert);
    std::weak_ptr<UIHostingController> weak = std::static_pointer_cast<UIHostingController>(shared_from_this());
    for (const auto& button : request->buttons) {
        auto style = button.role == AlertButton::Role::cancel        ? uikit::UIAlertActionStyle::cancel
                     : button.role == AlertButton::Role::destructive ? uikit::UIAlertActionStyle::destructive
                                                                     : uikit::UIAlertActionStyle::defaultStyle;
        // Copied for the handler, because the request is a local that is gone when a button is
        // tapped.
        auto isPresented = request->isPresented;
        auto action = button.action;
        alert->addAction(uikit::UIAlertAction::actionWithTitle(button.title, style,
                                                               [weak, isPresented, action](uikit::UIAlertAction&) {
                                                                   // alert_ is cleared before the flag, so that the
                                                                   // update caused by the flag finds no alert to
                                                                   // dismiss. The action runs last, so it can raise the
                                                                   // flag again for another alert without having it
                                                                   // cleared.
                                                                   if (auto controller = weak.lock())
                                                                       controller->alert_.reset();
                                                                   isPresented.set(false);
                                                                   if (action) action();
                                                               }));
    }
    // A request without buttons gets one here, since it is a button's handler that sets the flag
    // back to false.
    if (request->buttons.empty()) {
        auto isPresented = request->isPresented;
        alert->addAction(uikit::UIAlertAction::actionWithTitle("OK", uikit::UIAlertActionStyle::cancel,
                                                               [weak, isPresented](uikit::UIAlertAction&) {
                                                                   if (auto controller = weak.lock())
                                                                       controller->alert_.reset();
                                                                   isPresented.set(false);
                                                               }));
    }
    // Stored before presenting, so that a graph update in the meantime sees the alert as shown and
    // does not present a second one.
    alert_ = alert;
    present(alert, true);
}

// Closures hold the controller weakly: the graph lives in the controller's view.
void UIHostingController::installEnvironment() {
    EnvironmentValues environment;
    environment.openURL.handler = [](const std::string& address) {
        // An address that gives no URL is ignored.
        if (auto url = foundation::URL::create(address)) uikit::UIApplication::sharedApplication()->open(*url);
    };
    std::weak_ptr<UIHostingController> weak = std::static_pointer_cast<UIHostingController>(shared_from_this());
    environment.presentationMode.isPresented = true;
    // Goes back the way the screen came: it is popped if it is on top of a navigation stack with
    // something beneath it, and otherwise dismissed if it was presented. When neither holds, for
    // instance for the root of the window, the call does nothing.
    environment.presentationMode.dismissAction = [weak] {
        auto controller = weak.lock();
        if (!controller) return;
        auto navigation = controller->navigationController();
        if (navigation && navigation->viewControllers().size() > 1 && navigation->topViewController() == controller) {
            navigation->popViewController(true);
        } else if (controller->presentingViewController()) {
            controller->dismiss(true);
        }
    };
    std::static_pointer_cast<UIHostingView>(view())->graph()->setEnvironment(std::move(environment));
}

std::shared_ptr<ViewGraph> UIHostingController::graph() {
    return std::static_pointer_cast<UIHostingView>(view())->graph();
}

// Kept in either case, so that a view loaded later starts with the newest content.
void UIHostingController::setRootView(AnyView rootView) {
    rootView_ = rootView;
    if (isViewLoaded()) std::static_pointer_cast<UIHostingView>(view())->setRootView(std::move(rootView));
}

CGSize UIHostingController::sizeThatFits(CGSize size) { return view()->sizeThatFits(size); }

// Fills the navigation item at the first layout only, so later passes leave alone what was set on
// it since. The flag is set before the call, so that a layout pass caused by the filling does not
// enter again.
void UIHostingController::viewDidLayoutSubviews() {
    if (filledNavigationItem_) return;
    filledNavigationItem_ = true;
    fillNavigationItem();
}

void UIHostingController::fillNavigationItem() {
    auto graph = this->graph();
    // The title and the toolbar come from the view tree, so it is brought up to date before they
    // are read. Where the tree gives no title, the item keeps its own.
    graph->updateIfNeeded();
    const auto& item = navigationItem();
    if (auto title = graph->navigationTitle()) item->setTitle(*title);
    if (graph->navigationBarBackButtonHidden()) item->setHidesBackButton(true);
    std::vector<std::shared_ptr<uikit::UIBarButtonItem>> leading, trailing;
    for (const auto& toolbarItem : graph->toolbarItems()) {
        // Each toolbar item gets a hosting view with a graph of its own. The empty size leaves
        // both sides open and so gives the natural size, which is rounded up, 41.3 to 42, because
        // a smaller frame could cut a text short.
        auto hosting = std::make_shared<UIHostingView>(toolbarItem.content);
        CGSize size = hosting->sizeThatFits({});
        hosting->setFrame(CGRect(0, 0, std::ceil(size.width), std::ceil(size.height)));
        switch (toolbarItem.placement) {
            case ToolbarItemPlacement::principal:
                // There is one title view, so with several principal items the last one stays.
                item->setTitleView(hosting);
                break;
            case ToolbarItemPlacement::navigationBarLeading:
                leading.push_back(uikit::UIBarButtonItem::withCustomView(hosting));
                break;
            case ToolbarItemPlacement::navigationBarTrailing:
                trailing.push_back(uikit::UIBarButtonItem::withCustomView(hosting));
                break;
        }
    }
    // Set only when there are items, so that an empty toolbar does not clear buttons the
    // navigation item already has.
    if (!leading.empty()) item->setLeftBarButtonItems(std::move(leading));
    if (!trailing.empty()) item->setRightBarButtonItems(std::move(trailing));
}

}  // namespace declarativeui
