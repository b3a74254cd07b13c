#include "Platform/DeclarativeUI/View.hpp"

#include <cstdio>

#include "Platform/DeclarativeUI/ViewDescriptionInternal.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"

namespace declarativeui {

std::string_view rawValue(ViewKind kind) {
    switch (kind) {
        case ViewKind::empty:
            return "EmptyView";
        case ViewKind::text:
            return "Text";
        case ViewKind::image:
            return "Image";
        case ViewKind::button:
            return "Button";
        case ViewKind::toggle:
            return "Toggle";
        case ViewKind::textField:
            return "TextField";
        case ViewKind::vstack:
            return "VStack";
        case ViewKind::hstack:
            return "HStack";
        case ViewKind::zstack:
            return "ZStack";
        case ViewKind::spacer:
            return "Spacer";
        case ViewKind::group:
            return "Group";
        case ViewKind::color:
            return "Color";
        case ViewKind::scrollView:
            return "ScrollView";
        case ViewKind::geometryReader:
            return "GeometryReader";
        case ViewKind::custom:
            return "Custom";
    }
    return "Unknown";
}

namespace detail {
void dynamicPropertyTypeMismatch(std::size_t index) {
    foundation::fatalError("dynamic property " + std::to_string(index) +
                           " changed its type; dynamicProperties() must list the same properties in the same order");
}
void stateUsedOutsideNode() { foundation::fatalError("a State was written before its view was evaluated"); }
}  // namespace detail

namespace {

using detail::Modifier;
using detail::ModifierKind;
using detail::ViewDescription;

std::string describeViewNumber(CGFloat value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

std::string describeOptionalViewNumber(const std::optional<CGFloat>& value) {
    return value ? describeViewNumber(*value) : std::string("nil");
}

Modifier makeViewModifier(ModifierKind kind, std::string name, std::string parameters) {
    Modifier modifier;
    modifier.kind = kind;
    modifier.name = std::move(name);
    modifier.parameters = std::move(parameters);
    return modifier;
}

AnyView viewWithDescription(ViewDescription description) {
    return AnyView(std::make_shared<const ViewDescription>(std::move(description)));
}

AnyView viewWithKind(ViewKind kind) {
    ViewDescription description;
    description.kind = kind;
    return viewWithDescription(std::move(description));
}

AnyView container(ViewKind kind, ViewList content) {
    ViewDescription description;
    description.kind = kind;
    description.children = content.views();
    return viewWithDescription(std::move(description));
}

}  // namespace

AnyView::AnyView() : AnyView(std::make_shared<const ViewDescription>()) {}
AnyView::AnyView(std::shared_ptr<const detail::ViewDescription> description) : description_(std::move(description)) {}

ViewKind AnyView::kind() const { return description_->kind; }

AnyView AnyView::custom(std::shared_ptr<const detail::CustomViewCore> core) {
    ViewDescription description;
    description.kind = ViewKind::custom;
    description.custom = std::move(core);
    return viewWithDescription(std::move(description));
}

namespace {
AnyView withViewModifier(const AnyView& view, Modifier modifier) {
    ViewDescription copy = *view.description();
    copy.modifiers.push_back(std::move(modifier));
    return viewWithDescription(std::move(copy));
}
}  // namespace

AnyView AnyView::padding(CGFloat length) const { return padding(EdgeInsets{length, length, length, length}); }
AnyView AnyView::padding(EdgeInsets insets) const {
    Modifier m = makeViewModifier(ModifierKind::padding, "padding", {});
    m.insets = insets;
    m.parameters = describeViewNumber(insets.top) + " " + describeViewNumber(insets.leading) + " " +
                   describeViewNumber(insets.bottom) + " " + describeViewNumber(insets.trailing);
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::frame(std::optional<CGFloat> width, std::optional<CGFloat> height, Alignment alignment) const {
    Modifier m = makeViewModifier(ModifierKind::frame, "frame", {});
    m.minWidth = m.maxWidth = width;
    m.minHeight = m.maxHeight = height;
    m.alignment = alignment;
    m.parameters = "width: " + describeOptionalViewNumber(width) + " height: " + describeOptionalViewNumber(height);
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::frame(std::optional<CGFloat> minWidth, std::optional<CGFloat> maxWidth,
                       std::optional<CGFloat> minHeight, std::optional<CGFloat> maxHeight, Alignment alignment) const {
    Modifier m = makeViewModifier(ModifierKind::frame, "frame", {});
    m.minWidth = minWidth;
    m.maxWidth = maxWidth;
    m.minHeight = minHeight;
    m.maxHeight = maxHeight;
    m.alignment = alignment;
    m.parameters =
        "minWidth: " + describeOptionalViewNumber(minWidth) + " maxWidth: " + describeOptionalViewNumber(maxWidth) +
        " minHeight: " + describeOptionalViewNumber(minHeight) + " maxHeight: " + describeOptionalViewNumber(maxHeight);
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::offset(CGFloat x, CGFloat y) const {
    Modifier m = makeViewModifier(ModifierKind::offset, "offset", describeViewNumber(x) + " " + describeViewNumber(y));
    m.offset = {x, y};
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::font(uikit::UIFontPtr font) const {
    Modifier m = makeViewModifier(ModifierKind::font, "font", font ? describeViewNumber(font->pointSize()) : "nil");
    m.font = std::move(font);
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::foregroundColor(uikit::UIColor color) const {
    Modifier m = makeViewModifier(ModifierKind::foregroundColor, "foregroundColor", {});
    m.color = color;
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::bold() const { return withViewModifier(*this, makeViewModifier(ModifierKind::bold, "bold", {})); }
AnyView AnyView::lineLimit(std::optional<long> lines) const {
    Modifier m = makeViewModifier(ModifierKind::lineLimit, "lineLimit", lines ? std::to_string(*lines) : "nil");
    m.lines = lines;
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::id(std::string identity) const {
    ViewDescription copy = *description_;
    copy.explicitId = std::move(identity);
    return viewWithDescription(std::move(copy));
}
AnyView AnyView::onTapGesture(std::function<void()> action) const {
    Modifier m = makeViewModifier(ModifierKind::onTapGesture, "onTapGesture", {});
    m.action = std::move(action);
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::onAppear(std::function<void()> action) const {
    Modifier m = makeViewModifier(ModifierKind::onAppear, "onAppear", {});
    m.action = std::move(action);
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::onChangeCore(std::shared_ptr<const detail::ChangeValueCore> change) const {
    Modifier m = makeViewModifier(ModifierKind::onChange, "onChange", {});
    m.change = std::move(change);
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::accessibilityIdentifier(std::string identifier) const {
    return withViewModifier(*this, makeViewModifier(ModifierKind::accessibilityIdentifier, "accessibilityIdentifier",
                                                    std::move(identifier)));
}

AnyView AnyView::navigationTitle(std::string title) const {
    return withViewModifier(*this,
                            makeViewModifier(ModifierKind::navigationTitle, "navigationTitle", std::move(title)));
}
AnyView AnyView::navigationBarTitleDisplayModeInline() const {
    return withViewModifier(
        *this, makeViewModifier(ModifierKind::titleDisplayMode, "navigationBarTitleDisplayMode", "inline"));
}
AnyView AnyView::navigationBarBackButtonHidden(bool hidden) const {
    Modifier m =
        makeViewModifier(ModifierKind::backButtonHidden, "navigationBarBackButtonHidden", hidden ? "true" : "false");
    m.flag = hidden;
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::toolbar(std::vector<ToolbarItem> items) const {
    std::string parameters;
    for (const auto& item : items)
        parameters += (parameters.empty() ? "" : " ") + std::string(rawValue(item.placement));
    Modifier m = makeViewModifier(ModifierKind::toolbar, "toolbar", std::move(parameters));
    m.toolbarItems = std::move(items);
    return withViewModifier(*this, std::move(m));
}

AnyView AnyView::coordinateSpace(std::string name) const {
    return withViewModifier(*this, makeViewModifier(ModifierKind::coordinateSpace, "coordinateSpace", std::move(name)));
}
AnyView AnyView::gesture(DragGesture gesture) const {
    Modifier m = makeViewModifier(ModifierKind::gesture, "gesture",
                                  "DragGesture minimumDistance: " + describeViewNumber(gesture.minimumDistance));
    m.drag = std::move(gesture);
    return withViewModifier(*this, std::move(m));
}

CGRect GeometryProxy::frameIn(std::string_view name) const {
    for (const auto& [spaceName, rect] : named)
        if (spaceName == name) return rect;
    return global;
}

AnyView ScrollView(AnyView content, Axis axis, bool showsIndicators) {
    ViewDescription description;
    description.kind = ViewKind::scrollView;
    description.children = {std::move(content)};
    description.axis = axis;
    description.showsIndicators = showsIndicators;
    return viewWithDescription(std::move(description));
}

AnyView GeometryReader(std::function<AnyView(const GeometryProxy&)> content) {
    ViewDescription description;
    description.kind = ViewKind::geometryReader;
    description.geometryContent = std::move(content);
    return viewWithDescription(std::move(description));
}

std::string_view rawValue(ToolbarItemPlacement placement) {
    switch (placement) {
        case ToolbarItemPlacement::navigationBarLeading:
            return "navigationBarLeading";
        case ToolbarItemPlacement::principal:
            return "principal";
        case ToolbarItemPlacement::navigationBarTrailing:
            return "navigationBarTrailing";
    }
    return "navigationBarTrailing";
}

AnyView EmptyView() { return AnyView(); }

AnyView Text(std::string_view key) {
    return TextVerbatim(foundation::Bundle::mainBundle()->localizedStringForKey(key));
}
AnyView TextVerbatim(std::string text) {
    ViewDescription description;
    description.kind = ViewKind::text;
    description.text = std::move(text);
    return viewWithDescription(std::move(description));
}
AnyView operator+(const AnyView& lhs, const AnyView& rhs) {
    if (lhs.kind() != ViewKind::text || rhs.kind() != ViewKind::text) foundation::fatalError("only Text joins Text");
    ViewDescription joined = *lhs.description();
    joined.text += rhs.description()->text;
    return viewWithDescription(std::move(joined));
}
AnyView Image(std::string name) {
    ViewDescription description;
    description.kind = ViewKind::image;
    description.text = std::move(name);
    return viewWithDescription(std::move(description));
}
AnyView ImageSystemName(std::string name) { return Image(std::move(name)); }
AnyView Button(AnyView label, std::function<void()> action) {
    ViewDescription description;
    description.kind = ViewKind::button;
    description.children = {std::move(label)};
    description.action = std::move(action);
    return viewWithDescription(std::move(description));
}
AnyView Button(std::string_view titleKey, std::function<void()> action) {
    return Button(Text(titleKey), std::move(action));
}
AnyView Toggle(AnyView label, Binding<bool> isOn) {
    ViewDescription description;
    description.kind = ViewKind::toggle;
    description.children = {std::move(label)};
    description.isOn = std::move(isOn);
    return viewWithDescription(std::move(description));
}
AnyView TextField(std::string_view placeholderKey, Binding<std::string> text) {
    ViewDescription description;
    description.kind = ViewKind::textField;
    description.text = foundation::Bundle::mainBundle()->localizedStringForKey(placeholderKey);
    description.textBinding = std::move(text);
    return viewWithDescription(std::move(description));
}
AnyView VStack(ViewList content, HorizontalAlignment alignment, std::optional<CGFloat> spacing) {
    AnyView view = container(ViewKind::vstack, std::move(content));
    ViewDescription copy = *view.description();
    copy.alignment.horizontal = alignment;
    copy.spacing = spacing;
    return viewWithDescription(std::move(copy));
}
AnyView HStack(ViewList content, VerticalAlignment alignment, std::optional<CGFloat> spacing) {
    AnyView view = container(ViewKind::hstack, std::move(content));
    ViewDescription copy = *view.description();
    copy.alignment.vertical = alignment;
    copy.spacing = spacing;
    return viewWithDescription(std::move(copy));
}
AnyView ZStack(ViewList content, Alignment alignment) {
    AnyView view = container(ViewKind::zstack, std::move(content));
    ViewDescription copy = *view.description();
    copy.alignment = alignment;
    return viewWithDescription(std::move(copy));
}
AnyView Group(ViewList content) { return container(ViewKind::group, std::move(content)); }
AnyView Spacer(std::optional<CGFloat> minLength) {
    ViewDescription description;
    description.kind = ViewKind::spacer;
    description.spacing = minLength;
    return viewWithDescription(std::move(description));
}
AnyView Color(uikit::UIColor color) {
    AnyView view = viewWithKind(ViewKind::color);
    return view.foregroundColor(color);
}

AnyView detail::forEachCore(std::vector<std::pair<std::string, AnyView>> items) {
    ViewDescription description;
    description.kind = ViewKind::group;
    description.isForEach = true;
    for (auto& [id, view] : items) {
        description.childIds.push_back(id);
        description.children.push_back(std::move(view));
    }
    return viewWithDescription(std::move(description));
}

}  // namespace declarativeui
