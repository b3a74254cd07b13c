// The one-pass constraint resolver and fitting sizes (see UIView.hpp).

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "Platform/UIKit/UILayoutGuideInternal.hpp"
#include "Platform/UIKit/UIScreenAuditInternal.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

namespace detail {
void reportUnresolvedConstraint(const std::string& line);
}  // namespace detail

namespace {

enum class Edge { min, max, center, size, other };
constexpr int horizontal = 0;
constexpr int vertical = 1;

int axisOf(NSLayoutAttribute a) {
    switch (a) {
        case NSLayoutAttribute::left:
        case NSLayoutAttribute::right:
        case NSLayoutAttribute::leading:
        case NSLayoutAttribute::trailing:
        case NSLayoutAttribute::width:
        case NSLayoutAttribute::centerX:
            return horizontal;
        default:
            return vertical;
    }
}

Edge edgeOf(NSLayoutAttribute a) {
    switch (a) {
        case NSLayoutAttribute::left:
        case NSLayoutAttribute::leading:
        case NSLayoutAttribute::top:
            return Edge::min;
        case NSLayoutAttribute::right:
        case NSLayoutAttribute::trailing:
        case NSLayoutAttribute::bottom:
            return Edge::max;
        case NSLayoutAttribute::centerX:
        case NSLayoutAttribute::centerY:
            return Edge::center;
        case NSLayoutAttribute::width:
        case NSLayoutAttribute::height:
            return Edge::size;
        default:
            return Edge::other;
    }
}

CGFloat rectEdgeValue(const CGRect& r, Edge e, int axis) {
    bool h = axis == horizontal;
    switch (e) {
        case Edge::min:
            return h ? r.minX() : r.minY();
        case Edge::max:
            return h ? r.maxX() : r.maxY();
        case Edge::center:
            return h ? r.midX() : r.midY();
        case Edge::size:
            return h ? r.width() : r.height();
        case Edge::other:
            break;
    }
    return 0;
}

NSLayoutRelation flippedRelation(NSLayoutRelation r) {
    if (r == NSLayoutRelation::lessThanOrEqual) return NSLayoutRelation::greaterThanOrEqual;
    if (r == NSLayoutRelation::greaterThanOrEqual) return NSLayoutRelation::lessThanOrEqual;
    return r;
}

// What a guide is inset by from its owner's bounds: the owner's margins, safe insets or keyboard, whatever
// height the owner is being resolved for (a fitting pass resolves for an empty one).
UIEdgeInsets guideInsets(const UILayoutGuide& guide) { return detail::layoutGuideInsets(guide); }

// The edge of `rect` inset by `in` along the axis, edge by edge rather than as an inset rectangle,
// so that the edges keep their insets even when the rectangle is too small for them.
CGFloat insetEdgeValue(const CGRect& rect, const UIEdgeInsets& in, Edge edge, int axis) {
    const bool h = axis == horizontal;
    const CGFloat low = h ? rect.minX() + in.left : rect.minY() + in.top;
    const CGFloat high = h ? rect.maxX() - in.right : rect.maxY() - in.bottom;
    switch (edge) {
        case Edge::min:
            return low;
        case Edge::max:
            return high;
        case Edge::center:
            return (low + high) / 2;
        case Edge::size:
            return std::max<CGFloat>(0, high - low);
        case Edge::other:
            break;
    }
    return 0;
}

enum class SourceKind { none, parent, guide, view, self, ancestor };

// One usable constraint, solved for its target view: target.edge (rel) m × source + c.
struct Equation {
    UIView* target = nullptr;
    Edge edge = Edge::other;
    int axis = horizontal;
    NSLayoutRelation relation = NSLayoutRelation::equal;
    UILayoutPriority priority = UILayoutPriorityRequired;
    SourceKind kind = SourceKind::none;
    UIView* sourceView = nullptr;
    std::shared_ptr<UIView> ancestor;  // for SourceKind::ancestor
    std::shared_ptr<UILayoutGuide> guide;
    Edge sourceEdge = Edge::other;
    int sourceAxis = horizontal;
    CGFloat multiplier = 1;
    CGFloat constant = 0;
    bool inverted = false;  // written with the target as the second item
    NSLayoutConstraint* constraint = nullptr;
};

bool isAncestorOf(const UIView& maybeAncestor, const UIView& view) {
    for (auto v = view.superview(); v; v = v->superview()) {
        if (v.get() == &maybeAncestor) return true;
    }
    return false;
}

bool laidOutByConstraints(const UIView& v) { return !v.translatesAutoresizingMaskIntoConstraints(); }

// Describes `c` as an equation for a constrained subview of `parent`; without one, says why in `why`.
std::optional<Equation> classify(NSLayoutConstraint& c, const UIView& parent, std::string* why) {
    auto v1 = c.firstItem().view.lock();
    auto g1 = c.firstItem().guide.lock();
    auto v2 = c.secondItem().view.lock();
    auto g2 = c.secondItem().guide.lock();
    const Edge e1 = edgeOf(c.firstAttribute()), e2 = edgeOf(c.secondAttribute());
    const bool constantOnly = !v2 && !g2;
    auto fail = [&](const char* reason) -> std::optional<Equation> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (e1 == Edge::other || (!constantOnly && e2 == Edge::other)) return fail("baselines are not resolved");
    auto isTarget = [&](const std::shared_ptr<UIView>& v) {
        return v && laidOutByConstraints(*v) && v->superview().get() == &parent;
    };
    Equation eq;
    eq.relation = c.relation();
    eq.priority = c.priority();
    eq.multiplier = c.multiplier();
    eq.constant = c.constant();
    eq.constraint = &c;
    std::shared_ptr<UIView> sv;
    std::shared_ptr<UILayoutGuide> sg;
    NSLayoutAttribute sourceAttribute = NSLayoutAttribute::notAnAttribute;
    if (isTarget(v1)) {
        eq.target = v1.get();
        eq.edge = e1;
        eq.axis = axisOf(c.firstAttribute());
        sv = v2;
        sg = g2;
        sourceAttribute = c.secondAttribute();
    } else if (isTarget(v2)) {
        eq.target = v2.get();
        eq.edge = e2;
        eq.axis = axisOf(c.secondAttribute());
        eq.inverted = true;
        eq.relation = flippedRelation(c.relation());
        sv = v1;
        sg = g1;
        sourceAttribute = c.firstAttribute();
    } else {
        return fail("none of its views is laid out by constraints in this superview");
    }
    eq.sourceEdge = eq.inverted ? e1 : e2;
    eq.sourceAxis = axisOf(sourceAttribute);
    if (sg) {
        auto owner = sg->owningView();
        eq.guide = sg;
        if (owner.get() == &parent) {
            eq.kind = SourceKind::guide;
        } else if (owner && isAncestorOf(*owner, parent)) {
            eq.kind = SourceKind::ancestor;
            eq.ancestor = owner;
        } else {
            return fail("the views are in different containers");
        }
    } else if (!sv) {
        eq.kind = SourceKind::none;
    } else if (sv.get() == &parent) {
        eq.kind = SourceKind::parent;
    } else if (sv.get() == eq.target) {
        eq.kind = SourceKind::self;
        eq.sourceView = sv.get();
    } else if (sv->superview().get() == &parent) {
        eq.kind = SourceKind::view;
        eq.sourceView = sv.get();
    } else if (isAncestorOf(*sv, parent)) {
        eq.kind = SourceKind::ancestor;
        eq.ancestor = sv;
    } else {
        return fail("the views are in different containers");
    }
    if (constantOnly || eq.axis == eq.sourceAxis) {
        if (eq.kind == SourceKind::self && (eq.edge != Edge::size || eq.sourceEdge != Edge::size)) {
            return fail("it ties a view's position to its own edges");
        }
        return eq;
    }
    if (eq.kind == SourceKind::self && eq.edge == Edge::size && eq.sourceEdge == Edge::size) {
        // Widths are resolved before heights: a height may follow the view's width, not the reverse.
        if (eq.axis == vertical) return eq;
        return fail("a width from the view's own height is not resolved (widths are resolved first)");
    }
    return fail("it relates the horizontal and the vertical axis");
}

// The view `c` places and the reason it cannot be used there; empty when the resolver uses it.
std::string unusableReason(NSLayoutConstraint& c) {
    std::string why;
    std::string first;
    for (const auto* item : {&c.firstItem(), &c.secondItem()}) {
        auto v = item->view.lock();
        if (!v || !laidOutByConstraints(*v)) continue;
        auto parent = v->superview();
        if (!parent) continue;
        if (classify(c, *parent, &why)) return {};
        if (first.empty()) first = why;
    }
    // Views that translate their autoresizing masks are placed by their frames, which such a
    // constraint can only restate or contradict, as on the platform; it is no resolver's to use.
    return first;
}

void reportUnusable(NSLayoutConstraint& c, const std::string& why) {
    detail::reportUnresolvedConstraint("Unable to resolve constraint " + c.description() + ": " + why);
    detail::recordUnresolvedConstraint(c, why);
}

struct ResolverState {
    const UIView* parent = nullptr;
    CGRect parentBounds;
    std::map<UIView*, CGRect> frames;
};

CGFloat sourceValue(const Equation& e, const ResolverState& s) {
    switch (e.kind) {
        case SourceKind::none:
            return 0;
        case SourceKind::parent:
            return rectEdgeValue(s.parentBounds, e.sourceEdge, e.sourceAxis);
        case SourceKind::guide:
            return insetEdgeValue(s.parentBounds, guideInsets(*e.guide), e.sourceEdge, e.sourceAxis);
        case SourceKind::ancestor: {
            // The ancestor's rectangle (or its guide's) in the coordinates of the view resolving.
            CGRect r = e.ancestor->bounds();
            if (s.parent) r = s.parent->convertRectFromView(r, e.ancestor);
            if (e.guide) return insetEdgeValue(r, guideInsets(*e.guide), e.sourceEdge, e.sourceAxis);
            return rectEdgeValue(r, e.sourceEdge, e.sourceAxis);
        }
        case SourceKind::view:
        case SourceKind::self: {
            auto it = s.frames.find(e.sourceView);
            return rectEdgeValue(it != s.frames.end() ? it->second : e.sourceView->frame(), e.sourceEdge, e.sourceAxis);
        }
    }
    return 0;
}

CGFloat solveEquation(const Equation& e, const ResolverState& s) {
    CGFloat x = sourceValue(e, s);
    if (!e.inverted) return e.multiplier * x + e.constant;
    return e.multiplier == 0 ? 0 : (x - e.constant) / e.multiplier;
}

// ---- one view along one axis: origin o and size s ----

// a·o + b·s
struct Linear {
    CGFloat a = 0, b = 0;
    CGFloat at(CGFloat o, CGFloat s) const { return a * o + b * s; }
};

Linear linearOf(Edge e) {
    switch (e) {
        case Edge::min:
            return {1, 0};
        case Edge::max:
            return {1, 1};
        case Edge::center:
            return {1, 0.5};
        case Edge::size:
        case Edge::other:
            break;
    }
    return {0, 1};
}

struct Requirement {
    Linear f;
    NSLayoutRelation relation = NSLayoutRelation::equal;
    CGFloat value = 0;
    UILayoutPriority priority = UILayoutPriorityRequired;
};

// Takes the requirements of one view, strongest first: each is met as far as the stronger ones
// allow, so a weaker one never moves an edge a stronger one holds, and one it cannot meet is
// brought as close as they let it.
class EdgeSolver {
public:
    void add(const Requirement& r) {
        auto [lo, hi] = range(r.f);
        if (hi - lo < epsilon) return;  // already decided by stronger requirements
        switch (r.relation) {
            case NSLayoutRelation::equal:
                equalities_.push_back({r.f, std::clamp(r.value, lo, hi)});
                break;
            case NSLayoutRelation::greaterThanOrEqual:
                if (hi < r.value) {
                    equalities_.push_back({r.f, hi});
                } else if (lo < r.value) {
                    limits_.push_back({{-r.f.a, -r.f.b}, -r.value});
                }
                break;
            case NSLayoutRelation::lessThanOrEqual:
                if (lo > r.value) {
                    equalities_.push_back({r.f, lo});
                } else if (hi > r.value) {
                    limits_.push_back({r.f, r.value});
                }
                break;
        }
    }

