/*
 * Creates layout constraints, switches them on and off, describes them as text, and parses the
 * visual format language into lists of them. Anchors and the parser both build through
 * constraintWithItem, which only fills in a constraint; it takes effect when setActive hands it to
 * the nearest view that contains both items. Views must therefore be in one hierarchy before
 * activation. Later changes to an active constraint's constant or priority go back to UIView to
 * invalidate layout. Activation and these setters require the main thread.
 */
#include "Platform/UIKit/NSLayoutConstraint.hpp"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/LogDestination.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

namespace {

// Allocated once and never destroyed, so reports can still be added or read during static
// destruction. The list only grows.
std::vector<std::string>& reports() {
    static auto* lines = new std::vector<std::string>();
    return *lines;
}

const char* attributeName(NSLayoutAttribute a) {
    switch (a) {
        case NSLayoutAttribute::left:
            return "left";
        case NSLayoutAttribute::right:
            return "right";
        case NSLayoutAttribute::top:
            return "top";
        case NSLayoutAttribute::bottom:
            return "bottom";
        case NSLayoutAttribute::leading:
            return "leading";
        case NSLayoutAttribute::trailing:
            return "trailing";
        case NSLayoutAttribute::width:
            return "width";
        case NSLayoutAttribute::height:
            return "height";
        case NSLayoutAttribute::centerX:
            return "centerX";
        case NSLayoutAttribute::centerY:
            return "centerY";
        case NSLayoutAttribute::lastBaseline:
            return "lastBaseline";
        case NSLayoutAttribute::firstBaseline:
            return "firstBaseline";
        case NSLayoutAttribute::notAnAttribute:
            return "notAnAttribute";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

// Names an item for messages. A guide is tried before a view, giving for instance
// "UIView.safeArea", while a view with an identifier gives "UILabel(title)". References are weak,
// so an item whose object has gone reads "nil", and a guide without an owner reads "nil.safeArea".
std::string itemName(const NSLayoutItem& item) {
    if (auto guide = item.guide.lock()) {
        auto owner = guide->owningView();
        std::string base = owner ? owner->className() : "nil";
        switch (guide->kind()) {
            case UILayoutGuide::Kind::safeArea:
                return base + ".safeArea";
            case UILayoutGuide::Kind::layoutMargins:
                return base + ".margins";
            case UILayoutGuide::Kind::keyboard:
                return base + ".keyboard";
        }
        return base;
    }
    if (auto view = item.view.lock()) {
        auto id = view->accessibilityIdentifier();
        return id ? view->className() + "(" + *id + ")" : view->className();
    }
    return "nil";
}

// Climbs from the first view and stops at the first one that also contains the second, which makes
// it the nearest. If one side is null the other is returned, so a width set to a constant is held
// by the view itself. Null comes back when both are null or the views share no root.
std::shared_ptr<UIView> nearestCommonAncestor(const std::shared_ptr<UIView>& a, const std::shared_ptr<UIView>& b) {
    if (!a) return b;
    if (!b) return a;
    for (auto v = a; v; v = v->superview()) {
        if (b->isDescendantOfView(*v)) return v;
    }
    return nullptr;
}

}  // namespace

// Returns a copy, so later reports do not show up in a list already taken.
std::vector<std::string> unresolvedConstraintReports() { return reports(); }

namespace detail {
// Records one unusable constraint once, in the list and in the log.
void reportUnresolvedConstraint(const std::string& line) {
    // Repeats are not filtered here; reporting a constraint once is up to the caller.
    reports().push_back(line);
    foundation::writeLogLine(line);
}
}  // namespace detail

// A live guide wins over the view. The result is null when neither reference can be locked.
std::shared_ptr<UIView> NSLayoutItem::owningView() const {
    if (auto g = guide.lock()) return g->owningView();
    return view.lock();
}

bool NSLayoutItem::operator==(const NSLayoutItem& other) const {
    // Compares the objects themselves. An expired reference locks to null and so equals an empty
    // one.
    return view.lock() == other.view.lock() && guide.lock() == other.guide.lock();
}

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(
    NSLayoutItem item1, NSLayoutAttribute attribute1, NSLayoutRelation relation, NSLayoutItem item2,
    NSLayoutAttribute attribute2, CGFloat multiplier, CGFloat constant) {
    auto c = std::make_shared<NSLayoutConstraint>();
    c->first_ = std::move(item1);
    c->firstAttribute_ = attribute1;
    c->relation_ = relation;
    c->second_ = std::move(item2);
    // A null second item forces notAnAttribute whatever the caller passed, so a constant-only
    // constraint never names an attribute of nothing.
    c->secondAttribute_ = c->second_.isNull() ? NSLayoutAttribute::notAnAttribute : attribute2;
    c->multiplier_ = multiplier;
    c->constant_ = constant;
    return c;
}

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(
    const std::shared_ptr<UIView>& item1, NSLayoutAttribute attribute1, NSLayoutRelation relation,
    const std::shared_ptr<UIView>& item2, NSLayoutAttribute attribute2, CGFloat multiplier, CGFloat constant) {
    return constraintWithItem(NSLayoutItem{item1, {}}, attribute1, relation, NSLayoutItem{item2, {}}, attribute2,
                              multiplier, constant);
}

// Constraints are activated one by one. If one raises for lack of a common ancestor, those before
// it stay active and those after it are not reached. Entries must not be null.
void NSLayoutConstraint::activateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    for (const auto& c : constraints) c->setActive(true);
}

void NSLayoutConstraint::deactivateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    for (const auto& c : constraints) c->setActive(false);
}

