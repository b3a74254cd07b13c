#pragma once
// The frame of a sheet's content: a header with the localized title at the
// leading edge and a "Done" button at the trailing edge that turns the
// sheet's flag off, and the content directly below.

#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "Platform/DeclarativeUI/View.hpp"

namespace qmuiutils {

namespace detail {
declarativeui::AnyView sheetViewBody(const std::string& titleKey, declarativeui::Binding<bool> isShown,
                                     declarativeui::AnyView content);
}

struct SheetView {
    std::string titleKey;
    declarativeui::Binding<bool> isShown;
    std::function<declarativeui::AnyView()> content;

    SheetView(std::string titleKey, declarativeui::Binding<bool> isShown,
              std::function<declarativeui::AnyView()> content)
        : titleKey(std::move(titleKey)), isShown(std::move(isShown)), content(std::move(content)) {}

    auto dynamicProperties() { return std::tie(isShown); }
    declarativeui::AnyView body() const { return detail::sheetViewBody(titleKey, isShown, content()); }
};

}  // namespace qmuiutils
