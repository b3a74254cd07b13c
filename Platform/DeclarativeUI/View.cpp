/*
 * Builds views as immutable data. Factory functions fill a ViewDescription and wrap it in an
 * AnyView; modifier methods copy that description, append a Modifier or set a field, and return a
 * new AnyView, so a view already held elsewhere does not change. Modifiers stay in call order,
 * innermost first, and pair typed fields with a short text of their parameters. Closures for
 * content and actions are only stored, and titles given as keys are localized as the view is
 * built. The one shared mutable state is the stack of animation transactions, which withAnimation
 * pushes and pops on the main thread.
 */
#include "Platform/DeclarativeUI/View.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "Platform/DeclarativeUI/ViewDescriptionInternal.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"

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
        case ViewKind::progressView:
            return "ProgressView";
        case ViewKind::lazyVStack:
            return "LazyVStack";
        case ViewKind::lazyHStack:
            return "LazyHStack";
        case ViewKind::lazyVGrid:
            return "LazyVGrid";
        case ViewKind::lazyHGrid:
            return "LazyHGrid";
        case ViewKind::list:
            return "List";
        case ViewKind::section:
            return "Section";
        case ViewKind::navigationView:
            return "NavigationView";
        case ViewKind::shape:
            return "Shape";
        case ViewKind::custom:
            return "Custom";
    }
    // Reached only by a value that no case names. The switch has no default, so a compiler that
    // checks enum switches can still report a kind added without a name.
    return "Unknown";
}