    // The origin and size, keeping the current ones where nothing decides them.
    std::pair<CGFloat, CGFloat> solution(CGFloat origin, CGFloat size) {
        add({{0, 1}, NSLayoutRelation::equal, size, 0});
        add({{1, 0}, NSLayoutRelation::equal, origin, 0});
        auto points = vertices();
        if (points.empty()) return {origin, std::max<CGFloat>(0, size)};
        return points.front();
    }

private:
    static constexpr CGFloat bound = 1e6;
    static constexpr CGFloat epsilon = 1e-6;

    struct Line {
        Linear f;
        CGFloat value;
    };

    bool feasible(CGFloat o, CGFloat s) const {
        const CGFloat tolerance = 1e-6 * (1 + std::abs(o) + std::abs(s));
        if (s < -tolerance || s > bound + tolerance || o < -bound - tolerance || o > bound + tolerance) return false;
        for (const auto& e : equalities_) {
            if (std::abs(e.f.at(o, s) - e.value) > tolerance) return false;
        }
        for (const auto& l : limits_) {
            if (l.f.at(o, s) > l.value + tolerance) return false;
        }
        return true;
    }

    // The corners of what the requirements so far allow, within a large box.
    std::vector<std::pair<CGFloat, CGFloat>> vertices() const {
        std::vector<Line> lines = {{{0, 1}, 0}, {{0, 1}, bound}, {{1, 0}, -bound}, {{1, 0}, bound}};
        for (const auto& e : equalities_) lines.push_back(e);
        for (const auto& l : limits_) lines.push_back(l);
        std::vector<std::pair<CGFloat, CGFloat>> points;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (std::size_t j = i + 1; j < lines.size(); ++j) {
                const auto& p = lines[i];
                const auto& q = lines[j];
                CGFloat det = p.f.a * q.f.b - p.f.b * q.f.a;
                if (std::abs(det) < 1e-12) continue;
                CGFloat o = (p.value * q.f.b - p.f.b * q.value) / det;
                CGFloat s = (p.f.a * q.value - p.value * q.f.a) / det;
                if (feasible(o, s)) points.emplace_back(o, s);
            }
        }
        return points;
    }

