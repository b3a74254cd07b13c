#include "Platform/UIKit/UIScreenAudit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UIScreenAuditInternal.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UITextView.hpp"
#include "Platform/UIKit/UIToolbar.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace uikit {

namespace {

constexpr std::array<std::pair<UIScreenAuditCheck, std::string_view>, 17> kScreenAuditCheckNames{{
    {UIScreenAuditCheck::contrast, "contrast"},
    {UIScreenAuditCheck::clippedText, "clipped-text"},
    {UIScreenAuditCheck::overlap, "overlap"},
    {UIScreenAuditCheck::underBars, "under-bars"},
    {UIScreenAuditCheck::offScreen, "off-screen"},
    {UIScreenAuditCheck::hitRegion, "hit-region"},
    {UIScreenAuditCheck::description, "description"},
    {UIScreenAuditCheck::emptyFrame, "empty-frame"},
    {UIScreenAuditCheck::layout, "layout"},
    {UIScreenAuditCheck::missingFont, "font"},
    {UIScreenAuditCheck::noWayOut, "no-way-out"},
    {UIScreenAuditCheck::keyboard, "keyboard"},
    {UIScreenAuditCheck::seeThrough, "see-through"},
    {UIScreenAuditCheck::controlSize, "control-size"},
    {UIScreenAuditCheck::language, "language"},
    {UIScreenAuditCheck::imageAspect, "image-aspect"},
    {UIScreenAuditCheck::scrollClipping, "scroll-clipping"},
}};

}  // namespace

std::string_view rawValue(UIScreenAuditCheck check) {
    for (const auto& [c, name] : kScreenAuditCheckNames) {
        if (c == check) return name;
    }
    return {};
}

std::optional<UIScreenAuditCheck> screenAuditCheckFromRawValue(std::string_view text) {
    for (const auto& [c, name] : kScreenAuditCheckNames) {
        if (name == text) return c;
    }
    return std::nullopt;
}

std::string UIScreenAuditFinding::description() const {
    auto number = [](CGFloat v) {
        auto rounded = std::round(v * 10) / 10;
        auto text = std::to_string(rounded);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    };
    return std::string(rawValue(check)) + " " + path + " (" + number(frame.origin.x) + " " + number(frame.origin.y) +
           " " + number(frame.width()) + " " + number(frame.height()) + "): " + message;
}

namespace {

// The bitmaps the last few windows drew into, kept for their next frame: a fresh
// bitmap of a phone screen costs more to allocate and clear than the drawing itself.
struct WindowBitmap {
    std::weak_ptr<UIWindow> window;
    std::shared_ptr<coregraphics::CGContext> context;
    bool drawing = false;
};
constexpr std::size_t kKeptWindowBitmaps = 2;

std::vector<WindowBitmap>& windowBitmaps() {
    static auto* bitmaps = new std::vector<WindowBitmap>();
    return *bitmaps;
}

// The window's kept bitmap when its size and scale still fit and no drawing of it
// is under way (a drawing that draws its own window again gets a fresh one).
WindowBitmap* windowBitmapFor(const std::shared_ptr<UIWindow>& window, std::size_t pixelWidth, std::size_t pixelHeight,
                              CGFloat scale) {
    auto& bitmaps = windowBitmaps();
    std::erase_if(bitmaps, [](const WindowBitmap& b) { return b.window.expired(); });
    auto it =
        std::find_if(bitmaps.begin(), bitmaps.end(), [&](const WindowBitmap& b) { return b.window.lock() == window; });
    if (it != bitmaps.end() && it->drawing) return nullptr;
    if (it != bitmaps.end() && it->context->pixelWidth() == pixelWidth && it->context->pixelHeight() == pixelHeight &&
        it->context->scale() == scale) {
        it->context->reset();
        std::rotate(bitmaps.begin(), it, it + 1);
        return &bitmaps.front();
    }
    if (it != bitmaps.end()) bitmaps.erase(it);
    auto context = coregraphics::CGContext::createBitmap(pixelWidth, pixelHeight, scale);
    if (!context) return nullptr;
    if (bitmaps.size() >= kKeptWindowBitmaps) bitmaps.pop_back();
    bitmaps.insert(bitmaps.begin(), WindowBitmap{window, std::move(context), false});
    return &bitmaps.front();
}

}  // namespace

