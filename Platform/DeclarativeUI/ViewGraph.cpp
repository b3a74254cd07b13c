#include "Platform/DeclarativeUI/ViewGraph.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/DeclarativeUI/ViewDescriptionInternal.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIKitLog.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace declarativeui {

using detail::ModifierKind;
using detail::ViewDescription;

namespace {

constexpr int maximumUpdateRounds = 8;
constexpr CGFloat defaultStackSpacing = 8;
constexpr CGFloat toggleSwitchWidth = 51;
constexpr CGFloat toggleSwitchHeight = 31;

uikit::UIFontPtr defaultViewFont() { return uikit::UIFont::systemFontOfSize(17); }

}  // namespace

// ---- dynamic properties ----

void detail::ObservationStorage::observe(const std::shared_ptr<combine::ObservableObject>& object,
                                         std::function<void()> invalidate) {
    if (object.get() == observed_) return;
    observed_ = object.get();
    subscription_ = combine::AnyCancellable();
    if (!object) return;
    subscription_ = combine::AnyPublisher<combine::Void, combine::Never>(object->objectWillChange())
                        .sink([invalidate = std::move(invalidate)](combine::Void) { invalidate(); });
}

detail::ObservationStorage& detail::observationSlot(AttachContext& context, std::size_t index) {
    auto& slot = context.storageSlot(index);
    if (!slot) slot = std::make_shared<ObservationStorage>();
    auto* storage = dynamic_cast<ObservationStorage*>(slot.get());
    if (!storage) dynamicPropertyTypeMismatch(index);
    return *storage;
}

// ---- nodes ----

ViewKind ViewNode::kind() const { return description_->kind; }

std::string ViewNode::text() const {
    if (description_->kind == ViewKind::textField && description_->textBinding) return description_->textBinding->get();
    return description_->text;
}

std::optional<bool> ViewNode::isOn() const {
    if (!description_->isOn) return std::nullopt;
    return description_->isOn->get();
}

std::vector<ModifierInfo> ViewNode::modifiers() const {
    std::vector<ModifierInfo> infos;
    for (const auto& modifier : description_->modifiers) infos.push_back({modifier.name, modifier.parameters});
    return infos;
}

// ---- evaluation ----

class ViewGraphEvaluation {
public:
    explicit ViewGraphEvaluation(ViewGraph& graph) : graph_(graph) {}

    class NodeAttachContext final : public detail::AttachContext {
    public:
        NodeAttachContext(ViewGraph& graph, const std::shared_ptr<ViewNode>& node) : graph_(graph), node_(node) {}
        std::shared_ptr<detail::DynamicPropertyStorage>& storageSlot(std::size_t index) override {
            if (node_->storage_.size() <= index) node_->storage_.resize(index + 1);
            return node_->storage_[index];
        }
        const EnvironmentValues& environment() const override { return graph_.environment_; }
        std::function<void()> invalidator() override {
            std::weak_ptr<ViewGraph> graph = graph_.weak_from_this();
            std::weak_ptr<ViewNode> node = node_;
            return [graph, node] {
                auto strongGraph = graph.lock();
                if (strongGraph && !node.expired()) strongGraph->invalidate();
            };
        }

    private:
        ViewGraph& graph_;
        std::shared_ptr<ViewNode> node_;
    };

    struct Inherited {
        uikit::UIFontPtr font;
        uikit::UIColor color;
        std::optional<long> lineLimit;
    };

    static ViewNode::Key keyOf(std::size_t slot, const AnyView& view, std::optional<std::string> id) {
        const auto& description = *view.description();
        ViewNode::Key key;
        key.slot = slot;
        key.kind = description.kind;
        key.type = description.custom ? description.custom->type() : std::type_index(typeid(void));
        key.id = description.explicitId ? description.explicitId : std::move(id);
        return key;
    }

