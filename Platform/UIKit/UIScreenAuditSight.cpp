// The screen audit's checks of what a person meets beyond one view's text: fonts that found no
// face, a screen with no way out, the keyboard over the focused field, bars one reads rows through,
// fixed-size controls stretched, English text in another language, stretched pictures and scroll
// views that draw outside themselves (see UIScreenAudit.hpp).

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/UIKit/UIAccessibilityContainer.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIPageControl.hpp"
#include "Platform/UIKit/UIScreenAuditInternal.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UIStepper.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UITableViewHeaderFooterView.hpp"
#include "Platform/UIKit/UITextView.hpp"
#include "Platform/UIKit/UIToolbar.hpp"
#include "Platform/UIKit/UIVisualEffectView.hpp"

namespace uikit::screen_audit {

namespace {

using Check = UIScreenAuditCheck;

constexpr CGFloat kSightSlack = 1;
/// Glyphs that stand out from what surrounds them by this much can be read.
constexpr double kSightLegibleContrast = 1.25;

bool sightHasArea(const CGRect& rect) { return !rect.isNull() && rect.width() > 0 && rect.height() > 0; }

std::string sightQuotedList(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k) text += (k == 0 ? "" : ", ") + auditQuotedText(names[k]);
    return text;
}

/// A shown node of the audit's scope that nothing opaque hides.
bool sightShows(const AuditRun& run, std::size_t i) {
    const auto& node = run.nodes[i];
    return node.onScreen && node.inScope && sightHasArea(node.shownRect) && !run.isCovered(i, node.shownRect);
}

}  // namespace

// ---- fonts ----

void auditMissingFonts(AuditRun& run) {
    auto names = coretext::takeMissedFontNames();
    if (names.empty()) return;
    run.report(Check::missingFont, run.window,
               "no face was found for the font" + std::string(names.size() > 1 ? "s " : " ") + sightQuotedList(names) +
                   ": its text falls back to another font");
}

// ---- no way out ----

namespace {

/// What the controls that lead out of a screen say, in the languages the platform speaks here.
bool sightIsWayOutText(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    static const char* const words[] = {
        "back",      "close",  "cancel", "done",   "ok",      "dismiss",  "zurück", "schliessen", "schließen",
        "abbrechen", "fertig", "retour", "fermer", "annuler", "indietro", "chiudi", "annulla",    "fine",
    };
    for (const char* word : words) {
        const std::string_view w(word);
        if (text.size() >= w.size() && text.compare(0, w.size(), w) == 0 &&
            (text.size() == w.size() || !std::isalpha(static_cast<unsigned char>(text[w.size()]))))
            return true;
    }
    return false;
}

struct SightScreenPath {
    /// The top-most presented controller, if any.
    UIViewControllerPtr presented;
    /// A navigation controller shown with more than its root.
    std::shared_ptr<UINavigationController> pushed;
};

void sightFindPushed(const UIViewControllerPtr& controller, const UIWindow& window, SightScreenPath& path) {
    if (!controller || !controller->isViewLoaded() || controller->view()->window().get() != &window) return;
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller);
        navigation && navigation->viewControllers().size() > 1) {
        path.pushed = navigation;
    }
    for (const auto& child : controller->children()) sightFindPushed(child, window, path);
}

SightScreenPath sightScreenPath(const UIWindow& window) {
    SightScreenPath path;
    auto top = window.rootViewController();
    while (top && top->presentedViewController()) {
        top = top->presentedViewController();
        path.presented = top;
    }
    sightFindPushed(top, window, path);
    return path;
}

}  // namespace

