#pragma once
// The screen audit: what a person would see wrong on a window, found from its
// laid-out view hierarchy and the bitmap actually drawn of it. Tests of
// screens, the terminal host and the screen catalogue all run it, so a fault
// that only shows in pixels (a white title on a light bar, a field under the
// navigation bar) fails a test instead of passing unseen.
//
// Each finding names its check, the view's path from the window and its frame
// in window coordinates. What counts is what shows: views not hidden, with an
// alpha of at least 0.01, not clipped away by an ancestor that clips (scroll
// views clip when they do: one that does not is a finding of its own), inside
// the top-most accessibilityViewIsModal view when there is one, and not hidden
// by an opaque view drawn above or by the keyboard. An element is a label with
// text, an image view with an image, a control or a text view; what lies
// inside a control or text view belongs to that element. A label's extent is
// its drawn text, an image view's its drawn image, not their frames. Views
// that draw text of their own (UIDrawnTextSource: a hosted declarative view)
// have their texts judged by the contrast, clipping and language checks as
// labels are. The checks:
// - contrast: each line of shown text (labels, button titles, field text and
//   placeholders, drawn texts) in its colour, with its alpha and the views'
//   opacity, over the most frequent colour drawn in the line's box, below
//   4.5:1, or 3:1 for large text (18 pt, or 14 pt bold), or 3:1 for a
//   control's own text (a button's title, a bar's or tab bar's items, a
//   field's placeholder) (WCAG relative luminance; the options hold the
//   limits); a template image or symbol in its tint over what is drawn behind
//   it below the controls' 3:1 (a list cell's own disclosure indicator and
//   checkmark are the platform's); disabled text and icons are left out;
// - clipped text: a label whose text does not fit its width and lines while
//   its line-break mode wraps or clips, or that is truncated while neither it
//   nor an ancestor says it may truncate (UIView::setMayTruncate: a row's
//   secondary line); whose lines are higher than the label by more than a
//   fifth of a line (descenders are cut); whose text a clipping ancestor cuts
//   along an axis no scroll view between them scrolls (rows cut at the edge of
//   a list that scrolls down are normal; text cut at its sides is not), or
//   leaves wholly out where the window would show it (a title outside its
//   popover or card); drawn texts truncated, cut at their sides or higher than
//   their box alike;
// - overlap: two elements whose drawn boxes intersect by more than 1 pt on
//   both axes, where one does not contain the other (text over a picture or
//   inside a control's box) unless both are texts, and unless one of them, or
//   an ancestor of it below the views they share, floatsOverContent(); one
//   finding, on the one drawn above; content reaching into a bar is left to
//   the bar check;
// - under the bars: text or controls intersecting the status bar (the window's
//   top safe inset), a navigation bar, tab bar or toolbar they are not part
//   of and that is drawn above them (a screen presented over a bar is not
//   under it), or the home indicator (the bottom safe inset), unless a scroll view
//   scrolls them down; one finding per element, naming every bar;
// - off screen: elements cut by the window's edges (what a scroll view shows
//   is already cut by its own edges, so a row past the window's edge is cut by
//   the window, which no scrolling mends);
// - hit region: enabled buttons, custom controls and views with a tap
//   recognizer, all taking touches, under 44 × 44 points (an option); the
//   platform's fixed-size controls (switches, segments, sliders, steppers,
//   page controls, fields, date pickers, and the small symbol buttons) are
//   left out;
// - description: a control or image view with neither text, image nor
//   accessibility label, a button that shows only an image without an
//   accessibility label; a text that equals a key a strings-table look-up
//   missed (foundation::Bundle::missedStringKey); the image names that found
//   nothing since the previous audit (UIImage::takeMissedNames), told on the
//   image views and buttons that show no image, else on the window;
// - empty frame: a view with content (text, an image, an intrinsic size, or
//   subviews with content) and a zero width or height, unless it clips to its
//   bounds or an active constraint of constant 0 collapses it on purpose;
//   what lies inside it is its finding;
// - layout: every constraint the resolver could not use, while a view it
//   names is in this window;
// - font: the font names that found no face since the previous audit
//   (coretext::takeMissedFontNames), told on the window;
// - no way out: a presented screen (not an alert or a popover) or a pushed
//   one whose shown tree offers no back button, no control labelled back,
//   close, cancel, done or OK (in the platform's languages), no close button,
//   no backdrop across the window that closes with a tap, no running spinner
//   (a wait) and no tab bar;
// - keyboard: the first responder while the keyboard shows, when the keyboard
//   (or its accessory bar) hides part of a field, or all but 44 pt of a
//   taller view; a control (or a drawn control's text) the keyboard covers
//   where no scrolling brings it out, outside the bars;
// - see-through: text of scrolled content legible (glyph pixels standing out
//   by 1.25:1 towards the text's colour) through a bar, a list's section
//   header or footer, or a view floating over content with a translucent
//   background, where no blur effect fills it; one finding per bar or header;
// - control size: a switch or stepper drawn at a size other than its own, a
//   segmented or page control at a height other than its own;
// - language: in a drawing whose preferred language is not English, a text
//   that is a value of an English strings table and of no table of that
//   language (foundation::Bundle::englishOnlyText);
// - image aspect: a picture (not a template or symbol, 8 pixels or more a
//   side) that its content mode stretches to a box whose aspect ratio is more
//   than 5% off its own;
// - scroll clipping: a scroll view that does not clip and shows content
//   outside its bounds.
// The findings come in the order of the checks above and depend on nothing
// but the window, the drawing and those records.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreGraphics/CGImage.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uikit {

