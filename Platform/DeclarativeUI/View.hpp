#pragma once
// View values. Primitives and modifiers return AnyView, an immutable,
// type-erased description that is cheap to copy. A custom view is a copyable
// struct with `AnyView body() const` and, when it has dynamic properties,
// `auto dynamicProperties() { return std::tie(a, b); }` (see State.hpp).
// Closures in a body capture copies, never `this`.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <vector>

#include "Platform/CoreGraphics/CGPath.hpp"
#include "Platform/DeclarativeUI/State.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace foundation {
class Bundle;
}

namespace declarativeui {

using uikit::CGFloat;
using uikit::CGPoint;
using uikit::CGRect;
using uikit::CGSize;

class AnyView;
struct ToolbarItem;
struct ToggleStyleConfiguration;

enum class ViewKind {
    empty,
    text,
    image,
    button,
    toggle,
    textField,
    vstack,
    hstack,
    zstack,
    spacer,
    group,
    color,
    scrollView,
    geometryReader,
    progressView,
    lazyVStack,
    lazyHStack,
    lazyVGrid,
    lazyHGrid,
    list,
    section,
    navigationView,
    shape,
    custom
};
std::string_view rawValue(ViewKind kind);

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };
struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;
    static constexpr Alignment center() { return {}; }
    static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
    static constexpr Alignment topLeading() { return {HorizontalAlignment::leading, VerticalAlignment::top}; }
    static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
    static constexpr Alignment bottom() { return {HorizontalAlignment::center, VerticalAlignment::bottom}; }
    static constexpr Alignment trailing() { return {HorizontalAlignment::trailing, VerticalAlignment::center}; }
    static constexpr Alignment topTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::top}; }
    static constexpr Alignment bottomLeading() { return {HorizontalAlignment::leading, VerticalAlignment::bottom}; }
    static constexpr Alignment bottomTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::bottom}; }
};

/// A flexible frame: an ideal length stands in for an unlimited proposal.
struct FrameLimits {
    std::optional<CGFloat> minWidth{};
    std::optional<CGFloat> idealWidth{};
    std::optional<CGFloat> maxWidth{};
    std::optional<CGFloat> minHeight{};
    std::optional<CGFloat> idealHeight{};
    std::optional<CGFloat> maxHeight{};
};

struct EdgeInsets {
    CGFloat top = 0;
    CGFloat leading = 0;
    CGFloat bottom = 0;
    CGFloat trailing = 0;
};

enum class Axis { vertical, horizontal };

enum class RoundedCornerStyle { circular, continuous };
enum class ShapeKind { rectangle, roundedRectangle, capsule, circle };

/// The outline of a shape view, also used to clip other views.
struct ShapeDescription {
    ShapeKind kind = ShapeKind::rectangle;
    CGFloat cornerRadius = 0;
    RoundedCornerStyle style = RoundedCornerStyle::circular;
    /// The outline within `rect` (a circle keeps to the shorter side, centred).
    coregraphics::CGPath path(CGRect rect) const;
    bool operator==(const ShapeDescription&) const = default;
};

/// One row of a horizontal grid or one column of a vertical one.
struct GridItem {
    enum class Size { fixed, flexible };
    Size size = Size::flexible;
    CGFloat minimum = 10;
    CGFloat maximum = std::numeric_limits<CGFloat>::infinity();
    std::optional<CGFloat> spacing;
    static GridItem flexible(CGFloat minimum = 10, CGFloat maximum = std::numeric_limits<CGFloat>::infinity(),
                             std::optional<CGFloat> spacing = std::nullopt) {
        return {Size::flexible, minimum, maximum, spacing};
    }
    static GridItem fixed(CGFloat length, std::optional<CGFloat> spacing = std::nullopt) {
        return {Size::fixed, length, length, spacing};
    }
};

/// Which parts of a lazy stack's sections stay pinned to the scroll view's visible edge.
enum PinnedScrollableViews : unsigned { pinnedNone = 0, pinnedSectionHeaders = 1 };

/// The size of a view as its alignment guides see it.
struct ViewDimensions {
    CGFloat width = 0;
    CGFloat height = 0;
    CGFloat operator[](HorizontalAlignment guide) const {
        return guide == HorizontalAlignment::leading ? 0 : guide == HorizontalAlignment::center ? width / 2 : width;
    }
    CGFloat operator[](VerticalAlignment guide) const {
        return guide == VerticalAlignment::top ? 0 : guide == VerticalAlignment::center ? height / 2 : height;
    }
};