void auditNoWayOut(AuditRun& run) {
    auto path = sightScreenPath(run.window);
    if (!path.presented && !path.pushed) return;
    // An alert's or sheet's actions close it; a popover closes with a tap beside it.
    if (path.presented && (std::dynamic_pointer_cast<UIAlertController>(path.presented) ||
                           path.presented->modalPresentationStyle() == UIModalPresentationStyle::popover))
        return;
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        const auto& node = run.nodes[i];
        if (!sightShows(run, i)) continue;
        if (dynamic_cast<const UITabBar*>(node.view)) return;
        // A spinner over everything is a wait, which ends by itself.
        if (auto* spinner = dynamic_cast<const UIActivityIndicatorView*>(node.view); spinner && spinner->isAnimating())
            return;
        // A backdrop across the window that closes what lies on it with a tap.
        if (node.interactive && node.frame.width() >= run.windowBounds.width() - kSightSlack &&
            std::any_of(node.view->gestureRecognizers().begin(), node.view->gestureRecognizers().end(),
                        [](const auto& r) {
                            return r->isEnabled() && dynamic_cast<const UITapGestureRecognizer*>(r.get()) != nullptr;
                        }))
            return;
        // A view that lists its own elements (a hosted declarative view): its buttons count as controls.
        if (auto* container = dynamic_cast<const UIAccessibilityContainer*>(node.view)) {
            for (const auto& element : container->accessibilityElements()) {
                if ((element.traits & UIAccessibilityTraitButton) && element.label && sightIsWayOutText(*element.label))
                    return;
            }
        }
        auto* control = dynamic_cast<const UIControl*>(node.view);
        if (!control || !control->isEnabled() || !node.interactive || !node.enabledAncestors) continue;
        if (node.barAncestor >= 0) {
            if (auto* bar =
                    dynamic_cast<const UINavigationBar*>(run.nodes[static_cast<std::size_t>(node.barAncestor)].view);
                bar && bar->backButton().get() == node.view)
                return;
        }
        if (auto* button = dynamic_cast<const UIButton*>(node.view);
            button && button->buttonType() == UIButtonType::close)
            return;
        if (auto label = node.view->accessibilityLabel(); label && sightIsWayOutText(*label)) return;
    }
    const auto& controller =
        path.pushed ? std::static_pointer_cast<UIViewController>(path.pushed->topViewController()) : path.presented;
    const std::string how = path.pushed ? "a pushed screen" : "a presented screen";
    auto title = controller ? controller->navigationItem()->title() : std::nullopt;
    if (!title && controller) title = controller->title();
    run.report(Check::noWayOut, controller && controller->isViewLoaded() ? *controller->view() : run.window,
               how + (title && !title->empty() ? " " + auditQuotedText(*title) : std::string()) +
                   " shows no back, close, cancel or done control and no tab bar");
}

// ---- keyboard ----

namespace {

/// How far `rect` (window coordinates) of the node's content still lies under the keyboard once the
/// scroll views above the node have scrolled it up as far as their content goes; 0 when it comes out.
CGFloat sightDepthUnderKeyboard(const AuditRun& run, std::size_t node, const CGRect& rect) {
    CGFloat travel = 0;
    CGFloat visibleBottom = run.keyboardRect.minY();
    for (int p = run.nodes[node].parent; p >= 0; p = run.nodes[static_cast<std::size_t>(p)].parent) {
        const auto& above = run.nodes[static_cast<std::size_t>(p)];
        if (above.kind != AuditNodeKind::scrollView || !(auditScrollAxes(*above.view) & kAuditScrollsVertically))
            continue;
        const auto& scrollView = static_cast<const UIScrollView&>(*above.view);
        const auto inset = scrollView.adjustedContentInset();
        const CGFloat lowest = std::max(-inset.top, scrollView.contentSize().height + inset.bottom -
                                                        scrollView.bounds().height());
        travel += std::max<CGFloat>(0, lowest - scrollView.contentOffset().y);
        visibleBottom = std::min(visibleBottom, above.frame.maxY());
    }
    return std::max<CGFloat>(0, rect.maxY() - travel - visibleBottom);
}

}  // namespace

