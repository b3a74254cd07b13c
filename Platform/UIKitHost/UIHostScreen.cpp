/*
 * Turns what a person can see and reach in a window into a text tree whose interactive parts carry
 * numbers, and keeps the target behind each number for later lookup. A capture takes the screen
 * driver's elements, drops those that cannot be touched, and sorts the rest into navigation bar,
 * tab bar and a body nested by lists, rows and pages. The body is put in reading order and printed
 * into lines of pieces, and numbers are given last, while the lines become text, so they follow
 * the printed order. Nodes and the printer point into the capture's element vector, which must
 * therefore stay unchanged until the text is done.
 */
#include "Platform/UIKitHost/UIHostScreen.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UIPageViewController.hpp"
#include "Platform/UIKit/UIPickerView.hpp"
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
    // Empty for plain text, which gets no number. A row without any text has a target and an empty
    // text, and prints as `[n]`.
    std::optional<UIHostTarget> target;
    std::string text;
};

struct HostTreeLine {
    // Counted in levels; rendering writes two spaces for each.
    int indent = 0;
    std::vector<HostTreePiece> pieces;
};

// The search begins with the view itself. A caller that wants an enclosing view and not this one
// passes the superview.
template <class T>
std::shared_ptr<T> hostAncestorOfKind(const UIViewPtr& view) {
    for (auto v = view; v; v = v->superview()) {
        if (auto found = std::dynamic_pointer_cast<T>(v)) return found;
    }
    return nullptr;
}

// Looks at this view alone, not at its ancestors; the recursive walks below cover those by
// stopping at the first view that does not show. The 0.01 limit is the alpha below which UIKit's
// hit testing ignores a view.
bool hostViewShows(const uikit::UIView& view) { return !view.isHidden() && view.alpha() >= 0.01; }

/// The top-most visible modal view, as the screen driver finds it.
UIViewPtr hostTopModalView(const UIViewPtr& view) {
    if (!hostViewShows(*view)) return nullptr;
    UIViewPtr found = view->accessibilityViewIsModal() ? view : nullptr;
    for (const auto& child : view->subviews()) {
        // Later subviews lie in front of earlier ones, so a later find replaces an earlier one,
        // and a modal view inside another replaces the outer one.
        if (auto inner = hostTopModalView(child)) found = inner;
    }
    return found;
}

std::string hostQuoted(const std::optional<std::string>& text) { return "\"" + text.value_or("") + "\""; }

bool hostIsTextInput(const UIScreenElement& e) {
    // A view that draws several elements (a hosted declarative view) takes keys for its field alone.
    return (!e.part && dynamic_cast<uikit::UIKeyInput*>(e.view.get())) ||
           e.hasTrait(uikit::UIAccessibilityTraitSearchField) || e.hasTrait(uikit::UIAccessibilityTraitTextEntry);
}

// A picker view's wheels are parts of one view, so the part is what tells a wheel from the picker
// as a whole.
bool hostIsWheel(const UIScreenElement& e) { return e.part && dynamic_cast<uikit::UIPickerView*>(e.view.get()); }

bool hostIsInteractive(const UIScreenElement& e) {
    using namespace uikit;
    if (e.hasTrait(UIAccessibilityTraitButton) || e.hasTrait(UIAccessibilityTraitLink) ||
        e.hasTrait(UIAccessibilityTraitAdjustable) || e.hasTrait(UIAccessibilityTraitToggleButton) ||
        e.hasTrait(UIAccessibilityTraitAllowsDirectInteraction) || hostIsTextInput(e))
        return true;
    // Catches controls that carry none of the traits above.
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
    // The order of these tests matters, since an element can meet several of them: a text field
    // may also be a control, and a wheel may also be adjustable. The more specific wording has to
    // come first.
    if (hostIsTextInput(e)) return "field " + hostQuoted(e.label) + " = " + hostQuoted(e.value);
    if (auto* toggle = dynamic_cast<UISwitch*>(e.view.get()); toggle && !e.part) {
        return "switch " + hostQuoted(e.label) + (toggle->isOn() ? " on" : " off");
    }
    // A toggle that is not a UISwitch shows its state through its value: "1" is on, and any other
    // value or none is off.
    if (e.hasTrait(UIAccessibilityTraitToggleButton))
        return "switch " + hostQuoted(e.label) + (e.value == std::optional<std::string>("1") ? " on" : " off");
    if (hostIsWheel(e))
        return "wheel " + (e.label ? hostQuoted(e.label) + " " : std::string()) + "= " + hostQuoted(e.value);
    if (e.hasTrait(UIAccessibilityTraitAdjustable))
        return e.label.value_or("adjustable") + " = " + e.value.value_or("");
    // An element without a label falls back to its identifier, then to "?", so that its brackets
    // still say something.
    std::string text = e.label.value_or(e.identifier.value_or("?"));
    if (e.value && !e.value->empty()) text += " = " + *e.value;
    return text;
}