/// How a change moves on screen. Values change at once; the animation is
/// recorded on the nodes it moves and keeps the UI busy for its duration.
struct Animation {
    enum class Curve { linear, easeIn, easeOut, easeInOut, spring };
    Curve curve = Curve::easeInOut;
    foundation::TimeInterval duration = 0.35;
    double response = 0;
    double dampingFraction = 0;
    double blendDuration = 0;
    static Animation defaultAnimation() { return {}; }
    static Animation linear(foundation::TimeInterval d = 0.35) { return {Curve::linear, d}; }
    static Animation easeIn(foundation::TimeInterval d = 0.35) { return {Curve::easeIn, d}; }
    static Animation easeOut(foundation::TimeInterval d = 0.35) { return {Curve::easeOut, d}; }
    static Animation easeInOut(foundation::TimeInterval d = 0.35) { return {Curve::easeInOut, d}; }
    /// A spring is taken to settle after its response time.
    static Animation spring(double response = 0.55, double dampingFraction = 0.825, double blendDuration = 0) {
        return {Curve::spring, response, response, dampingFraction, blendDuration};
    }
    static Animation interactiveSpring(double response = 0.15, double dampingFraction = 0.86,
                                       double blendDuration = 0.25) {
        return spring(response, dampingFraction, blendDuration);
    }
    bool operator==(const Animation&) const = default;
};

/// Runs `body` so that the updates its state writes cause are animated with `animation` (none: not animated).
void withAnimation(std::optional<Animation> animation, const std::function<void()>& body);
inline void withAnimation(const std::function<void()>& body) { withAnimation(Animation::defaultAnimation(), body); }
/// The animation of the innermost running withAnimation body, if any.
std::optional<Animation> currentTransactionAnimation();
bool insideAnimationTransaction();

enum class AccessibilityChildBehavior { ignore, combine, contain };

/// A button of an alert; the alert dismisses itself, then runs the action.
struct AlertButton {
    enum class Role { defaultRole, cancel, destructive };
    std::string title;
    Role role = Role::defaultRole;
    std::function<void()> action;
    /// Titles are localisation keys of the main bundle.
    static AlertButton defaultButton(std::string_view titleKey, std::function<void()> action = {});
    static AlertButton cancel(std::string_view titleKey, std::function<void()> action = {});
    static AlertButton destructive(std::string_view titleKey, std::function<void()> action = {});
};

/// A value views publish upwards: `Value` has `==`, `defaultValue()` and
/// `reduce(value, next)` folds the values of a subtree in view order.
template <class K>
concept PreferenceKey = requires(typename K::Value& value, typename K::Value next) {
    { K::defaultValue() } -> std::convertible_to<typename K::Value>;
    K::reduce(value, std::move(next));
    { value == next } -> std::convertible_to<bool>;
};

/// What a geometry reader's content knows of the reader: its size and its
/// frame in the global and in named coordinate spaces, as of the last layout.
struct GeometryProxy {
    CGSize size;
    CGRect global;
    std::vector<std::pair<std::string, CGRect>> named;
    /// The frame in the space named `name` (the global frame for an unknown name).
    CGRect frameIn(std::string_view name) const;
    bool operator==(const GeometryProxy&) const = default;
};

/// The values a drag gesture reports, in the dragged view's coordinates.
struct DragGestureValue {
    foundation::TimeInterval time = 0;
    CGPoint location;
    CGPoint startLocation;
    CGSize translation;
    CGPoint predictedEndLocation;
    CGSize predictedEndTranslation;
};

struct DragGesture {
    CGFloat minimumDistance = 10;
    std::function<void(const DragGestureValue&)> onChanged;
    std::function<void(const DragGestureValue&)> onEnded;
};