coregraphics::CGImagePtr renderWindowImage(const std::shared_ptr<UIWindow>& window, CGFloat scale) {
    foundation::dispatchPreconditionOnMain("renderWindowImage");
    if (!window) return nullptr;
    auto bounds = window->bounds();
    auto pixelWidth = static_cast<std::size_t>(std::lround(bounds.width() * scale));
    auto pixelHeight = static_cast<std::size_t>(std::lround(bounds.height() * scale));
    std::shared_ptr<coregraphics::CGContext> context;
    bool kept = false;
    if (auto* bitmap = windowBitmapFor(window, pixelWidth, pixelHeight, scale)) {
        context = bitmap->context;
        kept = true;
    } else {
        context = coregraphics::CGContext::createBitmap(pixelWidth, pixelHeight, scale);
    }
    if (!context) return nullptr;
    // The kept bitmap is busy for this drawing. Drawing may change the list (another
    // window drawn meanwhile), so the entry is found again afterwards, by its context.
    if (kept) windowBitmaps().front().drawing = true;
    window->layoutIfNeeded();
    {
        UIGraphicsContextScope scope(*context);
        context->setFillColor(UIColor::systemBackgroundColor().resolvedColor(window->traitCollection()).cgColor());
        const bool wholePixels = bounds.width() * scale == static_cast<CGFloat>(pixelWidth) &&
                                 bounds.height() * scale == static_cast<CGFloat>(pixelHeight);
        const CGRect background{0, 0, bounds.width(), bounds.height()};
        // Where the window's views paint every pixel opaquely (a full-screen list), the
        // background would be painted over entirely; a kept bitmap's last frame with it.
        const bool hidden =
            wholePixels && bounds.origin == CGPoint{0, 0} && window->layer()->hidesFill(*context, background);
        if (!hidden) {
            // A kept bitmap holds the last frame: the background replaces every pixel. Where the
            // bounds end inside a pixel, the bitmap is cleared first, as a new one would be.
            if (kept) {
                if (!wholePixels) context->clear({0, 0, pixelWidth / scale, pixelHeight / scale});
                context->setBlendMode(coregraphics::CGBlendMode::copy);
            }
            context->fill(background);
            context->setBlendMode(coregraphics::CGBlendMode::normal);
        }
        window->drawHierarchy(bounds, true);
        // The keyboard is no view of the window: it lies over the key window, at its own frame on the screen.
        if (UIKeyboard::isVisible() && window == UIWindow::keyWindow()) {
            auto keyboard = UIKeyboard::frame().offsetBy(-window->frame().minX(), -window->frame().minY());
            UIKeyboard::draw(keyboard, window->traitCollection());
        }
    }
    if (kept) {
        for (auto& b : windowBitmaps())
            if (b.context == context) b.drawing = false;
    }
    // The image shares the bitmap's pixels; the next frame copies them only if it is still held.
    return context->makeImage();
}

std::vector<UIScreenAuditFinding> auditScreen(const std::shared_ptr<UIWindow>& givenWindow,
                                              const UIScreenAuditOptions& options) {
    foundation::dispatchPreconditionOnMain("auditScreen");
    auto window = givenWindow ? givenWindow : UIWindow::keyWindow();
    if (!window) return {};
    auto drawn = renderWindowImage(window, options.scale);
    if (!drawn) return {};
    return auditScreen(window, *drawn, options.scale, options);
}

std::string describeScreenAuditFindings(const std::vector<UIScreenAuditFinding>& findings) {
    std::string text;
    for (const auto& finding : findings) text += finding.description() + "\n";
    return text;
}

namespace detail {

namespace {
struct UnresolvedConstraintRecordList {
    // Weak: the list is pruned of dead constraints as it grows.
    static constexpr std::size_t capacity = 4096;
    std::mutex mutex;
    std::vector<std::pair<std::weak_ptr<NSLayoutConstraint>, std::string>> records;
    std::size_t pruneAt = 64;
};

UnresolvedConstraintRecordList& unresolvedConstraintRecordList() {
    static auto* list = new UnresolvedConstraintRecordList();
    return *list;
}
}  // namespace

void recordUnresolvedConstraint(NSLayoutConstraint& constraint, const std::string& reason) {
    auto& list = unresolvedConstraintRecordList();
    std::lock_guard lock(list.mutex);
    if (list.records.size() >= list.pruneAt) {
        std::erase_if(list.records, [](const auto& record) { return record.first.expired(); });
        list.pruneAt = std::max<std::size_t>(64, list.records.size() * 2);
    }
    if (list.records.size() >= UnresolvedConstraintRecordList::capacity) return;
    list.records.emplace_back(constraint.weak_from_this(), reason);
}

std::vector<UnresolvedConstraintRecord> unresolvedConstraintRecords() {
    auto& list = unresolvedConstraintRecordList();
    std::lock_guard lock(list.mutex);
    std::vector<UnresolvedConstraintRecord> live;
    for (const auto& [weak, reason] : list.records) {
        if (auto constraint = weak.lock()) live.push_back({std::move(constraint), reason});
    }
    return live;
}

}  // namespace detail