// Label "Total" with value "5" gives "Total = 5", and a value alone gives "5". With neither, the
// result is empty and callers leave it out, except that an image still prints as `(image "")` and
// a header as its mark.
std::string hostPlainText(const UIScreenElement& e) {
    std::string text = e.label.value_or("");
    if (e.value && !e.value->empty()) text += text.empty() ? *e.value : " = " + *e.value;
    if (e.hasTrait(uikit::UIAccessibilityTraitImage)) return "(image " + hostQuoted(text) + ")";
    if (e.hasTrait(uikit::UIAccessibilityTraitHeader)) return "# " + text;
    return text;
}

// Wraps a container's view as an element so that it can be a target and be tested for reach. It
// has no label, and its frame, in window coordinates, is cut to the visible part and is empty when
// nothing of the view shows.
UIScreenElement hostElementOfView(const UIViewPtr& view, const std::shared_ptr<uikit::UIWindow>& window) {
    UIScreenElement e;
    e.view = view;
    e.frame = UIHostScreen::unobscuredFrame(view->convertRectToView(view->bounds(), nullptr), window);
    return e;
}

/// "rows 3–9 of 50": the rows a person sees, counted across sections, from 1.
std::string hostRowsDescription(uikit::UITableView& table, const std::shared_ptr<uikit::UIWindow>& window) {
    long total = 0;
    std::vector<long> before;
    for (long s = 0; s < table.numberOfSections(); ++s) {
        // Holds the number of rows in the sections before s, which lets a section and row become
        // one running number.
        before.push_back(total);
        total += table.numberOfRowsInSection(s);
    }
    std::vector<uikit::IndexPath> visible;
    for (const auto& cell : table.visibleCells()) {
        if (!hostViewShows(*cell)) continue;
        auto path = table.indexPathForCell(*cell);
        // The table may count a cell as visible while a bar or the keyboard covers it, so each
        // cell must also have a point that can be touched.
        if (path && UIHostScreen::reachablePoint(hostElementOfView(cell, window), window)) visible.push_back(*path);
    }
    // "rows 0 of 50" means that rows exist but none can be reached; "no rows" means that the table
    // is empty.
    if (visible.empty()) return total == 0 ? "no rows" : "rows 0 of " + std::to_string(total);
    // With sections of 3 and 5 rows, before is {0, 3}, so row index 2 of section index 1 is 3 + 2
    // + 1 = 6.
    auto flat = [&](const uikit::IndexPath& p) {
        auto s = static_cast<std::size_t>(p.section);
        return (s < before.size() ? before[s] : 0) + p.row + 1;
    };
    auto [low, high] = std::minmax_element(visible.begin(), visible.end());
    return "rows " + std::to_string(flat(*low)) + "\u2013" + std::to_string(flat(*high)) + " of " +
           std::to_string(total);
}

/// A scroll view that turns pages sideways (a gallery, a page view controller's pages).
bool hostIsPagingView(const uikit::UIView& view) {
    auto* scroll = dynamic_cast<const uikit::UIScrollView*>(&view);
    // The half point of slack keeps rounding in the layout from turning a single page into
    // several: content 320.4 wide in a view 320 wide does not count.
    return scroll && scroll->isPagingEnabled() && scroll->contentSize().width > scroll->bounds().width() + 0.5;
}

/// "page 2 of 5" for a paging view whose pages are all laid out; a page view
/// controller's pages come one at a time, so its count is unknown.
std::string hostPagesDescription(const uikit::UIScrollView& pages) {
    if (auto root = pages.superview();
        root && std::dynamic_pointer_cast<uikit::UIPageViewController>(root->nextResponder()))
        return {};
    auto width = pages.bounds().width();
    // Guards the divisions below.
    if (width <= 0) return {};
    // A view 300 wide with content 1500 wide at offset 310 gives 5 pages and lround(1.03) + 1 =
    // page 2.
    auto count = static_cast<long>(std::lround(pages.contentSize().width / width));
    auto page = static_cast<long>(std::lround(pages.contentOffset().x / width)) + 1;
    // Pulled past its first page, to offset -200 at width 300, the page comes out as 0 and is held
    // at 1. The upper bound is at least 1 because std::clamp needs its bounds in order.
    return "page " + std::to_string(std::clamp(page, 1L, std::max(count, 1L))) + " of " + std::to_string(count);
}

