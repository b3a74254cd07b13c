#pragma once
// Constraints as values: item.attribute (relation) multiplier × item.attribute
// + constant, with a priority. Activating one hands it to the nearest common
// ancestor of its items, which resolves it when it lays out (see the resolver
// in UIView.hpp). Built from anchors or visual formats. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"

namespace uikit {

class UIView;
class UILayoutGuide;

using UILayoutPriority = float;
inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
inline constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
inline constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;
inline constexpr UILayoutPriority UILayoutPriorityFittingSizeLevel = 50;

enum class NSLayoutAttribute : long {
    notAnAttribute = 0,
    left = 1,
    right = 2,
    top = 3,
    bottom = 4,
    leading = 5,
    trailing = 6,
    width = 7,
    height = 8,
    centerX = 9,
    centerY = 10,
    lastBaseline = 11,
    firstBaseline = 12,
};

enum class NSLayoutRelation : long { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

enum class UILayoutConstraintAxis : long { horizontal = 0, vertical = 1 };

/// What a constraint names: a view, a layout guide, or nothing (a constant).
struct NSLayoutItem {
    std::weak_ptr<UIView> view;
    std::weak_ptr<UILayoutGuide> guide;

    bool isNull() const { return view.expired() && guide.expired(); }
    /// The view the item lives in: the view itself, or the guide's owning view.
    std::shared_ptr<UIView> owningView() const;
    bool operator==(const NSLayoutItem& other) const;
};

class NSLayoutConstraint : public foundation::NSObject, public std::enable_shared_from_this<NSLayoutConstraint> {
public:
    static std::shared_ptr<NSLayoutConstraint> constraintWithItem(NSLayoutItem item1, NSLayoutAttribute attribute1,
                                                                  NSLayoutRelation relation, NSLayoutItem item2,
                                                                  NSLayoutAttribute attribute2, CGFloat multiplier,
                                                                  CGFloat constant);
    static std::shared_ptr<NSLayoutConstraint> constraintWithItem(
        const std::shared_ptr<UIView>& item1, NSLayoutAttribute attribute1, NSLayoutRelation relation,
        const std::shared_ptr<UIView>& item2, NSLayoutAttribute attribute2, CGFloat multiplier, CGFloat constant);

    /// Parses a visual format ("H:|-16-[v]-16-|", "V:[a(44)]-8-[b(>=20@750)]|").
    /// Views come from `views`, numbers may be names of `metrics`. A format
    /// that does not parse raises NSInvalidArgumentException, as the platform does.
    static std::vector<std::shared_ptr<NSLayoutConstraint>> constraintsWithVisualFormat(
        const std::string& format, unsigned options, const std::map<std::string, CGFloat>& metrics,
        const std::map<std::string, std::shared_ptr<UIView>>& views);

    static void activateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    static void deactivateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);

    const NSLayoutItem& firstItem() const { return first_; }
    NSLayoutAttribute firstAttribute() const { return firstAttribute_; }
    NSLayoutRelation relation() const { return relation_; }
    const NSLayoutItem& secondItem() const { return second_; }
    NSLayoutAttribute secondAttribute() const { return secondAttribute_; }
    CGFloat multiplier() const { return multiplier_; }

    CGFloat constant() const { return constant_; }
    /// Changes the constant; the holder and the views that place its items lay
    /// out again (see UIView::constraints()).
    void setConstant(CGFloat constant);
    UILayoutPriority priority() const { return priority_; }
    /// Like setConstant.
    void setPriority(UILayoutPriority priority);
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    bool isActive() const { return !holder_.expired(); }
    /// Activation hands the constraint to the nearest common ancestor of its
    /// items; without one it raises NSGenericException, as the platform does.
    void setActive(bool active);
    /// The view holding the constraint while active.
    std::shared_ptr<UIView> holder() const { return holder_.lock(); }

