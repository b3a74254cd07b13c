#pragma once
// The screen audit: what a person would see wrong on a window, found from its
// laid-out view hierarchy and the bitmap actually drawn of it. Tests of
// screens, the terminal host and the screen catalogue all run it, so a fault
// that only shows in pixels (a white title on a light bar, a field under the
// navigation bar) fails a test instead of passing unseen.
//
// Each finding names its check, the view's path from the window and its frame
// in window coordinates. The checks:
// - contrast: text (labels, button titles, field text and placeholders) below
//   4.5:1 against the pixels drawn behind it, or 3:1 for large text (18 pt, or
//   14 pt bold);
// - clipped text: text cut by its own bounds or a clipping ancestor, or
//   truncated where the view does not ask to truncate;
// - overlap: visible elements with text, images or controls that intersect
//   where neither contains the other, unless one floatsOverContent();
// - under the bars: text or controls under the status bar, a navigation bar,
//   tab bar, toolbar or the home indicator, unless they scroll under it;
// - off screen: visible elements cut by the window's edges;
// - hit region: controls smaller than 44 × 44 points;
// - description: a control or image with neither text, image nor
//   accessibility label; a text that is a key a strings-table look-up missed;
//   an image name that found no image;
// - empty frame: a view with content and an empty frame;
// - layout: every constraint the resolver could not use, of this window.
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
};

/// "contrast", "clipped-text", "overlap", "under-bars", "off-screen",
/// "hit-region", "description", "empty-frame", "layout".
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
/// the keyboard while it shows) into a new bitmap at `scale`; null for a
/// window without a size.
coregraphics::CGImagePtr renderWindowImage(const std::shared_ptr<UIWindow>& window, CGFloat scale);

}  // namespace uikit