    std::pair<CGFloat, CGFloat> range(const Linear& f) const {
        auto points = vertices();
        if (points.empty()) return {-bound, bound};
        CGFloat lo = f.at(points[0].first, points[0].second), hi = lo;
        for (const auto& [o, s] : points) {
            lo = std::min(lo, f.at(o, s));
            hi = std::max(hi, f.at(o, s));
        }
        return {lo, hi};
    }

    std::vector<Line> equalities_;
    std::vector<Line> limits_;  // f ≤ value
};

// ---- a chain of views along one axis between two resolved ends ----

// One piece of a chain: a view's size or the gap between two views. Its length is
// scale × x + offset, with x between lo and hi, preferring `preferred`; growing past it costs
// `hugging`, shrinking below it `compression`.
struct ChainPiece {
    CGFloat scale = 1, offset = 0;
    CGFloat lo = 0, hi = 1e9, preferred = 0, x = 0;
    UILayoutPriority hugging = 0, compression = 0;
};

// Shares the length between the pieces: slack goes to the piece that hugs least, overflow comes
// from the one that resists compression least, each within its limits.
void distributeChain(std::vector<ChainPiece>& pieces, CGFloat length) {
    CGFloat total = 0;
    for (auto& p : pieces) {
        p.x = std::clamp(p.preferred, p.lo, p.hi);
        total += p.scale * p.x + p.offset;
    }
    CGFloat delta = length - total;
    std::vector<std::size_t> order(pieces.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const bool grow = delta > 0;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return grow ? pieces[a].hugging < pieces[b].hugging : pieces[a].compression < pieces[b].compression;
    });
    for (auto i : order) {
        if (std::abs(delta) < 1e-9) break;
        auto& p = pieces[i];
        if (p.scale <= 0) continue;
        CGFloat room = grow ? p.hi - p.x : p.x - p.lo;
        CGFloat change = std::min(room, std::abs(delta) / p.scale);
        if (change <= 0) continue;
        p.x += grow ? change : -change;
        delta += grow ? -change * p.scale : change * p.scale;
    }
}

}  // namespace

