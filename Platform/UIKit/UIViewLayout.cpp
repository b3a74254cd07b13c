// The one-pass constraint resolver and fitting sizes (see UIView.hpp).

#include <algorithm>
#include <map>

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

enum class SourceKind { none, parent, guide, view, self };

// One usable constraint, solved for its target view: target.edge (rel) m × source + c.
struct Equation {
    UIView* target = nullptr;
    Edge edge = Edge::other;
    int axis = horizontal;
    NSLayoutRelation relation = NSLayoutRelation::equal;
    UILayoutPriority priority = UILayoutPriorityRequired;
    SourceKind kind = SourceKind::none;
    UIView* sourceView = nullptr;
    std::shared_ptr<UILayoutGuide> guide;
    Edge sourceEdge = Edge::other;
    int sourceAxis = horizontal;
    CGFloat multiplier = 1;
    CGFloat constant = 0;
    bool inverted = false;  // written with the target as the second item
    NSLayoutConstraint* constraint = nullptr;
};

struct ResolverState {
    CGRect parentBounds;
    std::map<UIView*, CGRect> frames;
};

CGFloat sourceValue(const Equation& e, const ResolverState& s) {
    switch (e.kind) {
        case SourceKind::none:
            return 0;
        case SourceKind::parent:
            return rectEdgeValue(s.parentBounds, e.sourceEdge, e.sourceAxis);
        case SourceKind::guide: {
            auto owner = e.guide->owningView();
            CGRect frame = e.guide->layoutFrame();
            // The guide's frame follows the bounds being resolved for.
            CGRect b = owner ? owner->bounds() : CGRect{};
            UIEdgeInsets in{frame.minY() - b.minY(), frame.minX() - b.minX(), b.maxY() - frame.maxY(),
                            b.maxX() - frame.maxX()};
            // Edge by edge, not as an inset rectangle: a fitting pass resolves for an empty height, and
            // the guide's edges must keep their insets from it rather than swap places.
            const bool h = e.sourceAxis == horizontal;
            const CGFloat low = (h ? s.parentBounds.minX() + in.left : s.parentBounds.minY() + in.top);
            const CGFloat high = (h ? s.parentBounds.maxX() - in.right : s.parentBounds.maxY() - in.bottom);
            switch (e.sourceEdge) {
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

void reportUnusable(NSLayoutConstraint& c, const std::string& why, bool enabled) {
    if (!enabled) return;
    detail::reportUnresolvedConstraint("Unable to resolve constraint " + c.description() + ": " + why);
    detail::recordUnresolvedConstraint(c, why);
}

}  // namespace

std::vector<std::pair<UIView*, CGRect>> UIView::computeConstraintFrames(CGRect parentBounds, unsigned fittingAxes,
                                                                        CGSize* fittedSize, bool doReport) const {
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
    auto isSubview = [&](UIView* v) { return v && v->superview().get() == this; };

    // Gather and classify: the constraints this view holds, and the children's own.
    std::vector<NSLayoutConstraint*> pool;
    for (const auto& c : constraints_) pool.push_back(c.get());
    // A child's own constraints about its size; the rest are its subviews' business.
    for (auto* child : children) {
        for (const auto& c : child->constraints_) {
            auto first = c->first_.view.lock();
            auto second = c->second_.view.lock();
            if (first.get() == child && c->first_.guide.expired() && c->second_.guide.expired() &&
                (!second || second.get() == child)) {
                pool.push_back(c.get());
            }
        }
    }
    auto shouldReport = [&](NSLayoutConstraint& c) {
        if (!doReport || c.reported_) return false;
        c.reported_ = true;
        return true;
    };
    std::vector<Equation> equations;
    for (auto* c : pool) {
        auto v1 = c->first_.view.lock();
        auto g1 = c->first_.guide.lock();
        auto v2 = c->second_.view.lock();
        auto g2 = c->second_.guide.lock();
        Edge e1 = edgeOf(c->firstAttribute_), e2 = edgeOf(c->secondAttribute_);
        bool constantOnly = !v2 && !g2;
        if (e1 == Edge::other || (!constantOnly && e2 == Edge::other)) {
            if (shouldReport(*c)) reportUnusable(*c, "baselines are not resolved", true);
            continue;
        }
        auto describe = [&](const std::shared_ptr<UIView>& v, const std::shared_ptr<UILayoutGuide>& g, Edge edge,
                            NSLayoutAttribute attribute, Equation& eq) {
            eq.sourceEdge = edge;
            eq.sourceAxis = axisOf(attribute);
            if (g) {
                if (g->owningView().get() != this) return false;
                eq.kind = SourceKind::guide;
                eq.guide = g;
                return true;
            }
            if (!v) {
                eq.kind = SourceKind::none;
                return true;
            }
            if (v.get() == this) {
                eq.kind = SourceKind::parent;
                return true;
            }
            if (isSubview(v.get())) {
                eq.kind = SourceKind::view;
                eq.sourceView = v.get();
                return true;
            }
            return false;
        };
        Equation eq;
        eq.relation = c->relation_;
        eq.priority = c->priority_;
        eq.multiplier = c->multiplier_;
        eq.constant = c->constant_;
        eq.constraint = c;
        bool ok = false;
        if (v1 && isChild(v1.get())) {
            eq.target = v1.get();
            eq.edge = e1;
            eq.axis = axisOf(c->firstAttribute_);
            ok = describe(v2, g2, e2, c->secondAttribute_, eq);
        } else if (v2 && isChild(v2.get())) {
            eq.target = v2.get();
            eq.edge = e2;
            eq.axis = axisOf(c->secondAttribute_);
            eq.inverted = true;
            eq.relation = flippedRelation(c->relation_);
            ok = describe(v1, g1, e1, c->firstAttribute_, eq);
        } else if (!v1 && !g1) {
            ok = false;
        } else if (v1.get() == this || (g1 && g1->owningView().get() == this)) {
            // About this view itself (its own size): its superview resolves it.
            continue;
        }
        if (ok && eq.kind == SourceKind::view && eq.sourceView == eq.target) eq.kind = SourceKind::self;
        bool axisOk = constantOnly || eq.axis == eq.sourceAxis ||
                      (eq.kind == SourceKind::self && eq.edge == Edge::size && eq.sourceEdge == Edge::size &&
                       eq.axis == vertical);
        if (!ok || !axisOk || (eq.kind == SourceKind::self && eq.edge != Edge::size)) {
            if (shouldReport(*c))
                reportUnusable(*c, "the form relates views outside one superview and its subviews", true);
            continue;
        }
        equations.push_back(eq);
    }

    ResolverState state;
    state.parentBounds = parentBounds;
    for (auto* child : children) state.frames[child] = child->frame();
    std::vector<Equation> deferred;

    for (int axis : {horizontal, vertical}) {
        bool fitting = (fittingAxes & (1u << axis)) != 0;
        std::vector<UIView*> pending = children;
        std::vector<UIView*> done;
        auto resolved = [&](UIView* v) { return std::find(done.begin(), done.end(), v) != done.end(); };
        auto dependsOnPending = [&](const Equation& e) {
            return e.kind == SourceKind::view && isChild(e.sourceView) && !resolved(e.sourceView) &&
                   e.sourceView != e.target;
        };
        auto resolveChild = [&](UIView* child, bool ignorePending) {
            std::map<Edge, const Equation*> best;
            std::vector<const Equation*> limits;
            for (const auto& e : equations) {
                if (e.target != child || e.axis != axis) continue;
                if (dependsOnPending(e)) {
                    if (ignorePending) {
                        NSLayoutConstraint& c = *e.constraint;
                        if (doReport && !c.reported_) {
                            c.reported_ = true;
                            reportUnusable(c, "it depends on a view resolved after it (a cycle)", true);
                        }
                    }
                    continue;
                }
                bool parentFarEdge =
                    (e.kind == SourceKind::parent || e.kind == SourceKind::guide) && e.sourceEdge != Edge::min;
                if (fitting && parentFarEdge) {
                    deferred.push_back(e);
                    continue;
                }
                if (e.relation != NSLayoutRelation::equal) {
                    limits.push_back(&e);
                    continue;
                }
                auto& slot = best[e.edge];
                if (!slot || e.priority > slot->priority) slot = &e;
            }
            CGRect frame = state.frames[child];
            CGFloat origin = axis == horizontal ? frame.origin.x : frame.origin.y;
            CGFloat size = axis == horizontal ? frame.size.width : frame.size.height;
            auto get = [&](Edge edge) -> std::optional<std::pair<CGFloat, UILayoutPriority>> {
                auto it = best.find(edge);
                if (it == best.end()) return std::nullopt;
                return std::make_pair(solveEquation(*it->second, state), it->second->priority);
            };
            auto mn = get(Edge::min), mx = get(Edge::max), ct = get(Edge::center), sz = get(Edge::size);
            std::optional<CGFloat> pairSize;
            UILayoutPriority pairPriority = 0;
            if (mn && mx) {
                pairSize = mx->first - mn->first;
                pairPriority = std::min(mn->second, mx->second);
            } else if (mn && ct) {
                pairSize = 2 * (ct->first - mn->first);
                pairPriority = std::min(mn->second, ct->second);
            } else if (mx && ct) {
                pairSize = 2 * (mx->first - ct->first);
                pairPriority = std::min(mx->second, ct->second);
            }
            // Height for width: the vertical pass measures at the width the horizontal one resolved.
            auto intrinsic = axis == horizontal ? child->intrinsicContentSize()
                                                : child->intrinsicContentSizeForWidth(state.frames[child].size.width);
            CGFloat intrinsicValue = axis == horizontal ? intrinsic.width : intrinsic.height;
            if (sz && (!pairSize || sz->second >= pairPriority)) {
                size = sz->first;
            } else if (pairSize) {
                size = *pairSize;
            } else if (intrinsicValue != UIViewNoIntrinsicMetric) {
                size = intrinsicValue;
            } else if (std::any_of(child->subviews_.begin(), child->subviews_.end(),
                                   [](const UIViewPtr& v) { return !v->translatesAutoresizing_; })) {
                // A container sized by its own constrained content.
                if (axis == horizontal) {
                    size = child->systemLayoutSizeFittingSize(UILayoutFittingCompressedSize).width;
                } else {
                    size = child
                               ->systemLayoutSizeFittingSize({state.frames[child].size.width, 0},
                                                             UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel)
                               .height;
                }
            }
            for (const auto* e : limits) {
                if (e->edge != Edge::size) continue;
                CGFloat v = solveEquation(*e, state);
                if (e->relation == NSLayoutRelation::greaterThanOrEqual) size = std::max(size, v);
                if (e->relation == NSLayoutRelation::lessThanOrEqual) size = std::min(size, v);
            }
            size = std::max<CGFloat>(0, size);
            if (mn) {
                origin = mn->first;
            } else if (mx) {
                origin = mx->first - size;
            } else if (ct) {
                origin = ct->first - size / 2;
            }
            for (const auto* e : limits) {
                CGFloat v = solveEquation(*e, state);
                bool atLeast = e->relation == NSLayoutRelation::greaterThanOrEqual;
                if (e->edge == Edge::min && (atLeast ? origin < v : origin > v)) {
                    CGFloat end = origin + size;
                    origin = v;
                    if (mx) size = std::max<CGFloat>(0, end - origin);
                } else if (e->edge == Edge::max && (atLeast ? origin + size < v : origin + size > v)) {
                    if (mn && !sz) {
                        size = std::max<CGFloat>(0, v - origin);
                    } else {
                        origin = v - size;
                    }
                }
            }
            if (axis == horizontal) {
                frame.origin.x = origin;
                frame.size.width = size;
            } else {
                frame.origin.y = origin;
                frame.size.height = size;
            }
            state.frames[child] = frame;
            done.push_back(child);
        };
        // Children in order, each once its sources are resolved; a cycle is broken in order.
        while (!pending.empty()) {
            bool progress = false;
            for (auto it = pending.begin(); it != pending.end();) {
                UIView* child = *it;
                bool blocked = std::any_of(equations.begin(), equations.end(), [&](const Equation& e) {
                    return e.target == child && e.axis == axis && dependsOnPending(e);
                });
                if (blocked) {
                    ++it;
                    continue;
                }
                resolveChild(child, false);
                it = pending.erase(it);
                progress = true;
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
            CGFloat extent = 0;
            bool any = false;
            for (const auto& e : deferred) {
                // A centred view leaves its parent free to be smaller than it (it would overflow both ways
                // alike): only edges give the parent an extent, so content held by centres alone collapses.
                if (e.axis != axis || e.relation != NSLayoutRelation::equal || e.priority < UILayoutPriorityRequired ||
                    e.sourceEdge == Edge::center) {
                    continue;
                }
                CGFloat targetValue = rectEdgeValue(state.frames[e.target], e.edge, axis);
                // The parent's edge the equation implies, from the resolved target.
                CGFloat implied = e.inverted ? e.multiplier * targetValue + e.constant
                                             : (e.multiplier == 0 ? 0 : (targetValue - e.constant) / e.multiplier);
                CGFloat minEdge = axis == horizontal ? parentBounds.minX() : parentBounds.minY();
                CGFloat value = e.sourceEdge == Edge::max ? implied - minEdge : implied;
                if (e.kind == SourceKind::guide) {
                    auto frame = e.guide->layoutFrame();
                    auto b = e.guide->owningView()->bounds();
                    value += axis == horizontal ? (b.maxX() - frame.maxX()) : (b.maxY() - frame.maxY());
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
        computeConstraintFrames(bounds, 1u << horizontal, &fitted, false);
        bounds.size.width = fitted.width;
        computeConstraintFrames(bounds, 1u << vertical, &fitted, false);
        return {bounds.size.width, fitted.height};
    }
    computeConstraintFrames(bounds, fitting, &fitted, false);
    return fitted;
}

}  // namespace uikit
