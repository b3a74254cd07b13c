#pragma once
// A view laid out in a nib named after its class, in the main bundle.

#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"

namespace quelmoapp {

using NibLoadedView = cellregistration::NibLoadable;

/// The nib of a view class: the class's unqualified name, or the one it names.
template <class View>
std::shared_ptr<uikit::UINib> nibOf() {
    return cellregistration::nib<View>();
}

}  // namespace quelmoapp
