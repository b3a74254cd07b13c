#pragma once
// What a view value describes, shared by the values and the evaluator.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/DeclarativeUI/View.hpp"

namespace declarativeui::detail {

enum class ModifierKind {
    padding,
    frame,
    offset,
    font,
    foregroundColor,
    bold,
    lineLimit,
    onTapGesture,
    onAppear,
    onChange,
    accessibilityIdentifier,
    navigationTitle,
    titleDisplayMode,
    backButtonHidden,
    toolbar,
    coordinateSpace,
    gesture,
    position,
    alignmentGuide,
    background,
    overlay,
    clipShape,
    opacity,
    accessibilityLabel,
    accessibilityHidden,
    accessibilityElement,
    accessibilityTraits,
    preference,
    onPreferenceChange,
    animation,
    alert,
    toggleStyle,
    lineSpacing,
    underline,
    focused,
    recorded
};

struct Modifier {
    ModifierKind kind = ModifierKind::padding;
    std::string name;
    std::string parameters;
    EdgeInsets insets;
    std::optional<CGFloat> minWidth, maxWidth, minHeight, maxHeight;
    Alignment alignment;
    CGPoint offset;
    uikit::UIFontPtr font;
    std::optional<uikit::UIColor> color;
    std::optional<long> lines;
    std::function<void()> action;
    std::shared_ptr<const ChangeValueCore> change;
    bool flag = false;
    std::vector<ToolbarItem> toolbarItems;
    std::optional<DragGesture> drag;
    // position
    CGPoint point;
    // alignment guides: horizontal when `guideIsHorizontal`
    bool guideIsHorizontal = true;
    HorizontalAlignment horizontalGuide = HorizontalAlignment::leading;
    VerticalAlignment verticalGuide = VerticalAlignment::top;
    std::function<CGFloat(const ViewDimensions&)> guide;
    // background and overlay
    std::optional<AnyView> attachment;
    ShapeDescription shape;
    double opacity = 1;
    AccessibilityChildBehavior childBehavior = AccessibilityChildBehavior::ignore;
    unsigned long long traits = 0;
    std::shared_ptr<const PreferenceValueCore> preference;
    std::shared_ptr<const PreferenceObserverCore> preferenceObserver;
    std::optional<Animation> animation;
    // alert
    std::optional<Binding<bool>> isPresented;
    std::string message;
    bool hasMessage = false;
    std::vector<AlertButton> buttons;
    std::function<AnyView(const ToggleStyleConfiguration&)> toggleStyle;
    std::optional<CGFloat> idealWidth, idealHeight;
    CGFloat length = 0;
};

/// A piece of joined text in the font it chose for itself (none: the text's own).
struct TextPiece {
    std::string text;
    uikit::UIFontPtr font;
};

struct ViewDescription {
    ViewKind kind = ViewKind::empty;
    std::string text;
    /// Texts joined with `+`: the pieces of `text`, in order; empty for a text of one piece.
    std::vector<TextPiece> textPieces;
    std::vector<AnyView> children;
    /// Children of a ForEach: ids beside views; they take the ForEach's place.
    std::vector<std::string> childIds;
    bool isForEach = false;
    std::vector<Modifier> modifiers;
    std::optional<std::string> explicitId;
    std::function<void()> action;
    std::optional<Binding<bool>> isOn;
    std::optional<Binding<std::string>> textBinding;
    Alignment alignment;
    std::optional<CGFloat> spacing;
    std::shared_ptr<const CustomViewCore> custom;
    std::function<AnyView(const GeometryProxy&)> geometryContent;
    Axis axis = Axis::vertical;
    bool showsIndicators = true;
    bool systemImage = false;
    bool resizable = false;
    std::shared_ptr<foundation::Bundle> bundle;
    // progress views: a value for a bar, none for a spinner
    std::optional<double> progressValue;
    double progressTotal = 1;
    unsigned pinnedViews = 0;
    std::vector<GridItem> gridItems;
    /// The rows of a List: full width, inset, at least 44 points high.
    bool listRows = false;
    // shapes
    ShapeDescription shape;
    std::optional<uikit::UIColor> fillColor;
    std::optional<uikit::UIColor> strokeColor;
    CGFloat lineWidth = 1;
};

}  // namespace declarativeui::detail