void NSLayoutConstraint::setConstant(CGFloat constant) {
    foundation::dispatchPreconditionOnMain("NSLayoutConstraint.setConstant");
    // Setting the same value again costs no layout pass. An inactive constraint just stores the
    // new value, which is read once it is activated.
    if (constant_ == constant) return;
    constant_ = constant;
    if (isActive()) UIView::invalidateLayoutForConstraint(*this);
}

// Follows the same path as setConstant: unchanged values are ignored and only an active constraint
// invalidates layout.
void NSLayoutConstraint::setPriority(UILayoutPriority priority) {
    foundation::dispatchPreconditionOnMain("NSLayoutConstraint.setPriority");
    if (priority_ == priority) return;
    priority_ = priority;
    if (isActive()) UIView::invalidateLayoutForConstraint(*this);
}

// Both directions may be repeated: deactivating without a holder and activating when already
// active do nothing. The constraint must be owned by a shared_ptr, as those from
// constraintWithItem are, because shared_from_this hands it to the view.
void NSLayoutConstraint::setActive(bool active) {
    foundation::dispatchPreconditionOnMain("NSLayoutConstraint.setActive");
    if (!active) {
        if (auto h = holder()) h->removeConstraint(shared_from_this());
        return;
    }
    if (isActive()) return;
    // For two siblings this is their superview; for a view and its own superview it is the
    // superview.
    auto holder = nearestCommonAncestor(first_.owningView(), second_.owningView());
    if (!holder) {
        // Raising must leave the function, since the next step uses the holder.
        foundation::NSException::raise(
            "NSGenericException",
            "Unable to activate constraint with anchors " + description() + " because they have no common ancestor.");
    }
    holder->addConstraint(shared_from_this());
}

// Writes the constraint as an equation, leaving out a multiplier of 1, a constant of 0 beside a
// second item, and the required priority. A constant of -8 is negated and printed as " - 8".
// Examples are "UILabel.leading == UIView.leading + 8" and "UIView.width >= 44 @750".
std::string NSLayoutConstraint::description() const {
    std::ostringstream out;
    out << itemName(first_) << "." << attributeName(firstAttribute_) << " "
        << (relation_ == NSLayoutRelation::equal             ? "=="
            : relation_ == NSLayoutRelation::lessThanOrEqual ? "<="
                                                             : ">=")
        << " ";
    if (!second_.isNull()) {
        out << itemName(second_) << "." << attributeName(secondAttribute_);
        if (multiplier_ != 1) out << " * " << multiplier_;
        if (constant_ != 0) out << (constant_ > 0 ? " + " : " - ") << (constant_ > 0 ? constant_ : -constant_);
    } else {
        out << constant_;
    }
    if (priority_ != UILayoutPriorityRequired) out << " @" << priority_;
    return out.str();
}

// ---- anchors ----

namespace {
NSLayoutConstraintPtr anchored(const NSLayoutAnchor& a, NSLayoutRelation relation, const NSLayoutAnchor& b,
                               CGFloat multiplier, CGFloat constant) {
    return NSLayoutConstraint::constraintWithItem(a.item(), a.attribute(), relation, b.item(), b.attribute(),
                                                  multiplier, constant);
}
// The empty second item makes the constant the whole right-hand side.
NSLayoutConstraintPtr constantOf(const NSLayoutAnchor& a, NSLayoutRelation relation, CGFloat constant) {
    return NSLayoutConstraint::constraintWithItem(a.item(), a.attribute(), relation, NSLayoutItem{},
                                                  NSLayoutAttribute::notAnAttribute, 1, constant);
}
}  // namespace