    void evaluate(const std::shared_ptr<ViewNode>& node, const AnyView& view, Inherited inherited) {
        node->description_ = view.description();
        const auto& description = *node->description_;
        // The modifier nearest the view wins, so the first one in order.
        bool fontSet = false, colorSet = false, lineLimitSet = false;
        bool bold = false;
        for (const auto& modifier : description.modifiers) {
            if (modifier.kind == ModifierKind::font && !fontSet) {
                inherited.font = modifier.font ? modifier.font : defaultViewFont();
                fontSet = true;
            } else if (modifier.kind == ModifierKind::foregroundColor && !colorSet) {
                inherited.color = *modifier.color;
                colorSet = true;
            } else if (modifier.kind == ModifierKind::lineLimit && !lineLimitSet) {
                inherited.lineLimit = modifier.lines;
                lineLimitSet = true;
            } else if (modifier.kind == ModifierKind::bold) {
                bold = true;
            }
        }
        if (bold && inherited.font) {
            if (auto boldFont = uikit::UIFont::systemFontOfSize(inherited.font->pointSize(), uikit::UIFontWeight::bold))
                inherited.font = boldFont;
        }
        node->font_ = inherited.font;
        node->color_ = inherited.color;
        node->lineLimit_ = inherited.lineLimit;
        collectChanges(*node);
        if (!node->appeared_) {
            node->appeared_ = true;
            for (const auto& modifier : description.modifiers)
                if (modifier.kind == ModifierKind::onAppear && modifier.action) pending_.push_back(modifier.action);
        }

        std::vector<std::pair<ViewNode::Key, AnyView>> wanted;
        if (description.kind == ViewKind::geometryReader && description.geometryContent) {
            AnyView content = description.geometryContent(node->geometry_);
            wanted.emplace_back(keyOf(0, content, std::nullopt), std::move(content));
        } else if (description.custom) {
            NodeAttachContext context(graph_, node);
            ++graph_.bodyEvaluations_;
            AnyView body = description.custom->evaluate(context);
            wanted.emplace_back(keyOf(0, body, std::nullopt), std::move(body));
        } else {
            for (std::size_t slot = 0; slot < description.children.size(); ++slot) {
                std::optional<std::string> id;
                if (description.isForEach) id = description.childIds[slot];
                wanted.emplace_back(keyOf(slot, description.children[slot], id), description.children[slot]);
            }
        }

        std::vector<std::shared_ptr<ViewNode>> old = std::move(node->children_);
        node->children_.clear();
        for (auto& [key, child] : wanted) {
            std::shared_ptr<ViewNode> match;
            for (auto& candidate : old) {
                if (candidate && candidate->key_ == key) {
                    match = std::move(candidate);
                    break;
                }
            }
            if (!match) {
                match = std::make_shared<ViewNode>();
                match->key_ = key;
                match->parent_ = node;
            }
            node->children_.push_back(match);
            evaluate(match, child, inherited);
        }
        // Unmatched old children go now, and their state with them.
    }

    void collectChanges(ViewNode& node) {
        std::vector<std::shared_ptr<const detail::ChangeValueCore>> current;
        for (const auto& modifier : node.description_->modifiers)
            if (modifier.kind == ModifierKind::onChange) current.push_back(modifier.change);
        for (std::size_t i = 0; i < current.size() && i < node.changeValues_.size(); ++i) {
            if (!current[i]->equals(*node.changeValues_[i])) {
                auto change = current[i];
                pending_.push_back([change] { change->fire(); });
            }
        }
        node.changeValues_ = std::move(current);
    }

    std::vector<std::function<void()>> takePending() { return std::move(pending_); }

private:
    ViewGraph& graph_;
    std::vector<std::function<void()>> pending_;
};

// ---- layout ----