namespace detail {

struct ViewDescription;

class CustomViewCore {
public:
    virtual ~CustomViewCore() = default;
    virtual std::type_index type() const = 0;
    virtual AnyView evaluate(AttachContext& context) const = 0;
};

template <class V>
concept HasDynamicProperties = requires(V& view) {
    view.dynamicProperties();
};

template <class V>
class CustomViewBox final : public CustomViewCore {
public:
    explicit CustomViewBox(V view) : view_(std::move(view)) {}
    std::type_index type() const override { return typeid(V); }
    AnyView evaluate(AttachContext& context) const override;

private:
    V view_;
};

/// A value an `onChange` modifier compares from one evaluation to the next.
class ChangeValueCore {
public:
    virtual ~ChangeValueCore() = default;
    virtual bool equals(const ChangeValueCore& other) const = 0;
    virtual void fire() const = 0;
};

template <class T>
class ChangeValue final : public ChangeValueCore {
public:
    ChangeValue(T value, std::function<void(const T&)> action) : value_(std::move(value)), action_(std::move(action)) {}
    bool equals(const ChangeValueCore& other) const override {
        auto* same = dynamic_cast<const ChangeValue*>(&other);
        return same && same->value_ == value_;
    }
    void fire() const override { action_(value_); }

private:
    T value_;
    std::function<void(const T&)> action_;
};

/// One published preference value.
class PreferenceValueCore {
public:
    virtual ~PreferenceValueCore() = default;
    virtual std::type_index key() const = 0;
};

template <class K>
class PreferenceValue final : public PreferenceValueCore {
public:
    explicit PreferenceValue(typename K::Value value) : value(std::move(value)) {}
    std::type_index key() const override { return typeid(K); }
    typename K::Value value;
};

/// An onPreferenceChange: folds a subtree's values of its key and compares results.
class PreferenceObserverCore {
public:
    virtual ~PreferenceObserverCore() = default;
    virtual std::type_index key() const = 0;
    virtual std::shared_ptr<PreferenceValueCore> initial() const = 0;
    virtual void reduce(PreferenceValueCore& accumulated, const PreferenceValueCore& next) const = 0;
    virtual bool equal(const PreferenceValueCore& a, const PreferenceValueCore& b) const = 0;
    virtual void fire(const PreferenceValueCore& value) const = 0;
};

template <class K>
class PreferenceObserver final : public PreferenceObserverCore {
public:
    using Value = typename K::Value;
    explicit PreferenceObserver(std::function<void(const Value&)> action) : action_(std::move(action)) {}
    std::type_index key() const override { return typeid(K); }
    std::shared_ptr<PreferenceValueCore> initial() const override {
        return std::make_shared<PreferenceValue<K>>(K::defaultValue());
    }
    void reduce(PreferenceValueCore& accumulated, const PreferenceValueCore& next) const override {
        K::reduce(static_cast<PreferenceValue<K>&>(accumulated).value,
                  static_cast<const PreferenceValue<K>&>(next).value);
    }
    bool equal(const PreferenceValueCore& a, const PreferenceValueCore& b) const override {
        return static_cast<const PreferenceValue<K>&>(a).value == static_cast<const PreferenceValue<K>&>(b).value;
    }
    void fire(const PreferenceValueCore& value) const override {
        if (action_) action_(static_cast<const PreferenceValue<K>&>(value).value);
    }

private:
    std::function<void(const Value&)> action_;
};

}  // namespace detail

template <class V>
concept CustomView = requires(const V& view) {
    { view.body() } -> std::same_as<AnyView>;
};

class AnyView {
public:
    /// The empty view.
    AnyView();
    template <CustomView V>
    AnyView(V view)  // NOLINT(implicit)
        : AnyView(custom(std::make_shared<detail::CustomViewBox<V>>(std::move(view)))) {}

    ViewKind kind() const;