    /// "<first>.<attribute> == <second>.<attribute> × m + c @priority" for reports.
    std::string description() const;

private:
    friend class UIView;
    NSLayoutItem first_;
    NSLayoutAttribute firstAttribute_ = NSLayoutAttribute::notAnAttribute;
    NSLayoutRelation relation_ = NSLayoutRelation::equal;
    NSLayoutItem second_;
    NSLayoutAttribute secondAttribute_ = NSLayoutAttribute::notAnAttribute;
    CGFloat multiplier_ = 1;
    CGFloat constant_ = 0;
    UILayoutPriority priority_ = UILayoutPriorityRequired;
    std::string identifier_;
    std::weak_ptr<UIView> holder_;
    bool reported_ = false;
};

using NSLayoutConstraintPtr = std::shared_ptr<NSLayoutConstraint>;

/// One attribute of an item, the start of a constraint.
class NSLayoutAnchor {
public:
    NSLayoutAnchor(NSLayoutItem item, NSLayoutAttribute attribute) : item_(std::move(item)), attribute_(attribute) {}
    const NSLayoutItem& item() const { return item_; }
    NSLayoutAttribute attribute() const { return attribute_; }

    NSLayoutConstraintPtr constraintEqualTo(const NSLayoutAnchor& other, CGFloat constant = 0) const;
    NSLayoutConstraintPtr constraintGreaterThanOrEqualTo(const NSLayoutAnchor& other, CGFloat constant = 0) const;
    NSLayoutConstraintPtr constraintLessThanOrEqualTo(const NSLayoutAnchor& other, CGFloat constant = 0) const;

protected:
    NSLayoutItem item_;
    NSLayoutAttribute attribute_;
};

class NSLayoutXAxisAnchor : public NSLayoutAnchor {
public:
    using NSLayoutAnchor::NSLayoutAnchor;
};

class NSLayoutYAxisAnchor : public NSLayoutAnchor {
public:
    using NSLayoutAnchor::NSLayoutAnchor;
};

class NSLayoutDimension : public NSLayoutAnchor {
public:
    using NSLayoutAnchor::NSLayoutAnchor;
    NSLayoutConstraintPtr constraintEqualToConstant(CGFloat constant) const;
    NSLayoutConstraintPtr constraintGreaterThanOrEqualToConstant(CGFloat constant) const;
    NSLayoutConstraintPtr constraintLessThanOrEqualToConstant(CGFloat constant) const;
    NSLayoutConstraintPtr constraintEqualTo(const NSLayoutDimension& other, CGFloat multiplier,
                                            CGFloat constant = 0) const;
    using NSLayoutAnchor::constraintEqualTo;
};

/// A rectangle of a view that constraints can name: the safe area and the
/// layout margins of their owning view.
class UILayoutGuide : public std::enable_shared_from_this<UILayoutGuide> {
public:
    enum class Kind { safeArea, layoutMargins, keyboard };
    UILayoutGuide(std::weak_ptr<UIView> owningView, Kind kind) : owningView_(std::move(owningView)), kind_(kind) {}

    std::shared_ptr<UIView> owningView() const { return owningView_.lock(); }
    Kind kind() const { return kind_; }
    /// In the owning view's coordinates.
    CGRect layoutFrame() const;

    NSLayoutXAxisAnchor leadingAnchor() { return {item(), NSLayoutAttribute::leading}; }
    NSLayoutXAxisAnchor trailingAnchor() { return {item(), NSLayoutAttribute::trailing}; }
    NSLayoutXAxisAnchor leftAnchor() { return {item(), NSLayoutAttribute::left}; }
    NSLayoutXAxisAnchor rightAnchor() { return {item(), NSLayoutAttribute::right}; }
    NSLayoutYAxisAnchor topAnchor() { return {item(), NSLayoutAttribute::top}; }
    NSLayoutYAxisAnchor bottomAnchor() { return {item(), NSLayoutAttribute::bottom}; }
    NSLayoutDimension widthAnchor() { return {item(), NSLayoutAttribute::width}; }
    NSLayoutDimension heightAnchor() { return {item(), NSLayoutAttribute::height}; }
    NSLayoutXAxisAnchor centerXAnchor() { return {item(), NSLayoutAttribute::centerX}; }
    NSLayoutYAxisAnchor centerYAnchor() { return {item(), NSLayoutAttribute::centerY}; }

private:
    NSLayoutItem item() { return {{}, weak_from_this()}; }
    std::weak_ptr<UIView> owningView_;
    Kind kind_;
};

/// Constraint forms the resolver could not use, one line each, in order (each constraint once).
std::vector<std::string> unresolvedConstraintReports();

}  // namespace uikit