/// What groups elements in the tree: a list, one of its rows, a set of pages.
struct HostContainer {
    UIHostTarget::Kind kind;
    UIViewPtr view;
};

/// The containers around `view` (and the view itself, when it is one), outermost first.
std::vector<HostContainer> hostContainersOf(const UIViewPtr& view) {
    std::vector<HostContainer> containers;
    for (auto v = view; v; v = v->superview()) {
        // A cell outside a table is no container. The table test precedes the paging test because
        // a table is a scroll view too and should print as a list.
        if (std::dynamic_pointer_cast<uikit::UITableViewCell>(v)) {
            if (hostAncestorOfKind<uikit::UITableView>(v->superview()))
                containers.push_back({UIHostTarget::Kind::row, v});
        } else if (std::dynamic_pointer_cast<uikit::UITableView>(v)) {
            containers.push_back({UIHostTarget::Kind::list, v});
        } else if (hostIsPagingView(*v)) {
            containers.push_back({UIHostTarget::Kind::pages, v});
        }
    }
    // The walk climbs from the inside out, while the tree is built from the outside in.
    std::reverse(containers.begin(), containers.end());
    return containers;
}

/// A node of the tree before printing: a container with what lies in it, or one element.
struct HostNode {
    std::optional<HostContainer> container;
    // Points into the capture's element vector and does not own it. The root node has neither an
    // element nor a container.
    const UIScreenElement* element = nullptr;
    uikit::CGRect frame;
    std::vector<HostNode> children;
};

// Finds or adds the child for a container, matched by its view, so that elements of one list or
// row end up under one node. The reference holds until the parent's children grow again; callers
// use it just to go one level deeper, which leaves the parent alone.
HostNode& hostChildFor(HostNode& parent, const HostContainer& container,
                       const std::shared_ptr<uikit::UIWindow>& window) {
    for (auto& child : parent.children) {
        if (child.container && child.container->view == container.view) return child;
    }
    HostNode node;
    node.container = container;
    node.frame = hostElementOfView(container.view, window).frame;
    parent.children.push_back(std::move(node));
    return parent.children.back();
}

/// Orders nodes as a person reads them: top to bottom, and leading to trailing
/// among nodes on one line (whose middles lie within the first one's height).
void hostOrderForReading(std::vector<HostNode>& nodes) {
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const HostNode& a, const HostNode& b) { return a.frame.minY() < b.frame.minY(); });
    for (std::size_t first = 0; first < nodes.size();) {
        // After the sort by top edge, the nodes of one line follow each other. If the first spans
        // 0 to 40, a node from 10 to 30 has its middle at 20 and joins the line, while one from 30
        // to 70 has its middle at 50 and starts the next.
        const auto line = nodes[first].frame;
        auto end = first + 1;
        while (end < nodes.size() && nodes[end].frame.midY() > line.minY() && nodes[end].frame.midY() < line.maxY())
            ++end;
        std::stable_sort(nodes.begin() + static_cast<std::ptrdiff_t>(first),
                         nodes.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const HostNode& a, const HostNode& b) { return a.frame.minX() < b.frame.minX(); });
        first = end;
    }
    for (auto& node : nodes) hostOrderForReading(node.children);
}

/// Every shown paging view under `view`, with or without elements on its page.
void collectHostPagingViews(const UIViewPtr& view, std::vector<UIViewPtr>& out) {
    // A hidden view ends the walk for its whole subtree.
    if (!hostViewShows(*view)) return;
    if (hostIsPagingView(*view)) out.push_back(view);
    for (const auto& child : view->subviews()) collectHostPagingViews(child, out);
}

std::size_t hostDisplayWidth(const std::string& text) {
    std::size_t width = 0;
    // Counts UTF-8 code points by skipping continuation bytes (binary 10xxxxxx): the dash in "3–9"
    // takes three bytes but counts as 1, so the width is 3.
    for (unsigned char c : text) width += (c & 0xC0) != 0x80;
    return width;
}

/// Prints the body of the tree into lines.
class HostTreePrinter {
public:
    // Lines are appended to the caller's vector, which must outlive the printer.
    HostTreePrinter(const std::shared_ptr<uikit::UIWindow>& window, std::vector<HostTreeLine>& lines)
        : window_(window), lines_(lines) {}

