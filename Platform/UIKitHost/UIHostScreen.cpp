#include "Platform/UIKitHost/UIHostScreen.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UIResponder.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UITableView.hpp"

namespace uikithost {

namespace {

using uikit::UIScreenElement;
using uikit::UIViewPtr;

/// One piece of a printed line: numbered pieces print as `[n text]`.
struct HostTreePiece {
    std::optional<UIHostTarget> target;
    std::string text;
};

struct HostTreeLine {
    int indent = 0;
    std::vector<HostTreePiece> pieces;
};

template <class T>
std::shared_ptr<T> hostAncestorOfKind(const UIViewPtr& view) {
    for (auto v = view; v; v = v->superview()) {
        if (auto found = std::dynamic_pointer_cast<T>(v)) return found;
    }
    return nullptr;
}

bool hostViewShows(const uikit::UIView& view) { return !view.isHidden() && view.alpha() >= 0.01; }

/// The top-most visible modal view, as the screen driver finds it.
UIViewPtr hostTopModalView(const UIViewPtr& view) {
    if (!hostViewShows(*view)) return nullptr;
    UIViewPtr found = view->accessibilityViewIsModal() ? view : nullptr;
    for (const auto& child : view->subviews()) {
        if (auto inner = hostTopModalView(child)) found = inner;
    }
    return found;
}

std::string hostQuoted(const std::optional<std::string>& text) { return "\"" + text.value_or("") + "\""; }

bool hostIsTextInput(const UIScreenElement& e) {
    return dynamic_cast<uikit::UIKeyInput*>(e.view.get()) || e.hasTrait(uikit::UIAccessibilityTraitSearchField);
}

bool hostIsInteractive(const UIScreenElement& e) {
    using namespace uikit;
    if (e.hasTrait(UIAccessibilityTraitButton) || e.hasTrait(UIAccessibilityTraitLink) ||
        e.hasTrait(UIAccessibilityTraitAdjustable) || hostIsTextInput(e))
        return true;
    if (dynamic_cast<UIControl*>(e.view.get())) return true;
    // A label or image that takes gestures (a swipeable page, a tappable photo).
    return e.view->isUserInteractionEnabled() && !e.view->gestureRecognizers().empty();
}

/// The state suffix of an element: disabled, selected.
std::string hostStateSuffix(const UIScreenElement& e) {
    std::string out;
    if (!e.isEnabled()) out += " (disabled)";
    if (e.hasTrait(uikit::UIAccessibilityTraitSelected)) out += " (selected)";
    return out;
}

/// The text inside the brackets of an interactive element.
std::string hostInteractiveText(const UIScreenElement& e) {
    using namespace uikit;
    if (hostIsTextInput(e)) return "field " + hostQuoted(e.label) + " = " + hostQuoted(e.value);
    if (auto* toggle = dynamic_cast<UISwitch*>(e.view.get()); toggle && !e.part) {
        return "switch " + hostQuoted(e.label) + (toggle->isOn() ? " on" : " off");
    }
    if (e.hasTrait(UIAccessibilityTraitAdjustable))
        return e.label.value_or("adjustable") + " = " + e.value.value_or("");
    std::string text = e.label.value_or(e.identifier.value_or("?"));
    if (e.value && !e.value->empty()) text += " = " + *e.value;
    return text;
}

std::string hostPlainText(const UIScreenElement& e) {
    std::string text = e.label.value_or("");
    if (e.value && !e.value->empty()) text += text.empty() ? *e.value : " = " + *e.value;
    if (e.hasTrait(uikit::UIAccessibilityTraitImage)) return "(image " + hostQuoted(text) + ")";
    if (e.hasTrait(uikit::UIAccessibilityTraitHeader)) return "# " + text;
    return text;
}

UIScreenElement hostElementOfView(const UIViewPtr& view, const uikit::CGRect& windowBounds) {
    UIScreenElement e;
    e.view = view;
    e.frame = view->convertRectToView(view->bounds(), nullptr).intersection(windowBounds);
    return e;
}

/// "rows 3–9 of 50": the rows a person sees, counted across sections, from 1.
std::string hostRowsDescription(uikit::UITableView& table, const std::shared_ptr<uikit::UIWindow>& window) {
    long total = 0;
    std::vector<long> before;
    for (long s = 0; s < table.numberOfSections(); ++s) {
        before.push_back(total);
        total += table.numberOfRowsInSection(s);
    }
    std::vector<uikit::IndexPath> visible;
    for (const auto& cell : table.visibleCells()) {
        if (!hostViewShows(*cell)) continue;
        auto path = table.indexPathForCell(*cell);
        if (path && UIHostScreen::reachablePoint(hostElementOfView(cell, window->bounds()), window))
            visible.push_back(*path);
    }
    if (visible.empty()) return total == 0 ? "no rows" : "rows 0 of " + std::to_string(total);
    auto flat = [&](const uikit::IndexPath& p) {
        auto s = static_cast<std::size_t>(p.section);
        return (s < before.size() ? before[s] : 0) + p.row + 1;
    };
    auto [low, high] = std::minmax_element(visible.begin(), visible.end());
    return "rows " + std::to_string(flat(*low)) + "\u2013" + std::to_string(flat(*high)) + " of " +
           std::to_string(total);
}

std::size_t hostDisplayWidth(const std::string& text) {
    std::size_t width = 0;
    for (unsigned char c : text) width += (c & 0xC0) != 0x80;
    return width;
}

}  // namespace

std::optional<uikit::CGPoint> UIHostScreen::reachablePoint(const UIScreenElement& element,
                                                           const std::shared_ptr<uikit::UIWindow>& window) {
    auto frame = element.frame.intersection(window->bounds());
    if (frame.width() <= 0 || frame.height() <= 0) return std::nullopt;
    auto reaches = [&](uikit::CGPoint point) {
        auto hit = window->hitTest(point);
        return hit && (hit == element.view || hit->isDescendantOfView(*element.view) ||
                       element.view->isDescendantOfView(*hit));
    };
    uikit::CGPoint centre{frame.midX(), frame.midY()};
    if (reaches(centre)) return centre;
    for (double fy : {0.5, 1.0 / 6, 5.0 / 6}) {
        for (double fx : {0.5, 1.0 / 6, 5.0 / 6}) {
            uikit::CGPoint point{frame.minX() + frame.width() * fx, frame.minY() + frame.height() * fy};
            if (reaches(point)) return point;
        }
    }
    return std::nullopt;
}

const UIHostTarget* UIHostScreen::target(std::size_t number) const {
    if (number == 0 || number > targets_.size()) return nullptr;
    return &targets_[number - 1];
}

UIHostScreen UIHostScreen::capture(const std::shared_ptr<uikit::UIWindow>& givenWindow) {
    foundation::dispatchPreconditionOnMain("UIHostScreen.capture");
    UIHostScreen screen;
    auto window = givenWindow ? givenWindow : uikit::UIWindow::keyWindow();
    if (!window) {
        screen.text_ = "(no window)\n";
        return screen;
    }
    uikit::UIScreenDriver driver(window);
    auto elements = driver.snapshot();
    // What a bar or another view covers entirely is out of a person's reach.
    std::erase_if(elements, [&](const UIScreenElement& e) { return !reachablePoint(e, window); });
    auto bounds = window->bounds();
    auto modal = hostTopModalView(window);

    HostTreeLine navLine, tabLine;
    std::vector<HostTreeLine> body;
    std::shared_ptr<uikit::UITableView> lastTable;
    std::shared_ptr<uikit::UITableViewCell> lastCell;
    std::size_t rowLine = 0;
    std::shared_ptr<uikit::UISegmentedControl> lastSegments;
    const UIScreenElement* lastButton = nullptr;

    for (const auto& e : elements) {
        // Set again below only when this element is a button of the body.
        const UIScreenElement* previousButton = std::exchange(lastButton, nullptr);
        UIHostTarget target{UIHostTarget::Kind::element, e, {}, hostIsTextInput(e)};
        target.scrollView = hostAncestorOfKind<uikit::UIScrollView>(e.view->superview());
        const bool interactive = hostIsInteractive(e);

        if (auto bar = hostAncestorOfKind<uikit::UITabBar>(e.view)) {
            screen.tabBar_ = bar;
            target.kind = UIHostTarget::Kind::tab;
            std::string text = e.label.value_or("?");
            const auto& buttons = bar->itemButtons();
            auto button = std::find(buttons.begin(), buttons.end(), e.view);
            auto index = static_cast<std::size_t>(button - buttons.begin());
            bool selected =
                e.hasTrait(uikit::UIAccessibilityTraitSelected) ||
                (button != buttons.end() && index < bar->items().size() && bar->items()[index] == bar->selectedItem());
            if (selected) text = "*" + text + "*";
            if (e.value && !e.value->empty()) text += " (" + *e.value + ")";
            tabLine.pieces.push_back({target, text});
            continue;
        }
        if (auto bar = hostAncestorOfKind<uikit::UINavigationBar>(e.view)) {
            if (interactive) {
                std::string text = hostInteractiveText(e);
                if (e.view == bar->backButton()) {
                    navLine.pieces.insert(navLine.pieces.begin(), {target, "< " + text + hostStateSuffix(e)});
                } else {
                    navLine.pieces.push_back({target, text + hostStateSuffix(e)});
                }
            } else {
                navLine.pieces.push_back({std::nullopt, hostPlainText(e)});
            }
            continue;
        }
        auto cell = hostAncestorOfKind<uikit::UITableViewCell>(e.view);
        auto table = cell ? hostAncestorOfKind<uikit::UITableView>(cell->superview()) : nullptr;
        if (table) {
            if (table != lastTable) {
                UIHostTarget list{UIHostTarget::Kind::list, hostElementOfView(table, bounds), table, false};
                body.push_back({0, {{list, "list"}, {std::nullopt, hostRowsDescription(*table, window)}}});
                lastTable = table;
                lastCell = nullptr;
            }
            if (cell != lastCell) {
                UIHostTarget row{UIHostTarget::Kind::row, hostElementOfView(cell, bounds), table, false};
                body.push_back({1, {{row, ""}}});
                rowLine = body.size() - 1;
                lastCell = cell;
            }
            if (!interactive) {
                auto& text = body[rowLine].pieces.front().text;
                auto plain = hostPlainText(e);
                if (!plain.empty()) text += (text.empty() ? "" : " \u00b7 ") + plain;
                continue;
            }
            body.push_back({2, {{target, hostInteractiveText(e) + hostStateSuffix(e)}}});
            continue;
        }
        lastTable = nullptr;
        lastCell = nullptr;

        if (auto segments = std::dynamic_pointer_cast<uikit::UISegmentedControl>(e.view); segments && e.part) {
            std::string text = e.label.value_or("?");
            if (segments == lastSegments && !body.empty()) {
                body.back().pieces.push_back({target, text + hostStateSuffix(e)});
            } else {
                body.push_back({0, {{std::nullopt, "segments:"}, {target, text + hostStateSuffix(e)}}});
                lastSegments = segments;
            }
            continue;
        }
        lastSegments = nullptr;
        if (interactive) {
            // Buttons side by side (an alert's actions, a row of choices) share a line.
            bool besidePrevious = previousButton && e.hasTrait(uikit::UIAccessibilityTraitButton) &&
                                  previousButton->view->superview() == e.view->superview() &&
                                  std::abs(previousButton->frame.midY() - e.frame.midY()) < 1 && !body.empty();
            if (besidePrevious) {
                body.back().pieces.push_back({target, hostInteractiveText(e) + hostStateSuffix(e)});
            } else {
                body.push_back({0, {{target, hostInteractiveText(e) + hostStateSuffix(e)}}});
            }
            if (e.hasTrait(uikit::UIAccessibilityTraitButton)) lastButton = &e;
            continue;
        }
        if (auto plain = hostPlainText(e); !plain.empty()) {
            body.push_back({0, {{std::nullopt, plain}}});
        }
    }

    // Number in printing order: the navigation bar, the body, the tab bar.
    auto render = [&](const HostTreeLine& line) {
        std::string out(static_cast<std::size_t>(line.indent) * 2, ' ');
        bool first = true;
        for (const auto& piece : line.pieces) {
            if (!first) out += "  ";
            first = false;
            if (piece.target) {
                screen.targets_.push_back(*piece.target);
                out +=
                    "[" + std::to_string(screen.targets_.size()) + (piece.text.empty() ? "" : " " + piece.text) + "]";
            } else {
                out += piece.text;
            }
        }
        return out;
    };
    std::vector<std::string> lines;
    if (!navLine.pieces.empty()) lines.push_back(render(navLine));
    for (const auto& line : body) lines.push_back(render(line));
    if (!tabLine.pieces.empty()) {
        tabLine.pieces.insert(tabLine.pieces.begin(), HostTreePiece{std::nullopt, "tabs:"});
        lines.push_back(render(tabLine));
    }
    if (modal) {
        std::size_t width = 0;
        for (const auto& line : lines) width = std::max(width, hostDisplayWidth(line));
        std::string rule;
        for (std::size_t i = 0; i < width + 2; ++i) rule += "\u2500";
        screen.text_ += "\u250c" + rule + "\u2510\n";
        for (const auto& line : lines) {
            screen.text_ += "\u2502 " + line + std::string(width - hostDisplayWidth(line), ' ') + " \u2502\n";
        }
        screen.text_ += "\u2514" + rule + "\u2518\n";
    } else {
        for (const auto& line : lines) screen.text_ += line + "\n";
    }
    if (lines.empty() && !modal) screen.text_ += "(nothing on screen)\n";
    if (uikit::UIKeyboard::isVisible()) screen.text_ += "keyboard shown\n";
    return screen;
}

}  // namespace uikithost