// A control the keyboard covers that no scrolling brings out from under it is out of reach while the
// keyboard shows. Bars are the platform's to cover; the first responder has a check of its own.
void auditControlsUnderKeyboard(AuditRun& run) {
    const auto responder = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder());
    auto covered = [&](const CGRect& rect) {
        return sightHasArea(rect) && rect.intersection(run.keyboardRect).height() > kSightSlack;
    };
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        const auto& node = run.nodes[i];
        const bool element = node.kind == AuditNodeKind::control ||
                             (node.kind == AuditNodeKind::textView &&
                              static_cast<const UITextView*>(node.view)->isEditable());
        // A control inside another (a field's clear button) is the outer one's part.
        if (!element || node.view == responder.get() || node.elementAncestor >= 0 || !node.onScreen ||
            !node.inScope || node.barAncestor >= 0 || !node.interactive || !node.enabledAncestors)
            continue;
        if (!covered(node.shownRect) || sightDepthUnderKeyboard(run, i, node.frame) <= kSightSlack) continue;
        run.report(Check::keyboard, i,
                   auditElementName(*node.view) + " lies under the keyboard, out of reach while it shows");
    }
    for (const auto& text : run.drawnTexts) {
        const auto& node = run.nodes[text.node];
        if (!text.text.controlText || text.text.scrolls || !node.inScope || node.barAncestor >= 0) continue;
        if (!covered(text.textRect.intersection(text.clip)) ||
            sightDepthUnderKeyboard(run, text.node, text.textRect) <= kSightSlack)
            continue;
        run.report(Check::keyboard, text.node,
                   auditQuotedText(text.text.text) + " lies under the keyboard, out of reach while it shows");
    }
}

void auditKeyboard(AuditRun& run) {
    if (run.keyboardRect.isNull()) return;
    auditControlsUnderKeyboard(run);
    auto view = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder());
    if (!view || view->window().get() != &run.window) return;
    auto it =
        std::find_if(run.nodes.begin(), run.nodes.end(), [&](const AuditNode& n) { return n.view == view.get(); });
    if (it == run.nodes.end() || !it->inScope) return;
    const auto frame = it->frame;
    // A view that draws its own fields takes the keyboard for them; its own box says nothing.
    if (dynamic_cast<const UIDrawnTextSource*>(view.get())) return;
    const CGFloat above = std::clamp<CGFloat>(run.keyboardRect.minY() - frame.minY(), 0, frame.height());
    // A field must show whole; a tall text view at least a few lines.
    const CGFloat needed = frame.height() <= 100 ? frame.height() - kSightSlack : 44;
    if (above >= needed && sightHasArea(it->shownRect)) return;
    run.report(Check::keyboard, static_cast<std::size_t>(it - run.nodes.begin()),
               auditElementName(*view) + " has the keyboard but lies under it (the keyboard starts at y " +
                   auditNumber(run.keyboardRect.minY()) + ")");
}

// ---- see-through ----