std::vector<std::pair<UIView*, CGRect>> UIView::computeConstraintFrames(CGRect parentBounds, unsigned fittingAxes,
                                                                        CGSize* fittedSize, bool doReport,
                                                                        UILayoutPriority fittingPriority) const {
    // Nothing dropped silently: each constraint this view holds that no resolver can use is reported
    // once, whether or not this view has subviews laid out by constraints.
    if (doReport) {
        for (const auto& c : constraints_) {
            if (c->reported_) continue;
            auto why = unusableReason(*c);
            if (why.empty()) continue;
            c->reported_ = true;
            reportUnusable(*c, why);
        }
    }
    std::vector<UIView*> children;
    for (const auto& child : subviews_) {
        if (!child->translatesAutoresizing_) children.push_back(child.get());
    }
    std::vector<std::pair<UIView*, CGRect>> result;
    if (children.empty()) {
        if (fittedSize) *fittedSize = {};
        return result;
    }
    auto isChild = [&](UIView* v) { return std::find(children.begin(), children.end(), v) != children.end(); };

    // The constraints that can place the children: this view's, the children's own, and those its
    // ancestors hold about the children (tying them to an ancestor or its guides).
    std::vector<NSLayoutConstraint*> pool;
    std::set<NSLayoutConstraint*> seen;
    auto take = [&](const UIView& holder) {
        for (const auto& c : holder.constraints_) {
            if (seen.insert(c.get()).second) pool.push_back(c.get());
        }
    };
    take(*this);
    for (auto* child : children) take(*child);
    for (auto a = superview(); a; a = a->superview()) take(*a);
    std::vector<Equation> equations;
    for (auto* c : pool) {
        if (auto eq = classify(*c, *this, nullptr)) equations.push_back(std::move(*eq));
    }

    ResolverState state;
    state.parent = this;
    state.parentBounds = parentBounds;
    for (auto* child : children) state.frames[child] = child->frame();
    std::vector<Equation> deferred;
    // A child's content size, kept for this computation: a row tried as a chain and then child by
    // child asks it again, and each ask lays out the child's whole subtree. Nothing in the tree
    // changes while the frames are computed; the vertical size is kept with the width it was for.
    struct ContentSize {
        UIView* child;
        int axis;
        CGFloat width;
        std::optional<CGFloat> size;
    };
    std::vector<ContentSize> contentSizes;

    for (int axis : {horizontal, vertical}) {
        const bool fitting = (fittingAxes & (1u << axis)) != 0;
        std::vector<UIView*> pending = children;
        std::set<UIView*> done;
        auto resolved = [&](UIView* v) { return done.count(v) != 0; };
        auto dependsOnPending = [&](const Equation& e) {
            return e.kind == SourceKind::view && isChild(e.sourceView) && !resolved(e.sourceView) &&
                   e.sourceView != e.target;
        };
        // In fitting, the far edges of this view are open: what is tied to them gives its extent.
        auto isDeferred = [&](const Equation& e) {
            return fitting && (e.kind == SourceKind::parent || e.kind == SourceKind::guide) &&
                   e.sourceEdge != Edge::min;
        };
        std::vector<const Equation*> axisEquations;
        for (const auto& e : equations) {
            if (e.axis != axis) continue;
            if (isDeferred(e)) {
                deferred.push_back(e);
                continue;
            }
            axisEquations.push_back(&e);
        }
        auto setAxis = [&](UIView* child, CGFloat origin, CGFloat size) {
            CGRect& frame = state.frames[child];
            if (axis == horizontal) {
                frame.origin.x = origin;
                frame.size.width = size;
            } else {
                frame.origin.y = origin;
                frame.size.height = size;
            }
            done.insert(child);
        };
        auto intrinsicOf = [&](UIView* child) -> CGFloat {
            // Height for width: the vertical pass measures at the width the horizontal one resolved.
            auto intrinsic = axis == horizontal ? child->intrinsicContentSize()
                                                : child->intrinsicContentSizeForWidth(state.frames[child].size.width);
            return axis == horizontal ? intrinsic.width : intrinsic.height;
        };
        // A container sized by its own constrained content, or nothing.
        auto contentSizeOf = [&](UIView* child) -> std::optional<CGFloat> {
            if (std::none_of(child->subviews_.begin(), child->subviews_.end(),
                             [](const UIViewPtr& v) { return !v->translatesAutoresizing_; })) {
                return std::nullopt;
            }
            const CGFloat width = axis == horizontal ? 0 : state.frames[child].size.width;
            for (const auto& known : contentSizes) {
                if (known.child == child && known.axis == axis && known.width == width) return known.size;
            }
            const CGFloat size =
                axis == horizontal
                    ? child->systemLayoutSizeFittingSize(UILayoutFittingCompressedSize).width
                    : child->systemLayoutSizeFittingSize({width, 0}, UILayoutPriorityRequired,
                                                         UILayoutPriorityFittingSizeLevel)
                          .height;
            contentSizes.push_back({child, axis, width, size});
            return size;
        };

        auto resolveChild = [&](UIView* child, bool ignorePending) {
            std::vector<Requirement> requirements;
            for (const auto* e : axisEquations) {
                if (e->target != child) continue;
                if (dependsOnPending(*e)) {
                    NSLayoutConstraint& c = *e->constraint;
                    if (ignorePending && doReport && !c.reported_) {
                        c.reported_ = true;
                        reportUnusable(c, "it depends on a view resolved after it (a cycle)");
                    }
                    continue;
                }
                CGFloat value = solveEquation(*e, state);
                if (!std::isfinite(value)) continue;
                requirements.push_back({linearOf(e->edge), e->relation, value, e->priority});
            }
            const UILayoutConstraintAxis layoutAxis =
                axis == horizontal ? UILayoutConstraintAxis::horizontal : UILayoutConstraintAxis::vertical;
            CGFloat intrinsic = intrinsicOf(child);
            if (intrinsic != UIViewNoIntrinsicMetric) {
                requirements.push_back(
                    {{0, 1}, NSLayoutRelation::lessThanOrEqual, intrinsic, child->contentHuggingPriority(layoutAxis)});
                requirements.push_back({{0, 1},
                                        NSLayoutRelation::greaterThanOrEqual,
                                        intrinsic,
                                        child->contentCompressionResistancePriority(layoutAxis)});
            } else if (auto content = contentSizeOf(child)) {
                requirements.push_back({{0, 1}, NSLayoutRelation::equal, *content, UILayoutPriorityRequired});
            }
            std::stable_sort(requirements.begin(), requirements.end(),
                             [](const Requirement& a, const Requirement& b) { return a.priority > b.priority; });
            EdgeSolver solver;
            for (const auto& r : requirements) solver.add(r);
            const CGRect& frame = state.frames[child];
            auto [origin, size] = axis == horizontal ? solver.solution(frame.origin.x, frame.size.width)
                                                     : solver.solution(frame.origin.y, frame.size.height);
            setAxis(child, origin, std::max<CGFloat>(0, size));
        };

        // A row of views between two resolved ends, each tied edge to edge to the next: the
        // lengths are shared by hugging and compression resistance. False when `start` heads none.
        auto resolveChain = [&](UIView* start) -> bool {
            auto isPending = [&](UIView* v) { return isChild(v) && !resolved(v); };
            auto isLink = [&](const Equation& e) {
                return e.kind == SourceKind::view && isPending(e.sourceView) && e.sourceView != e.target &&
                       ((e.edge == Edge::min && e.sourceEdge == Edge::max) ||
                        (e.edge == Edge::max && e.sourceEdge == Edge::min));
            };
            auto linkReady = [&](const Equation& e) {
                return e.multiplier == 1 && e.priority >= UILayoutPriorityRequired;
            };
            auto gapPiece = [](NSLayoutRelation relation, CGFloat k) {
                ChainPiece p;
                p.preferred = k;
                p.lo = relation == NSLayoutRelation::lessThanOrEqual ? -1e9 : k;
                p.hi = relation == NSLayoutRelation::greaterThanOrEqual ? 1e9 : k;
                return p;
            };
            // Whatever leads into start's leading edge must be resolved already.
            for (const auto* e : axisEquations) {
                if (e->kind == SourceKind::view && e->sourceView == start && e->sourceEdge == Edge::min &&
                    e->edge == Edge::max && isPending(e->target)) {
                    return false;
                }
            }
            struct Tie {
                UIView* to;
                CGFloat factor, offset;
            };
            std::map<UIView*, Tie> ties;
            std::vector<UIView*> members;
            std::vector<ChainPiece> pieces;  // gap, size, gap, size, …, gap
            CGFloat startValue = 0, endValue = 0;
            UIView* current = start;
            const Equation* incoming = nullptr;  // the link into current's leading edge
            for (;;) {
                if (std::find(members.begin(), members.end(), current) != members.end()) return false;
                members.push_back(current);
                const Equation* lead = nullptr;
                std::vector<const Equation*> trails;
                for (const auto* e : axisEquations) {
                    if (e->target == current) {
                        if (e->edge == Edge::center) return false;
                        if (e->edge == Edge::min) {
                            if (lead || !linkReady(*e)) return false;
                            lead = e;
                        }
                        if (e->edge == Edge::max) {
                            if (!linkReady(*e)) return false;
                            trails.push_back(e);
                        }
                    } else if (e->kind == SourceKind::view && e->sourceView == current && isLink(*e) &&
                               e->edge == Edge::min && e->sourceEdge == Edge::max) {
                        if (!linkReady(*e)) return false;
                        trails.push_back(e);
                    }
                }
                if (current == start) {
                    if (!lead || dependsOnPending(*lead)) return false;
                    startValue = solveEquation(*lead, state);
                    pieces.push_back(gapPiece(lead->relation, 0));
                } else if (lead && lead != incoming) {
                    return false;
                }
                // The piece of current's own length.
                ChainPiece own;
                own.preferred = 0;
                for (const auto* e : axisEquations) {
                    if (e->target != current || e->edge != Edge::size) continue;
                    if (e->kind == SourceKind::view && isPending(e->sourceView) && e->sourceEdge == Edge::size &&
                        e->relation == NSLayoutRelation::equal && e->priority >= UILayoutPriorityRequired &&
                        e->multiplier != 0 && !ties.count(current)) {
                        // The same size as another view of the row, or in proportion to it.
                        ties[current] = e->inverted
                                            ? Tie{e->sourceView, 1 / e->multiplier, -e->constant / e->multiplier}
                                            : Tie{e->sourceView, e->multiplier, e->constant};
                        continue;
                    }
                    if (e->priority < UILayoutPriorityRequired || dependsOnPending(*e) || e->kind == SourceKind::self)
                        return false;
                    CGFloat v = solveEquation(*e, state);
                    if (e->relation != NSLayoutRelation::lessThanOrEqual) own.lo = std::max(own.lo, v);
                    if (e->relation != NSLayoutRelation::greaterThanOrEqual) own.hi = std::min(own.hi, v);
                }
                const UILayoutConstraintAxis layoutAxis =
                    axis == horizontal ? UILayoutConstraintAxis::horizontal : UILayoutConstraintAxis::vertical;
                CGFloat intrinsic = intrinsicOf(current);
                if (intrinsic != UIViewNoIntrinsicMetric) {
                    own.preferred = intrinsic;
                    own.hugging = current->contentHuggingPriority(layoutAxis);
                    own.compression = current->contentCompressionResistancePriority(layoutAxis);
                } else if (auto content = contentSizeOf(current)) {
                    own.preferred = *content;
                    own.hugging = own.compression = UILayoutPriorityRequired;
                } else {
                    own.preferred = own.lo;
                }
                pieces.push_back(own);
                if (trails.size() != 1) return false;
                const Equation* t = trails.front();
                if (t->target == current && !isLink(*t)) {
                    // The far end.
                    if (dependsOnPending(*t) || members.size() < 2) return false;
                    endValue = solveEquation(*t, state);
                    pieces.push_back(gapPiece(flippedRelation(t->relation), 0));
                    break;
                }
                const CGFloat k = t->inverted ? -t->constant : t->constant;
                UIView* next = nullptr;
                if (t->target == current) {
                    // current.max (rel) next.min + k: the gap is next.min − current.max (flipped rel) −k.
                    next = t->sourceView;
                    pieces.push_back(gapPiece(flippedRelation(t->relation), -k));
                } else {
                    // next.min (rel) current.max + k.
                    next = t->target;
                    pieces.push_back(gapPiece(t->relation, k));
                }
                incoming = t;
                current = next;
            }
            // Views of one size share one piece: its length counts once for each, in proportion.
            auto indexOf = [&](UIView* v) -> std::ptrdiff_t {
                auto it = std::find(members.begin(), members.end(), v);
                return it == members.end() ? -1 : it - members.begin();
            };
            std::map<UIView*, Tie> resolvedTies;
            for (const auto& [member, tie] : ties) {
                Tie root = tie;
                for (int depth = 0; ties.count(root.to); ++depth) {
                    if (depth > static_cast<int>(members.size())) return false;
                    const auto& up = ties.at(root.to);
                    root = {up.to, root.factor * up.factor, root.factor * up.offset + root.offset};
                }
                auto memberIndex = indexOf(member), rootIndex = indexOf(root.to);
                if (memberIndex < 0 || rootIndex < 0) return false;
                const auto& own = pieces[std::size_t(2 * memberIndex + 1)];
                const auto& rootPiece = pieces[std::size_t(2 * rootIndex + 1)];
                if (own.hugging > 0 || own.lo > 0 || own.hi < 1e9 || rootPiece.hugging > 0 || rootPiece.lo > 0 ||
                    rootPiece.hi < 1e9) {
                    return false;
                }
                resolvedTies[member] = root;
            }
            for (const auto& [member, tie] : resolvedTies) {
                auto& rootPiece = pieces[std::size_t(2 * indexOf(tie.to) + 1)];
                rootPiece.scale += tie.factor;
                rootPiece.offset += tie.offset;
                auto& own = pieces[std::size_t(2 * indexOf(member) + 1)];
                own.scale = 0;
            }
            distributeChain(pieces, endValue - startValue);
            CGFloat position = startValue;
            for (std::size_t i = 0; i < members.size(); ++i) {
                const auto& gap = pieces[2 * i];
                CGFloat length = pieces[2 * i + 1].x;
                if (auto it = resolvedTies.find(members[i]); it != resolvedTies.end()) {
                    length =
                        it->second.factor * pieces[std::size_t(2 * indexOf(it->second.to) + 1)].x + it->second.offset;
                }
                position += gap.x;
                setAxis(members[i], position, std::max<CGFloat>(0, length));
                position += length;
            }
            pending.erase(std::remove_if(pending.begin(), pending.end(), [&](UIView* v) { return resolved(v); }),
                          pending.end());
            return true;
        };

        // Children in order, each once its sources are resolved; a cycle is broken in order.
        while (!pending.empty()) {
            bool progress = false;
            for (std::size_t i = 0; i < pending.size();) {
                UIView* child = pending[i];
                if (resolveChain(child)) {
                    progress = true;
                    i = 0;
                    continue;
                }
                bool blocked = std::any_of(axisEquations.begin(), axisEquations.end(), [&](const Equation* e) {
                    return e->target == child && dependsOnPending(*e);
                });
                if (!blocked) {
                    resolveChild(child, false);
                    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
                    progress = true;
                    continue;
                }
                ++i;
            }
            if (!progress) {
                resolveChild(pending.front(), true);
                pending.erase(pending.begin());
            }
        }
    }

    if (fittedSize) {
        CGSize fitted = parentBounds.size;
        for (int axis : {horizontal, vertical}) {
            if (!(fittingAxes & (1u << axis))) continue;
            // A centred view leaves its parent free to be smaller than it (it would overflow both ways
            // alike): only edges give the parent an extent, so content held by centres alone collapses.
            auto givesExtent = [&](const Equation& e) {
                return e.axis == axis && e.relation == NSLayoutRelation::equal && e.sourceEdge != Edge::center &&
                       e.priority > fittingPriority;
            };
            // An edge that outweighs the wish to be small holds the parent to its content; of several,
            // the strongest decide (a required edge over one that may give way).
            UILayoutPriority deciding = 0;
            for (const auto& e : deferred) {
                if (givesExtent(e)) deciding = std::max(deciding, e.priority);
            }
            CGFloat extent = 0;
            bool any = false;
            for (const auto& e : deferred) {
                if (!givesExtent(e) || e.priority < deciding) continue;
                CGFloat targetValue = rectEdgeValue(state.frames[e.target], e.edge, axis);
                // The parent's edge the equation implies, from the resolved target.
                CGFloat implied = e.inverted ? e.multiplier * targetValue + e.constant
                                             : (e.multiplier == 0 ? 0 : (targetValue - e.constant) / e.multiplier);
                CGFloat minEdge = axis == horizontal ? parentBounds.minX() : parentBounds.minY();
                CGFloat value = e.sourceEdge == Edge::max ? implied - minEdge : implied;
                if (e.kind == SourceKind::guide) {
                    auto in = guideInsets(*e.guide);
                    if (e.sourceEdge == Edge::max) value += axis == horizontal ? in.right : in.bottom;
                    if (e.sourceEdge == Edge::size)
                        value += axis == horizontal ? in.left + in.right : in.top + in.bottom;
                }
                extent = any ? std::max(extent, value) : value;
                any = true;
            }
            if (!any) {
                auto intrinsic = intrinsicContentSize();
                CGFloat v = axis == horizontal ? intrinsic.width : intrinsic.height;
                extent = v == UIViewNoIntrinsicMetric ? 0 : v;
            }
            if (axis == horizontal) {
                fitted.width = extent;
            } else {
                fitted.height = extent;
            }
        }
        *fittedSize = fitted;
    }
    for (auto* child : children) result.emplace_back(child, state.frames[child]);
    return result;
}