    // An element prints itself, the root passes its children through at the same indent, and a
    // container writes its own line before its children go one level deeper.
    void print(const HostNode& node, int indent) {
        if (node.element) return printElement(*node.element, indent);
        if (!node.container) {
            for (const auto& child : node.children) print(child, indent);
            return;
        }
        // Ends the run of buttons or segments, so that the first one inside the container does not
        // join a line printed before it.
        breakRun();
        const auto& [kind, view] = *node.container;
        UIHostTarget target{kind, hostElementOfView(view, window_), {}, false, {}};
        // The search starts at the view itself, so a list or a set of pages is its own scroll
        // view. A row gets its table instead, further down.
        target.scrollView = hostAncestorOfKind<uikit::UIScrollView>(view);
        if (kind == UIHostTarget::Kind::list) {
            auto& table = static_cast<uikit::UITableView&>(*view);
            lines_.push_back({indent, {{target, "list"}, {std::nullopt, hostRowsDescription(table, window_)}}});
        } else if (kind == UIHostTarget::Kind::pages) {
            auto description = hostPagesDescription(static_cast<uikit::UIScrollView&>(*view));
            HostTreeLine line{indent, {{target, "pages"}}};
            if (!description.empty()) line.pieces.push_back({std::nullopt, description});
            lines_.push_back(std::move(line));
        } else {
            // A row: its texts join its line, its controls go below it.
            target.scrollView = hostAncestorOfKind<uikit::UITableView>(view->superview());
            lines_.push_back({indent, {{target, ""}}});
            // An index, not a reference: printing the row's controls appends to the vector, which
            // may move its lines.
            auto rowLine = lines_.size() - 1;
            bool rowSelected = false;
            for (const auto& child : node.children) {
                if (child.element && !hostIsInteractive(*child.element)) {
                    auto plain = hostPlainText(*child.element);
                    auto& text = lines_[rowLine].pieces.front().text;
                    // Texts "Milk" and "2 l" become "Milk · 2 l". A text that comes after a
                    // control still joins the row's line.
                    if (!plain.empty()) text += (text.empty() ? "" : " \u00b7 ") + plain;
                    // A row whose text reads as selected (the chosen option of a list) says so.
                    if (child.element->hasTrait(uikit::UIAccessibilityTraitSelected)) rowSelected = true;
                    continue;
                }
                print(child, indent + 1);
            }
            // Added after the loop so that it follows the last text.
            if (rowSelected) lines_[rowLine].pieces.front().text += " (selected)";
            breakRun();
            return;
        }
        for (const auto& child : node.children) print(child, indent + 1);
        breakRun();
    }

private:
    void breakRun() {
        lastButton_ = nullptr;
        lastSegments_ = nullptr;
    }

    void printElement(const UIScreenElement& e, int indent) {
        UIHostTarget target{UIHostTarget::Kind::element, e, {}, hostIsTextInput(e), {}};
        target.scrollView = hostAncestorOfKind<uikit::UIScrollView>(e.view->superview());
        // Takes the previous button and clears it at once, so anything but a button ends the run,
        // even an element that prints nothing.
        const UIScreenElement* previousButton = std::exchange(lastButton_, nullptr);
        if (auto segments = std::dynamic_pointer_cast<uikit::UISegmentedControl>(e.view); segments && e.part) {
            std::string text = e.label.value_or("?") + hostStateSuffix(e);
            // Further segments of the same control extend its line: "segments:  [4 Day]  [5
            // Week]". Another control starts a line of its own.
            if (segments == lastSegments_ && !lines_.empty()) {
                lines_.back().pieces.push_back({target, text});
            } else {
                lines_.push_back({indent, {{std::nullopt, "segments:"}, {target, text}}});
                lastSegments_ = segments;
            }
            return;
        }
        lastSegments_ = nullptr;
        if (hostIsInteractive(e)) {
            // Buttons side by side (an alert's actions, a row of choices) share a line.
            bool besidePrevious = previousButton && e.hasTrait(uikit::UIAccessibilityTraitButton) &&
                                  previousButton->view->superview() == e.view->superview() &&
                                  std::abs(previousButton->frame.midY() - e.frame.midY()) < 1 && !lines_.empty();
            auto text = hostInteractiveText(e) + hostStateSuffix(e);
            if (besidePrevious) {
                lines_.back().pieces.push_back({target, text});
            } else {
                lines_.push_back({indent, {{target, text}}});
            }
            // The element lives in the capture's vector, so its address stays good for the next
            // call.
            if (e.hasTrait(uikit::UIAccessibilityTraitButton)) lastButton_ = &e;
            return;
        }
        if (auto plain = hostPlainText(e); !plain.empty()) lines_.push_back({indent, {{std::nullopt, plain}}});
    }