namespace screen_audit {

unsigned auditScrollAxes(const UIView& view) {
    auto* scrollView = dynamic_cast<const UIScrollView*>(&view);
    if (!scrollView) return 0;
    const auto content = scrollView->contentSize();
    const auto bounds = scrollView->bounds();
    const bool across = content.width > bounds.width() + 0.5 || scrollView->alwaysBounceHorizontal();
    const bool onlyAcross = across && content.height <= bounds.height() + 0.5 && !scrollView->alwaysBounceVertical();
    return (across ? kAuditScrollsHorizontally : 0) | (onlyAcross ? 0 : kAuditScrollsVertically);
}

std::string auditClassName(const UIView& view) {
    auto name = view.className();
    // "uikit::UILabel", "(anonymous namespace)::Badge": the part after the last qualifier outside template arguments.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        if (name[i] == '>') --depth;
        if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
    }
    return name.substr(start);
}

std::string auditNumber(CGFloat value) {
    auto rounded = std::round(value * 10) / 10;
    if (rounded == 0) rounded = 0;  // no "-0"
    auto text = std::to_string(rounded);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

namespace {

std::string auditViewPath(const UIView& view) {
    std::vector<const UIView*> chain;
    for (const UIView* v = &view; v; v = v->superview().get()) chain.push_back(v);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += auditClassName(**it);
        if (auto parent = (*it)->superview()) {
            const auto& siblings = parent->subviews();
            auto at =
                std::find_if(siblings.begin(), siblings.end(), [&](const UIViewPtr& s) { return s.get() == *it; });
            path += "[" + std::to_string(at - siblings.begin()) + "]";
        }
    }
    return path;
}

std::string quotedAuditText(const std::string& text) {
    constexpr std::size_t longest = 60;
    if (text.size() <= longest) return "\"" + text + "\"";
    // Cut at a character boundary.
    std::size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + text.substr(0, cut) + "…\"";
}

/// What the view shows as text, if anything.
std::optional<std::string> auditShownText(const UIView& view) {
    if (auto* label = dynamic_cast<const UILabel*>(&view)) return label->text();
    if (auto* button = dynamic_cast<const UIButton*>(&view)) {
        if (auto title = button->currentTitle(); title && !title->empty()) return title;
        if (auto title = button->currentAttributedTitle(); title && !title->string().empty()) return title->string();
        return std::nullopt;
    }
    if (auto* field = dynamic_cast<const UITextField*>(&view)) {
        // A secret never goes into a finding, which ends up in logs.
        if (field->text() && !field->text()->empty() && !field->isSecureTextEntry()) return field->text();
        return field->placeholder();
    }
    if (auto* textView = dynamic_cast<const UITextView*>(&view)) return textView->text();
    return std::nullopt;
}

CGRect infiniteAuditRect() { return {-1e9, -1e9, 2e9, 2e9}; }

bool auditViewShows(const UIView& view) { return !view.isHidden() && view.alpha() >= 0.01; }

AuditNodeKind auditNodeKind(const UIView& view) {
    if (dynamic_cast<const UILabel*>(&view)) return AuditNodeKind::label;
    if (dynamic_cast<const UIImageView*>(&view)) return AuditNodeKind::imageView;
    if (dynamic_cast<const UIControl*>(&view)) return AuditNodeKind::control;
    if (dynamic_cast<const UITextView*>(&view)) return AuditNodeKind::textView;
    if (dynamic_cast<const UIScrollView*>(&view)) return AuditNodeKind::scrollView;
    if (dynamic_cast<const UINavigationBar*>(&view) || dynamic_cast<const UITabBar*>(&view) ||
        dynamic_cast<const UIToolbar*>(&view)) {
        return AuditNodeKind::bar;
    }
    return AuditNodeKind::plain;
}

/// The top-most shown view of the tree that is accessibilityViewIsModal (later in drawing order is above).
const UIView* topAuditModalView(const UIView& view) {
    if (!auditViewShows(view)) return nullptr;
    const UIView* found = view.accessibilityViewIsModal() ? &view : nullptr;
    for (const auto& child : view.subviews()) {
        if (auto* inner = topAuditModalView(*child)) found = inner;
    }
    return found;
}

/// A rect that has area, or a zero-sized one lying within `clip`.
bool auditRectMeets(const CGRect& rect, const CGRect& clip) {
    auto cut = rect.intersection(clip);
    if (cut.isNull()) return false;
    bool zeroSized = rect.width() == 0 || rect.height() == 0;
    return zeroSized || (cut.width() > 0 && cut.height() > 0);
}

struct AuditWalker {
    AuditRun& run;
    const UIView* modal;

    void visit(UIView& view, int parent, const CGRect& clip, const CGRect& nonScrollClip, bool inModal) {
        if (!auditViewShows(view)) return;
        const std::size_t index = run.nodes.size();
        AuditNode node;
        node.view = &view;
        node.kind = auditNodeKind(view);
        node.parent = parent;
        node.frame = view.convertRectToView(view.bounds(), nullptr);
        node.shownRect = node.frame.intersection(clip);
        node.nonScrollClip = nonScrollClip;
        inModal = inModal || &view == modal;
        node.inScope = !modal || inModal;
        node.onScreen = auditRectMeets(node.frame, clip) && auditRectMeets(node.shownRect, run.windowBounds);
        if (parent >= 0) {
            const auto& above = run.nodes[static_cast<std::size_t>(parent)];
            node.opacity = above.opacity * view.alpha();
            node.interactive = above.interactive && view.isUserInteractionEnabled();
            auto* control = dynamic_cast<const UIControl*>(above.view);
            node.enabledAncestors = above.enabledAncestors && (!control || control->isEnabled());
            node.scrollAxes =
                above.scrollAxes | (above.kind == AuditNodeKind::scrollView ? auditScrollAxes(*above.view) : 0);
            node.barAncestor = above.kind == AuditNodeKind::bar ? parent : above.barAncestor;
            bool aboveIsElement = above.kind == AuditNodeKind::control || above.kind == AuditNodeKind::textView;
            node.elementAncestor = aboveIsElement ? parent : above.elementAncestor;
        } else {
            node.opacity = view.alpha();
            node.interactive = view.isUserInteractionEnabled();
        }
        if (parent >= 0 && node.kind != AuditNodeKind::bar && node.opacity >= 1 && node.onScreen) {
            if (const auto& color = view.backgroundColor()) {
                node.coversOpaquely = color->resolvedColor(view.traitCollection()).alpha() >= 1;
            }
        }
        run.nodes.push_back(node);

        CGRect childClip = clip;
        CGRect childNonScrollClip = nonScrollClip;
        if (node.kind == AuditNodeKind::scrollView && view.clipsToBounds()) {
            childClip = clip.intersection(node.frame);
            // Along a scrolled axis content is cut by the list's edges as it scrolls; across it, not.
            const auto axes = auditScrollAxes(view);
            const auto infinite = infiniteAuditRect();
            const auto cut = nonScrollClip.intersection(node.frame);
            const auto& across = (axes & kAuditScrollsHorizontally) ? infinite : cut;
            const auto& down = (axes & kAuditScrollsVertically) ? infinite : cut;
            childNonScrollClip = cut.isNull() ? cut : CGRect{across.minX(), down.minY(), across.width(), down.height()};
        } else if (view.clipsToBounds()) {
            childClip = clip.intersection(node.frame);
            childNonScrollClip = nonScrollClip.intersection(node.frame);
        }
        if (!childClip.isNull()) {
            for (const auto& child : view.subviews()) {
                visit(*child, static_cast<int>(index), childClip, childNonScrollClip, inModal);
            }
        }
        run.nodes[index].subtreeEnd = run.nodes.size();
    }
};

/// While a screen is presented, what it is presented over takes no touches and is read by no one: the
/// views drawn before the presented screen's container (the window's subview holding it) leave the scope.
void leaveOutWhatIsPresentedOver(AuditRun& run) {
    auto top = run.window.rootViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    if (!top || top == run.window.rootViewController() || !top->isViewLoaded()) return;
    const UIView* container = top->view().get();
    while (container && container->superview().get() != &run.window) container = container->superview().get();
    if (!container) return;
    auto it = std::find_if(run.nodes.begin(), run.nodes.end(), [&](const AuditNode& n) { return n.view == container; });
    for (auto node = run.nodes.begin() + 1; node < it; ++node) node->inScope = false;
}

/// The drawn lines of each shown label with text, in window coordinates (as UILabel::draw places them).
void measureAuditLabels(AuditRun& run) {
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        auto& node = run.nodes[i];
        if (node.kind != AuditNodeKind::label || !node.onScreen || !node.inScope) continue;
        auto* label = static_cast<UILabel*>(node.view);
        auto text = label->text();
        if (!text || text->empty()) continue;
        AuditLabelInfo info;
        info.label = label;
        info.layout = label->currentLayout();
        if (info.layout.lines.empty()) continue;
        const auto bounds = label->bounds();
        CGFloat y = bounds.minY() + (bounds.height() - info.layout.size.height) / 2;
        info.textRect = CGRect::null();
        for (const auto& line : info.layout.lines) {
            const CGFloat x = bounds.minX() + lineOriginX(line, bounds.width(), label->textAlignment());
            auto rect = label->convertRectToView({x, y, line.width, line.height}, nullptr);
            info.lineRects.push_back(rect);
            info.textRect = info.textRect.unionWith(rect);
            y += line.height + info.layout.lineSpacing;
        }
        node.labelInfo = static_cast<int>(run.labels.size());
        run.labels.push_back(std::move(info));
    }
}

