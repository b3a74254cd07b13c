#pragma once
// A read-only view of a drag's values, so drag rules can be fed by values
// other than the framework's own (tests, recorded gestures).

#include <concepts>

#include "Platform/DeclarativeUI/View.hpp"

namespace viewcraft {

/// What a drag value offers: the six values of the framework's drag and equality.
template <class T>
concept DragGestureValue = std::equality_comparable<T> && requires(const T& value) {
    { value.time() } -> std::convertible_to<foundation::TimeInterval>;
    { value.location() } -> std::convertible_to<declarativeui::CGPoint>;
    { value.startLocation() } -> std::convertible_to<declarativeui::CGPoint>;
    { value.translation() } -> std::convertible_to<declarativeui::CGSize>;
    { value.predictedEndLocation() } -> std::convertible_to<declarativeui::CGPoint>;
    { value.predictedEndTranslation() } -> std::convertible_to<declarativeui::CGSize>;
};

/// The framework's drag value seen through the interface: each member is the
/// framework value's field of the same name, and equality is the framework's.
class DragGestureValueAdapter {
public:
    explicit DragGestureValueAdapter(declarativeui::DragGestureValue value) : value_(value) {}
    foundation::TimeInterval time() const { return value_.time; }
    declarativeui::CGPoint location() const { return value_.location; }
    declarativeui::CGPoint startLocation() const { return value_.startLocation; }
    declarativeui::CGSize translation() const { return value_.translation; }
    declarativeui::CGPoint predictedEndLocation() const { return value_.predictedEndLocation; }
    declarativeui::CGSize predictedEndTranslation() const { return value_.predictedEndTranslation; }
    const declarativeui::DragGestureValue& platformValue() const { return value_; }
    friend bool operator==(const DragGestureValueAdapter& a, const DragGestureValueAdapter& b);

private:
    declarativeui::DragGestureValue value_;
};

}  // namespace viewcraft
