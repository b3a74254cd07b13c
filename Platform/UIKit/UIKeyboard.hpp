#pragma once
// The on-screen keyboard: it follows the first responder (see UIResponder).
// It is 291 points high plus the accessory view (or the input view's height
// plus the accessory), as wide as the screen, and slides in from the bottom
// edge in UIKitTimings::keyboard seconds. Each move posts its will
// notification at once and its did notification when the slide ends, on the
// default centre without a sender; user info holds the begin and end frames
// (CGRect, screen coordinates), the duration (double) and the curve (long),
// and whether the keyboard belongs to this application (bool).
//
// While it shows, the nearest scroll view holding the first responder that it
// covers insets its content by the overlap and scrolls the responder (its row,
// in a table) into view; the inset goes when the keyboard hides.
//
// Each move lays out anew, over the slide's duration, every view whose
// keyboardLayoutGuide exists, once the will notification's observers have
// seen the layout the keyboard leaves.
//
// Screenshots draw it over the window while it shows: the accessory view on
// top, then the responder's input view or, without one, key caps laid out for
// its keyboard type, with the return key titled by its return key type in
// the preferred language, in the window's light or dark appearance.

#include <string>
#include <string_view>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UITraitCollection.hpp"

namespace uikit {

inline constexpr std::string_view UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr std::string_view UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr std::string_view UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr std::string_view UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";

inline constexpr std::string_view UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr std::string_view UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr std::string_view UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr std::string_view UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";
inline constexpr std::string_view UIKeyboardIsLocalUserInfoKey = "UIKeyboardIsLocalUserInfoKey";

/// The keyboard's own animation curve, as the curve key reports it.
inline constexpr long UIKeyboardAnimationCurve = 7;
/// The keyboard without an accessory view.
inline constexpr CGFloat UIKeyboardHeight = 291;

class UIKeyboard {
public:
    /// Whether the keyboard is up or on its way up.
    static bool isVisible();
    /// Where the keyboard is (or is going), in screen coordinates; empty when down.
    static CGRect frame();
    /// Brings the keyboard in line with the first responder (the responder rules call it).
    static void update();

    /// The return key's title for the first responder ("return", "Search", "Fertig", …).
    static std::string returnKeyTitle();
    /// Draws the keyboard as it shows now into the current drawing context, filling
    /// `frame` (the context's coordinates); nothing while it is down. Main thread.
    static void draw(CGRect frame, const UITraitCollection& traits);

private:
    static void moveKeyboard();
};

}  // namespace uikit