class ViewGraphLayout {
public:
    static CGSize size(const ViewNode& node, ProposedViewSize proposal) {
        return sizeWithModifiers(node, node.description_->modifiers.size(), proposal);
    }
    static void place(ViewNode& node, CGRect rect) {
        node.frame_ = rect;
        const auto& modifiers = node.description_->modifiers;
        // Outermost modifier first: each one hands the rectangle of what it wraps inwards.
        for (std::size_t k = modifiers.size(); k > 0; --k) {
            const auto& modifier = modifiers[k - 1];
            if (modifier.kind == ModifierKind::padding) {
                rect =
                    CGRect(rect.origin.x + modifier.insets.leading, rect.origin.y + modifier.insets.top,
                           std::max<CGFloat>(0, rect.size.width - modifier.insets.leading - modifier.insets.trailing),
                           std::max<CGFloat>(0, rect.size.height - modifier.insets.top - modifier.insets.bottom));
            } else if (modifier.kind == ModifierKind::frame) {
                CGSize inner = sizeWithModifiers(node, k - 1, {rect.size.width, rect.size.height});
                rect =
                    CGRect(aligned(rect.origin.x, rect.size.width, inner.width, horizontalFraction(modifier.alignment)),
                           aligned(rect.origin.y, rect.size.height, inner.height, verticalFraction(modifier.alignment)),
                           inner.width, inner.height);
            } else if (modifier.kind == ModifierKind::offset) {
                rect.origin.x += modifier.offset.x;
                rect.origin.y += modifier.offset.y;
            }
        }
        placeContent(node, rect);
    }

    /// Groups without modifiers hand their children to the enclosing stack.
    static std::vector<ViewNode*> flattenedChildren(const ViewNode& node) {
        std::vector<ViewNode*> out;
        for (const auto& child : node.children_) {
            if (child->kind() == ViewKind::group && child->description_->modifiers.empty()) {
                auto inner = flattenedChildren(*child);
                out.insert(out.end(), inner.begin(), inner.end());
            } else {
                out.push_back(child.get());
            }
        }
        return out;
    }

private:
    static CGFloat horizontalFraction(Alignment alignment) {
        return alignment.horizontal == HorizontalAlignment::leading    ? 0
               : alignment.horizontal == HorizontalAlignment::trailing ? 1
                                                                       : 0.5;
    }
    static CGFloat verticalFraction(Alignment alignment) {
        return alignment.vertical == VerticalAlignment::top      ? 0
               : alignment.vertical == VerticalAlignment::bottom ? 1
                                                                 : 0.5;
    }
    static CGFloat aligned(CGFloat origin, CGFloat outer, CGFloat inner, CGFloat fraction) {
        return origin + (outer - inner) * fraction;
    }
    static CGFloat clampedFrameLength(std::optional<CGFloat> proposal, CGFloat child, std::optional<CGFloat> minimum,
                                      std::optional<CGFloat> maximum) {
        if (!minimum && !maximum) return child;
        CGFloat high = maximum.value_or(std::max(child, minimum.value_or(0)));
        CGFloat low = std::min(minimum.value_or(std::min(child, high)), high);
        return std::clamp(proposal.value_or(child), low, high);
    }

    static CGSize sizeWithModifiers(const ViewNode& node, std::size_t count, ProposedViewSize proposal) {
        if (count == 0) return contentSize(node, proposal);
        const auto& modifier = node.description_->modifiers[count - 1];
        switch (modifier.kind) {
            case ModifierKind::padding: {
                const auto& in = modifier.insets;
                ProposedViewSize inner = proposal;
                if (inner.width) inner.width = std::max<CGFloat>(0, *inner.width - in.leading - in.trailing);
                if (inner.height) inner.height = std::max<CGFloat>(0, *inner.height - in.top - in.bottom);
                CGSize size = sizeWithModifiers(node, count - 1, inner);
                return {size.width + in.leading + in.trailing, size.height + in.top + in.bottom};
            }
            case ModifierKind::frame: {
                ProposedViewSize inner = proposal;
                if (modifier.minWidth && modifier.minWidth == modifier.maxWidth)
                    inner.width = modifier.minWidth;
                else if (inner.width)
                    inner.width = clampedFrameLength(inner.width, *inner.width, modifier.minWidth, modifier.maxWidth);
                if (modifier.minHeight && modifier.minHeight == modifier.maxHeight)
                    inner.height = modifier.minHeight;
                else if (inner.height)
                    inner.height =
                        clampedFrameLength(inner.height, *inner.height, modifier.minHeight, modifier.maxHeight);
                CGSize child = sizeWithModifiers(node, count - 1, inner);
                return {clampedFrameLength(proposal.width, child.width, modifier.minWidth, modifier.maxWidth),
                        clampedFrameLength(proposal.height, child.height, modifier.minHeight, modifier.maxHeight)};
            }
            default:
                return sizeWithModifiers(node, count - 1, proposal);
        }
    }