// The constant is added to the other anchor, so keeping a trailing edge 16 inside another takes
// -16. As with the other anchor methods, the result is inactive until the caller activates it.
NSLayoutConstraintPtr NSLayoutAnchor::constraintEqualTo(const NSLayoutAnchor& other, CGFloat constant) const {
    return anchored(*this, NSLayoutRelation::equal, other, 1, constant);
}
NSLayoutConstraintPtr NSLayoutAnchor::constraintGreaterThanOrEqualTo(const NSLayoutAnchor& other,
                                                                     CGFloat constant) const {
    return anchored(*this, NSLayoutRelation::greaterThanOrEqual, other, 1, constant);
}
NSLayoutConstraintPtr NSLayoutAnchor::constraintLessThanOrEqualTo(const NSLayoutAnchor& other, CGFloat constant) const {
    return anchored(*this, NSLayoutRelation::lessThanOrEqual, other, 1, constant);
}
// Constant-only forms belong to dimensions: a size means something by itself, while a position
// needs a second anchor.
NSLayoutConstraintPtr NSLayoutDimension::constraintEqualToConstant(CGFloat constant) const {
    return constantOf(*this, NSLayoutRelation::equal, constant);
}
NSLayoutConstraintPtr NSLayoutDimension::constraintGreaterThanOrEqualToConstant(CGFloat constant) const {
    return constantOf(*this, NSLayoutRelation::greaterThanOrEqual, constant);
}
NSLayoutConstraintPtr NSLayoutDimension::constraintLessThanOrEqualToConstant(CGFloat constant) const {
    return constantOf(*this, NSLayoutRelation::lessThanOrEqual, constant);
}
// The multiplier applies before the constant: 0.5 and 10 against a width of 200 ask for 110.
NSLayoutConstraintPtr NSLayoutDimension::constraintEqualTo(const NSLayoutDimension& other, CGFloat multiplier,
                                                           CGFloat constant) const {
    return anchored(*this, NSLayoutRelation::equal, other, multiplier, constant);
}

// ---- the visual format language ----

namespace {

// One condition from a format, such as ">=8@750". The parser fills in either the constant or the
// view name, and a view name is accepted only inside a view's own parentheses.
struct Predicate {
    NSLayoutRelation relation = NSLayoutRelation::equal;
    std::optional<CGFloat> constant;
    std::string viewName;  // a predicate against another view's size
    UILayoutPriority priority = UILayoutPriorityRequired;
};

// A recursive-descent parser with one cursor, pos_, that all the helpers advance. Helpers skip
// spaces before reading, and those that may find nothing put the cursor back or leave an empty
// result. Constraints pile up in constraints_, so an instance serves one parse. A syntax error
// raises, and the constraints built so far are dropped without having been activated.
class VisualFormatParser {
public:
    VisualFormatParser(const std::string& format, const std::map<std::string, CGFloat>& metrics,
                       const std::map<std::string, std::shared_ptr<UIView>>& views)
        : text_(format), metrics_(metrics), views_(views) {}