namespace detail {
// Properties are matched by position, so the index in the message is the place in the list where
// the type differed, counted from zero if the caller passes a vector index.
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
using detail::TextPiece;

// "%g" keeps six significant digits and drops trailing zeros: 16 gives "16", 0.5 gives "0.5" and
// 1234567 gives "1.23457e+06". The text describes a parameter and can lose precision, so the exact
// value must come from the typed field. The longest results are well under 32 characters.
std::string describeViewNumber(CGFloat value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

// Writes "nil" for an unset value, so that it stays distinct from a set 0.
std::string describeOptionalViewNumber(const std::optional<CGFloat>& value) {
    return value ? describeViewNumber(*value) : std::string("nil");
}

// Sets only what modifiers have in common. The caller then fills the typed fields that belong to
// the kind; a kind whose whole value is a string needs nothing more than parameters.
Modifier makeViewModifier(ModifierKind kind, std::string name, std::string parameters) {
    Modifier modifier;
    modifier.kind = kind;
    modifier.name = std::move(name);
    modifier.parameters = std::move(parameters);
    return modifier;
}

// The description becomes const here, which is what lets copies of an AnyView share one
// description through the pointer. Any later change has to start from a copy.
AnyView viewWithDescription(ViewDescription description) {
    return AnyView(std::make_shared<const ViewDescription>(std::move(description)));
}

AnyView viewWithKind(ViewKind kind) {
    ViewDescription description;
    description.kind = kind;
    return viewWithDescription(std::move(description));
}

// Leaves alignment and spacing at the description's defaults. The stack factories set them
// afterwards on a copy, since the description inside the returned view is const.
AnyView container(ViewKind kind, ViewList content) {
    ViewDescription description;
    description.kind = kind;
    description.children = content.views();
    return viewWithDescription(std::move(description));
}

}  // namespace

// Even a default view holds a description, never a null pointer, because kind() and the modifiers
// dereference it without a check.
AnyView::AnyView() : AnyView(std::make_shared<const ViewDescription>()) {}
// The pointer must not be null, for the same reason.
AnyView::AnyView(std::shared_ptr<const detail::ViewDescription> description) : description_(std::move(description)) {}

ViewKind AnyView::kind() const { return description_->kind; }

AnyView AnyView::custom(std::shared_ptr<const detail::CustomViewCore> core) {
    ViewDescription description;
    description.kind = ViewKind::custom;
    description.custom = std::move(core);
    return viewWithDescription(std::move(description));
}

namespace {
// Appending at the end is what makes the order mean nesting: view.padding(8).onTapGesture(f) holds
// padding first, then the tap, so the tap lies outside the padding. The copy duplicates the list
// of children, but each child is only a shared pointer to its own description.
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
    // The text lists top, leading, bottom, trailing, so insets of 8 above and below and 16 at the
    // sides read "8 16 8 16".
    m.parameters = describeViewNumber(insets.top) + " " + describeViewNumber(insets.leading) + " " +
                   describeViewNumber(insets.bottom) + " " + describeViewNumber(insets.trailing);
    return withViewModifier(*this, std::move(m));
}
// A fixed length is stored as equal minimum and maximum. With width 100 and no height, minWidth
// and maxWidth are both 100 and the height limits stay unset, which leaves that dimension open;
// the text reads "width: 100 height: nil".
AnyView AnyView::frame(std::optional<CGFloat> width, std::optional<CGFloat> height, Alignment alignment) const {
    Modifier m = makeViewModifier(ModifierKind::frame, "frame", {});
    m.minWidth = m.maxWidth = width;
    m.minHeight = m.maxHeight = height;
    m.alignment = alignment;
    m.parameters = "width: " + describeOptionalViewNumber(width) + " height: " + describeOptionalViewNumber(height);
    return withViewModifier(*this, std::move(m));
}
// The text here names all four limits and writes "nil" for unset ones, while the FrameLimits
// overload leaves unset ones out. A reader of the text has to expect both forms under the name
// "frame".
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
    // The point size has to be read before the font is moved into the modifier below. A null font
    // is accepted and recorded as "nil".
    Modifier m = makeViewModifier(ModifierKind::font, "font", font ? describeViewNumber(font->pointSize()) : "nil");
    m.font = std::move(font);
    return withViewModifier(*this, std::move(m));
}
// The parameters text stays empty, so two of these modifiers with different colours differ only in
// their color field.
AnyView AnyView::foregroundColor(uikit::UIColor color) const {
    Modifier m = makeViewModifier(ModifierKind::foregroundColor, "foregroundColor", {});
    m.color = color;
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::bold() const { return withViewModifier(*this, makeViewModifier(ModifierKind::bold, "bold", {})); }
// An unset limit still appends a modifier, so an explicit nil can be told apart from a view on
// which lineLimit was never called.
AnyView AnyView::lineLimit(std::optional<long> lines) const {
    Modifier m = makeViewModifier(ModifierKind::lineLimit, "lineLimit", lines ? std::to_string(*lines) : "nil");
    m.lines = lines;
    return withViewModifier(*this, std::move(m));
}
// The identity is a field of the description, not a modifier, so its place in the chain does not
// matter and the last call wins: view.id("a").padding(8).id("b") has identity "b" and one
// modifier.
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
// Here the parameters string is the value itself and no typed field repeats it, as also for
// navigationTitle, coordinateSpace and accessibilityLabel. Adding a prefix or other formatting to
// it would change the identifier.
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
// Passing false also appends a modifier, so a chain can hold both a true and a false one, in call
// order.
AnyView AnyView::navigationBarBackButtonHidden(bool hidden) const {
    Modifier m =
        makeViewModifier(ModifierKind::backButtonHidden, "navigationBarBackButtonHidden", hidden ? "true" : "false");
    m.flag = hidden;
    return withViewModifier(*this, std::move(m));
}
AnyView AnyView::toolbar(std::vector<ToolbarItem> items) const {
    std::string parameters;
    // Names the placements in item order with single spaces between them, such as
    // "navigationBarLeading principal"; no items give an empty string. It has to run before the
    // items are moved into the modifier, and it says nothing of what the items contain.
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
    // The minimum distance is formatted before the gesture is moved into the modifier.
    Modifier m = makeViewModifier(ModifierKind::gesture, "gesture",
                                  "DragGesture minimumDistance: " + describeViewNumber(gesture.minimumDistance));
    m.drag = std::move(gesture);
    return withViewModifier(*this, std::move(m));
}

// Searches the named spaces in order and returns the first match, so with a repeated name the
// earlier entry wins. An unknown name is no error: the global frame is returned instead, and a
// caller cannot tell the two cases apart from the result.
CGRect GeometryProxy::frameIn(std::string_view name) const {
    for (const auto& [spaceName, rect] : named)
        if (spaceName == name) return rect;
    return global;
}

// The content is the single child, whatever it is; several views have to be wrapped in a stack or
// group first.
AnyView ScrollView(AnyView content, Axis axis, bool showsIndicators) {
    ViewDescription description;
    description.kind = ViewKind::scrollView;
    description.children = {std::move(content)};
    description.axis = axis;
    description.showsIndicators = showsIndicators;
    return viewWithDescription(std::move(description));
}

// No children are set, because the content depends on a geometry that is not known yet. The
// closure may run long after this call, so whatever it captures has to stay valid for as long as
// the view is held.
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

// The lookup happens once, here, and the description keeps only the resulting string. Text that is
// not a key, such as user input, belongs in TextVerbatim, which skips the lookup.
AnyView Text(std::string_view key) {
    return TextVerbatim(foundation::Bundle::mainBundle()->localizedStringForKey(key));
}
AnyView TextVerbatim(std::string text) {
    ViewDescription description;
    description.kind = ViewKind::text;
    description.text = std::move(text);
    return viewWithDescription(std::move(description));
}
namespace {
// A text's pieces, each with the font it chose itself: the innermost font modifier.
std::vector<TextPiece> textPiecesOf(const ViewDescription& text) {
    // A text that is already a join hands over its pieces as they are, so (a + b) + c gives one
    // flat list of three pieces rather than nested ones.
    if (!text.textPieces.empty()) return text.textPieces;
    uikit::UIFontPtr font;
    // Modifiers are stored innermost first, so the scan can stop at the first font: a text given
    // font f1 and then f2 yields f1. Without a font modifier the piece carries a null font.
    for (const auto& modifier : text.modifiers) {
        if (modifier.kind == ModifierKind::font) {
            font = modifier.font;
            break;
        }
    }
    return {TextPiece{text.text, std::move(font)}};
}
}  // namespace

// Starts from a copy of the left text's description and adds the right text's pieces. Both
// operands must be of kind text; modifiers do not change the kind, so a styled text still
// qualifies. Since it works on a copy, joining a text to itself is fine.
AnyView operator+(const AnyView& lhs, const AnyView& rhs) {
    if (lhs.kind() != ViewKind::text || rhs.kind() != ViewKind::text) foundation::fatalError("only Text joins Text");
    ViewDescription joined = *lhs.description();
    // The pieces have to be taken before the font modifiers are erased below, because textPiecesOf
    // reads the left text's font from those modifiers.
    joined.textPieces = textPiecesOf(joined);
    // The first piece's font is its own now, not the whole's.
    std::erase_if(joined.modifiers, [](const Modifier& m) { return m.kind == ModifierKind::font; });
    for (auto& piece : textPiecesOf(*rhs.description())) joined.textPieces.push_back(std::move(piece));
    // Keeps text equal to the pieces' strings put together: "ab" joined with "c" has the text
    // "abc" and the pieces "ab" and "c".
    joined.text += rhs.description()->text;
    return viewWithDescription(std::move(joined));
}
AnyView Image(std::string name) {
    ViewDescription description;
    description.kind = ViewKind::image;
    description.text = std::move(name);
    return viewWithDescription(std::move(description));
}
// The name stays in the text field as for any other image; only the systemImage flag tells the two
// apart.
AnyView ImageSystemName(std::string name) {
    ViewDescription description = *Image(std::move(name)).description();
    description.systemImage = true;
    return viewWithDescription(std::move(description));
}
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
// The view keeps the binding, not a Bool read from it now, so the description itself holds no
// current on or off state.
AnyView Toggle(AnyView label, Binding<bool> isOn) {
    ViewDescription description;
    description.kind = ViewKind::toggle;
    description.children = {std::move(label)};
    description.isOn = std::move(isOn);
    return viewWithDescription(std::move(description));
}
// The text field of the description holds the localized placeholder; the string being edited is
// reached only through textBinding. Code that wants the field's content must not read text.
AnyView TextField(std::string_view placeholderKey, Binding<std::string> text) {
    ViewDescription description;
    description.kind = ViewKind::textField;
    description.text = foundation::Bundle::mainBundle()->localizedStringForKey(placeholderKey);
    description.textBinding = std::move(text);
    return viewWithDescription(std::move(description));
}
// Only the horizontal half of the alignment is set, the one that matters across a vertical stack;
// the other half keeps its default. An unset spacing is passed on as unset, which is not the same
// as an explicit 0.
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
// The minimum length travels in the spacing field, so for this kind spacing does not mean a gap
// between children.
AnyView Spacer(std::optional<CGFloat> minLength) {
    ViewDescription description;
    description.kind = ViewKind::spacer;
    description.spacing = minLength;
    return viewWithDescription(std::move(description));
}
// The colour is stored as the view's first foregroundColor modifier and not as a field. Calling
// foregroundColor on the result adds a second one outside it and leaves the first in place.
AnyView Color(uikit::UIColor color) {
    AnyView view = viewWithKind(ViewKind::color);
    return view.foregroundColor(color);
}

// Builds a group whose childIds and children run in parallel: childIds[i] is the identity of
// children[i], so the two must always grow together. isForEach marks the group as one that carries
// such identities, unlike a plain Group. Duplicate ids are neither detected nor merged here.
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

namespace declarativeui {

namespace {

using detail::Modifier;
using detail::ModifierKind;
using detail::ViewDescription;

// Does the same as makeViewModifier, with optional parameters. Unnamed namespaces within one
// namespace of a source file are a single scope, so the helpers in this part need names of their
// own to avoid redefinitions.
Modifier makeDeclarativeModifier(ModifierKind kind, std::string name, std::string parameters = {}) {
    Modifier modifier;
    modifier.kind = kind;
    modifier.name = std::move(name);
    modifier.parameters = std::move(parameters);
    return modifier;
}

// Appends to the same list as withViewModifier, so modifiers added through either helper keep
// their common call order.
AnyView appendDeclarativeModifier(const AnyView& view, Modifier modifier) {
    ViewDescription copy = *view.description();
    copy.modifiers.push_back(std::move(modifier));
    return AnyView(std::make_shared<const ViewDescription>(std::move(copy)));
}

AnyView declarativeViewOf(ViewDescription description) {
    return AnyView(std::make_shared<const ViewDescription>(std::move(description)));
}

// Uses the same "%g" format as describeViewNumber. The two should stay alike, so that equal
// numbers read the same in any modifier's text.
std::string declarativeNumberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string_view shapeKindName(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::rectangle:
            return "Rectangle";
        case ShapeKind::roundedRectangle:
            return "RoundedRectangle";
        case ShapeKind::capsule:
            return "Capsule";
        case ShapeKind::circle:
            return "Circle";
    }
    return "Rectangle";
}

// A centred axis adds nothing to the name: top and leading give "topLeading", bottom and center
// give "bottom", and center on both axes gives "center". Any vertical value other than top or
// bottom counts as centred, and likewise any horizontal value other than leading or trailing.
std::string alignmentName(Alignment alignment) {
    std::string_view vertical = alignment.vertical == VerticalAlignment::top      ? "top"
                                : alignment.vertical == VerticalAlignment::bottom ? "bottom"
                                                                                  : "";
    std::string_view horizontal = alignment.horizontal == HorizontalAlignment::leading    ? "Leading"
                                  : alignment.horizontal == HorizontalAlignment::trailing ? "Trailing"
                                                                                          : "";
    if (vertical.empty() && horizontal.empty()) return "center";
    if (vertical.empty()) {
        std::string name(horizontal);
        // With no vertical part the name must start in lower case, so "Leading" becomes "leading".
        // Index 0 exists because the case of both parts being empty has already returned.
        name[0] = static_cast<char>(std::tolower(name[0]));
        return name;
    }
    return std::string(vertical) + std::string(horizontal);
}

// The vector is allocated once and never freed, so it can still be used while other static objects
// are being destroyed. It is neither per thread nor locked, so its users have to stay on the main
// thread.
std::vector<std::optional<Animation>>& animationTransactionStack() {
    static auto* stack = new std::vector<std::optional<Animation>>();
    return *stack;
}

// Sets all the layout fields in one step for the lazy stacks and grids, with no second copy of the
// kind that VStack and HStack make.
AnyView stackWith(ViewKind kind, ViewList content, Alignment alignment, std::optional<CGFloat> spacing,
                  unsigned pinned) {
    ViewDescription description;
    description.kind = kind;
    description.children = content.views();
    description.alignment = alignment;
    description.spacing = spacing;
    description.pinnedViews = pinned;
    return declarativeViewOf(std::move(description));
}

AnyView shapeView(ShapeDescription shape) {
    ViewDescription description;
    description.kind = ViewKind::shape;
    // The shape's name doubles as the view's text, so the text of a shape view is a type name and
    // not something to display.
    description.text = std::string(shapeKindName(shape.kind));
    description.shape = shape;
    return declarativeViewOf(std::move(description));
}

}  // namespace

coregraphics::CGPath ShapeDescription::path(CGRect rect) const {
    switch (kind) {
        case ShapeKind::rectangle:
            return coregraphics::CGPath::rect(rect);
        case ShapeKind::circle: {
            // The circle takes the shorter side as its diameter and is centred along the longer
            // one: in a 100 by 60 rectangle at the origin the side is 60 and the ellipse starts at
            // x 20, y 0.
            CGFloat side = std::min(rect.size.width, rect.size.height);
            return coregraphics::CGPath::ellipse(CGRect(rect.origin.x + (rect.size.width - side) / 2,
                                                        rect.origin.y + (rect.size.height - side) / 2, side, side));
        }
        case ShapeKind::capsule:
        case ShapeKind::roundedRectangle: {
            // A capsule ignores the stored cornerRadius and uses half the shorter side, so a 100
            // by 40 rectangle gets a radius of 20.
            CGFloat radius =
                kind == ShapeKind::capsule ? std::min(rect.size.width, rect.size.height) / 2 : cornerRadius;
            // Limits the radius to half of either side, so that neighbouring corners cannot
            // overlap: a radius of 30 in a 100 by 40 rectangle becomes 20. The max with 0 below
            // turns a negative radius into square corners.
            radius = std::min({radius, rect.size.width / 2, rect.size.height / 2});
            coregraphics::CGMutablePath path;
            path.addRoundedRectCorners(rect, std::max<CGFloat>(0, radius), 15, style == RoundedCornerStyle::continuous);
            return path;
        }
    }
    return coregraphics::CGPath::rect(rect);
}

// Runs body synchronously with the animation on top of the transaction stack. Calls may nest: the
// innermost animation is the current one, and the outer one is current again once the inner call
// returns. Work that body merely schedules for later runs outside the transaction.
void withAnimation(std::optional<Animation> animation, const std::function<void()>& body) {
    foundation::dispatchPreconditionOnMain("withAnimation");
    auto& stack = animationTransactionStack();
    // An unset animation is pushed too. It marks a transaction that asks for no animation and
    // hides an outer one while body runs.
    stack.push_back(animation);
    // Popping in a destructor keeps the stack balanced even when body throws; otherwise the
    // animation would stay current for all later changes.
    struct PopAnimationTransaction {
        std::vector<std::optional<Animation>>& stack;
        ~PopAnimationTransaction() { stack.pop_back(); }
    } pop{stack};
    if (body) body();
}

// Returns nullopt both outside any transaction and inside one whose animation is unset. Callers
// that need to tell these apart must also ask insideAnimationTransaction.
std::optional<Animation> currentTransactionAnimation() {
    auto& stack = animationTransactionStack();
    return stack.empty() ? std::nullopt : stack.back();
}

bool insideAnimationTransaction() { return !animationTransactionStack().empty(); }

// Like the other two button factories, it differs only in the role it sets. The title is localized
// at once, so the button holds display text and not the key.
AlertButton AlertButton::defaultButton(std::string_view titleKey, std::function<void()> action) {
    return {foundation::Bundle::mainBundle()->localizedStringForKey(titleKey), Role::defaultRole, std::move(action)};
}
AlertButton AlertButton::cancel(std::string_view titleKey, std::function<void()> action) {
    return {foundation::Bundle::mainBundle()->localizedStringForKey(titleKey), Role::cancel, std::move(action)};
}
AlertButton AlertButton::destructive(std::string_view titleKey, std::function<void()> action) {
    return {foundation::Bundle::mainBundle()->localizedStringForKey(titleKey), Role::destructive, std::move(action)};
}

// The coordinates go into point, while offset uses its own field, so code that handles one kind
// must not read the other's field.
AnyView AnyView::position(CGFloat x, CGFloat y) const {
    Modifier m = makeDeclarativeModifier(ModifierKind::position, "position",
                                         declarativeNumberText(x) + " " + declarativeNumberText(y));
    m.point = {x, y};
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::alignmentGuide(HorizontalAlignment guide,
                                std::function<CGFloat(const ViewDimensions&)> compute) const {
    // Passing center for the other axis makes alignmentName print this guide alone, for example
    // "leading". A centred guide reads "center" on either axis, so guideIsHorizontal is what tells
    // which of the two guide fields is valid.
    Modifier m = makeDeclarativeModifier(ModifierKind::alignmentGuide, "alignmentGuide",
                                         alignmentName({guide, VerticalAlignment::center}));
    m.guideIsHorizontal = true;
    m.horizontalGuide = guide;
    m.guide = std::move(compute);
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::alignmentGuide(VerticalAlignment guide, std::function<CGFloat(const ViewDimensions&)> compute) const {
    Modifier m = makeDeclarativeModifier(ModifierKind::alignmentGuide, "alignmentGuide",
                                         alignmentName({HorizontalAlignment::center, guide}));
    m.guideIsHorizontal = false;
    m.verticalGuide = guide;
    m.guide = std::move(compute);
    return appendDeclarativeModifier(*this, std::move(m));
}
// The content is held by the modifier and not added to the view's children, so code that walks
// children alone does not meet it. The same goes for overlay.
AnyView AnyView::background(AnyView content, Alignment alignment) const {
    Modifier m = makeDeclarativeModifier(ModifierKind::background, "background", alignmentName(alignment));
    m.attachment = std::move(content);
    m.alignment = alignment;
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::background(uikit::UIColor color) const { return background(Color(color)); }
AnyView AnyView::overlay(AnyView content, Alignment alignment) const {
    Modifier m = makeDeclarativeModifier(ModifierKind::overlay, "overlay", alignmentName(alignment));
    m.attachment = std::move(content);
    m.alignment = alignment;
    return appendDeclarativeModifier(*this, std::move(m));
}
// Takes only the outline from the shape view; its fill, stroke and modifiers play no part in the
// clip. Any other kind of view is refused, since it has no outline of its own to give.
AnyView AnyView::clipShape(const AnyView& shape) const {
    if (shape.kind() != ViewKind::shape) foundation::fatalError("clipShape takes a shape view");
    const auto& outline = shape.description()->shape;
    std::string parameters(shapeKindName(outline.kind));
    if (outline.kind == ShapeKind::roundedRectangle) parameters += " " + declarativeNumberText(outline.cornerRadius);
    Modifier m = makeDeclarativeModifier(ModifierKind::clipShape, "clipShape", std::move(parameters));
    m.shape = outline;
    return appendDeclarativeModifier(*this, std::move(m));
}
// Recorded with the clipShape kind, so it is the same clip as a rounded rectangle with circular
// corners. Only the name and the text tell it apart from a clipShape call.
AnyView AnyView::cornerRadius(CGFloat radius) const {
    Modifier m = makeDeclarativeModifier(ModifierKind::clipShape, "cornerRadius", declarativeNumberText(radius));
    m.shape = {ShapeKind::roundedRectangle, radius, RoundedCornerStyle::circular};
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::opacity(double opacity) const {
    Modifier m = makeDeclarativeModifier(ModifierKind::opacity, "opacity", declarativeNumberText(opacity));
    // The stored value is kept within 0 and 1 while the text shows what was asked for:
    // opacity(1.5) stores 1 and reads "1.5".
    m.opacity = std::clamp(opacity, 0.0, 1.0);
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::frame(FrameLimits limits, Alignment alignment) const {
    // Each limit that is set adds its name, its value and a trailing space; an unset one adds
    // nothing. With only minWidth 10 and centred alignment the text is "minWidth: 10 alignment:
    // center".
    auto text = [](const char* name, const std::optional<CGFloat>& value) {
        return value ? std::string(name) + ": " + declarativeNumberText(*value) + " " : std::string();
    };
    std::string parameters = text("minWidth", limits.minWidth) + text("idealWidth", limits.idealWidth) +
                             text("maxWidth", limits.maxWidth) + text("minHeight", limits.minHeight) +
                             text("idealHeight", limits.idealHeight) + text("maxHeight", limits.maxHeight) +
                             "alignment: " + alignmentName(alignment);
    Modifier m = makeDeclarativeModifier(ModifierKind::frame, "frame", std::move(parameters));
    m.minWidth = limits.minWidth;
    m.maxWidth = limits.maxWidth;
    m.minHeight = limits.minHeight;
    m.maxHeight = limits.maxHeight;
    m.idealWidth = limits.idealWidth;
    m.idealHeight = limits.idealHeight;
    m.alignment = alignment;
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::lineSpacing(CGFloat spacing) const {
    Modifier m = makeDeclarativeModifier(ModifierKind::lineSpacing, "lineSpacing", declarativeNumberText(spacing));
    m.length = spacing;
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::underline(bool active) const {
    Modifier m = makeDeclarativeModifier(ModifierKind::underline, "underline", active ? "true" : "false");
    m.flag = active;
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::focused(Binding<bool> isFocused) const {
    Modifier m = makeDeclarativeModifier(ModifierKind::focused, "focused");
    // The focus binding shares the isPresented field with alert, so the modifier's kind has to be
    // checked before that binding is given a meaning.
    m.isPresented = std::move(isFocused);
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView Image(std::string name, std::shared_ptr<foundation::Bundle> bundle) {
    ViewDescription description = *Image(std::move(name)).description();
    description.bundle = std::move(bundle);
    return declarativeViewOf(std::move(description));
}
// Sets a flag on the image's own description and adds no modifier. The kind survives modifiers, so
// the call is also accepted after padding or frame, and its place in the chain makes no
// difference.
AnyView AnyView::resizable() const {
    if (kind() != ViewKind::image) foundation::fatalError("resizable applies to images");
    ViewDescription copy = *description_;
    copy.resizable = true;
    return declarativeViewOf(std::move(copy));
}
// Fill and stroke have separate fields, so a shape can carry both, in either order of calls. A
// second fill replaces the first.
AnyView AnyView::fill(uikit::UIColor color) const {
    if (kind() != ViewKind::shape) foundation::fatalError("fill applies to shape views");
    ViewDescription copy = *description_;
    copy.fillColor = color;
    return declarativeViewOf(std::move(copy));
}
AnyView AnyView::stroke(uikit::UIColor color, CGFloat lineWidth) const {
    if (kind() != ViewKind::shape) foundation::fatalError("stroke applies to shape views");
    ViewDescription copy = *description_;
    copy.strokeColor = color;
    copy.lineWidth = lineWidth;
    return declarativeViewOf(std::move(copy));
}
AnyView AnyView::accessibilityLabel(std::string label) const {
    return appendDeclarativeModifier(
        *this, makeDeclarativeModifier(ModifierKind::accessibilityLabel, "accessibilityLabel", std::move(label)));
}
AnyView AnyView::accessibilityHidden(bool hidden) const {
    Modifier m =
        makeDeclarativeModifier(ModifierKind::accessibilityHidden, "accessibilityHidden", hidden ? "true" : "false");
    m.flag = hidden;
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::accessibilityElement(AccessibilityChildBehavior children) const {
    Modifier m = makeDeclarativeModifier(ModifierKind::accessibilityElement, "accessibilityElement",
                                         children == AccessibilityChildBehavior::ignore    ? "ignore"
                                         : children == AccessibilityChildBehavior::combine ? "combine"
                                                                                           : "contain");
    m.childBehavior = children;
    return appendDeclarativeModifier(*this, std::move(m));
}
// Repeated calls are not merged here: each appends its own modifier with its own traits, so a
// reader that wants the full set has to combine them.
AnyView AnyView::accessibilityAddTraits(unsigned long long traits) const {
    Modifier m =
        makeDeclarativeModifier(ModifierKind::accessibilityTraits, "accessibilityAddTraits", std::to_string(traits));
    m.traits = traits;
    return appendDeclarativeModifier(*this, std::move(m));
}
// The recorded kind carries just a name and a text, with no typed field, as also for
// disableAutocorrection and navigationViewStyleStack.
AnyView AnyView::buttonStylePlain() const {
    return appendDeclarativeModifier(*this, makeDeclarativeModifier(ModifierKind::recorded, "buttonStyle", "plain"));
}
AnyView AnyView::toggleStyle(std::function<AnyView(const ToggleStyleConfiguration&)> makeBody) const {
    Modifier m = makeDeclarativeModifier(ModifierKind::toggleStyle, "toggleStyle", "custom");
    m.toggleStyle = std::move(makeBody);
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::disableAutocorrection(bool disabled) const {
    return appendDeclarativeModifier(
        *this, makeDeclarativeModifier(ModifierKind::recorded, "disableAutocorrection", disabled ? "true" : "false"));
}
AnyView AnyView::navigationViewStyleStack() const {
    return appendDeclarativeModifier(*this,
                                     makeDeclarativeModifier(ModifierKind::recorded, "navigationViewStyle", "stack"));
}
AnyView AnyView::preferenceCore(std::shared_ptr<const detail::PreferenceValueCore> value) const {
    // The key's name is read before the pointer is moved on the next line; value must not be null.
    // The observer in onPreferenceChangeCore follows the same order and rule.
    Modifier m = makeDeclarativeModifier(ModifierKind::preference, "preference", value->key().name());
    m.preference = std::move(value);
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::onPreferenceChangeCore(std::shared_ptr<const detail::PreferenceObserverCore> observer) const {
    Modifier m =
        makeDeclarativeModifier(ModifierKind::onPreferenceChange, "onPreferenceChange", observer->key().name());
    m.preferenceObserver = std::move(observer);
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::animation(std::optional<Animation> animation) const {
    std::string parameters = "nil";
    if (animation) {
        // A spring lists its response and damping, such as "spring 0.5 0.8"; other curves give the
        // duration alone. Two different curves of equal duration therefore share one text, and
        // only the animation field tells them apart.
        parameters = animation->curve == Animation::Curve::spring
                         ? "spring " + declarativeNumberText(animation->response) + " " +
                               declarativeNumberText(animation->dampingFraction)
                         : declarativeNumberText(animation->duration);
    }
    Modifier m = makeDeclarativeModifier(ModifierKind::animation, "animation", std::move(parameters));
    m.animation = animation;
    return appendDeclarativeModifier(*this, std::move(m));
}
AnyView AnyView::alert(std::string_view titleKey, Binding<bool> isPresented, std::vector<AlertButton> buttons,
                       std::optional<std::string_view> messageKey) const {
    auto title = foundation::Bundle::mainBundle()->localizedStringForKey(titleKey);
    // The localized title is carried as the parameters text and nowhere else in the modifier, so
    // that text has to remain exactly the title.
    Modifier m = makeDeclarativeModifier(ModifierKind::alert, "alert", title);
    m.isPresented = std::move(isPresented);
    m.buttons = std::move(buttons);
    if (messageKey) {
        m.message = foundation::Bundle::mainBundle()->localizedStringForKey(*messageKey);
        // The flag separates an alert without a message from one whose message is an empty string.
        m.hasMessage = true;
    }
    return appendDeclarativeModifier(*this, std::move(m));
}

AnyView ProgressView() {
    ViewDescription description;
    description.kind = ViewKind::progressView;
    return declarativeViewOf(std::move(description));
}
// The value is stored as given, with no clamping and no check against total. The overload without
// arguments leaves both fields at their defaults.
AnyView ProgressView(double value, double total) {
    ViewDescription description;
    description.kind = ViewKind::progressView;
    description.progressValue = value;
    description.progressTotal = total;
    return declarativeViewOf(std::move(description));
}
// Only the horizontal alignment is the caller's choice; the vertical half is fixed at center, and
// LazyHStack does the reverse.
AnyView LazyVStack(ViewList content, HorizontalAlignment alignment, std::optional<CGFloat> spacing,
                   unsigned pinnedViews) {
    return stackWith(ViewKind::lazyVStack, std::move(content), {alignment, VerticalAlignment::center}, spacing,
                     pinnedViews);
}
AnyView LazyHStack(ViewList content, VerticalAlignment alignment, std::optional<CGFloat> spacing,
                   unsigned pinnedViews) {
    return stackWith(ViewKind::lazyHStack, std::move(content), {HorizontalAlignment::center, alignment}, spacing,
                     pinnedViews);
}
AnyView LazyVGrid(std::vector<GridItem> columns, ViewList content, HorizontalAlignment alignment,
                  std::optional<CGFloat> spacing) {
    // Refused here, at the call that made the mistake, so later code can rely on a grid built by
    // this function having at least one column. LazyHGrid holds to the same rule for rows.
    if (columns.empty()) foundation::fatalError("a grid needs at least one column");
    ViewDescription description =
        *stackWith(ViewKind::lazyVGrid, std::move(content), {alignment, VerticalAlignment::center}, spacing, pinnedNone)
             .description();
    description.gridItems = std::move(columns);
    return declarativeViewOf(std::move(description));
}
AnyView LazyHGrid(std::vector<GridItem> rows, ViewList content, VerticalAlignment alignment,
                  std::optional<CGFloat> spacing) {
    if (rows.empty()) foundation::fatalError("a grid needs at least one row");
    ViewDescription description = *stackWith(ViewKind::lazyHGrid, std::move(content),
                                             {HorizontalAlignment::center, alignment}, spacing, pinnedNone)
                                       .description();
    description.gridItems = std::move(rows);
    return declarativeViewOf(std::move(description));
}
AnyView Section(ViewList content, AnyView header, AnyView footer) {
    ViewDescription description;
    description.kind = ViewKind::section;
    // A section has exactly three children in a fixed order: header, content, footer. Wrapping the
    // content in a Group keeps it at index 1 however many rows it has, and a section without a
    // header or footer still needs a view in that place.
    description.children = {std::move(header), Group(std::move(content)), std::move(footer)};
    return declarativeViewOf(std::move(description));
}
AnyView List(ViewList content) {
    // The list has one child, a leading-aligned stack that holds the rows. Its spacing is an
    // explicit 0, not unset, so no default gap can come between rows, and listRows marks this
    // stack apart from an ordinary VStack.
    ViewDescription rows = *VStack(std::move(content), HorizontalAlignment::leading, 0).description();
    rows.listRows = true;
    ViewDescription description;
    description.kind = ViewKind::list;
    description.children = {declarativeViewOf(std::move(rows))};
    return declarativeViewOf(std::move(description));
}
AnyView NavigationView(AnyView content) {
    ViewDescription description;
    description.kind = ViewKind::navigationView;
    description.children = {std::move(content)};
    return declarativeViewOf(std::move(description));
}
AnyView Rectangle() { return shapeView({ShapeKind::rectangle}); }
AnyView RoundedRectangle(CGFloat cornerRadius, RoundedCornerStyle style) {
    return shapeView({ShapeKind::roundedRectangle, cornerRadius, style});
}
// The radius of 0 is only a filler, since path() works out a capsule's radius from the rectangle
// it is given.
AnyView Capsule(RoundedCornerStyle style) { return shapeView({ShapeKind::capsule, 0, style}); }
AnyView Circle() { return shapeView({ShapeKind::circle}); }

}  // namespace declarativeui