    // Layout.
    AnyView padding(CGFloat length = 16) const;
    AnyView padding(EdgeInsets insets) const;
    AnyView frame(std::optional<CGFloat> width, std::optional<CGFloat> height,
                  Alignment alignment = Alignment::center()) const;
    AnyView frame(std::optional<CGFloat> minWidth, std::optional<CGFloat> maxWidth, std::optional<CGFloat> minHeight,
                  std::optional<CGFloat> maxHeight, Alignment alignment) const;
    AnyView frame(FrameLimits limits, Alignment alignment = Alignment::center()) const;
    AnyView offset(CGFloat x, CGFloat y) const;
    /// Takes all the space offered and centres the view at (x, y) in it.
    AnyView position(CGFloat x, CGFloat y) const;
    AnyView alignmentGuide(HorizontalAlignment guide, std::function<CGFloat(const ViewDimensions&)> compute) const;
    AnyView alignmentGuide(VerticalAlignment guide, std::function<CGFloat(const ViewDimensions&)> compute) const;
    /// Drawn behind (overlay: in front of) the view, sized to it and aligned in it.
    AnyView background(AnyView content, Alignment alignment = Alignment::center()) const;
    AnyView background(uikit::UIColor color) const;
    AnyView overlay(AnyView content, Alignment alignment = Alignment::center()) const;
    /// Clips drawing and touches to the shape (a shape view: Rectangle(), Circle()…).
    AnyView clipShape(const AnyView& shape) const;
    AnyView cornerRadius(CGFloat radius) const;
    AnyView opacity(double opacity) const;
    /// Images only: the image takes the space offered instead of the font's line height.
    AnyView resizable() const;
    // Shapes only.
    AnyView fill(uikit::UIColor color) const;
    AnyView stroke(uikit::UIColor color, CGFloat lineWidth = 1) const;
    // Appearance (inherited by the content).
    AnyView font(uikit::UIFontPtr font) const;
    AnyView foregroundColor(uikit::UIColor color) const;
    AnyView bold() const;
    AnyView lineLimit(std::optional<long> lines) const;
    AnyView lineSpacing(CGFloat spacing) const;
    AnyView underline(bool active = true) const;
    // Identity: a new id is a new node, with new state.
    AnyView id(std::string identity) const;
    // Events.
    AnyView onTapGesture(std::function<void()> action) const;
    AnyView onAppear(std::function<void()> action) const;
    template <class T>
    AnyView onChange(T value, std::function<void(const T&)> action) const {
        return onChangeCore(std::make_shared<detail::ChangeValue<T>>(std::move(value), std::move(action)));
    }
    AnyView accessibilityIdentifier(std::string identifier) const;
    AnyView accessibilityLabel(std::string label) const;
    AnyView accessibilityHidden(bool hidden = true) const;
    /// One element for the subtree (combine: its texts joined), or its elements (contain), or none (ignore).
    AnyView accessibilityElement(AccessibilityChildBehavior children = AccessibilityChildBehavior::ignore) const;
    /// UIKit's trait bits (UIAccessibilityTraitSearchField…).
    AnyView accessibilityAddTraits(unsigned long long traits) const;
    AnyView buttonStylePlain() const;
    /// Toggles inside build their look from the configuration (its label and isOn).
    AnyView toggleStyle(std::function<AnyView(const ToggleStyleConfiguration&)> makeBody) const;
    AnyView disableAutocorrection(bool disabled = true) const;
    /// Text fields: the field has the keyboard exactly while the binding is true.
    AnyView focused(Binding<bool> isFocused) const;
    AnyView navigationViewStyleStack() const;
    // Preferences: published upwards, folded per key, observed by an ancestor.
    template <PreferenceKey K>
    AnyView preference(typename K::Value value) const {
        return preferenceCore(std::make_shared<detail::PreferenceValue<K>>(std::move(value)));
    }
    template <PreferenceKey K>
    AnyView onPreferenceChange(std::function<void(const typename K::Value&)> action) const {
        return onPreferenceChangeCore(std::make_shared<detail::PreferenceObserver<K>>(std::move(action)));
    }
    // Animation of the changes inside this view (none: not animated, even inside withAnimation).
    AnyView animation(std::optional<Animation> animation) const;
    /// Presents an alert while `isPresented` is true; a tapped button sets it false.
    AnyView alert(std::string_view titleKey, Binding<bool> isPresented, std::vector<AlertButton> buttons,
                  std::optional<std::string_view> messageKey = std::nullopt) const;
    /// Names this view's bounds as a coordinate space for geometry readers inside it.
    AnyView coordinateSpace(std::string name) const;
    AnyView gesture(DragGesture gesture) const;
    // Navigation: read by the hosting controller on its first layout.
    AnyView navigationTitle(std::string title) const;
    AnyView navigationBarTitleDisplayModeInline() const;
    AnyView navigationBarBackButtonHidden(bool hidden = true) const;
    AnyView toolbar(std::vector<ToolbarItem> items) const;

    // The evaluator's view of the value.
    const std::shared_ptr<const detail::ViewDescription>& description() const { return description_; }
    explicit AnyView(std::shared_ptr<const detail::ViewDescription> description);

private:
    static AnyView custom(std::shared_ptr<const detail::CustomViewCore> core);
    AnyView onChangeCore(std::shared_ptr<const detail::ChangeValueCore> change) const;
    AnyView preferenceCore(std::shared_ptr<const detail::PreferenceValueCore> value) const;
    AnyView onPreferenceChangeCore(std::shared_ptr<const detail::PreferenceObserverCore> observer) const;
    std::shared_ptr<const detail::ViewDescription> description_;
};

struct ToggleStyleConfiguration {
    AnyView label;
    Binding<bool> isOn;
};

enum class ToolbarItemPlacement { navigationBarLeading, principal, navigationBarTrailing };
std::string_view rawValue(ToolbarItemPlacement placement);

struct ToolbarItem {
    ToolbarItemPlacement placement = ToolbarItemPlacement::navigationBarTrailing;
    AnyView content;
};