    std::shared_ptr<uikit::UIWindow> window_;
    std::vector<HostTreeLine>& lines_;
    const UIScreenElement* lastButton_ = nullptr;
    // Tells whether the next segment belongs to the control that began the current line.
    std::shared_ptr<uikit::UISegmentedControl> lastSegments_;
};

}  // namespace

// Cuts a frame to the window and then to the part above the keyboard; an empty rectangle means
// that nothing is left. Other views in front are not considered here, which is what the hit tests
// of reachablePoint are for.
uikit::CGRect UIHostScreen::unobscuredFrame(uikit::CGRect frame, const std::shared_ptr<uikit::UIWindow>& window) {
    auto visible = frame.intersection(window->bounds());
    if (visible.width() <= 0 || visible.height() <= 0) return {};
    // The keyboard is taken to cover the key window alone.
    if (uikit::UIKeyboard::isVisible() && window == uikit::UIWindow::keyWindow()) {
        // Moves the keyboard's top into the window's coordinates. With the top at 500, a frame
        // from 450 to 550 keeps a height of 50, and one that starts at 500 is gone.
        auto keyboardTop = uikit::UIKeyboard::frame().minY() - window->frame().minY();
        if (visible.minY() >= keyboardTop) return {};
        if (visible.maxY() > keyboardTop) visible.size.height = keyboardTop - visible.minY();
    }
    return visible;
}

