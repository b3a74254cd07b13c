#pragma once
// The screen audit's parts inside UIKit: the record of constraints the
// resolver could not use (fed by the layout pass), and the walked hierarchy
// the checks share.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIDrawnText.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"

namespace uikit {

class UILabel;

namespace detail {

/// Remembers (weakly) a constraint the resolver could not use and why; the
/// resolver reports each constraint once, so each is recorded once.
void recordUnresolvedConstraint(NSLayoutConstraint& constraint, const std::string& reason);

struct UnresolvedConstraintRecord {
    std::shared_ptr<NSLayoutConstraint> constraint;
    std::string reason;
};
/// The recorded constraints still alive, in the order recorded.
std::vector<UnresolvedConstraintRecord> unresolvedConstraintRecords();

}  // namespace detail

namespace screen_audit {

inline constexpr unsigned kAuditScrollsHorizontally = 1;
inline constexpr unsigned kAuditScrollsVertically = 2;

enum class AuditNodeKind : unsigned char { plain, label, imageView, control, textView, scrollView, bar };

/// One shown view of the window, in drawing order (a view before its subviews).
struct AuditNode {
    UIView* view = nullptr;
    AuditNodeKind kind = AuditNodeKind::plain;
    int parent = -1;
    /// One past the index of the last view of this view's subtree.
    std::size_t subtreeEnd = 0;
    /// The view's bounds in window coordinates.
    CGRect frame;
    /// The frame cut by the ancestors that clip (scroll views always do); null when clipped away.
    CGRect shownRect;
    /// What the clipping ancestors leave of the view on the axes no scroll view above it scrolls.
    CGRect nonScrollClip;
    /// Whether the view shows in the window: clipped rect meets the window's bounds.
    bool onScreen = false;
    /// Inside the top-most modal view (or there is none): the checks look only at these.
    bool inScope = true;
    /// The product of the alphas from the window down.
    CGFloat opacity = 1;
    /// The view and its ancestors take touches.
    bool interactive = true;
    /// No ancestor is a disabled control.
    bool enabledAncestors = true;
    /// The axes the scroll views above the view scroll it along (kAuditScrollsHorizontally, …Vertically).
    unsigned scrollAxes = 0;
    int barAncestor = -1;
    /// The nearest control or text view above: what stands for this view as one element.
    int elementAncestor = -1;
    /// A view with an opaque background drawn over what it overlaps, not a bar.
    bool coversOpaquely = false;
    /// Filled by the checks for labels: index into AuditWalk::labels.
    int labelInfo = -1;
};

/// What a shown label draws, measured once.
struct AuditLabelInfo {
    UILabel* label = nullptr;
    coretext::CTLayout layout;
    /// The union of the drawn lines, in window coordinates (null without lines).
    CGRect textRect;
    /// Each line's box in window coordinates.
    std::vector<CGRect> lineRects;
};

/// A text a view draws itself (UIDrawnTextSource), placed in the window.
struct AuditDrawnTextInfo {
    std::size_t node = 0;
    UIDrawnText text;
    /// Each drawn line's box, in window coordinates.
    std::vector<CGRect> lineRects;
    /// The union of the lines (null without lines).
    CGRect textRect;
    /// The box it was given and what cuts it as drawn, in window coordinates.
    CGRect bounds;
    CGRect clip;
};

/// One audit: the walked hierarchy, the drawing and the findings so far.
struct AuditRun {
    UIWindow& window;
    const coregraphics::CGImage& drawn;
    CGFloat scale;
    const UIScreenAuditOptions& options;
    CGRect windowBounds;
    std::vector<AuditNode> nodes;
    std::vector<AuditLabelInfo> labels;
    /// The texts of the shown views that draw their own (a hosted declarative view), in drawing order.
    std::vector<AuditDrawnTextInfo> drawnTexts;
    /// Indices of the nodes that cover opaquely, in drawing order.
    std::vector<std::size_t> covers;
    /// The keyboard while it shows, in window coordinates (null when down): it hides what lies under it.
    CGRect keyboardRect = CGRect::null();
    std::vector<UIScreenAuditFinding> findings;

    /// Adds a finding about the node's view.
    void report(UIScreenAuditCheck check, std::size_t node, std::string message);
    void report(UIScreenAuditCheck check, const UIView& view, std::string message);
    /// Whether `ancestor` is `node` or above it.
    bool isAncestorOrSelf(std::size_t ancestor, std::size_t node) const {
        return ancestor <= node && node < nodes[ancestor].subtreeEnd;
    }
    /// What a person sees of the node's content: a label's drawn text, else its shown rect.
    CGRect contentRect(std::size_t node) const;
    /// Whether an opaque view drawn above hides `rect` of the node.
    bool isCovered(std::size_t node, const CGRect& rect) const;
};

/// The axes a scroll view scrolls its content along: across when its content is wider (or it
/// bounces sideways), and down unless it only scrolls across.
unsigned auditScrollAxes(const UIView& scrollView);
/// The view's class name without its namespace.
std::string auditClassName(const UIView& view);
/// "UIWindow/UIView[0]/UILabel[2]": class names from the window down, each with its index among its siblings.
std::string auditViewPathOf(const UIView& view);
/// The class name and what the view shows ("UIButton \"Save\"").
std::string auditElementName(const UIView& view);
/// The text in quotes, cut after 60 bytes.
std::string auditQuotedText(const std::string& text);
/// Points with at most one decimal.
std::string auditNumber(CGFloat value);
/// Whether the view or one of its ancestors says its text may truncate.
bool auditMayTruncate(const UIView& view);
/// The rect an image view's image is drawn in, in window coordinates (its content mode applied).
CGRect auditDrawnImageRect(const AuditNode& node);

struct AuditRGB {
    double r = 0, g = 0, b = 0;
};
/// The colour drawn behind `rect` (window points) leaving out the pixels of the `ink` colour, unless
/// little else shows; see UIScreenAuditChecks.cpp.
std::optional<AuditRGB> dominantAuditColor(const coregraphics::CGImage& image, CGFloat scale, const CGRect& rect,
                                           const AuditRGB& ink);
/// The WCAG contrast ratio of two colours.
double auditContrastRatio(const AuditRGB& a, const AuditRGB& b);
/// "#RRGGBB".
std::string auditHexColor(const AuditRGB& c);

// The checks, each adding its findings to the run.
void auditContrast(AuditRun& run);
void auditClippedText(AuditRun& run);
void auditOverlap(AuditRun& run);
void auditUnderBars(AuditRun& run);
void auditOffScreen(AuditRun& run);
void auditHitRegion(AuditRun& run);
void auditDescription(AuditRun& run);
void auditEmptyFrame(AuditRun& run);
void auditLayout(AuditRun& run);
void auditMissingFonts(AuditRun& run);
void auditNoWayOut(AuditRun& run);
void auditKeyboard(AuditRun& run);
void auditSeeThrough(AuditRun& run);
void auditControlSize(AuditRun& run);
void auditLanguage(AuditRun& run);
void auditImageAspect(AuditRun& run);
void auditScrollClipping(AuditRun& run);

}  // namespace screen_audit

}  // namespace uikit