    static CGSize measuredText(const ViewNode& node, const std::string& text, ProposedViewSize proposal) {
        coretext::CTLayoutOptions options;
        options.maxWidth = proposal.width.value_or(0);
        options.numberOfLines = node.lineLimit_.value_or(0);
        options.lineBreakMode = coretext::CTLineBreakMode::byTruncatingTail;
        if (options.numberOfLines == 0) options.lineBreakMode = coretext::CTLineBreakMode::byWordWrapping;
        auto font = node.font_ ? node.font_ : defaultViewFont();
        return coretext::TextMeasurer::current()->layout(text, font->ctFont(), options).fittingSize();
    }

    static CGSize contentSize(const ViewNode& node, ProposedViewSize proposal) {
        const auto& description = *node.description_;
        auto font = node.font_ ? node.font_ : defaultViewFont();
        switch (description.kind) {
            case ViewKind::empty:
                return {};
            case ViewKind::text:
                return measuredText(node, description.text, proposal);
            case ViewKind::image: {
                CGFloat side = std::ceil(font->lineHeight());
                return {proposal.width && *proposal.width < side ? *proposal.width : side, side};
            }
            case ViewKind::spacer: {
                CGFloat minimum = description.spacing.value_or(0);
                return {std::max(minimum, proposal.width.value_or(0)), std::max(minimum, proposal.height.value_or(0))};
            }
            case ViewKind::color:
            case ViewKind::geometryReader:
                return {proposal.width.value_or(10), proposal.height.value_or(10)};
            case ViewKind::scrollView: {
                CGSize content =
                    node.children_.empty() ? CGSize{} : size(*node.children_[0], scrollContentProposal(node, proposal));
                return {proposal.width.value_or(content.width), proposal.height.value_or(content.height)};
            }
            case ViewKind::textField: {
                CGFloat width = proposal.width.value_or(measuredText(node, node.text(), {}).width);
                return {width, std::ceil(font->lineHeight())};
            }
            case ViewKind::toggle: {
                ProposedViewSize labelProposal = proposal;
                if (labelProposal.width)
                    labelProposal.width =
                        std::max<CGFloat>(0, *labelProposal.width - toggleSwitchWidth - defaultStackSpacing);
                CGSize label = node.children_.empty() ? CGSize{} : size(*node.children_[0], labelProposal);
                return {proposal.width.value_or(label.width + defaultStackSpacing + toggleSwitchWidth),
                        std::max(label.height, toggleSwitchHeight)};
            }
            case ViewKind::vstack:
            case ViewKind::hstack: {
                bool vertical = description.kind == ViewKind::vstack;
                auto children = flattenedChildren(node);
                auto sizes = stackSizes(node, proposal, vertical);
                CGFloat major = 0, cross = 0;
                for (std::size_t i = 0; i < sizes.size(); ++i) {
                    major += vertical ? sizes[i].height : sizes[i].width;
                    cross = std::max(cross, vertical ? sizes[i].width : sizes[i].height);
                }
                major += spacingOf(description) * static_cast<CGFloat>(children.empty() ? 0 : children.size() - 1);
                return vertical ? CGSize{cross, major} : CGSize{major, cross};
            }
            default: {
                // Custom views, buttons, Z stacks and groups: as big as their biggest child.
                CGSize result;
                for (auto* child : flattenedChildren(node)) {
                    CGSize s = size(*child, proposal);
                    result = {std::max(result.width, s.width), std::max(result.height, s.height)};
                }
                return result;
            }
        }
    }

    static CGFloat spacingOf(const ViewDescription& description) {
        return description.spacing.value_or(defaultStackSpacing);
    }