/// The texts of the shown views that draw their own, placed in the window.
void measureAuditDrawnTexts(AuditRun& run) {
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        const auto& node = run.nodes[i];
        if (!node.onScreen || !node.inScope) continue;
        auto* source = dynamic_cast<const UIDrawnTextSource*>(node.view);
        if (!source) continue;
        for (auto& text : source->drawnTexts()) {
            AuditDrawnTextInfo info;
            info.node = i;
            info.textRect = CGRect::null();
            for (const auto& line : text.lineRects) {
                auto rect = node.view->convertRectToView(line, nullptr);
                info.lineRects.push_back(rect);
                info.textRect = info.textRect.unionWith(rect);
            }
            if (info.lineRects.empty()) continue;
            info.bounds = node.view->convertRectToView(text.bounds, nullptr);
            info.clip = node.view->convertRectToView(text.clip, nullptr).intersection(node.shownRect);
            info.text = std::move(text);
            run.drawnTexts.push_back(std::move(info));
        }
    }
}

void collectAuditCovers(AuditRun& run) {
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        if (run.nodes[i].coversOpaquely) run.covers.push_back(i);
    }
}

}  // namespace

void AuditRun::report(UIScreenAuditCheck check, std::size_t node, std::string message) {
    findings.push_back({check, auditViewPath(*nodes[node].view), nodes[node].frame, std::move(message)});
}

