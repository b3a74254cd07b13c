#pragma once
// View values. Primitives and modifiers return AnyView, an immutable,
// type-erased description that is cheap to copy. A custom view is a copyable
// struct with `AnyView body() const` and, when it has dynamic properties,
// `auto dynamicProperties() { return std::tie(a, b); }` (see State.hpp).
// Closures in a body capture copies, never `this`.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <vector>

#include "Platform/DeclarativeUI/State.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace declarativeui {

using uikit::CGFloat;
using uikit::CGPoint;
using uikit::CGRect;
using uikit::CGSize;

class AnyView;
struct ToolbarItem;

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
};

struct EdgeInsets {
    CGFloat top = 0;
    CGFloat leading = 0;
    CGFloat bottom = 0;
    CGFloat trailing = 0;
};

enum class Axis { vertical, horizontal };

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
    AnyView offset(CGFloat x, CGFloat y) const;
    // Appearance (inherited by the content).
    AnyView font(uikit::UIFontPtr font) const;
    AnyView foregroundColor(uikit::UIColor color) const;
    AnyView bold() const;
    AnyView lineLimit(std::optional<long> lines) const;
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
    std::shared_ptr<const detail::ViewDescription> description_;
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
/// Text joined with text (the first one's modifiers apply to the whole).
AnyView operator+(const AnyView& lhs, const AnyView& rhs);
AnyView Image(std::string name);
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