    // Fixed children are offered an even share of what is left, in order;
    // spacers then share the rest.
    static std::vector<CGSize> stackSizes(const ViewNode& node, ProposedViewSize proposal, bool vertical) {
        auto children = flattenedChildren(node);
        std::vector<CGSize> sizes(children.size());
        std::optional<CGFloat> available = vertical ? proposal.height : proposal.width;
        std::optional<CGFloat> cross = vertical ? proposal.width : proposal.height;
        CGFloat spacing =
            spacingOf(*node.description_) * static_cast<CGFloat>(children.empty() ? 0 : children.size() - 1);
        // A plain value and a flag: GCC's -O2 flow analysis misreads an optional here.
        const bool bounded = available.has_value();
        CGFloat remaining = bounded ? *available - spacing : 0;
        std::size_t spacers = 0, fixedLeft = 0;
        for (auto* child : children) {
            if (child->kind() == ViewKind::spacer) {
                ++spacers;
                remaining -= child->description_->spacing.value_or(0);
            } else {
                ++fixedLeft;
            }
        }
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i]->kind() == ViewKind::spacer) continue;
            std::optional<CGFloat> share;
            if (bounded) share = std::max<CGFloat>(0, remaining / static_cast<CGFloat>(fixedLeft));
            ProposedViewSize offer = vertical ? ProposedViewSize{cross, share} : ProposedViewSize{share, cross};
            sizes[i] = size(*children[i], offer);
            remaining -= vertical ? sizes[i].height : sizes[i].width;
            --fixedLeft;
        }
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i]->kind() != ViewKind::spacer) continue;
            CGFloat minimum = children[i]->description_->spacing.value_or(0);
            CGFloat length = minimum;
            if (bounded) length += std::max<CGFloat>(0, remaining / static_cast<CGFloat>(spacers));
            sizes[i] = vertical ? CGSize{0, length} : CGSize{length, 0};
        }
        return sizes;
    }

    static ProposedViewSize scrollContentProposal(const ViewNode& node, ProposedViewSize proposal) {
        if (node.description_->axis == Axis::vertical)
            proposal.height = std::nullopt;
        else
            proposal.width = std::nullopt;
        return proposal;
    }

    static void placeContent(ViewNode& node, CGRect rect) {
        const auto& description = *node.description_;
        if (description.kind == ViewKind::scrollView) {
            if (node.children_.empty()) return;
            CGSize content = size(*node.children_[0], scrollContentProposal(node, {rect.size.width, rect.size.height}));
            node.scrollContentSize_ = content;
            // The content keeps its offset only as far as it reaches.
            node.scrollOffset_.x =
                std::clamp<CGFloat>(node.scrollOffset_.x, 0, std::max<CGFloat>(0, content.width - rect.size.width));
            node.scrollOffset_.y =
                std::clamp<CGFloat>(node.scrollOffset_.y, 0, std::max<CGFloat>(0, content.height - rect.size.height));
            place(*node.children_[0], CGRect(rect.origin.x - node.scrollOffset_.x, rect.origin.y - node.scrollOffset_.y,
                                             content.width, content.height));
            return;
        }
        if (description.kind == ViewKind::geometryReader) {
            for (const auto& child : node.children_) {
                CGSize s = size(*child, {rect.size.width, rect.size.height});
                place(*child, CGRect(rect.origin, s));
            }
            return;
        }
        auto children = flattenedChildren(node);
        if (description.kind == ViewKind::vstack || description.kind == ViewKind::hstack) {
            bool vertical = description.kind == ViewKind::vstack;
            auto sizes = stackSizes(node, {rect.size.width, rect.size.height}, vertical);
            CGFloat cursor = vertical ? rect.origin.y : rect.origin.x;
            for (std::size_t i = 0; i < children.size(); ++i) {
                CGSize s = sizes[i];
                CGRect childRect;
                if (vertical) {
                    CGFloat fraction =
                        horizontalFraction({description.alignment.horizontal, VerticalAlignment::center});
                    childRect =
                        CGRect(aligned(rect.origin.x, rect.size.width, s.width, fraction), cursor, s.width, s.height);
                    cursor += s.height + spacingOf(description);
                } else {
                    CGFloat fraction = verticalFraction({HorizontalAlignment::center, description.alignment.vertical});
                    childRect =
                        CGRect(cursor, aligned(rect.origin.y, rect.size.height, s.height, fraction), s.width, s.height);
                    cursor += s.width + spacingOf(description);
                }
                placeFlattened(*children[i], childRect);
            }
            return;
        }
        if (description.kind == ViewKind::toggle) {
            if (node.children_.empty()) return;
            CGSize label = size(
                *node.children_[0],
                {std::max<CGFloat>(0, rect.size.width - toggleSwitchWidth - defaultStackSpacing), rect.size.height});
            place(*node.children_[0], CGRect(rect.origin.x, aligned(rect.origin.y, rect.size.height, label.height, 0.5),
                                             label.width, label.height));
            return;
        }
        for (auto* child : children) {
            CGSize s = size(*child, {rect.size.width, rect.size.height});
            placeFlattened(
                *child,
                CGRect(aligned(rect.origin.x, rect.size.width, s.width, horizontalFraction(description.alignment)),
                       aligned(rect.origin.y, rect.size.height, s.height, verticalFraction(description.alignment)),
                       s.width, s.height));
        }
    }

    // A child reached through flattened groups: the groups take its frame too.
    static void placeFlattened(ViewNode& child, CGRect rect) {
        place(child, rect);
        for (auto parent = child.parent_.lock();
             parent && parent->kind() == ViewKind::group && parent->description_->modifiers.empty();
             parent = parent->parent_.lock()) {
            parent->frame_ = parent->children_.size() == 1 || parent->frame_.size.width == 0 ? rect : parent->frame_;
        }
    }
};