    // "|-[a]-[b]|" gives a.leading == superview.leading + 20, then b.leading == a.trailing + 8,
    // then superview.trailing == b.trailing. With "V:" the same steps use top, bottom and height;
    // "H:" is optional.
    std::vector<NSLayoutConstraintPtr> parse() {
        bool vertical = false;
        if (consume("V:")) {
            vertical = true;
        } else {
            consume("H:");
        }
        const auto lead = vertical ? NSLayoutAttribute::top : NSLayoutAttribute::leading;
        const auto trail = vertical ? NSLayoutAttribute::bottom : NSLayoutAttribute::trailing;
        const auto size = vertical ? NSLayoutAttribute::height : NSLayoutAttribute::width;

        bool fromSuperview = consume("|");
        // Empty means that no connection has been read, which differs from a connection of zero.
        // It is used up by the next view or by the closing bar.
        std::optional<std::vector<Predicate>> pending;  // the connection before the next view
        if (fromSuperview) pending = connection(true);
        std::shared_ptr<UIView> previous;
        bool any = false;
        while (peek() == '[') {
            auto view = viewItem(size);
            any = true;
            if (pending) {
                // Each predicate becomes its own constraint, so "-(>=8,<=20)-" bounds a gap from
                // both sides. Without a previous view the connection started at the superview's
                // leading edge.
                for (const auto& p : *pending) {
                    if (previous) {
                        add(view, lead, p.relation, previous, trail, p.constant.value_or(8), p.priority);
                    } else {
                        auto superview = superviewOf(view);
                        add(view, lead, p.relation, superview, lead, p.constant.value_or(20), p.priority);
                    }
                }
            }
            previous = view;
            pending.reset();
            if (peek() == '-' || peek() == '[') {
                // Views written back to back, as in "[a][b]", touch: their gap is exactly zero.
                pending = peek() == '[' ? std::vector<Predicate>{Predicate{NSLayoutRelation::equal, 0.0, "", 1000}}
                                        : connection(false);
            }
            // Putting the superview first keeps the constant and relation as written:
            // "[a]-(>=16)-|" asks for at least 16 between the view and the edge. The closing bar
            // ends the format, so any text after it is rejected below.
            if (consume("|")) {
                if (!pending) pending = std::vector<Predicate>{Predicate{NSLayoutRelation::equal, 0.0, "", 1000}};
                auto superview = superviewOf(view);
                for (const auto& p : *pending) {
                    // superview.trailing (relation) view.trailing + constant
                    add(superview, trail, p.relation, view, trail, p.constant.value_or(20), p.priority);
                }
                pending.reset();
                break;
            }
        }
        if (!any) fail("a view is expected");
        skipSpaces();
        if (pos_ != text_.size()) fail("unexpected text");
        // Catches a format such as "[a]-8-", where the connection parsed but nothing follows it.
        if (pending) fail("a view or \"|\" is expected after the connection");
        return constraints_;
    }

private:
    // The third line of the message pads with pos_ spaces, so the caret sits under the character
    // where reading stopped. This can be just past the offending name. Callers rely on it not
    // returning.
    [[noreturn]] void fail(const std::string& why) const {
        foundation::NSException::raise(
            std::string(foundation::NSInvalidArgumentException),
            "Unable to parse constraint format: " + why + "\n" + text_ + "\n" + std::string(pos_, ' ') + "^");
    }

    void skipSpaces() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    // Looks at the next character that is not a space, without taking it; the end of the text
    // reads as a null character.
    char peek() {
        skipSpaces();
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    // On a mismatch only spaces have been passed, so the caller can try another token. At the end
    // of the text the comparison is still valid and simply fails.
    bool consume(std::string_view token) {
        skipSpaces();
        if (text_.compare(pos_, token.size(), token) == 0) {
            pos_ += token.size();
            return true;
        }
        return false;
    }
    // May return an empty string, which the callers have to check.
    std::string identifier() {
        skipSpaces();
        std::size_t start = pos_;
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }
    std::optional<CGFloat> number() {
        skipSpaces();
        std::size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) {
            ++pos_;
        }
        // A lone minus is not a number. The cursor goes back so that the dash can still be read as
        // part of a connection.
        if (pos_ == start || (pos_ == start + 1 && text_[start] == '-')) {
            pos_ = start;
            return std::nullopt;
        }
        return std::stod(text_.substr(start, pos_ - start));
    }
    // A number or a metric name.
    std::optional<CGFloat> constantOrMetric() {
        // Numbers are tried first, then metrics. An unknown name restores the cursor, which lets
        // predicate read the same name again as a view; a metric therefore wins over a view of the
        // same name.
        if (auto n = number()) return n;
        std::size_t start = pos_;
        auto name = identifier();
        if (auto it = metrics_.find(name); it != metrics_.end()) return it->second;
        pos_ = start;
        return std::nullopt;
    }

    // Reads an optional relation, a value and an optional priority. ">=100@750" gives
    // greaterThanOrEqual, 100 and 750; a plain "100" means equal and required. The priority may be
    // a metric too.
    Predicate predicate(bool allowView) {
        Predicate p;
        if (consume("==")) {
            p.relation = NSLayoutRelation::equal;
        } else if (consume(">=")) {
            p.relation = NSLayoutRelation::greaterThanOrEqual;
        } else if (consume("<=")) {
            p.relation = NSLayoutRelation::lessThanOrEqual;
        }
        if (auto c = constantOrMetric()) {
            p.constant = c;
        } else if (allowView) {
            p.viewName = identifier();
            if (p.viewName.empty() || !views_.count(p.viewName)) fail("a number, a metric or a view name is expected");
        } else {
            fail("a number or a metric is expected");
        }
        if (consume("@")) {
            auto priority = constantOrMetric();
            if (!priority) fail("a priority is expected");
            p.priority = static_cast<UILayoutPriority>(*priority);
        }
        return p;
    }

