#pragma once
// How a page is made and handed its parameters. The navigation manager opens
// pages by type: a page type is the class object of a view-controller class
// (QMAViewControllerClass), and a type that adopts QMAViewControlerInstantiable
// offers a static `instance()` (a new or loaded controller, or none) and may
// offer a static `barTitle()` (its title in the modal container; empty by
// default). Classes of other libraries that the application opens as pages
// (the in-app browser, the affordability calculator) adopt the protocol
// through the explicit class objects below. Main thread only.

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace qmuiviewcontrollers {
class QMUIVCBrowserViewController;
class QMUIVCAffordabilityCalculatorFormContainerViewController;
}  // namespace qmuiviewcontrollers

namespace quelmoapp {

/// What a page is handed when it is opened. Every field starts empty.
class QMAViewControlerInstantiableParameters : public foundation::NSObject {
public:
    /// The controller on whose behalf the page opens; held weakly.
    std::shared_ptr<uikit::UIViewController> presenter() const { return presenter_.lock(); }
    void setPresenter(const std::shared_ptr<uikit::UIViewController>& presenter) { presenter_ = presenter; }
    /// A page identifier or a text.
    const std::optional<std::string>& stringData() const { return stringData_; }
    void setStringData(std::optional<std::string> text) { stringData_ = std::move(text); }
    /// A small code.
    long integerData() const { return integerData_; }
    void setIntegerData(long value) { integerData_ = value; }
    /// Run by the navigation manager once a tab page has taken the parameters.
    const std::function<void()>& action() const { return action_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    /// A model object for the page.
    const std::shared_ptr<foundation::NSObject>& data() const { return data_; }
    void setData(std::shared_ptr<foundation::NSObject> data) { data_ = std::move(data); }

private:
    std::weak_ptr<uikit::UIViewController> presenter_;
    std::optional<std::string> stringData_;
    long integerData_ = 0;
    std::function<void()> action_;
    std::shared_ptr<foundation::NSObject> data_;
};

using QMAViewControlerInstantiableParametersPtr = std::shared_ptr<QMAViewControlerInstantiableParameters>;

/// The instance side of the protocol: a page takes its parameters (none may be given).
class QMAViewControlerInstantiable {
public:
    virtual ~QMAViewControlerInstantiable() = default;
    virtual void prepareForUse(const QMAViewControlerInstantiableParametersPtr& parameters) = 0;
};

/// A view-controller class as the runtime knows it: its identity, a kind-of test and,
/// when it adopts QMAViewControlerInstantiable, its two class-level requirements.
struct QMAViewControllerClass {
    std::type_index type;
    std::string name;
    bool (*isKindOfClass)(const uikit::UIViewController& controller) = nullptr;
    /// Null when the class does not adopt the protocol.
    uikit::UIViewControllerPtr (*instance)() = nullptr;
    std::string (*barTitle)() = nullptr;

    bool adoptsViewControlerInstantiable() const { return instance != nullptr; }
    /// The page's title in the modal container: empty unless the class says otherwise.
    std::string pageBarTitle() const { return barTitle ? barTitle() : std::string(); }
    bool operator==(const QMAViewControllerClass& other) const { return type == other.type; }
};

namespace detail {
template <class T>
concept InstantiablePage = std::derived_from<T, QMAViewControlerInstantiable> && requires {
    { T::instance() } -> std::convertible_to<uikit::UIViewControllerPtr>;
};
template <class T>
concept TitledPage = requires {
    { T::barTitle() } -> std::convertible_to<std::string>;
};
}  // namespace detail

/// Makes a class object known to viewControllerClassOf; its first call for a class keeps it.
void registerViewControllerClass(const QMAViewControllerClass& type);
/// The class object of the controller's own class (not of a base), once that class object has been
/// made; none for classes the application never named as page types.
const QMAViewControllerClass* viewControllerClassOf(const uikit::UIViewController& controller);
/// The class object of that name (as `name` spells it), once that class object has been made; none otherwise.
const QMAViewControllerClass* viewControllerClassNamed(std::string_view name);
/// The container title of a page: its class's bar title when the class adopts the protocol, else empty.
std::string pageBarTitle(const uikit::UIViewController& controller);

/// The class object of `T`.
template <class T>
const QMAViewControllerClass& viewControllerClass() {
    static const QMAViewControllerClass* const type = [] {
        auto* made = new QMAViewControllerClass{typeid(T), foundation::demangledTypeName(typeid(T))};
        made->isKindOfClass = [](const uikit::UIViewController& controller) {
            return dynamic_cast<const T*>(&controller) != nullptr;
        };
        if constexpr (detail::InstantiablePage<T>) {
            made->instance = []() -> uikit::UIViewControllerPtr { return T::instance(); };
        }
        if constexpr (detail::TitledPage<T>) {
            made->barTitle = []() -> std::string { return T::barTitle(); };
        }
        registerViewControllerClass(*made);
        return made;
    }();
    return *type;
}

/// The browser: initial controller of its storyboard in the view-controllers resource bundle,
/// which must be a navigation controller whose top controller is a browser; that browser is
/// the instance.
template <>
const QMAViewControllerClass& viewControllerClass<qmuiviewcontrollers::QMUIVCBrowserViewController>();
/// The calculator: initial controller of its storyboard; titled "affordabilityCalculator.form.container.title".
template <>
const QMAViewControllerClass&
viewControllerClass<qmuiviewcontrollers::QMUIVCAffordabilityCalculatorFormContainerViewController>();

/// Whether the controller's class adopts the protocol (itself or through its class object).
bool adoptsViewControlerInstantiable(const uikit::UIViewController& controller);
/// Hands the parameters to a page whose class adopts the protocol; does nothing for others.
void prepareForUse(uikit::UIViewController& controller, const QMAViewControlerInstantiableParametersPtr& parameters);

/// The browser pages: the page identifier in `stringData` selects the localised address and
/// title; the address (trimmed when it begins or ends with a blank) gets "?in-app-qm=ios"
/// and is requested with a 60-second time-out. Other identifiers, none, or an address that
/// is no URL leave the browser as it is.
void prepareBrowserForUse(qmuiviewcontrollers::QMUIVCBrowserViewController& browser,
                          const QMAViewControlerInstantiableParametersPtr& parameters);

/// The localisation keys of a browser page identifier: address and title; none for others.
struct QMABrowserPageKeys {
    std::string_view addressKey;
    std::string_view titleKey;
};
std::optional<QMABrowserPageKeys> browserPageKeys(std::string_view pageIdentifier);

}  // namespace quelmoapp