void AuditRun::report(UIScreenAuditCheck check, const UIView& view, std::string message) {
    findings.push_back(
        {check, auditViewPath(view), view.convertRectToView(view.bounds(), nullptr), std::move(message)});
}

CGRect AuditRun::contentRect(std::size_t node) const {
    const auto& n = nodes[node];
    if (n.labelInfo >= 0) return labels[static_cast<std::size_t>(n.labelInfo)].textRect.intersection(n.shownRect);
    if (n.kind == AuditNodeKind::imageView) return auditDrawnImageRect(n).intersection(n.shownRect);
    return n.shownRect;
}

bool AuditRun::isCovered(std::size_t node, const CGRect& rect) const {
    if (rect.isNull()) return false;
    if (keyboardRect.contains(rect)) return true;
    auto first = std::lower_bound(covers.begin(), covers.end(), nodes[node].subtreeEnd);
    for (auto it = first; it != covers.end(); ++it) {
        if (nodes[*it].shownRect.contains(rect)) return true;
    }
    return false;
}

std::string auditElementName(const UIView& view) {
    auto name = auditClassName(view);
    auto text = auditShownText(view);
    if (!text || text->empty()) text = view.accessibilityLabel();
    if (text && !text->empty()) name += " " + quotedAuditText(*text);
    return name;
}

std::string auditQuotedText(const std::string& text) { return quotedAuditText(text); }