namespace {

/// What floats over scrolled content: the bars, a list's section headers and footers, and views
/// declared floating over content with a translucent background of their own.
std::optional<std::string> sightOverlayName(const AuditNode& node) {
    if (dynamic_cast<const UINavigationBar*>(node.view)) return "the navigation bar";
    if (dynamic_cast<const UITabBar*>(node.view)) return "the tab bar";
    if (dynamic_cast<const UIToolbar*>(node.view)) return "the toolbar";
    if (dynamic_cast<const UITableViewHeaderFooterView*>(node.view)) return "the section header";
    if (node.view->floatsOverContent()) {
        const auto& color = node.view->backgroundColor();
        if (color) {
            const double alpha = color->resolvedColor(node.view->traitCollection()).alpha();
            if (alpha > 0.01 && alpha < 0.99) return "the floating " + auditClassName(*node.view);
        }
    }
    return std::nullopt;
}

/// Whether the overlay blurs what is under it (a blur effect view fills it).
bool sightBlurs(const AuditRun& run, std::size_t overlay) {
    const auto& o = run.nodes[overlay];
    for (std::size_t k = overlay + 1; k < o.subtreeEnd; ++k) {
        auto* effect = dynamic_cast<const UIVisualEffectView*>(run.nodes[k].view);
        if (effect && effect->effect() &&
            run.nodes[k].shownRect.contains(o.shownRect.insetBy(kSightSlack, kSightSlack)))
            return true;
    }
    return false;
}

/// Whether the drawing shows glyphs of `ink` inside `box` apart from the `own` rects: pixels that
/// stand out from the box's main colour towards the ink.
bool sightShowsInk(const AuditRun& run, const CGRect& box, const AuditRGB& ink, const std::vector<CGRect>& own) {
    auto base = dominantAuditColor(run.drawn, run.scale, box, ink);
    if (!base) return false;
    const auto& image = run.drawn;
    const auto width = static_cast<long>(image.width()), height = static_cast<long>(image.height());
    const long x0 = std::clamp<long>(static_cast<long>(std::floor(box.minX() * run.scale)), 0, width);
    const long x1 = std::clamp<long>(static_cast<long>(std::ceil(box.maxX() * run.scale)), 0, width);
    const long y0 = std::clamp<long>(static_cast<long>(std::floor(box.minY() * run.scale)), 0, height);
    const long y1 = std::clamp<long>(static_cast<long>(std::ceil(box.maxY() * run.scale)), 0, height);
    auto distance = [](const AuditRGB& a, const AuditRGB& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    const double baseToInk = distance(*base, ink);
    long sampled = 0, inked = 0;
    for (long y = y0; y < y1; ++y) {
        for (long x = x0; x < x1; ++x) {
            const CGPoint point{(static_cast<CGFloat>(x) + 0.5) / run.scale,
                                (static_cast<CGFloat>(y) + 0.5) / run.scale};
            if (std::any_of(own.begin(), own.end(), [&](const CGRect& r) { return r.contains(point); })) continue;
            const auto* p =
                image.rgba().data() + (static_cast<std::size_t>(y) * image.width() + static_cast<std::size_t>(x)) * 4;
            const AuditRGB colour{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
            ++sampled;
            if (auditContrastRatio(colour, *base) >= kSightLegibleContrast && distance(colour, ink) < baseToInk)
                ++inked;
        }
    }
    return sampled > 0 && inked >= std::max<long>(4, sampled / 100);
}

}  // namespace

void auditSeeThrough(AuditRun& run) {
    for (std::size_t o = 0; o < run.nodes.size(); ++o) {
        const auto& overlay = run.nodes[o];
        if (!overlay.onScreen || !overlay.inScope || !sightHasArea(overlay.shownRect)) continue;
        auto name = sightOverlayName(overlay);
        if (!name || sightBlurs(run, o)) continue;
        // Its own texts, images and controls are drawn on it, not seen through it.
        std::vector<CGRect> own;
        for (std::size_t k = o + 1; k < overlay.subtreeEnd; ++k) {
            const auto kind = run.nodes[k].kind;
            if (kind == AuditNodeKind::label || kind == AuditNodeKind::imageView || kind == AuditNodeKind::control)
                own.push_back(run.contentRect(k));
        }
        for (std::size_t t = 0; t < o; ++t) {
            const auto& node = run.nodes[t];
            if (node.labelInfo < 0 || !(node.scrollAxes & kAuditScrollsVertically)) continue;
            const auto& info = run.labels[static_cast<std::size_t>(node.labelInfo)];
            const auto resolved = info.label->textColor().resolvedColor(info.label->traitCollection());
            const AuditRGB ink{resolved.red(), resolved.green(), resolved.blue()};
            bool seen = false;
            for (const auto& line : info.lineRects) {
                // A bar's hairline runs along its edge: it is the bar's own ink, not a row's.
                auto box = line.intersection(node.shownRect)
                               .intersection(overlay.shownRect.insetBy(0, kSightSlack));
                if (box.isNull() || box.width() < 2 || box.height() < 2) continue;
                if (sightShowsInk(run, box, ink, own)) {
                    seen = true;
                    break;
                }
            }
            if (!seen) continue;
            run.report(Check::seeThrough, o,
                       *name + " lets " + auditQuotedText(*info.label->text()) +
                           " show through it: it is neither opaque nor blurred");
            break;
        }
    }
}

// ---- control size ----

void auditControlSize(AuditRun& run) {
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        const auto& node = run.nodes[i];
        if (!node.onScreen || !node.inScope) continue;
        const auto& view = *node.view;
        // Switches and steppers are their own size; segments and page dots only their own height.
        const bool wholeSize = dynamic_cast<const UISwitch*>(&view) || dynamic_cast<const UIStepper*>(&view);
        const bool ownHeight =
            dynamic_cast<const UISegmentedControl*>(&view) || dynamic_cast<const UIPageControl*>(&view);
        if (!wholeSize && !ownHeight) continue;
        const auto own = view.intrinsicContentSize();
        const auto size = view.bounds().size;
        const bool wrongWidth = wholeSize && own.width > 0 && std::abs(size.width - own.width) > kSightSlack;
        // Segments and page dots drawn a few points off their height still look as they should.
        const CGFloat heightSlack = wholeSize ? kSightSlack : std::max<CGFloat>(kSightSlack, own.height / 4);
        const bool wrongHeight = own.height > 0 && std::abs(size.height - own.height) > heightSlack;
        if (!wrongWidth && !wrongHeight) continue;
        run.report(Check::controlSize, i,
                   auditElementName(view) + " is drawn at " + auditNumber(size.width) + " × " +
                       auditNumber(size.height) + " pt, not its own " + auditNumber(own.width) + " × " +
                       auditNumber(own.height) + " pt");
    }
}

// ---- language ----

void auditLanguage(AuditRun& run) {
    const auto preferred = foundation::Locale::preferredLanguages();
    if (preferred.empty()) return;
    const auto language = preferred.front().substr(0, 2);
    if (language == "en") return;
    auto judge = [&](std::size_t node, const std::string& text) {
        if (auto table = foundation::Bundle::englishOnlyText(text, language)) {
            run.report(Check::language, node,
                       auditQuotedText(text) + " is English (a text of the English table \"" + *table +
                           "\") in a drawing in \"" + language + "\"");
        }
    };
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        if (run.nodes[i].labelInfo < 0) continue;
        const auto& text = run.labels[static_cast<std::size_t>(run.nodes[i].labelInfo)].label->text();
        if (text && !text->empty()) judge(i, *text);
    }
    for (const auto& drawn : run.drawnTexts) judge(drawn.node, drawn.text.text);
}