// ---- the graph ----

std::shared_ptr<ViewGraph> ViewGraph::create(AnyView root, CGSize size) {
    foundation::dispatchPreconditionOnMain("ViewGraph::create");
    std::shared_ptr<ViewGraph> graph(new ViewGraph(std::move(root), size));
    graph->updateIfNeeded();
    return graph;
}

ViewGraph::ViewGraph(AnyView root, CGSize size)
    : rootView_(std::move(root)), root_(std::make_shared<ViewNode>()), size_(size) {}

void ViewGraph::setRootView(AnyView root) {
    rootView_ = std::move(root);
    invalidate();
}

void ViewGraph::setEnvironment(EnvironmentValues environment) {
    environment_ = std::move(environment);
    invalidate();
}

void ViewGraph::setSize(CGSize size) {
    size_ = size;
    invalidate();
}

void ViewGraph::invalidate() {
    foundation::dispatchPreconditionOnMain("ViewGraph::invalidate");
    dirty_ = true;
    if (updating_ || scheduled_) return;
    scheduled_ = true;
    uikit::detail::beginUIWork();
    foundation::DispatchQueue::main()->async([weak = weak_from_this()] {
        uikit::detail::endUIWork();
        if (auto graph = weak.lock()) graph->runUpdate();
    });
}

void ViewGraph::runUpdate() {
    scheduled_ = false;
    updateIfNeeded();
}

void ViewGraph::updateIfNeeded() {
    foundation::dispatchPreconditionOnMain("ViewGraph::updateIfNeeded");
    if (!dirty_ || updating_) return;
    updating_ = true;
    int round = 0;
    while (dirty_ && round < maximumUpdateRounds) {
        ++round;
        dirty_ = false;
        ViewGraphEvaluation evaluation(*this);
        auto key = ViewGraphEvaluation::keyOf(0, rootView_, std::nullopt);
        if (!(root_->key_ == key)) {
            root_ = std::make_shared<ViewNode>();
            root_->key_ = key;
        }
        evaluation.evaluate(root_, rootView_, {defaultViewFont(), uikit::UIColor::blackColor(), std::nullopt});
        // The root takes the size it asks for, centred in the graph's bounds.
        const CGSize rootSize = ViewGraphLayout::size(*root_, {size_.width, size_.height});
        ViewGraphLayout::place(*root_, CGRect((size_.width - rootSize.width) / 2, (size_.height - rootSize.height) / 2,
                                              rootSize.width, rootSize.height));
        // Geometry readers see the layout just made; a change evaluates them again.
        if (refreshGeometry(root_, {})) dirty_ = true;
        for (auto& action : evaluation.takePending()) action();
    }
    if (dirty_) uikit::UIKitLogLine("DeclarativeUI: the view graph still changes after 8 update rounds; stopping");
    dirty_ = false;
    updating_ = false;
}