    // Accepts a parenthesised list with at least one predicate, or one bare number or metric. The
    // bare form takes no relation or priority, so ">=8" needs its parentheses.
    std::vector<Predicate> predicateList(bool allowView) {
        std::vector<Predicate> list;
        if (consume("(")) {
            do {
                list.push_back(predicate(allowView));
            } while (consume(","));
            if (!consume(")")) fail("\")\" is expected");
        } else {
            auto value = constantOrMetric();
            if (!value) fail("a number or a metric is expected");
            list.push_back(Predicate{NSLayoutRelation::equal, value, "", UILayoutPriorityRequired});
        }
        return list;
    }

    // "-" alone is the standard spacing, "-16-" or "-(>=8)-" a predicate list.
    std::vector<Predicate> connection(bool toSuperview) {
        // With no dash the gap is zero, as in "|[a]".
        if (!consume("-")) return {Predicate{NSLayoutRelation::equal, 0.0, "", UILayoutPriorityRequired}};
        skipSpaces();
        // The bracket or bar is only looked at, since the caller still has to read it. Standard
        // spacing is 20 against a superview edge and 8 between views.
        if (peek() == '[' || peek() == '|') {
            bool edge = toSuperview || peek() == '|';
            return {Predicate{NSLayoutRelation::equal, edge ? 20.0 : 8.0, "", UILayoutPriorityRequired}};
        }
        auto list = predicateList(false);
        if (!consume("-")) fail("\"-\" is expected");
        return list;
    }

    // Reads "[name]" or "[name(predicates)]", adds the size constraints at once and returns the
    // view for the caller to connect. The name must map to a view that is not null.
    std::shared_ptr<UIView> viewItem(NSLayoutAttribute size) {
        if (!consume("[")) fail("\"[\" is expected");
        auto name = identifier();
        auto it = views_.find(name);
        if (name.empty() || it == views_.end() || !it->second)
            fail("\"" + name + "\" is not a key in the views dictionary");
        auto view = it->second;
        if (consume("(")) {
            // Steps back over the parenthesis just consumed, because predicateList expects to read
            // it itself.
            --pos_;
            for (const auto& p : predicateList(true)) {
                if (!p.viewName.empty()) {
                    // Matches the same dimension of the other view: "[a(==b)]" gives equal widths,
                    // or equal heights after "V:".
                    add(view, size, p.relation, views_.at(p.viewName), size, 0, p.priority);
                } else {
                    // The constant is present here, because predicate either sets it, sets a view
                    // name or fails.
                    add(view, size, p.relation, nullptr, NSLayoutAttribute::notAnAttribute, *p.constant, p.priority);
                }
            }
        }
        if (!consume("]")) fail("\"]\" is expected");
        return view;
    }

    // Views joined to "|" must already have been added to a superview when the format is parsed.
    std::shared_ptr<UIView> superviewOf(const std::shared_ptr<UIView>& view) {
        auto superview = view->superview();
        if (!superview) fail("the view has no superview, so \"|\" means nothing");
        return superview;
    }

    void add(const std::shared_ptr<UIView>& a, NSLayoutAttribute aa, NSLayoutRelation r,
             const std::shared_ptr<UIView>& b, NSLayoutAttribute ba, CGFloat constant, UILayoutPriority priority) {
        auto c = NSLayoutConstraint::constraintWithItem(a, aa, r, b, ba, 1, constant);
        // The constraint is still inactive, so this invalidates no layout, but setPriority's
        // main-thread requirement makes parsing main-thread work as well.
        c->setPriority(priority);
        constraints_.push_back(c);
    }

    std::string text_;
    std::size_t pos_ = 0;
    // The two maps are held by reference and must outlive the parser; only the format text is
    // copied.
    const std::map<std::string, CGFloat>& metrics_;
    const std::map<std::string, std::shared_ptr<UIView>>& views_;
    std::vector<NSLayoutConstraintPtr> constraints_;
};

}  // namespace

// The unnamed options argument has no effect. The constraints come back inactive, in the order the
// format yields them, and a view's size constraints precede those tying it to its neighbours.
std::vector<std::shared_ptr<NSLayoutConstraint>> NSLayoutConstraint::constraintsWithVisualFormat(
    const std::string& format, unsigned, const std::map<std::string, CGFloat>& metrics,
    const std::map<std::string, std::shared_ptr<UIView>>& views) {
    return VisualFormatParser(format, metrics, views).parse();
}

}  // namespace uikit
