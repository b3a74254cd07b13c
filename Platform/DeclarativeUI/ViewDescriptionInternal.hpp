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
    gesture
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
};

struct ViewDescription {
    ViewKind kind = ViewKind::empty;
    std::string text;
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
};

}  // namespace declarativeui::detail