bool ViewGraph::refreshGeometry(const std::shared_ptr<ViewNode>& node,
                                const std::vector<std::pair<std::string, CGRect>>& spaces) {
    auto inner = spaces;
    for (const auto& modifier : node->description_->modifiers)
        if (modifier.kind == ModifierKind::coordinateSpace) inner.emplace_back(modifier.parameters, node->frame_);
    bool changed = false;
    if (node->kind() == ViewKind::geometryReader) {
        GeometryProxy proxy;
        proxy.size = node->frame_.size;
        proxy.global = node->frame_;
        for (const auto& [name, space] : inner) {
            CGRect local = node->frame_;
            local.origin.x -= space.origin.x;
            local.origin.y -= space.origin.y;
            proxy.named.emplace_back(name, local);
        }
        if (!(proxy == node->geometry_)) {
            node->geometry_ = std::move(proxy);
            changed = true;
        }
    }
    for (const auto& child : node->children_) changed = refreshGeometry(child, inner) || changed;
    return changed;
}

CGSize ViewGraph::sizeThatFits(ProposedViewSize proposal) {
    updateIfNeeded();
    return ViewGraphLayout::size(*root_, proposal);
}

namespace {
void collectViewNodesDepthFirst(const std::shared_ptr<ViewNode>& node,
                                const std::function<bool(const std::shared_ptr<ViewNode>&)>& visit) {
    if (!visit(node)) return;
    for (const auto& child : node->children()) collectViewNodesDepthFirst(child, visit);
}
}  // namespace

std::shared_ptr<ViewNode> ViewGraph::findText(std::string_view text) const {
    std::shared_ptr<ViewNode> found;
    collectViewNodesDepthFirst(root_, [&](const std::shared_ptr<ViewNode>& node) {
        if (found) return false;
        if (node->kind() == ViewKind::text && node->text() == text) found = node;
        return !found;
    });
    return found;
}

std::vector<std::shared_ptr<ViewNode>> ViewGraph::findAll(ViewKind kind) const {
    std::vector<std::shared_ptr<ViewNode>> found;
    collectViewNodesDepthFirst(root_, [&](const std::shared_ptr<ViewNode>& node) {
        if (node->kind() == kind) found.push_back(node);
        return true;
    });
    return found;
}

namespace {
const detail::Modifier* firstViewModifierOfKind(
    const std::shared_ptr<ViewNode>& root, ModifierKind kind,
    const std::function<const detail::Modifier*(const ViewNode&, ModifierKind)>& find) {
    const detail::Modifier* found = nullptr;
    collectViewNodesDepthFirst(root, [&](const std::shared_ptr<ViewNode>& node) {
        if (!found) found = find(*node, kind);
        return !found;
    });
    return found;
}
}  // namespace

const detail::Modifier* ViewGraph::findModifier(int kind) const {
    return firstViewModifierOfKind(root_, static_cast<ModifierKind>(kind),
                                   [](const ViewNode& node, ModifierKind wanted) -> const detail::Modifier* {
                                       for (const auto& modifier : node.description_->modifiers)
                                           if (modifier.kind == wanted) return &modifier;
                                       return nullptr;
                                   });
}

std::optional<std::string> ViewGraph::navigationTitle() const {
    auto* modifier = findModifier(static_cast<int>(ModifierKind::navigationTitle));
    if (!modifier) return std::nullopt;
    return modifier->parameters;
}

bool ViewGraph::navigationBarBackButtonHidden() const {
    auto* modifier = findModifier(static_cast<int>(ModifierKind::backButtonHidden));
    return modifier && modifier->flag;
}