// ---- image aspect ----

void auditImageAspect(AuditRun& run) {
    constexpr double kAspectTolerance = 0.05;
    for (std::size_t i = 0; i < run.nodes.size(); ++i) {
        const auto& node = run.nodes[i];
        if (node.kind != AuditNodeKind::imageView || !node.onScreen || !node.inScope) continue;
        auto* view = static_cast<const UIImageView*>(node.view);
        const auto& image = view->image();
        // Only a picture stretched to fill: symbols and templates are shapes, small images are lines and dots.
        if (!image || image->isTemplate() || image->isSymbolImage()) continue;
        if (view->contentMode() != UIViewContentMode::scaleToFill && view->contentMode() != UIViewContentMode::redraw)
            continue;
        const auto size = image->size();
        const auto bounds = view->bounds();
        if (image->pixelWidth() < 8 || image->pixelHeight() < 8 || bounds.width() < 8 || bounds.height() < 8) continue;
        const double own = size.width / size.height;
        const double drawn = bounds.width() / bounds.height();
        if (std::abs(drawn / own - 1) <= kAspectTolerance) continue;
        run.report(Check::imageAspect, i,
                   "a picture of " + auditNumber(size.width) + " × " + auditNumber(size.height) +
                       " pt is stretched to " + auditNumber(bounds.width()) + " × " + auditNumber(bounds.height()) +
                       " pt (its content mode fills without keeping its aspect)");
    }
}

// ---- scroll views that do not clip ----

void auditScrollClipping(AuditRun& run) {
    for (std::size_t s = 0; s < run.nodes.size(); ++s) {
        const auto& scroll = run.nodes[s];
        if (scroll.kind != AuditNodeKind::scrollView || scroll.view->clipsToBounds() || !scroll.onScreen ||
            !scroll.inScope)
            continue;
        for (std::size_t k = s + 1; k < scroll.subtreeEnd; ++k) {
            const auto& node = run.nodes[k];
            const bool content =
                node.labelInfo >= 0 || node.kind == AuditNodeKind::control ||
                (node.kind == AuditNodeKind::imageView && static_cast<const UIImageView*>(node.view)->image());
            if (!content || !node.onScreen) continue;
            // What shows in the window outside the scroll view's own box.
            const auto rect = run.contentRect(k).intersection(run.windowBounds);
            if (!sightHasArea(rect)) continue;
            const auto& f = scroll.frame;
            const bool outside = rect.minX() < f.minX() - kSightSlack || rect.maxX() > f.maxX() + kSightSlack ||
                                 rect.minY() < f.minY() - kSightSlack || rect.maxY() > f.maxY() + kSightSlack;
            if (!outside || run.isCovered(k, rect)) continue;
            run.report(Check::scrollClipping, s,
                       auditClassName(*scroll.view) + " does not clip: it draws " + auditElementName(*node.view) +
                           " outside its bounds");
            break;
        }
    }
}

}  // namespace uikit::screen_audit