// Looks for a point where a touch would land on the element, so that a partly covered one still
// counts. It tries the centre first, then a grid of three by three points: in a frame 60 wide
// these lie at 30, 10 and 50. Nothing is returned when all of them miss.
std::optional<uikit::CGPoint> UIHostScreen::reachablePoint(const UIScreenElement& element,
                                                           const std::shared_ptr<uikit::UIWindow>& window) {
    auto frame = unobscuredFrame(element.frame, window);
    if (frame.width() <= 0 || frame.height() <= 0) return std::nullopt;
    auto reaches = [&](uikit::CGPoint point) {
        auto hit = window->hitTest(point);
        // A hit inside the element's view counts, such as a label in a button. So does a hit on a
        // view around it, because a label that takes no touches passes them to its cell. A sibling
        // lying in front is neither, so it blocks the point.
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
    // Numbers start at 1, as printed. The pointer leads into this screen's own targets, so it must
    // not outlive the screen.
    if (number == 0 || number > targets_.size()) return nullptr;
    return &targets_[number - 1];
}

std::vector<std::size_t> UIHostScreen::targetsLabelled(std::string_view label) const {
    std::vector<std::size_t> numbers;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const auto& target = targets_[i];
        // The label finds a tab by "Home" even though it shows as "*Home*". Rows, lists and pages
        // carry no label, so they match by their whole shown text. Several targets may match, and
        // their numbers come in printing order.
        if (target.element.label == label || target.shownText == label) numbers.push_back(i + 1);
    }
    return numbers;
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
    // What a bar, another view or the keyboard covers entirely is out of a person's reach.
    std::erase_if(elements, [&](const UIScreenElement& e) { return !reachablePoint(e, window); });
    // Decides two things below: where paging views are looked for, and whether the text gets a
    // frame.
    auto modal = hostTopModalView(window);

    // These lists and the tree point into elements, so the vector must not change from here on;
    // that is why the unreachable ones are erased first.
    std::vector<const UIScreenElement*> navigation, tabs;
    HostNode body;
    for (const auto& e : elements) {
        // Bars are taken out of the tree because each prints as a single line, above or below the
        // body.
        if (hostAncestorOfKind<uikit::UITabBar>(e.view)) {
            tabs.push_back(&e);
            continue;
        }
        if (hostAncestorOfKind<uikit::UINavigationBar>(e.view)) {
            navigation.push_back(&e);
            continue;
        }
        auto* node = &body;
        // Walks down from the root, adding each missing container, and ends at the innermost one,
        // where the element belongs.
        for (const auto& container : hostContainersOf(e.view)) node = &hostChildFor(*node, container, window);
        HostNode leaf;
        leaf.element = &e;
        leaf.frame = e.frame;
        node->children.push_back(std::move(leaf));
    }
    // Pages show even when nothing on them is an element (a picture without a label).
    std::vector<UIViewPtr> pagingViews;
    collectHostPagingViews(modal ? modal : UIViewPtr(window), pagingViews);
    for (const auto& pages : pagingViews) {
        if (!reachablePoint(hostElementOfView(pages, window), window)) continue;
        auto* node = &body;
        // Containers already made by an element are found again, so this adds just the missing
        // ones.
        for (const auto& container : hostContainersOf(pages)) node = &hostChildFor(*node, container, window);
    }
    // Has to wait until the paging views are in the tree, or they would stay at the end.
    hostOrderForReading(body.children);
    auto byLeading = [](const UIScreenElement* a, const UIScreenElement* b) {
        return a->frame.minX() < b->frame.minX();
    };
    std::stable_sort(navigation.begin(), navigation.end(), byLeading);
    std::stable_sort(tabs.begin(), tabs.end(), byLeading);

    HostTreeLine navLine, tabLine;
    for (const auto* e : navigation) {
        auto bar = hostAncestorOfKind<uikit::UINavigationBar>(e->view);
        UIHostTarget target{UIHostTarget::Kind::element, *e, {}, hostIsTextInput(*e), {}};
        if (!hostIsInteractive(*e)) {
            if (auto plain = hostPlainText(*e); !plain.empty()) navLine.pieces.push_back({std::nullopt, plain});
        } else if (e->view == bar->backButton()) {
            // Goes to the front whatever its place in the sorted list, and since numbering comes
            // later it also gets the lower number.
            navLine.pieces.insert(navLine.pieces.begin(),
                                  {target, "< " + hostInteractiveText(*e) + hostStateSuffix(*e)});
        } else {
            navLine.pieces.push_back({target, hostInteractiveText(*e) + hostStateSuffix(*e)});
        }
    }
    for (const auto* e : tabs) {
        auto bar = hostAncestorOfKind<uikit::UITabBar>(e->view);
        screen.tabBar_ = bar;
        UIHostTarget target{UIHostTarget::Kind::tab, *e, {}, false, {}};
        std::string text = e->label.value_or("?");
        const auto& buttons = bar->itemButtons();
        auto button = std::find(buttons.begin(), buttons.end(), e->view);
        auto index = static_cast<std::size_t>(button - buttons.begin());
        // The trait decides first. Without it, the button's position picks the item to compare
        // with the selected one, and a view that is not among the buttons counts as not selected.
        bool selected =
            e->hasTrait(uikit::UIAccessibilityTraitSelected) ||
            (button != buttons.end() && index < bar->items().size() && bar->items()[index] == bar->selectedItem());
        if (selected) text = "*" + text + "*";
        // A selected "Home" with value "3" reads "*Home* (3)".
        if (e->value && !e->value->empty()) text += " (" + *e->value + ")";
        tabLine.pieces.push_back({target, text});
    }
    std::vector<HostTreeLine> bodyLines;
    HostTreePrinter(window, bodyLines).print(body, 0);

    // Number in printing order: the navigation bar, the body, the tab bar.
    auto render = [&](const HostTreeLine& line) {
        // Rendering also registers the targets, so each line must be rendered exactly once and in
        // printing order.
        std::string out(static_cast<std::size_t>(line.indent) * 2, ' ');
        bool first = true;
        for (const auto& piece : line.pieces) {
            if (!first) out += "  ";
            first = false;
            if (piece.target) {
                // Pushed before the number is read, so the size is the number: the third target
                // prints as "[3 Save]".
                screen.targets_.push_back(*piece.target);
                screen.targets_.back().shownText = piece.text;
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
    for (const auto& line : bodyLines) lines.push_back(render(line));
    if (!tabLine.pieces.empty()) {
        // Added after the check for pieces, so the heading does not appear without tabs.
        tabLine.pieces.insert(tabLine.pieces.begin(), HostTreePiece{std::nullopt, "tabs:"});
        lines.push_back(render(tabLine));
    }
    if (modal) {
        std::size_t width = 0;
        // The frame needs the widest line in characters. Byte counts would push the right border
        // out of place on lines with dashes or accents.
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
    // An empty modal view still prints its frame, so it needs no such note.
    if (lines.empty() && !modal) screen.text_ += "(nothing on screen)\n";
    if (uikit::UIKeyboard::isVisible()) screen.text_ += "keyboard shown\n";
    return screen;
}

}  // namespace uikithost