std::vector<ToolbarItem> ViewGraph::toolbarItems() const {
    auto* modifier = findModifier(static_cast<int>(ModifierKind::toolbar));
    if (!modifier) return {};
    return modifier->toolbarItems;
}

bool ViewGraph::tap(const std::shared_ptr<ViewNode>& node) {
    foundation::dispatchPreconditionOnMain("ViewGraph::tap");
    for (auto current = node; current; current = current->parent()) {
        const auto& description = *current->description_;
        for (const auto& modifier : description.modifiers) {
            if (modifier.kind == ModifierKind::onTapGesture && modifier.action) {
                auto action = modifier.action;
                action();
                return true;
            }
        }
        if (description.kind == ViewKind::button && description.action) {
            auto action = description.action;
            action();
            return true;
        }
    }
    return false;
}

bool ViewGraph::drag(const std::shared_ptr<ViewNode>& node, CGSize translation) {
    foundation::dispatchPreconditionOnMain("ViewGraph::drag");
    if (!node) return false;
    for (auto current = node; current; current = current->parent()) {
        for (const auto& modifier : current->description_->modifiers) {
            if (modifier.kind != ModifierKind::gesture || !modifier.drag) continue;
            auto gesture = *modifier.drag;
            const CGRect frame = current->frame_;
            DragGestureValue value;
            value.startLocation = {node->frame_.origin.x + node->frame_.size.width / 2 - frame.origin.x,
                                   node->frame_.origin.y + node->frame_.size.height / 2 - frame.origin.y};
            value.time = foundation::Clock::current().uptime();
            // The finger moves in ten steps; a drag shorter than the minimum distance never starts.
            constexpr int dragSteps = 10;
            bool started = false;
            for (int step = 1; step <= dragSteps; ++step) {
                CGFloat fraction = static_cast<CGFloat>(step) / dragSteps;
                value.translation = {translation.width * fraction, translation.height * fraction};
                value.location = {value.startLocation.x + value.translation.width,
                                  value.startLocation.y + value.translation.height};
                value.predictedEndTranslation = translation;
                value.predictedEndLocation = {value.startLocation.x + translation.width,
                                              value.startLocation.y + translation.height};
                if (std::hypot(value.translation.width, value.translation.height) < gesture.minimumDistance && !started)
                    continue;
                started = true;
                if (gesture.onChanged) gesture.onChanged(value);
            }
            if (started && gesture.onEnded) gesture.onEnded(value);
            return started;
        }
        if (current->kind() == ViewKind::scrollView) {
            auto vertical = current->description_->axis == Axis::vertical;
            CGPoint offset = current->scrollOffset_;
            if (vertical)
                offset.y -= translation.height;
            else
                offset.x -= translation.width;
            const CGSize viewport = current->frame_.size;
            const CGSize content = current->scrollContentSize_;
            offset.x = std::clamp<CGFloat>(offset.x, 0, std::max<CGFloat>(0, content.width - viewport.width));
            offset.y = std::clamp<CGFloat>(offset.y, 0, std::max<CGFloat>(0, content.height - viewport.height));
            if (offset == current->scrollOffset_) return true;
            current->scrollOffset_ = offset;
            invalidate();
            return true;
        }
    }
    return false;
}

bool ViewGraph::toggle(const std::shared_ptr<ViewNode>& node) {
    foundation::dispatchPreconditionOnMain("ViewGraph::toggle");
    for (auto current = node; current; current = current->parent()) {
        if (current->description_->isOn) {
            auto binding = *current->description_->isOn;
            binding.set(!binding.get());
            return true;
        }
    }
    return false;
}

bool ViewGraph::type(const std::shared_ptr<ViewNode>& node, std::string_view text) {
    foundation::dispatchPreconditionOnMain("ViewGraph::type");
    if (!node || !node->description_->textBinding) return false;
    auto binding = *node->description_->textBinding;
    binding.set(binding.get() + std::string(text));
    return true;
}

}  // namespace declarativeui