enum class UIScreenAuditCheck {
    contrast,
    clippedText,
    overlap,
    underBars,
    offScreen,
    hitRegion,
    description,
    emptyFrame,
    layout,
    missingFont,
    noWayOut,
    keyboard,
    seeThrough,
    controlSize,
    language,
    imageAspect,
    scrollClipping,
};

/// "contrast", "clipped-text", "overlap", "under-bars", "off-screen",
/// "hit-region", "description", "empty-frame", "layout", "font",
/// "no-way-out", "keyboard", "see-through", "control-size", "language",
/// "image-aspect", "scroll-clipping".
std::string_view rawValue(UIScreenAuditCheck check);
std::optional<UIScreenAuditCheck> screenAuditCheckFromRawValue(std::string_view text);

struct UIScreenAuditFinding {
    UIScreenAuditCheck check = UIScreenAuditCheck::contrast;
    /// The view's path from the window: each view's class name with its index
    /// among its superview's subviews ("UIWindow/UILayoutContainerView[0]/UILabel[2]").
    std::string path;
    /// In window coordinates.
    CGRect frame;
    /// What is wrong, as a person would say it, with the text concerned.
    std::string message;

    /// One line: "check path (x y w h): message".
    std::string description() const;
};

struct UIScreenAuditOptions {
    /// The scale the window is drawn at for the pixel checks.
    CGFloat scale = 2;
    /// Checks left out of this audit.
    std::vector<UIScreenAuditCheck> skippedChecks;
    /// The least contrast ratio of text, and of large text (18 pt, or 14 pt bold).
    double minimumContrastRatio = 4.5;
    double minimumLargeTextContrastRatio = 3;
    /// The least contrast ratio of a control's own text (button titles, bar and
    /// tab items, placeholders): its shape, place and tint mark it as a control
    /// too, so it is held to the contrast of user-interface components (the
    /// platform's tint blue on white is 4.0:1).
    double minimumControlTextContrastRatio = 3;
    /// The least width and height of a control's hit region, in points.
    CGFloat minimumHitRegionSide = 44;
};

/// Lays out `window` (the key window when null), draws it and audits it; no
/// window gives no findings.
std::vector<UIScreenAuditFinding> auditScreen(const std::shared_ptr<UIWindow>& window = nullptr,
                                              const UIScreenAuditOptions& options = {});
/// Audits `window` against a drawing of it the caller already made (a
/// screenshot) at `scale`.
std::vector<UIScreenAuditFinding> auditScreen(const std::shared_ptr<UIWindow>& window,
                                              const coregraphics::CGImage& drawn, CGFloat scale,
                                              const UIScreenAuditOptions& options = {});

/// One finding's description a line, for a test's failure message.
std::string describeScreenAuditFindings(const std::vector<UIScreenAuditFinding>& findings);

/// Lays out `window` and draws its hierarchy over the system background (and
/// the keyboard while it shows) into a bitmap at `scale` (each window keeps
/// its own for the next frame); null for a
/// window without a size.
coregraphics::CGImagePtr renderWindowImage(const std::shared_ptr<UIWindow>& window, CGFloat scale);

}  // namespace uikit