CGSize UIView::systemLayoutSizeFittingSize(CGSize targetSize, UILayoutPriority horizontalFittingPriority,
                                           UILayoutPriority verticalFittingPriority) const {
    unsigned fitting = 0;
    if (horizontalFittingPriority < UILayoutPriorityRequired) fitting |= 1u << horizontal;
    if (verticalFittingPriority < UILayoutPriorityRequired) fitting |= 1u << vertical;
    bool constrained =
        std::any_of(subviews_.begin(), subviews_.end(), [](const UIViewPtr& v) { return !v->translatesAutoresizing_; });
    if (!constrained) {
        auto intrinsic = intrinsicContentSize();
        CGSize size = targetSize;
        if (fitting & 1u) size.width = intrinsic.width == UIViewNoIntrinsicMetric ? targetSize.width : intrinsic.width;
        if (fitting & 2u) {
            if (!(fitting & 1u) && intrinsic.height != UIViewNoIntrinsicMetric) {
                // Content that wraps (a label, a hosted screen) is as high as it needs at the given width;
                // a zero height leaves that dimension open.
                size.height = sizeThatFits({targetSize.width, 0}).height;
            } else {
                size.height = intrinsic.height == UIViewNoIntrinsicMetric ? targetSize.height : intrinsic.height;
            }
        }
        return size;
    }
    CGSize fitted;
    CGRect bounds{0, 0, targetSize.width, targetSize.height};
    if (fitting == 3u) {
        // Both open: first the width the content needs, then the height at that width.
        computeConstraintFrames(bounds, 1u << horizontal, &fitted, false, horizontalFittingPriority);
        bounds.size.width = fitted.width;
        computeConstraintFrames(bounds, 1u << vertical, &fitted, false, verticalFittingPriority);
        return {bounds.size.width, fitted.height};
    }
    computeConstraintFrames(bounds, fitting, &fitted, false,
                            fitting == (1u << horizontal) ? horizontalFittingPriority : verticalFittingPriority);
    return fitted;
}

}  // namespace uikit