bool auditMayTruncate(const UIView& view) {
    for (const UIView* v = &view; v; v = v->superview().get()) {
        if (v->mayTruncate()) return true;
    }
    return false;
}

CGRect auditDrawnImageRect(const AuditNode& node) {
    auto* imageView = dynamic_cast<const UIImageView*>(node.view);
    if (!imageView || !imageView->image()) return node.frame;
    const auto size = imageView->image()->size();
    const auto bounds = imageView->bounds();
    if (size.width <= 0 || size.height <= 0 || bounds.width() <= 0 || bounds.height() <= 0) return node.frame;
    CGSize drawn = size;
    switch (imageView->contentMode()) {
        case UIViewContentMode::scaleToFill:
        case UIViewContentMode::redraw:
        case UIViewContentMode::scaleAspectFill:
            return node.frame;
        case UIViewContentMode::scaleAspectFit: {
            const CGFloat factor = std::min(bounds.width() / size.width, bounds.height() / size.height);
            drawn = {size.width * factor, size.height * factor};
            break;
        }
        default:
            break;
    }
    // Centred for the fitting and centring modes; the edge modes are rare enough to count as centred.
    CGRect rect{bounds.minX() + (bounds.width() - drawn.width) / 2,
                bounds.minY() + (bounds.height() - drawn.height) / 2, drawn.width, drawn.height};
    return imageView->convertRectToView(rect, nullptr);
}

std::string auditViewPathOf(const UIView& view) { return auditViewPath(view); }

}  // namespace screen_audit

std::vector<UIScreenAuditFinding> auditScreen(const std::shared_ptr<UIWindow>& window,
                                              const coregraphics::CGImage& drawn, CGFloat scale,
                                              const UIScreenAuditOptions& options) {
    foundation::dispatchPreconditionOnMain("auditScreen");
    if (!window || !screen_audit::auditViewShows(*window)) return {};
    window->layoutIfNeeded();
    screen_audit::AuditRun run{*window, drawn, scale > 0 ? scale : 1, options, window->bounds(), {}, {},
                               {},      {},    CGRect::null(),        {}};
    if (UIKeyboard::isVisible()) {
        auto keyboard = UIKeyboard::frame();
        auto origin = window->frame().origin;
        run.keyboardRect = keyboard.offsetBy(-origin.x, -origin.y);
    }
    screen_audit::AuditWalker walker{run, screen_audit::topAuditModalView(*window)};
    walker.visit(*window, -1, screen_audit::infiniteAuditRect(), screen_audit::infiniteAuditRect(), false);
    screen_audit::leaveOutWhatIsPresentedOver(run);
    screen_audit::measureAuditLabels(run);
    screen_audit::measureAuditDrawnTexts(run);
    screen_audit::collectAuditCovers(run);

    auto runs = [&](UIScreenAuditCheck check) {
        return std::find(options.skippedChecks.begin(), options.skippedChecks.end(), check) ==
               options.skippedChecks.end();
    };
    using Check = UIScreenAuditCheck;
    if (runs(Check::contrast)) screen_audit::auditContrast(run);
    if (runs(Check::clippedText)) screen_audit::auditClippedText(run);
    if (runs(Check::overlap)) screen_audit::auditOverlap(run);
    if (runs(Check::underBars)) screen_audit::auditUnderBars(run);
    if (runs(Check::offScreen)) screen_audit::auditOffScreen(run);
    if (runs(Check::hitRegion)) screen_audit::auditHitRegion(run);
    if (runs(Check::description)) screen_audit::auditDescription(run);
    if (runs(Check::emptyFrame)) screen_audit::auditEmptyFrame(run);
    if (runs(Check::layout)) screen_audit::auditLayout(run);
    if (runs(Check::missingFont)) screen_audit::auditMissingFonts(run);
    if (runs(Check::noWayOut)) screen_audit::auditNoWayOut(run);
    if (runs(Check::keyboard)) screen_audit::auditKeyboard(run);
    if (runs(Check::seeThrough)) screen_audit::auditSeeThrough(run);
    if (runs(Check::controlSize)) screen_audit::auditControlSize(run);
    if (runs(Check::language)) screen_audit::auditLanguage(run);
    if (runs(Check::imageAspect)) screen_audit::auditImageAspect(run);
    if (runs(Check::scrollClipping)) screen_audit::auditScrollClipping(run);
    return std::move(run.findings);
}

}  // namespace uikit