/// The children of a container, one slot each: addIf keeps its slot when false,
/// so a conditional sibling does not move the others' state.
class ViewList {
public:
    ViewList() = default;
    ViewList(std::initializer_list<AnyView> views) : views_(views) {}
    ViewList& add(AnyView view) {
        views_.push_back(std::move(view));
        return *this;
    }
    ViewList& addIf(bool condition, const std::function<AnyView()>& make) {
        views_.push_back(condition ? make() : AnyView());
        return *this;
    }
    const std::vector<AnyView>& views() const { return views_; }

private:
    std::vector<AnyView> views_;
};

AnyView EmptyView();
/// Localised through the main bundle's strings.
AnyView Text(std::string_view key);
AnyView TextVerbatim(std::string text);
/// Text joined with text: each piece keeps the font it chose (a bold part stays bold); the first
/// one's other modifiers apply to the whole, which wraps as one paragraph.
AnyView operator+(const AnyView& lhs, const AnyView& rhs);
AnyView Image(std::string name);
/// An asset of `bundle` (a module's own bundle); the main bundle's when null.
AnyView Image(std::string name, std::shared_ptr<foundation::Bundle> bundle);
AnyView ImageSystemName(std::string name);
AnyView Button(AnyView label, std::function<void()> action);
AnyView Button(std::string_view titleKey, std::function<void()> action);
AnyView Toggle(AnyView label, Binding<bool> isOn);
AnyView TextField(std::string_view placeholderKey, Binding<std::string> text);
AnyView VStack(ViewList content, HorizontalAlignment alignment = HorizontalAlignment::center,
               std::optional<CGFloat> spacing = std::nullopt);
AnyView HStack(ViewList content, VerticalAlignment alignment = VerticalAlignment::center,
               std::optional<CGFloat> spacing = std::nullopt);
AnyView ZStack(ViewList content, Alignment alignment = Alignment::center());
AnyView Group(ViewList content);
AnyView Spacer(std::optional<CGFloat> minLength = std::nullopt);
AnyView Color(uikit::UIColor color);
AnyView ScrollView(AnyView content, Axis axis = Axis::vertical, bool showsIndicators = true);
/// Takes all the space offered; its content is built from the reader's geometry.
AnyView GeometryReader(std::function<AnyView(const GeometryProxy&)> content);
/// A spinner.
AnyView ProgressView();
/// A bar filled to value / total.
AnyView ProgressView(double value, double total = 1);
/// Stacks that take the whole width (height) offered; with pinnedSectionHeaders the
/// header of the section at the scroll view's top edge stays there.
AnyView LazyVStack(ViewList content, HorizontalAlignment alignment = HorizontalAlignment::center,
                   std::optional<CGFloat> spacing = std::nullopt, unsigned pinnedViews = pinnedNone);
AnyView LazyHStack(ViewList content, VerticalAlignment alignment = VerticalAlignment::center,
                   std::optional<CGFloat> spacing = std::nullopt, unsigned pinnedViews = pinnedNone);
/// Children fill the columns row by row (LazyVGrid) or the rows column by column (LazyHGrid).
AnyView LazyVGrid(std::vector<GridItem> columns, ViewList content,
                  HorizontalAlignment alignment = HorizontalAlignment::center,
                  std::optional<CGFloat> spacing = std::nullopt);
AnyView LazyHGrid(std::vector<GridItem> rows, ViewList content, VerticalAlignment alignment = VerticalAlignment::center,
                  std::optional<CGFloat> spacing = std::nullopt);
AnyView Section(ViewList content, AnyView header = AnyView(), AnyView footer = AnyView());
/// A plain list: a vertical scroll view of full-width rows (sections flattened into header and rows).
AnyView List(ViewList content);
/// A stack-style navigation view: its content fills it.
AnyView NavigationView(AnyView content);
AnyView Rectangle();
AnyView RoundedRectangle(CGFloat cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::circular);
AnyView Capsule(RoundedCornerStyle style = RoundedCornerStyle::circular);
AnyView Circle();

namespace detail {
AnyView forEachCore(std::vector<std::pair<std::string, AnyView>> items);
}

/// One child per element, keyed by `id(element)`.
template <class Collection, class IdFunction, class Content>
AnyView ForEach(const Collection& data, IdFunction id, Content content) {
    std::vector<std::pair<std::string, AnyView>> items;
    for (const auto& element : data) items.emplace_back(id(element), content(element));
    return detail::forEachCore(std::move(items));
}

template <class V>
AnyView detail::CustomViewBox<V>::evaluate(AttachContext& context) const {
    V copy = view_;
    if constexpr (HasDynamicProperties<V>) {
        std::size_t index = 0;
        std::apply([&](auto&... property) { (property.attach(context, index++), ...); }, copy.dynamicProperties());
    }
    return copy.body();
}

}  // namespace declarativeui
