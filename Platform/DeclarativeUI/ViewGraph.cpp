/*
 * Turns a tree of view values into a tree of persistent nodes, lays those nodes out, and answers
 * touches, searches and accessibility queries from them. An update runs in rounds: evaluation
 * matches new descriptions to old nodes by key, layout sizes and places them, then geometry,
 * animations and queued callbacks follow. A callback that writes state marks the graph dirty,
 * which starts another round up to a fixed limit. Nodes carry what must outlive a round, such as
 * property storage, scroll offsets and the last seen change values. The guarded entry points
 * expect the main thread, and frames are in graph coordinates, so queries see the tree as the last
 * update left it.
 */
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

// Bounds the loop in updateIfNeeded, so callbacks that keep changing state cannot hang it. The log
// line there spells the number out as text and has to be changed along with this.
constexpr int maximumUpdateRounds = 8;
// Serves stacks without their own spacing, sections, grid tracks and grid lines, and also the gap
// between a toggle's label and its switch.
constexpr CGFloat defaultStackSpacing = 8;
// Room kept beside a toggle's label. A toggle offered 200 points offers its label 200 - 51 - 8 =
// 141, in measuring and placing alike.
constexpr CGFloat toggleSwitchWidth = 51;
constexpr CGFloat toggleSwitchHeight = 31;
constexpr CGFloat progressSpinnerSide = 20;
constexpr CGFloat progressBarDefaultWidth = 100;
constexpr CGFloat progressBarHeight = 4;
// Taken off both sides, so a row in a list 320 wide offers its content 288.
constexpr CGFloat listRowInset = 16;
constexpr CGFloat listRowVerticalInset = 11;
// The floor applies after the vertical insets: content 20 high gives max(44, 20 + 22) = 44,
// content 30 high gives 52.
constexpr CGFloat listRowMinimumHeight = 44;
// The "as much as you like" length a stack offers to find how far a child stretches.
constexpr CGFloat stackFlexibilityProbe = 1e6;

// The fallback where no font was chosen, and the font a font modifier without a value resets to.
uikit::UIFontPtr defaultViewFont() { return uikit::UIFont::systemFontOfSize(17); }

}  // namespace

// ---- dynamic properties ----

void detail::ObservationStorage::observe(const std::shared_ptr<combine::ObservableObject>& object,
                                         std::function<void()> invalidate) {
    // Objects are compared by address, so evaluating a view again with the same object keeps the
    // running subscription, together with the invalidate function from the first call, and does
    // not subscribe twice.
    if (object.get() == observed_) return;
    observed_ = object.get();
    // The old subscription is replaced before the null check, so moving from an object to null
    // leaves nothing subscribed.
    subscription_ = combine::AnyCancellable();
    if (!object) return;
    subscription_ = combine::AnyPublisher<combine::Void, combine::Never>(object->objectWillChange())
                        .sink([invalidate = std::move(invalidate)](combine::Void) { invalidate(); });
}

// Fetches the storage kept at this index, creating it on first use. The index has to mean the same
// property from one evaluation to the next: a slot that holds another type ends in
// dynamicPropertyTypeMismatch, which must not return because the pointer is dereferenced right
// after.
detail::ObservationStorage& detail::observationSlot(AttachContext& context, std::size_t index) {
    auto& slot = context.storageSlot(index);
    if (!slot) slot = std::make_shared<ObservationStorage>();
    auto* storage = dynamic_cast<ObservationStorage*>(slot.get());
    if (!storage) dynamicPropertyTypeMismatch(index);
    return *storage;
}

// ---- nodes ----

ViewKind ViewNode::kind() const { return description_->kind; }

// A text field with a binding reports the binding's current value, so the answer can be newer than
// the last evaluation. Other kinds report the text stored in the description.
std::string ViewNode::text() const {
    if (description_->kind == ViewKind::textField && description_->textBinding) return description_->textBinding->get();
    return description_->text;
}

// Text of one piece becomes a single run in the fallback font. Joined text becomes one run per
// piece, in order, with the fallback filling in for pieces that chose no font, so the fallback
// must not be null.
std::vector<coretext::CTTextRun> ViewNode::textRuns(const uikit::UIFontPtr& fallback) const {
    if (description_->textPieces.empty()) return {{text(), fallback->ctFont()}};
    std::vector<coretext::CTTextRun> runs;
    for (const auto& piece : description_->textPieces)
        runs.push_back({piece.text, (piece.font ? piece.font : fallback)->ctFont()});
    return runs;
}

// A text field's description text is its placeholder, since the typed text lives in the binding.
std::string ViewNode::placeholder() const {
    return description_->kind == ViewKind::textField ? description_->text : std::string();
}

// Empty means the view has no on/off binding at all, which is different from a binding that reads
// false.
std::optional<bool> ViewNode::isOn() const {
    if (!description_->isOn) return std::nullopt;
    return description_->isOn->get();
}

bool ViewNode::isSystemImage() const { return description_->systemImage; }
std::shared_ptr<foundation::Bundle> ViewNode::imageBundle() const { return description_->bundle; }
// The focused modifier keeps its binding in isPresented, the field alerts use too. With several
// focused modifiers the innermost one that has a binding wins.
std::optional<Binding<bool>> ViewNode::focusBinding() const {
    for (const auto& modifier : description_->modifiers)
        if (modifier.kind == ModifierKind::focused && modifier.isPresented) return modifier.isPresented;
    return std::nullopt;
}
const ShapeDescription& ViewNode::shapeDescription() const { return description_->shape; }
const std::optional<uikit::UIColor>& ViewNode::shapeFillColor() const { return description_->fillColor; }
const std::optional<uikit::UIColor>& ViewNode::shapeStrokeColor() const { return description_->strokeColor; }
CGFloat ViewNode::shapeLineWidth() const { return description_->lineWidth; }
// A child's attachmentModifier_ is an index into this node's own modifier list, so it has meaning
// only together with the parent. Content children have none and give false.
bool ViewNode::attachmentIsOverlay(const ViewNode& child) const {
    return child.attachmentModifier_ && *child.attachmentModifier_ < description_->modifiers.size() &&
           description_->modifiers[*child.attachmentModifier_].kind == ModifierKind::overlay;
}

// Empty for anything but a bar, which is how callers tell a spinner apart. 30 of 120 gives 0.25,
// and 150 of 120 is held at 1.
std::optional<double> ViewNode::progressFraction() const {
    if (description_->kind != ViewKind::progressView || !description_->progressValue) return std::nullopt;
    double total = description_->progressTotal;
    // Written as a negated comparison so that a NaN total is caught along with zero and negative
    // ones.
    if (!(total > 0)) return 0.0;
    return std::clamp(*description_->progressValue / total, 0.0, 1.0);
}

std::vector<ModifierInfo> ViewNode::modifiers() const {
    std::vector<ModifierInfo> infos;
    for (const auto& modifier : description_->modifiers) infos.push_back({modifier.name, modifier.parameters});
    return infos;
}

// ---- evaluation ----

class ViewGraphEvaluation {
public:
    // One evaluation serves one round: updateIfNeeded makes a new one each time, so the queued
    // change callbacks start out empty.
    explicit ViewGraphEvaluation(ViewGraph& graph) : graph_(graph) {}

    // Gives a custom view's dynamic properties access to what outlives its value: the storage
    // slots on the node, the graph's environment, and a way to ask for an update.
    class NodeAttachContext final : public detail::AttachContext {
    public:
        NodeAttachContext(ViewGraph& graph, const std::shared_ptr<ViewNode>& node) : graph_(graph), node_(node) {}
        // Grows the slots on demand, and new slots are null until the property fills them. Use the
        // returned reference before asking for a higher index, since growing may move the slots.
        std::shared_ptr<detail::DynamicPropertyStorage>& storageSlot(std::size_t index) override {
            if (node_->storage_.size() <= index) node_->storage_.resize(index + 1);
            return node_->storage_[index];
        }
        const EnvironmentValues& environment() const override { return graph_.environment_; }
        // The callback ends up in storage owned by the node, so it holds the node and graph
        // weakly; strong pointers would form a cycle. Once either is gone, calling it does
        // nothing.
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

    // Settings that flow down the tree. The struct is handed on by value, so what a view changes
    // reaches its own subtree and leaves its siblings alone.
    struct Inherited {
        uikit::UIFontPtr font;
        uikit::UIColor color;
        // Whether a foregroundColor modifier chose `color` (else it is the default, which a button replaces).
        bool colorChosen = false;
        bool plainButtons = false;
        std::optional<long> lineLimit;
        double opacity = 1;
        CGFloat lineSpacing = 0;
        bool underline = false;
        // Two levels on purpose: an empty outer optional means no animation modifier applies,
        // while an outer one holding an empty inner one means a modifier asked for no animation.
        // recordAnimations treats the two differently.
        std::optional<std::optional<Animation>> animation;
        std::function<AnyView(const ToggleStyleConfiguration&)> toggleStyle;
    };

    // Builds the identity by which evaluate recognises a child from the round before. An explicit
    // id on the view takes precedence over the one passed in for a ForEach child, and views that
    // are not custom share the type void, so their kind tells them apart.
    static ViewNode::Key keyOf(std::size_t slot, const AnyView& view, std::optional<std::string> id) {
        const auto& description = *view.description();
        ViewNode::Key key;
        key.slot = slot;
        key.kind = description.kind;
        key.type = description.custom ? description.custom->type() : std::type_index(typeid(void));
        key.id = description.explicitId ? description.explicitId : std::move(id);
        return key;
    }

    // Brings one node up to date and then recurses. It settles the inherited settings from the
    // modifiers, works out the wanted children, and reuses old nodes whose keys match, because a
    // reused node keeps its storage and scroll position while a new one starts afresh.
    void evaluate(const std::shared_ptr<ViewNode>& node, const AnyView& view, Inherited inherited) {
        node->description_ = view.description();
        // Cached sizes were measured with the old description, font and line limit, so they are
        // dropped before anything can ask again.
        node->sizeCache_.clear();
        const auto& description = *node->description_;
        // The modifier nearest the view wins, so the first one in order.
        bool fontSet = false, colorSet = false, lineLimitSet = false, lineSpacingSet = false, underlineSet = false;
        bool bold = false;
        for (const auto& modifier : description.modifiers) {
            if (modifier.kind == ModifierKind::font && !fontSet) {
                // A font modifier without a font goes back to the default font instead of keeping
                // the one inherited from above.
                inherited.font = modifier.font ? modifier.font : defaultViewFont();
                fontSet = true;
            } else if (modifier.kind == ModifierKind::foregroundColor && !colorSet) {
                // Unlike the font, the colour is dereferenced unchecked, so a foregroundColor
                // modifier must carry one.
                inherited.color = *modifier.color;
                inherited.colorChosen = true;
                colorSet = true;
            } else if (modifier.kind == ModifierKind::lineLimit && !lineLimitSet) {
                inherited.lineLimit = modifier.lines;
                lineLimitSet = true;
            } else if (modifier.kind == ModifierKind::bold) {
                // Only noted here, because a font modifier may still follow in the list; the bold
                // font is made once the loop has settled the font.
                bold = true;
            } else if (modifier.kind == ModifierKind::opacity) {
                // Opacities multiply instead of the nearest one winning: 0.5 on a view inside a
                // parent at 0.5 gives 0.25.
                inherited.opacity *= modifier.opacity;
            } else if (modifier.kind == ModifierKind::lineSpacing && !lineSpacingSet) {
                inherited.lineSpacing = modifier.length;
                lineSpacingSet = true;
            } else if (modifier.kind == ModifierKind::underline && !underlineSet) {
                inherited.underline = modifier.flag;
                underlineSet = true;
            }
        }
        // The outermost animation and toggle style hold for everything the view holds, its content included.
        for (auto it = description.modifiers.rbegin(); it != description.modifiers.rend(); ++it) {
            if (it->kind == ModifierKind::animation) {
                // Even an empty animation fills the outer optional, so it overrides one inherited
                // from further up and also the transaction.
                inherited.animation = it->animation;
                break;
            }
        }
        // There is no break here, so the last toggleStyle in the list, the outermost on this view,
        // is the one kept.
        for (const auto& modifier : description.modifiers)
            if (modifier.kind == ModifierKind::toggleStyle) inherited.toggleStyle = modifier.toggleStyle;
        for (const auto& modifier : description.modifiers) {
            if (modifier.kind == ModifierKind::recorded && modifier.name == "buttonStyle") {
                // The first buttonStyle in the list decides and the search ends there. Any name
                // but "plain" brings back the accent colour for buttons below, even under a plain
                // parent.
                inherited.plainButtons = modifier.parameters == "plain";
                break;
            }
        }
        // A button draws its label in the accent colour unless a colour was chosen or its style is plain.
        if (description.kind == ViewKind::button && !inherited.colorChosen && !inherited.plainButtons)
            inherited.color = uikit::UIColor::systemBlueColor();
        node->opacity_ = inherited.opacity;
        node->animationOverride_ = inherited.animation;
        // Bold swaps in the bold system font of the same point size. It goes into the inherited
        // font, so children without a font modifier become bold too, while a child that picks its
        // own font replaces it. If no bold font can be made, the font stays as it was.
        if (bold && inherited.font) {
            if (auto boldFont = uikit::UIFont::systemFontOfSize(inherited.font->pointSize(), uikit::UIFontWeight::bold))
                inherited.font = boldFont;
        }
        node->font_ = inherited.font;
        node->color_ = inherited.color;
        node->lineLimit_ = inherited.lineLimit;
        node->lineSpacing_ = inherited.lineSpacing;
        node->underline_ = inherited.underline;
        // Runs before the children are evaluated, so a parent's change callbacks are queued ahead
        // of its children's.
        collectChanges(*node);

        // The children this node should have now, each with its key: content first, attachments
        // after it.
        std::vector<std::pair<ViewNode::Key, AnyView>> wanted;
        // Nodes are reused, so the flag of an earlier evaluation has to be cleared before the
        // branches below decide again.
        node->styledToggle_ = false;
        // The content is built from the geometry of an earlier layout pass, as the size for this
        // round is not known yet. If the coming layout differs, refreshGeometry stores the new
        // geometry and asks for another round.
        if (description.kind == ViewKind::geometryReader && description.geometryContent) {
            AnyView content = description.geometryContent(node->geometry_);
            wanted.emplace_back(keyOf(0, content, std::nullopt), std::move(content));
        } else if (description.custom) {
            // The body's dynamic properties find their stored state through this context, which
            // lives only for this one call.
            NodeAttachContext context(graph_, node);
            ++graph_.bodyEvaluations_;
            AnyView body = description.custom->evaluate(context);
            wanted.emplace_back(keyOf(0, body, std::nullopt), std::move(body));
        } else if (description.kind == ViewKind::toggle && inherited.toggleStyle && description.isOn &&
                   !description.children.empty()) {
            // A styled toggle is what its style builds from the label and the binding.
            node->styledToggle_ = true;
            auto style = inherited.toggleStyle;
            // Cleared for the subtree before the style runs. A style that itself builds a toggle
            // would otherwise be applied to its own result without end.
            inherited.toggleStyle = nullptr;
            AnyView body = style(ToggleStyleConfiguration{description.children[0], *description.isOn});
            wanted.emplace_back(keyOf(0, body, std::nullopt), std::move(body));
        } else {
            for (std::size_t slot = 0; slot < description.children.size(); ++slot) {
                std::optional<std::string> id;
                // The ids lie beside the children by position, so childIds must have an entry for
                // each child of a ForEach.
                if (description.isForEach) id = description.childIds[slot];
                wanted.emplace_back(keyOf(slot, description.children[slot], id), description.children[slot]);
            }
        }
        // Marks the border between content and attachments. Layout, hit testing and accessibility
        // all rely on children before this index being content and those from it on being
        // backgrounds and overlays.
        const std::size_t contentCount = wanted.size();
        // Backgrounds and overlays are children after the content, keyed apart by their modifier.
        constexpr std::size_t attachmentSlotBase = 1u << 20;
        // Runs parallel to wanted: empty for content, the modifier's index for an attachment. A
        // background that is modifier 2 gets slot 1048576 + 2, far from the slots of ordinary
        // content.
        std::vector<std::optional<std::size_t>> attachmentOf(contentCount);
        for (std::size_t index = 0; index < description.modifiers.size(); ++index) {
            const auto& modifier = description.modifiers[index];
            if (!modifier.attachment) continue;
            wanted.emplace_back(keyOf(attachmentSlotBase + index, *modifier.attachment, std::nullopt),
                                *modifier.attachment);
            attachmentOf.push_back(index);
        }

        // The old children are set aside so that matching can pull out the ones still wanted;
        // those left over are released when this list goes out of scope.
        std::vector<std::shared_ptr<ViewNode>> old = std::move(node->children_);
        node->children_.clear();
        node->contentCount_ = contentCount;
        std::size_t position = 0;
        for (auto& [key, child] : wanted) {
            std::shared_ptr<ViewNode> match;
            for (auto& candidate : old) {
                if (candidate && candidate->key_ == key) {
                    // Moving the pointer out leaves null behind, which the check above skips. Two
                    // children with equal keys therefore get two different old nodes, in order,
                    // and never share one.
                    match = std::move(candidate);
                    break;
                }
            }
            if (!match) {
                // Key and parent are set just once. A match comes from this node's own old
                // children, so its parent is already right.
                match = std::make_shared<ViewNode>();
                match->key_ = key;
                match->parent_ = node;
            }
            // Written for reused nodes too, and position moves on once per wanted child to stay in
            // step with the list.
            match->attachmentModifier_ = attachmentOf[position++];
            node->children_.push_back(match);
            evaluate(match, child, inherited);
        }
        // Unmatched old children go now, and their state with them.
    }

    // Compares this round's onChange values with the last round's by position among the onChange
    // modifiers, and queues a callback for those that differ. On a node's first evaluation nothing
    // is stored yet, so nothing fires.
    void collectChanges(ViewNode& node) {
        std::vector<std::shared_ptr<const detail::ChangeValueCore>> current;
        for (const auto& modifier : node.description_->modifiers)
            if (modifier.kind == ModifierKind::onChange) current.push_back(modifier.change);
        for (std::size_t i = 0; i < current.size() && i < node.changeValues_.size(); ++i) {
            if (!current[i]->equals(*node.changeValues_[i])) {
                auto change = current[i];
                // The callback is queued and not run, because a state write in the middle of
                // evaluation would act on a tree that is half built. The captured pointer keeps
                // the value alive until then.
                pending_.push_back([change] { change->fire(); });
            }
        }
        node.changeValues_ = std::move(current);
    }

    // Hands the queue over by moving it out, so call it once, after the whole tree has been
    // evaluated.
    std::vector<std::function<void()>> takePending() { return std::move(pending_); }

private:
    ViewGraph& graph_;
    std::vector<std::function<void()>> pending_;
};

// ---- layout ----

class ViewGraphLayout {
public:
    // Sizes depend on the description and the proposal alone, so each node keeps its answers
    // until it is evaluated again: nested stacks ask their children more than once.
    static CGSize size(const ViewNode& node, ProposedViewSize proposal) {
        // The guides are callbacks that may carry state from child to child, so a stored answer
        // must not stand in for running them.
        if (node.kind() == ViewKind::zstack && hasAlignmentGuides(node))
            return sizeWithModifiers(node, node.description_->modifiers.size(), proposal);
        // A plain search, since a node is asked for few different proposals between two
        // evaluations. A stack's two probes and its final offer are typical.
        for (const auto& [asked, answer] : node.sizeCache_)
            if (asked == proposal) return answer;
        CGSize answer = sizeWithModifiers(node, node.description_->modifiers.size(), proposal);
        node.sizeCache_.emplace_back(proposal, answer);
        return answer;
    }
    // Looks at the content children's own modifiers, where a guide meant for this stack is
    // attached.
    static bool hasAlignmentGuides(const ViewNode& node) {
        for (std::size_t i = 0; i < node.contentCount_; ++i)
            for (const auto& modifier : node.children_[i]->description_->modifiers)
                if (modifier.kind == ModifierKind::alignmentGuide) return true;
        return false;
    }
    // Gives the node its final rectangle and works inwards to its content. frame_ is the outside
    // of all modifiers and contentFrame_ what is left inside them: a 100 by 50 rectangle with 8
    // points of padding all round leaves 84 by 34 at (8, 8). The steps must mirror
    // sizeWithModifiers, or a view is placed in a size it was not measured for.
    static void place(ViewNode& node, CGRect rect) {
        node.frame_ = rect;
        // Clips are collected anew in each pass; without this, old rectangles would pile up and go
        // on blocking touches.
        node.clips_.clear();
        const auto& modifiers = node.description_->modifiers;
        // Outermost modifier first: each one hands the rectangle of what it wraps inwards.
        for (std::size_t k = modifiers.size(); k > 0; --k) {
            const auto& modifier = modifiers[k - 1];
            switch (modifier.kind) {
                case ModifierKind::padding:
                    rect = CGRect(
                        rect.origin.x + modifier.insets.leading, rect.origin.y + modifier.insets.top,
                        std::max<CGFloat>(0, rect.size.width - modifier.insets.leading - modifier.insets.trailing),
                        std::max<CGFloat>(0, rect.size.height - modifier.insets.top - modifier.insets.bottom));
                    break;
                case ModifierKind::frame: {
                    // Measures only the modifiers inside the frame, with the frame's own size as
                    // the offer. If that takes 40 of 100 points, trailing alignment moves it 60
                    // along and centre alignment 30.
                    CGSize inner = sizeWithModifiers(node, k - 1, {rect.size.width, rect.size.height});
                    rect = CGRect(
                        aligned(rect.origin.x, rect.size.width, inner.width, horizontalFraction(modifier.alignment)),
                        aligned(rect.origin.y, rect.size.height, inner.height, verticalFraction(modifier.alignment)),
                        inner.width, inner.height);
                    break;
                }
                case ModifierKind::position: {
                    // The point names the centre of the inner view, counted from the rectangle's
                    // origin: (50, 20) with an inner size of 20 by 10 puts its corner at (40, 15).
                    CGSize inner = sizeWithModifiers(node, k - 1, {rect.size.width, rect.size.height});
                    rect = CGRect(rect.origin.x + modifier.point.x - inner.width / 2,
                                  rect.origin.y + modifier.point.y - inner.height / 2, inner.width, inner.height);
                    break;
                }
                case ModifierKind::offset:
                    // Shifts only what lies inside the modifier. frame_ is already recorded and
                    // measuring ignores offsets, so neighbours and the node's reported frame stay
                    // where they were.
                    rect.origin.x += modifier.offset.x;
                    rect.origin.y += modifier.offset.y;
                    break;
                case ModifierKind::background:
                case ModifierKind::overlay:
                    // The attachment is offered the rectangle as it stands at this depth. A
                    // background applied after padding therefore covers the padding, and one
                    // applied before it does not. The rectangle itself passes on unchanged.
                    if (auto* attachment = attachmentNode(node, k - 1)) {
                        CGSize s = size(*attachment, {rect.size.width, rect.size.height});
                        place(*attachment, CGRect(aligned(rect.origin.x, rect.size.width, s.width,
                                                          horizontalFraction(modifier.alignment)),
                                                  aligned(rect.origin.y, rect.size.height, s.height,
                                                          verticalFraction(modifier.alignment)),
                                                  s.width, s.height));
                    }
                    break;
                case ModifierKind::clipShape:
                    // Stored with the rectangle at this depth, so the same shape clips more or
                    // less depending on where it stands among the paddings. Hit testing checks
                    // these pairs.
                    node.clips_.emplace_back(modifier.shape, rect);
                    break;
                default:
                    break;
            }
        }
        node.contentFrame_ = rect;
        placeContent(node, rect);
    }

    // Finds the child made for one modifier by its index, searching past the content. Null if this
    // modifier has no attachment.
    static ViewNode* attachmentNode(const ViewNode& node, std::size_t modifierIndex) {
        for (std::size_t i = node.contentCount_; i < node.children_.size(); ++i)
            if (node.children_[i]->attachmentModifier_ == modifierIndex) return node.children_[i].get();
        return nullptr;
    }

    // A single modifier ends the flattening: padding or a frame needs one box to work on, so such
    // a group keeps a place of its own in the stack.
    static bool isFlattenedContainer(const ViewNode& node) {
        if (!node.description_->modifiers.empty()) return false;
        if (node.kind() == ViewKind::group || node.kind() == ViewKind::section) return true;
        // A custom view whose body is a group or section hands it on too, as its body would.
        return node.kind() == ViewKind::custom && node.contentCount_ == 1 && !node.children_.empty() &&
               isFlattenedContainer(*node.children_[0]);
    }

    /// Groups and sections without modifiers (and custom views whose body is one) hand their
    /// children to the enclosing stack;
    /// empty views (a false addIf) take no place in it.
    static std::vector<ViewNode*> flattenedChildren(const ViewNode& node) {
        // Nested containers are opened recursively, in child order. The raw pointers are owned by
        // the nodes' children and hold only until the next evaluation.
        std::vector<ViewNode*> out;
        for (std::size_t i = 0; i < node.contentCount_ && i < node.children_.size(); ++i) {
            const auto& child = node.children_[i];
            if (isFlattenedContainer(*child)) {
                auto inner = flattenedChildren(*child);
                out.insert(out.end(), inner.begin(), inner.end());
            } else if (child->kind() == ViewKind::empty && child->description_->modifiers.empty()) {
                // Nothing will place this child, so its frames are reset here; a view that was
                // shown a round ago would otherwise keep its old rectangle.
                child->frame_ = child->contentFrame_ = CGRect();
            } else {
                out.push_back(child.get());
            }
        }
        return out;
    }

    /// The flattened containers below `node` take the union of what they hold.
    static void unionFlattenedFrames(ViewNode& node) {
        // Flattened containers are skipped by place, so they get their frames here instead. It has
        // to run after the children are placed, and it works from the inside out because an outer
        // container's union needs the inner ones.
        for (std::size_t i = 0; i < node.contentCount_ && i < node.children_.size(); ++i) {
            auto& child = *node.children_[i];
            if (!isFlattenedContainer(child)) continue;
            unionFlattenedFrames(child);
            // The null rectangle stands for nothing found yet. A zero rectangle would count as a
            // point at the origin and stretch the union to it.
            CGRect frame = CGRect::null();
            for (std::size_t j = 0; j < child.contentCount_ && j < child.children_.size(); ++j) {
                const auto& inner = *child.children_[j];
                // Skipped for the same reason: an empty view has a zero rectangle at the origin
                // that says nothing about where the group is.
                if (inner.kind() == ViewKind::empty && inner.frame_.isEmpty()) continue;
                frame = frame.isNull() ? inner.frame_ : frame.unionWith(inner.frame_);
            }
            child.frame_ = child.contentFrame_ = frame.isNull() ? CGRect() : frame;
        }
    }

    // A section counts as well: one that has modifiers is not flattened, and then stacks its own
    // children.
    static bool isVerticalStack(ViewKind kind) {
        return kind == ViewKind::vstack || kind == ViewKind::lazyVStack || kind == ViewKind::section;
    }
    static bool isHorizontalStack(ViewKind kind) { return kind == ViewKind::hstack || kind == ViewKind::lazyHStack; }
    static bool isScrollContainer(ViewKind kind) { return kind == ViewKind::scrollView || kind == ViewKind::list; }

private:
    // The share of the spare width that goes before the view. Anything that is neither leading nor
    // trailing is treated as centred.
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
    // With origin 10, outer 100, inner 40 and fraction 0.5 this gives 40. An inner length larger
    // than the outer makes the spare room negative, so a centred view sticks out evenly at both
    // ends.
    static CGFloat aligned(CGFloat origin, CGFloat outer, CGFloat inner, CGFloat fraction) {
        return origin + (outer - inner) * fraction;
    }
    // The length of a flexible frame along one axis. With only a maximum of 200, a child of 30 and
    // an offer of 120, the range is 30 to 200 and the result 120. With only a minimum of 50 and
    // the same child, both ends become 50 and the offer has no effect.
    static CGFloat clampedFrameLength(std::optional<CGFloat> proposal, CGFloat child, std::optional<CGFloat> minimum,
                                      std::optional<CGFloat> maximum) {
        if (!minimum && !maximum) return child;
        CGFloat high = maximum.value_or(std::max(child, minimum.value_or(0)));
        // Held at or below high because std::clamp requires it; when the minimum exceeds the
        // maximum, the maximum wins.
        CGFloat low = std::min(minimum.value_or(std::min(child, high)), high);
        return std::clamp(proposal.value_or(child), low, high);
    }

    // Measures the content with just the first count modifiers around it. Passing a smaller count
    // gives the size of what one modifier wraps, which is how place finds inner sizes.
    static CGSize sizeWithModifiers(const ViewNode& node, std::size_t count, ProposedViewSize proposal) {
        if (count == 0) return contentSize(node, proposal);
        const auto& modifier = node.description_->modifiers[count - 1];
        switch (modifier.kind) {
            case ModifierKind::padding: {
                const auto& in = modifier.insets;
                ProposedViewSize inner = proposal;
                // An unlimited length stays unlimited. The floor at 0 means a view can end up
                // larger than offered: 10 points with insets of 8 and 8 offer the content 0, and
                // the result is at least 16.
                if (inner.width) inner.width = std::max<CGFloat>(0, *inner.width - in.leading - in.trailing);
                if (inner.height) inner.height = std::max<CGFloat>(0, *inner.height - in.top - in.bottom);
                CGSize size = sizeWithModifiers(node, count - 1, inner);
                return {size.width + in.leading + in.trailing, size.height + in.top + in.bottom};
            }
            case ModifierKind::frame: {
                // Unlimited, a flexible frame asks for its ideal length.
                if (!proposal.width && modifier.idealWidth) proposal.width = modifier.idealWidth;
                // Changes the proposal itself and not just the inner offer, so the ideal length
                // also counts when the frame's own size is worked out below.
                if (!proposal.height && modifier.idealHeight) proposal.height = modifier.idealHeight;
                ProposedViewSize inner = proposal;
                // Equal minimum and maximum make a fixed length, offered to the content even where
                // the frame was offered none.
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
                // The frame's own size starts again from the proposal, now with the child's real
                // size. The child may be smaller or larger than its frame; place then aligns it.
                return {clampedFrameLength(proposal.width, child.width, modifier.minWidth, modifier.maxWidth),
                        clampedFrameLength(proposal.height, child.height, modifier.minHeight, modifier.maxHeight)};
            }
            case ModifierKind::position: {
                // A positioned view fills the space it is offered, so that the point has an area
                // to refer to. Only along an unlimited axis does it take the inner size.
                CGSize inner = sizeWithModifiers(node, count - 1, proposal);
                return {proposal.width.value_or(inner.width), proposal.height.value_or(inner.height)};
            }
            // The other modifiers leave the size alone, including offsets, backgrounds and
            // overlays.
            default:
                return sizeWithModifiers(node, count - 1, proposal);
        }
    }

    static CGSize measuredText(const ViewNode& node, const std::vector<coretext::CTTextRun>& runs,
                               ProposedViewSize proposal) {
        coretext::CTLayoutOptions options;
        // A maximum of 0 means no limit to the measurer; a text offered no width is as narrow as it can
        // wrap, so stacks see how much it can give and do not let it claim their space first.
        options.maxWidth = proposal.width ? std::max<CGFloat>(*proposal.width, 1) : 0;
        // No limit becomes zero, and with zero lines the text is wrapped by words below instead of
        // being cut off at the tail.
        options.numberOfLines = node.lineLimit_.value_or(0);
        options.lineSpacing = node.lineSpacing_;
        options.lineBreakMode = coretext::CTLineBreakMode::byTruncatingTail;
        if (options.numberOfLines == 0) options.lineBreakMode = coretext::CTLineBreakMode::byWordWrapping;
        return coretext::TextMeasurer::current()->layout(runs, options).fittingSize();
    }

    // The size of the bare view for a proposal, with its modifiers left aside. placeContent has to
    // offer the children the same lengths as the branches here, so the two change together.
    static CGSize contentSize(const ViewNode& node, ProposedViewSize proposal) {
        const auto& description = *node.description_;
        auto font = node.font_ ? node.font_ : defaultViewFont();
        switch (description.kind) {
            case ViewKind::empty:
                return {};
            case ViewKind::text:
                return measuredText(node, node.textRuns(font), proposal);
            case ViewKind::image: {
                if (description.resizable) return {proposal.width.value_or(10), proposal.height.value_or(10)};
                CGFloat side = std::ceil(font->lineHeight());
                // An image that is not resizable is a square as high as a text line. Only its
                // width gives way: with a side of 21 and 15 points offered it becomes 15 by 21.
                return {proposal.width && *proposal.width < side ? *proposal.width : side, side};
            }
            case ViewKind::spacer: {
                // For a spacer the spacing field holds its minimum length. Stacks do not come here
                // for their spacers, as stackSizes works those out itself.
                CGFloat minimum = description.spacing.value_or(0);
                return {std::max(minimum, proposal.width.value_or(0)), std::max(minimum, proposal.height.value_or(0))};
            }
            case ViewKind::color:
            case ViewKind::shape:
            case ViewKind::geometryReader:
                return {proposal.width.value_or(10), proposal.height.value_or(10)};
            case ViewKind::progressView:
                // Without a value it is a spinner of fixed size; a bar stretches to the width
                // offered but keeps its height.
                if (!description.progressValue) return {progressSpinnerSide, progressSpinnerSide};
                return {proposal.width.value_or(progressBarDefaultWidth), progressBarHeight};
            case ViewKind::scrollView:
            case ViewKind::list: {
                // The content is measured without a limit along the scroll axis, yet the container
                // itself takes the size it was offered. One content child is expected, the first.
                CGSize content = node.contentCount_ == 0
                                     ? CGSize{}
                                     : size(*node.children_[0], scrollContentProposal(node, proposal));
                return {proposal.width.value_or(content.width), proposal.height.value_or(content.height)};
            }
            case ViewKind::navigationView: {
                CGSize content = node.contentCount_ == 0 ? CGSize{} : size(*node.children_[0], proposal);
                return {proposal.width.value_or(content.width), proposal.height.value_or(content.height)};
            }
            case ViewKind::textField: {
                // Without an offer the field is as wide as its text on an unlimited line. The
                // height is one line in any case.
                CGFloat width = proposal.width.value_or(measuredText(node, node.textRuns(font), {}).width);
                return {width, std::ceil(font->lineHeight())};
            }
            case ViewKind::toggle: {
                // A styled toggle has no switch of its own, so it is exactly as large as what its
                // style built.
                if (isStyledToggle(node)) return size(*node.children_[0], proposal);
                ProposedViewSize labelProposal = proposal;
                if (labelProposal.width)
                    labelProposal.width =
                        std::max<CGFloat>(0, *labelProposal.width - toggleSwitchWidth - defaultStackSpacing);
                CGSize label = node.contentCount_ == 0 ? CGSize{} : size(*node.children_[0], labelProposal);
                // The toggle spreads over the width it is offered. Unlimited, a label of 60 gives
                // 60 + 8 + 51 = 119, and the height is at least that of the switch.
                return {proposal.width.value_or(label.width + defaultStackSpacing + toggleSwitchWidth),
                        std::max(label.height, toggleSwitchHeight)};
            }
            case ViewKind::lazyVGrid:
            case ViewKind::lazyHGrid:
                return gridLayout(node, proposal).size;
            case ViewKind::zstack:
                return zstackLayout(node, proposal).bounds.size;
            default:
                break;
        }
        if (isVerticalStack(description.kind) || isHorizontalStack(description.kind)) {
            bool vertical = isVerticalStack(description.kind);
            auto children = flattenedChildren(node);
            auto sizes = stackSizes(node, proposal, vertical);
            CGFloat major = 0, cross = 0;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                major += vertical ? sizes[i].height : sizes[i].width;
                cross = std::max(cross, vertical ? sizes[i].width : sizes[i].height);
            }
            // Gaps lie between children, so three children at 8 add 16. The test for an empty list
            // matters because size() - 1 on an unsigned zero would wrap round to a huge number.
            major += spacingOf(description) * static_cast<CGFloat>(children.empty() ? 0 : children.size() - 1);
            // Lazy stacks take the whole cross length offered.
            auto offeredCross = vertical ? proposal.width : proposal.height;
            // Filling the cross axis lets the alignment work against the whole width even if the
            // rows are narrow. Unlimited, they stay as wide as their widest child.
            if ((description.kind == ViewKind::lazyVStack || description.kind == ViewKind::lazyHStack ||
                 description.listRows) &&
                offeredCross)
                cross = *offeredCross;
            return vertical ? CGSize{cross, major} : CGSize{major, cross};
        }
        // Custom views, buttons and groups: as big as their biggest child.
        CGSize result;
        // Width and height are maximised separately, so the result can be larger than any single
        // child: 100 by 20 and 40 by 60 give 100 by 60.
        for (auto* child : flattenedChildren(node)) {
            CGSize s = size(*child, proposal);
            result = {std::max(result.width, s.width), std::max(result.height, s.height)};
        }
        return result;
    }

    static bool isStyledToggle(const ViewNode& node) { return node.styledToggle_ && node.contentCount_ == 1; }

    // List rows have no gaps because their vertical insets already part them, and a section uses
    // the default whatever its description says.
    static CGFloat spacingOf(const ViewDescription& description) {
        if (description.listRows) return 0;
        if (description.kind == ViewKind::section) return defaultStackSpacing;
        return description.spacing.value_or(defaultStackSpacing);
    }

    // Fixed children are offered an even share of what is left, in order;
    // spacers then share the rest. List rows are full width, inset and at least 44 high.
    static std::vector<CGSize> stackSizes(const ViewNode& node, ProposedViewSize proposal, bool vertical) {
        // One size per flattened child, in that order, which placeContent relies on. With 300
        // points, three children and gaps of 8, 284 are shared: the first is offered about 94.7,
        // and if it takes 40 the next is offered 244 / 2 = 122.
        auto children = flattenedChildren(node);
        std::vector<CGSize> sizes(children.size());
        const bool rows = node.description_->listRows;
        std::optional<CGFloat> available = vertical ? proposal.height : proposal.width;
        std::optional<CGFloat> cross = vertical ? proposal.width : proposal.height;
        // The inset comes off here for measuring and is added back to the row's width below.
        if (rows && cross) cross = std::max<CGFloat>(0, *cross - 2 * listRowInset);
        CGFloat spacing =
            spacingOf(*node.description_) * static_cast<CGFloat>(children.empty() ? 0 : children.size() - 1);
        // A plain value and a flag: GCC's -O2 flow analysis misreads an optional here.
        const bool bounded = available.has_value() && !rows;
        CGFloat remaining = bounded ? *available - spacing : 0;
        std::size_t spacers = 0, fixedLeft = 0;
        for (auto* child : children) {
            if (child->kind() == ViewKind::spacer) {
                ++spacers;
                // Spacer minimums are set aside before anything is shared, so the other children
                // are not offered room that a spacer is bound to take.
                remaining -= child->description_->spacing.value_or(0);
            } else {
                ++fixedLeft;
            }
        }
        // The least flexible children take their share first, leaving the rest to the flexible ones.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i]->kind() != ViewKind::spacer) order.push_back(i);
        // Probing is worth it only if there is a limited length and more than one child to share
        // it; otherwise the order makes no difference.
        if (bounded && order.size() > 1) {
            std::vector<CGFloat> flexibility(children.size(), 0);
            for (auto i : order) {
                auto offer = [&](CGFloat length) {
                    return vertical ? ProposedViewSize{cross, length} : ProposedViewSize{length, cross};
                };
                // The gap between the sizes at an offer of nothing and at a huge one tells how far
                // a child stretches. One of fixed size gives 0 and is served early, while a colour
                // takes the whole probe and goes towards the end.
                CGSize least = size(*children[i], offer(0));
                CGSize most = size(*children[i], offer(stackFlexibilityProbe));
                flexibility[i] = vertical ? most.height - least.height : most.width - least.width;
            }
            // The sort is stable so that equally flexible children are served in child order,
            // which keeps the result the same from pass to pass.
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return flexibility[a] < flexibility[b]; });
        }
        for (auto i : order) {
            std::optional<CGFloat> share;
            // fixedLeft counts this child too, so it is at least 1 here. remaining goes negative
            // once children take more than their share, and the floor then offers the rest 0.
            if (bounded) share = std::max<CGFloat>(0, remaining / static_cast<CGFloat>(fixedLeft));
            ProposedViewSize offer = vertical ? ProposedViewSize{cross, share} : ProposedViewSize{share, cross};
            sizes[i] = size(*children[i], offer);
            if (rows) {
                // From here on the size is that of the whole row and not of its content, so
                // placeContent has to measure the content again.
                sizes[i] = {proposal.width.value_or(sizes[i].width + 2 * listRowInset),
                            std::max(listRowMinimumHeight, sizes[i].height + 2 * listRowVerticalInset)};
            }
            // Subtracts what the child took and not what it was offered, so unused room passes to
            // the children still to come.
            remaining -= vertical ? sizes[i].height : sizes[i].width;
            --fixedLeft;
        }
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i]->kind() != ViewKind::spacer) continue;
            CGFloat minimum = children[i]->description_->spacing.value_or(0);
            CGFloat length = minimum;
            // remaining no longer contains the minimums, so a spacer gets its minimum plus an even
            // part: 100 left over for two spacers adds 50 to each. In an unlimited stack a spacer
            // stays at its minimum.
            if (bounded) length += std::max<CGFloat>(0, remaining / static_cast<CGFloat>(spacers));
            // Zero across the stack, so a spacer does not make the stack wider.
            sizes[i] = vertical ? CGSize{0, length} : CGSize{length, 0};
        }
        return sizes;
    }

    // The result of one grid pass, used for measuring, where just the size counts, and for
    // placing, where the cells do.
    struct GridLayoutResult {
        CGSize size;
        std::vector<CGRect> cells;  // relative to the grid's origin, one per flattened child
    };

    // A vertical grid's items are columns filled row by row; a horizontal grid's are rows
    // filled column by column. Flexible tracks share what fixed ones leave; lines are as
    // long as their longest child.
    static GridLayoutResult gridLayout(const ViewNode& node, ProposedViewSize proposal) {
        const auto& description = *node.description_;
        const bool vertical = description.kind == ViewKind::lazyVGrid;
        const auto& items = description.gridItems;
        auto children = flattenedChildren(node);
        const std::size_t trackCount = items.size();
        std::optional<CGFloat> available = vertical ? proposal.width : proposal.height;
        CGFloat trackSpacing = 0;
        // The gap after a track comes from that track's own item, so the last item's spacing is
        // left out of the sum.
        for (std::size_t t = 0; t + 1 < trackCount; ++t) trackSpacing += items[t].spacing.value_or(defaultStackSpacing);
        // An empty entry is a track whose length is still open. Fixed tracks are filled now, the
        // others when there is a length to share.
        std::vector<std::optional<CGFloat>> tracks(trackCount);
        CGFloat fixedTotal = 0;
        std::size_t flexible = 0;
        for (std::size_t t = 0; t < trackCount; ++t) {
            if (items[t].size == GridItem::Size::fixed) {
                tracks[t] = items[t].minimum;
                fixedTotal += items[t].minimum;
            } else {
                ++flexible;
            }
        }
        if (available && flexible > 0) {
            // Two flexible tracks in 320 points with a gap of 8 get (320 - 8) / 2 = 156 each, kept
            // within the item's limits. What a limit holds back is not shared out again among the
            // other tracks.
            CGFloat share =
                std::max<CGFloat>(0, (*available - fixedTotal - trackSpacing) / static_cast<CGFloat>(flexible));
            for (std::size_t t = 0; t < trackCount; ++t)
                if (!tracks[t])
                    tracks[t] = std::clamp(share, items[t].minimum, std::max(items[t].minimum, items[t].maximum));
        }
        // Rounds up, so a last line that is not full still counts: 7 children in 3 tracks make (7
        // + 2) / 3 = 3 lines.
        const std::size_t lineCount = (children.size() + trackCount - 1) / trackCount;
        std::vector<CGSize> sizes(children.size());
        std::vector<CGFloat> lineLengths(lineCount, 0);
        std::vector<CGFloat> trackLengths(trackCount, 0);
        for (std::size_t i = 0; i < children.size(); ++i) {
            const std::size_t track = i % trackCount, line = i / trackCount;
            // The track's length is offered, while the direction in which the grid grows stays
            // unlimited, so children take their natural length there.
            ProposedViewSize offer = vertical ? ProposedViewSize{tracks[track], std::nullopt}
                                              : ProposedViewSize{std::nullopt, tracks[track]};
            sizes[i] = size(*children[i], offer);
            lineLengths[line] = std::max(lineLengths[line], vertical ? sizes[i].height : sizes[i].width);
            trackLengths[track] = std::max(trackLengths[track], vertical ? sizes[i].width : sizes[i].height);
        }
        // A settled track keeps its length even if a child is wider. A track still open, as in a
        // grid without an offered length, is as long as its longest child but not below the item's
        // minimum.
        for (std::size_t t = 0; t < trackCount; ++t)
            if (tracks[t])
                trackLengths[t] = *tracks[t];
            else
                trackLengths[t] = std::max(trackLengths[t], items[t].minimum);
        const CGFloat lineSpacing = description.spacing.value_or(defaultStackSpacing);
        GridLayoutResult result;
        std::vector<CGFloat> trackStart(trackCount, 0), lineStart(lineCount, 0);
        CGFloat cursor = 0;
        for (std::size_t t = 0; t < trackCount; ++t) {
            // Each start is the sum of the tracks and gaps before it, and no gap follows the last
            // one, so the cursor ends at the grid's full length.
            trackStart[t] = cursor;
            cursor += trackLengths[t] + (t + 1 < trackCount ? items[t].spacing.value_or(defaultStackSpacing) : 0);
        }
        const CGFloat crossTotal = cursor;
        cursor = 0;
        for (std::size_t l = 0; l < lineCount; ++l) {
            lineStart[l] = cursor;
            cursor += lineLengths[l] + (l + 1 < lineCount ? lineSpacing : 0);
        }
        const CGFloat majorTotal = cursor;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const std::size_t track = i % trackCount, line = i / trackCount;
            const CGSize s = sizes[i];
            if (vertical) {
                // A cell is the child's own size centred in its track and line, not the whole
                // slot: a child 80 wide in a track of 156 starts 38 in.
                result.cells.emplace_back(trackStart[track] + (trackLengths[track] - s.width) / 2,
                                          lineStart[line] + (lineLengths[line] - s.height) / 2, s.width, s.height);
            } else {
                result.cells.emplace_back(lineStart[line] + (lineLengths[line] - s.width) / 2,
                                          trackStart[track] + (trackLengths[track] - s.height) / 2, s.width, s.height);
            }
        }
        result.size = vertical ? CGSize{crossTotal, majorTotal} : CGSize{majorTotal, crossTotal};
        return result;
    }

    // Coordinates here have their zero where the children's alignment points meet, so frames
    // usually start at negative values until placeContent shifts them into the stack's rectangle.
    struct ZStackLayoutResult {
        CGRect bounds;                    // the children's union, in alignment-line coordinates
        std::vector<CGRect> childFrames;  // in the same coordinates
    };

    // Each child's alignment point (its guide, or the stack's alignment) sits on one line;
    // the stack is the union of the children around it. Guides run in child order, the
    // horizontal one first, once per pass, so guides that carry state from one child to
    // the next see every child in order.
    static ZStackLayoutResult zstackLayout(const ViewNode& node, ProposedViewSize proposal) {
        // Measuring and placing both run this, and with it the guides.
        const auto& alignment = node.description_->alignment;
        ZStackLayoutResult result;
        result.bounds = CGRect::null();
        for (auto* child : flattenedChildren(node)) {
            CGSize s = size(*child, proposal);
            ViewDimensions dimensions{s.width, s.height};
            // The stack's own alignment supplies the starting point; a guide on the child replaces
            // it below.
            CGFloat gx = dimensions[alignment.horizontal];
            CGFloat gy = dimensions[alignment.vertical];
            // The first matching guide in the list wins, the one nearest the view. A guide for
            // another alignment than the stack's is passed over.
            for (const auto& modifier : child->description_->modifiers) {
                if (modifier.kind != ModifierKind::alignmentGuide || !modifier.guide || !modifier.guideIsHorizontal ||
                    modifier.horizontalGuide != alignment.horizontal)
                    continue;
                gx = modifier.guide(dimensions);
                break;
            }
            for (const auto& modifier : child->description_->modifiers) {
                if (modifier.kind != ModifierKind::alignmentGuide || !modifier.guide || modifier.guideIsHorizontal ||
                    modifier.verticalGuide != alignment.vertical)
                    continue;
                gy = modifier.guide(dimensions);
                break;
            }
            // Puts the child's alignment point at zero. Children of 100 by 40 and 40 by 100 with
            // points at their centres get origins (-50, -20) and (-20, -50), and the union is 100
            // by 100 from (-50, -50).
            CGRect frame(-gx, -gy, s.width, s.height);
            result.childFrames.push_back(frame);
            result.bounds = result.bounds.isNull() ? frame : result.bounds.unionWith(frame);
        }
        // Without children the bounds are still null, and a zero rectangle is handed out instead
        // because callers calculate with its size and origin.
        if (result.bounds.isNull()) result.bounds = CGRect();
        return result;
    }

    // Lifts the limit along the scroll axis and keeps the other, so text in a vertical scroll view
    // wraps at its width and grows as high as it needs.
    static ProposedViewSize scrollContentProposal(const ViewNode& node, ProposedViewSize proposal) {
        if (node.description_->axis == Axis::vertical)
            proposal.height = std::nullopt;
        else
            proposal.width = std::nullopt;
        return proposal;
    }

    // Places the children inside the rectangle left by the modifiers. Each branch asks the
    // children again with the rectangle's size, which may differ from the proposal the node was
    // first measured with.
    static void placeContent(ViewNode& node, CGRect rect) {
        const auto& description = *node.description_;
        if (isScrollContainer(description.kind)) {
            if (node.contentCount_ == 0) return;
            CGSize content = size(*node.children_[0], scrollContentProposal(node, {rect.size.width, rect.size.height}));
            // Kept on the node because the touch code needs the content's length to know how far a
            // drag may scroll.
            node.scrollContentSize_ = content;
            // The content keeps its offset only as far as it reaches.
            node.scrollOffset_.x =
                std::clamp<CGFloat>(node.scrollOffset_.x, 0, std::max<CGFloat>(0, content.width - rect.size.width));
            // Content 1000 high in a view of 600 may scroll 400. If the content shrinks to 700, an
            // offset of 400 is pulled back to 100; content that fits goes back to 0.
            node.scrollOffset_.y =
                std::clamp<CGFloat>(node.scrollOffset_.y, 0, std::max<CGFloat>(0, content.height - rect.size.height));
            // Scrolling is done by moving the content's frame against the offset, so frames below
            // a scroll view are where things appear and hit testing needs no conversion.
            place(*node.children_[0], CGRect(rect.origin.x - node.scrollOffset_.x, rect.origin.y - node.scrollOffset_.y,
                                             content.width, content.height));
            return;
        }
        if (description.kind == ViewKind::geometryReader) {
            for (std::size_t i = 0; i < node.contentCount_; ++i) {
                CGSize s = size(*node.children_[i], {rect.size.width, rect.size.height});
                // A geometry reader's content starts at its top-left corner and is not centred.
                place(*node.children_[i], CGRect(rect.origin, s));
            }
            return;
        }
        if (description.kind == ViewKind::navigationView) {
            if (node.contentCount_ == 0) return;
            CGSize s = size(*node.children_[0], {rect.size.width, rect.size.height});
            // Centred sideways but held at the top, unlike the default branch, which follows the
            // alignment both ways.
            place(*node.children_[0],
                  CGRect(aligned(rect.origin.x, rect.size.width, s.width, 0.5), rect.origin.y, s.width, s.height));
            return;
        }
        auto children = flattenedChildren(node);
        if (isVerticalStack(description.kind) || isHorizontalStack(description.kind)) {
            bool vertical = isVerticalStack(description.kind);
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
                    // The advance uses the size stackSizes gave, which for a list is the whole
                    // row, so it must happen before childRect is narrowed to the row's content.
                    cursor += s.height + spacingOf(description);
                } else {
                    CGFloat fraction = verticalFraction({HorizontalAlignment::center, description.alignment.vertical});
                    childRect =
                        CGRect(cursor, aligned(rect.origin.y, rect.size.height, s.height, fraction), s.width, s.height);
                    cursor += s.width + spacingOf(description);
                }
                // Turns the row's rectangle into that of its content. In a row of 320 by 44,
                // content 20 high is offered 288 points of width and sits 16 in and 12 down.
                if (description.listRows) {
                    // The row's content sits inset at its leading edge, centred in its height.
                    CGSize inner = size(*children[i], {std::max<CGFloat>(0, s.width - 2 * listRowInset), std::nullopt});
                    childRect = CGRect(childRect.origin.x + listRowInset,
                                       childRect.origin.y + (childRect.size.height - inner.height) / 2, inner.width,
                                       inner.height);
                }
                place(*children[i], childRect);
            }
            // Has to follow the loop, since the groups and sections opened up by flattening take
            // their frames from the children just placed.
            unionFlattenedFrames(node);
            return;
        }
        if (description.kind == ViewKind::lazyVGrid || description.kind == ViewKind::lazyHGrid) {
            auto grid = gridLayout(node, {rect.size.width, rect.size.height});
            // The grid as a whole is aligned in the rectangle, as fixed or limited tracks can
            // leave it narrower than that; cells then count from this corner.
            CGFloat x =
                aligned(rect.origin.x, rect.size.width, grid.size.width, horizontalFraction(description.alignment));
            CGFloat y =
                aligned(rect.origin.y, rect.size.height, grid.size.height, verticalFraction(description.alignment));
            for (std::size_t i = 0; i < children.size(); ++i) {
                CGRect cell = grid.cells[i];
                place(*children[i], CGRect(x + cell.origin.x, y + cell.origin.y, cell.size.width, cell.size.height));
            }
            unionFlattenedFrames(node);
            return;
        }
        if (description.kind == ViewKind::zstack) {
            auto z = zstackLayout(node, {rect.size.width, rect.size.height});
            CGFloat x =
                aligned(rect.origin.x, rect.size.width, z.bounds.size.width, horizontalFraction(description.alignment));
            CGFloat y =
                aligned(rect.origin.y, rect.size.height, z.bounds.size.height, verticalFraction(description.alignment));
            // Subtracting the bounds' origin turns alignment-line coordinates into offsets within
            // the stack. In the example of origins (-50, -20) and (-20, -50), the children land at
            // (0, 30) and (30, 0).
            for (std::size_t i = 0; i < children.size(); ++i) {
                const CGRect& frame = z.childFrames[i];
                place(*children[i],
                      CGRect(x + frame.origin.x - z.bounds.origin.x, y + frame.origin.y - z.bounds.origin.y,
                             frame.size.width, frame.size.height));
            }
            unionFlattenedFrames(node);
            return;
        }
        // The label stands at the leading edge, centred in height, and the room at the other end
        // stays free for the switch. A styled toggle goes on to the general case below.
        if (description.kind == ViewKind::toggle && !isStyledToggle(node)) {
            if (node.contentCount_ == 0) return;
            CGSize label = size(
                *node.children_[0],
                {std::max<CGFloat>(0, rect.size.width - toggleSwitchWidth - defaultStackSpacing), rect.size.height});
            place(*node.children_[0], CGRect(rect.origin.x, aligned(rect.origin.y, rect.size.height, label.height, 0.5),
                                             label.width, label.height));
            return;
        }
        // Custom views, buttons, groups and styled toggles: the children share the rectangle and
        // are aligned in it independently of each other.
        for (auto* child : children) {
            CGSize s = size(*child, {rect.size.width, rect.size.height});
            place(*child,
                  CGRect(aligned(rect.origin.x, rect.size.width, s.width, horizontalFraction(description.alignment)),
                         aligned(rect.origin.y, rect.size.height, s.height, verticalFraction(description.alignment)),
                         s.width, s.height));
        }
        unionFlattenedFrames(node);
    }
};

namespace {

void rememberViewFrames(ViewNode& node);
void forgetViewAppearance(ViewNode& node);
void pinSectionHeaders(ViewNode& node, std::optional<CGRect> viewport);
void collectPreferenceChanges(ViewNode& node, std::vector<std::function<void()>>& actions);

}  // namespace

// Passes over the finished tree that need the nodes' private fields. Their order in a round
// matters: frames are remembered before layout writes new ones, headers are pinned after it, and
// appearances and preferences are collected from the result.
class ViewGraphNodeAccess {
public:
    // Must run before place, which overwrites frame_; recordAnimations later compares the two to
    // see what moved.
    static void rememberFrames(ViewNode& node) {
        node.previousFrame_ = node.frame_;
        for (const auto& child : node.children_) rememberFrames(*child);
    }
    // Goes through the whole subtree, so that a view coming back fires onAppear for everything it
    // holds and not just for itself.
    static void forgetAppearance(ViewNode& node) {
        node.appeared_ = false;
        for (const auto& child : node.children_) forgetAppearance(*child);
    }
    // Frames are in graph coordinates and not relative to the parent, so moving a view means
    // moving its clips and its descendants by the same distance.
    static void shift(ViewNode& node, CGFloat dy) {
        node.frame_.origin.y += dy;
        node.contentFrame_.origin.y += dy;
        for (auto& clip : node.clips_) clip.second.origin.y += dy;
        for (const auto& child : node.children_) shift(*child, dy);
    }
    // The header of the section under the viewport's top edge stays at that edge
    // until the section's end pushes it away.
    static void pin(ViewNode& node, std::optional<CGRect> viewport) {
        // The nearest scroll container around a view supplies the edge its headers stick to;
        // without one nothing is pinned.
        if (ViewGraphLayout::isScrollContainer(node.kind())) viewport = node.contentFrame_;
        if (node.kind() == ViewKind::lazyVStack && (node.description_->pinnedViews & pinnedSectionHeaders) &&
            viewport) {
            // Looks through groups without modifiers because the stack flattened them, so their
            // sections lie directly in it.
            std::function<void(ViewNode&)> sections = [&](ViewNode& current) {
                for (std::size_t i = 0; i < current.contentCount_; ++i) {
                    auto& child = *current.children_[i];
                    if (child.kind() == ViewKind::section && child.contentCount_ > 0) {
                        auto& header = *child.children_[0];
                        if (header.kind() == ViewKind::empty) continue;
                        // The header may go no lower than the section's end. For a section from
                        // -100 to 200 with a header of 30 and the edge at 0, the limit is 170 and
                        // the header stops at 0. Once the section ends at 20 the limit is -10, and
                        // the header slides out.
                        CGFloat limit = child.frame_.origin.y + child.frame_.size.height - header.frame_.size.height;
                        CGFloat target = std::min(std::max(header.frame_.origin.y, viewport->origin.y), limit);
                        // Pinning moves a header down and not up, so one that still lies below the
                        // edge keeps its natural place.
                        if (target > header.frame_.origin.y) shift(header, target - header.frame_.origin.y);
                    } else if (child.kind() == ViewKind::group && child.description_->modifiers.empty()) {
                        sections(child);
                    }
                }
            };
            sections(node);
        }
        for (const auto& child : node.children_) pin(*child, viewport);
    }
    // A view appears once it is laid out on screen; inside a lazy stack, once its frame
    // reaches its scroll view's visible rectangle, and again after it left it.
    static void appearances(ViewNode& node, std::optional<CGRect> lazyViewport, std::optional<CGRect> viewport,
                            std::vector<std::function<void()>>& actions) {
        // For a list the viewport is its own content frame, and since it counts as lazy below, its
        // children are checked against it at once.
        if (ViewGraphLayout::isScrollContainer(node.kind())) viewport = node.contentFrame_;
        // Outside lazy containers there is no rectangle to check, so being laid out is enough. A
        // view of zero size cannot intersect anything, so its origin has to lie inside instead.
        const bool visible = !lazyViewport || !node.frame_.intersection(*lazyViewport).isEmpty() ||
                             (node.frame_.isEmpty() && lazyViewport->contains(node.frame_.origin));
        if (!visible) {
            // The subtree is reset without a visit, so scrolling it back in fires its onAppear
            // actions again.
            forgetAppearance(node);
            return;
        }
        // The flag keeps later rounds from repeating the actions while the view stays visible. A
        // parent's actions come before its children's.
        if (!node.appeared_) {
            node.appeared_ = true;
            for (const auto& modifier : node.description_->modifiers)
                if (modifier.kind == ModifierKind::onAppear && modifier.action) actions.push_back(modifier.action);
        }
        const bool lazy = node.kind() == ViewKind::lazyVStack || node.kind() == ViewKind::lazyHStack ||
                          node.kind() == ViewKind::lazyVGrid || node.kind() == ViewKind::lazyHGrid ||
                          node.kind() == ViewKind::list;
        // Takes effect from the children down; the lazy container itself was checked against the
        // rectangle that surrounds it.
        if (lazy && viewport) lazyViewport = viewport;
        for (const auto& child : node.children_) appearances(*child, lazyViewport, viewport, actions);
    }
    // Reduces in a fixed order, a node's own preferences first and then its children depth first,
    // which matters for reductions that depend on order. The observing node's own preferences take
    // part too.
    static void foldPreferences(const ViewNode& node, const detail::PreferenceObserverCore& observer,
                                detail::PreferenceValueCore& accumulated) {
        for (const auto& modifier : node.description_->modifiers)
            if (modifier.kind == ModifierKind::preference && modifier.preference &&
                modifier.preference->key() == observer.key())
                observer.reduce(accumulated, *modifier.preference);
        for (const auto& child : node.children_) foldPreferences(*child, observer, accumulated);
    }
    // Each observer folds its subtree's values; a result unlike the last one (at first:
    // unlike the key's default) calls it.
    static void preferenceChanges(ViewNode& node, std::vector<std::function<void()>>& actions) {
        // Numbers the observers on this node and not its modifiers, so each finds its last value
        // again by position in the next round.
        std::size_t index = 0;
        for (const auto& modifier : node.description_->modifiers) {
            if (modifier.kind != ModifierKind::onPreferenceChange || !modifier.preferenceObserver) continue;
            auto observer = modifier.preferenceObserver;
            auto value = observer->initial();
            foldPreferences(node, *observer, *value);
            if (node.preferenceValues_.size() <= index) node.preferenceValues_.resize(index + 1);
            auto& last = node.preferenceValues_[index];
            // With no stored value, the comparison is against a fresh default, so a subtree that
            // sets nothing does not call its observer at first.
            const bool changed =
                last ? !observer->equal(*last, *value) : !observer->equal(*observer->initial(), *value);
            if (!last || changed) last = value;
            // The action shares ownership of observer and value, so it stays valid even if the
            // node is replaced before it runs.
            if (changed) actions.push_back([observer, value] { observer->fire(*value); });
            ++index;
        }
        for (const auto& child : node.children_) preferenceChanges(*child, actions);
    }
};

namespace {
void rememberViewFrames(ViewNode& node) { ViewGraphNodeAccess::rememberFrames(node); }
void forgetViewAppearance(ViewNode& node) { ViewGraphNodeAccess::forgetAppearance(node); }
void pinSectionHeaders(ViewNode& node, std::optional<CGRect> viewport) { ViewGraphNodeAccess::pin(node, viewport); }
void collectPreferenceChanges(ViewNode& node, std::vector<std::function<void()>>& actions) {
    ViewGraphNodeAccess::preferenceChanges(node, actions);
}
}  // namespace

// ---- the graph ----

std::shared_ptr<ViewGraph> ViewGraph::create(AnyView root, CGSize size, bool onScreen) {
    foundation::dispatchPreconditionOnMain("ViewGraph::create");
    // The graph must belong to a shared_ptr before its first update, because invalidate and the
    // invalidators handed to views call weak_from_this.
    std::shared_ptr<ViewGraph> graph(new ViewGraph(std::move(root), size));
    graph->onScreen_ = onScreen;
    graph->updateIfNeeded();
    return graph;
}

// Starts with a blank node, so the lookups that walk from root_ have something to stand on before
// the first round fills it in.
ViewGraph::ViewGraph(AnyView root, CGSize size)
    : rootView_(std::move(root)), root_(std::make_shared<ViewNode>()), size_(size) {}

// The new value is taken up at the next update. If its key equals the current root's, the nodes
// are matched and keep their state; otherwise the tree starts afresh.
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

// Marks the graph dirty and makes sure an update is coming. Many writes in one turn of the main
// queue lead to one update, because scheduled_ blocks further queueing.
void ViewGraph::invalidate() {
    foundation::dispatchPreconditionOnMain("ViewGraph::invalidate");
    dirty_ = true;
    // The last write made inside an animation transaction decides how the coming round moves;
    // writes outside one leave an earlier choice in place.
    if (insideAnimationTransaction()) pendingTransaction_ = currentTransactionAnimation();
    // During an update the dirty mark is enough, as the loop in updateIfNeeded sees it and runs
    // another round.
    if (updating_ || scheduled_) return;
    scheduled_ = true;
    // Paired with endUIWork in the block, which comes ahead of the weak lock so that the count is
    // balanced even if the graph is gone by then.
    uikit::detail::beginUIWork();
    foundation::DispatchQueue::main()->async([weak = weak_from_this()] {
        uikit::detail::endUIWork();
        if (auto graph = weak.lock()) graph->runUpdate();
    });
}

void ViewGraph::runUpdate() {
    // Cleared before updating, so that a write made after the update, for instance from the update
    // handler, can queue the next one.
    scheduled_ = false;
    updateIfNeeded();
}

// Runs rounds of evaluation, layout and callbacks until nothing changes or the limit is reached.
// Calling it on a clean graph costs nothing, so queries can call it first.
void ViewGraph::updateIfNeeded() {
    foundation::dispatchPreconditionOnMain("ViewGraph::updateIfNeeded");
    // An update asked for from inside one of its own callbacks returns here; the outer loop takes
    // care of the change.
    if (!dirty_ || updating_) return;
    updating_ = true;
    int round = 0;
    while (dirty_ && round < maximumUpdateRounds) {
        ++round;
        // Cleared at the start of the round and not at its end, so a write made during the round
        // sets it again and is not lost.
        dirty_ = false;
        ViewGraphEvaluation evaluation(*this);
        auto key = ViewGraphEvaluation::keyOf(0, rootView_, std::nullopt);
        // A root of another kind, type or id gets a new node, and all state below the old one goes
        // with it.
        if (!(root_->key_ == key)) {
            root_ = std::make_shared<ViewNode>();
            root_->key_ = key;
        }
        // The writes that queued this round decide its animation.
        std::optional<Animation> transaction = pendingTransaction_.value_or(std::nullopt);
        // Reset before the callbacks run, so that a transaction opened by one of them belongs to
        // the next round.
        pendingTransaction_.reset();
        // The starting values for the tree, in the order of Inherited's fields: default font and
        // label colour, nothing chosen, full opacity, no animation override and no toggle style.
        evaluation.evaluate(root_, rootView_,
                            {defaultViewFont(), uikit::UIColor::labelColor(), false, false, std::nullopt, 1, 0, false,
                             std::nullopt, nullptr});
        // Has to stand between evaluation, which creates the new nodes, and place, which
        // overwrites the frames.
        rememberViewFrames(*root_);
        // The root takes the size it asks for, centred in the graph's bounds.
        const CGSize rootSize = ViewGraphLayout::size(*root_, {size_.width, size_.height});
        ViewGraphLayout::place(*root_, CGRect((size_.width - rootSize.width) / 2, (size_.height - rootSize.height) / 2,
                                              rootSize.width, rootSize.height));
        // Comes before geometry, animation and appearance, so that they see headers where they
        // finally stand.
        pinSectionHeaders(*root_, std::nullopt);
        // Geometry readers see the layout just made; a change evaluates them again.
        if (refreshGeometry(root_, {})) dirty_ = true;
        recordAnimations(root_, transaction);
        // The actions gather in a fixed order: onChange first, then onAppear, then preference
        // observers.
        std::vector<std::function<void()>> actions = evaluation.takePending();
        if (onScreen_) ViewGraphNodeAccess::appearances(*root_, std::nullopt, std::nullopt, actions);
        collectPreferenceChanges(*root_, actions);
        // Run last, when the tree is laid out and consistent. State they write sets the dirty
        // mark, and the loop goes round again.
        for (auto& action : actions) action();
    }
    if (dirty_) uikit::UIKitLogLine("DeclarativeUI: the view graph still changes after 8 update rounds; stopping");
    // After giving up, the mark is dropped along with the pending change, which then shows only
    // with the next invalidation.
    dirty_ = false;
    updating_ = false;
    // Called once per update however many rounds it took, and after updating_ is cleared, so the
    // handler may invalidate the graph or ask it for sizes.
    if (updateHandler_) {
        // Copied so that the handler may replace updateHandler_ while it runs.
        auto handler = updateHandler_;
        handler();
    }
}

void ViewGraph::setOnScreen(bool onScreen) {
    foundation::dispatchPreconditionOnMain("ViewGraph::setOnScreen");
    if (onScreen_ == onScreen) return;
    onScreen_ = onScreen;
    // Leaving the screen only resets the appeared flags and needs no update. Coming back does need
    // one, since a round is what fires the onAppear actions.
    if (!onScreen) {
        forgetViewAppearance(*root_);
        return;
    }
    invalidate();
}

// Notes on each node whose frame changed the animation that should carry it, and keeps the UI
// marked as busy for the longest of them.
void ViewGraph::recordAnimations(const std::shared_ptr<ViewNode>& node, const std::optional<Animation>& transaction) {
    std::optional<foundation::TimeInterval> longest;
    std::function<void(ViewNode&)> visit = [&](ViewNode& current) {
        const bool moved = current.previousFrame_.isNull() || !(current.previousFrame_ == current.frame_);
        // Nodes that stayed where they were keep the animation noted in an earlier round.
        if (moved) {
            // A `.animation` modifier above the view decides; otherwise the transaction does.
            current.animation_ = current.animationOverride_ ? *current.animationOverride_ : transaction;
            if (current.animation_) longest = std::max(longest.value_or(0), current.animation_->duration);
        }
        for (const auto& child : current.children_) visit(*child);
    };
    visit(*node);
    if (transaction || longest) lastAnimation_ = transaction;
    // Without a duration there is nothing to wait for, so the busy count is left alone.
    if (!longest || *longest <= 0) return;
    // The animation keeps the UI busy on the clock until it would have ended.
    ++runningAnimations_;
    uikit::detail::beginUIWork();
    foundation::DispatchQueue::main()->asyncAfter(*longest, [weak = weak_from_this()] {
        // Runs whether or not the graph is still alive, to balance beginUIWork; only the counter
        // needs the graph.
        uikit::detail::endUIWork();
        if (auto graph = weak.lock()) --graph->runningAnimations_;
    });
}

// Compares each geometry reader's new frame with the geometry its content was built from, stores
// what changed, and reports whether another round is needed.
bool ViewGraph::refreshGeometry(const std::shared_ptr<ViewNode>& node,
                                const std::vector<std::pair<std::string, CGRect>>& spaces) {
    // A copy, so that a coordinate space named on this node is known to the node and its subtree
    // but not to its siblings.
    auto inner = spaces;
    for (const auto& modifier : node->description_->modifiers)
        if (modifier.kind == ModifierKind::coordinateSpace) inner.emplace_back(modifier.parameters, node->frame_);
    bool changed = false;
    if (node->kind() == ViewKind::geometryReader) {
        GeometryProxy proxy;
        proxy.size = node->frame_.size;
        proxy.global = node->frame_;
        for (const auto& [name, space] : inner) {
            // A reader at (30, 50) in a space whose origin is (10, 20) gets the local origin (20,
            // 30). Its size stays the same.
            CGRect local = node->frame_;
            local.origin.x -= space.origin.x;
            local.origin.y -= space.origin.y;
            proxy.named.emplace_back(name, local);
        }
        // Storing and reporting only real differences is what lets the rounds come to rest;
        // otherwise a tree with a geometry reader would use up the limit on each update.
        if (!(proxy == node->geometry_)) {
            node->geometry_ = std::move(proxy);
            changed = true;
        }
    }
    // The recursive call stands on the left of the || on purpose. The other way round, the first
    // change would cut the rest of the tree off from being refreshed.
    for (const auto& child : node->children_) changed = refreshGeometry(child, inner) || changed;
    return changed;
}

// Brings the tree up to date and measures it for the proposal without placing anything, so the
// frames on screen do not move.
CGSize ViewGraph::sizeThatFits(ProposedViewSize proposal) {
    updateIfNeeded();
    return ViewGraphLayout::size(*root_, proposal);
}

namespace {
// Visits a node before its children. Returning false skips that node's children but not its
// siblings, so a visitor that wants to stop has to go on returning false.
void collectViewNodesDepthFirst(const std::shared_ptr<ViewNode>& node,
                                const std::function<bool(const std::shared_ptr<ViewNode>&)>& visit) {
    if (!visit(node)) return;
    for (const auto& child : node->children()) collectViewNodesDepthFirst(child, visit);
}
}  // namespace

// Finds the first text in depth-first order that matches exactly. It does not update first, so it
// sees the tree of the last round.
std::shared_ptr<ViewNode> ViewGraph::findText(std::string_view text) const {
    std::shared_ptr<ViewNode> found;
    collectViewNodesDepthFirst(root_, [&](const std::shared_ptr<ViewNode>& node) {
        if (found) return false;
        if (node->kind() == ViewKind::text && node->text() == text) found = node;
        return !found;
    });
    return found;
}

// Backgrounds and overlays are children like any others and are found too, after the content of
// the view they belong to.
std::vector<std::shared_ptr<ViewNode>> ViewGraph::findAll(ViewKind kind) const {
    std::vector<std::shared_ptr<ViewNode>> found;
    collectViewNodesDepthFirst(root_, [&](const std::shared_ptr<ViewNode>& node) {
        if (node->kind() == kind) found.push_back(node);
        return true;
    });
    return found;
}

namespace {
// Searches from the root down and stops at the first hit, so a modifier on an outer view hides one
// further in. The pointer leads into a node's description and must not be kept past the next
// evaluation.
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
    // The kind travels as an int and has to be the value of a ModifierKind, as the getters below
    // pass it.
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

// Takes the items of the first toolbar found; toolbars on other views are not merged in.
std::vector<ToolbarItem> ViewGraph::toolbarItems() const {
    auto* modifier = findModifier(static_cast<int>(ModifierKind::toolbar));
    if (!modifier) return {};
    return modifier->toolbarItems;
}

// Offers the tap to the node and then to its ancestors until one of them acts, so tapping the text
// inside a button presses the button. On the same view a tap gesture comes before the button's own
// action.
bool ViewGraph::tap(const std::shared_ptr<ViewNode>& node) {
    foundation::dispatchPreconditionOnMain("ViewGraph::tap");
    for (auto current = node; current; current = current->parent()) {
        const auto& description = *current->description_;
        for (const auto& modifier : description.modifiers) {
            if (modifier.kind == ModifierKind::onTapGesture && modifier.action) {
                // Copied because the action may cause the description that holds it to be replaced
                // while it is still running.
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
        // A styled toggle is passed over: the views its style built handle the tap themselves,
        // through the binding they were given.
        if (description.kind == ViewKind::toggle && description.isOn && !current->styledToggle_) {
            auto binding = *description.isOn;
            binding.set(!binding.get());
            return true;
        }
    }
    return false;
}

// What is known about one touch from its start to its end. Points are in graph coordinates, and
// the gesture is a copy, so a drag goes on with the callbacks it started with even if the view is
// evaluated again.
struct ViewGraph::TouchTracking {
    std::shared_ptr<ViewNode> hit;
    std::shared_ptr<ViewNode> gestureNode;
    std::optional<DragGesture> gesture;
    std::shared_ptr<ViewNode> scrollNode;
    // The scroll offset when the finger came down; moves are counted from here and not added up.
    CGPoint startOffset;
    CGPoint origin;  // the gesture view's origin at the start, in graph coordinates
    CGPoint start;
    CGPoint last;
    foundation::TimeInterval lastTime = 0;
    // The last position that differed from the current one, with its time; the two points give the
    // velocity.
    CGPoint previous;
    foundation::TimeInterval previousTime = 0;
    // The drag has passed its minimum distance and its callbacks have begun.
    bool started = false;
    // Set once the finger has left the tap range, and not cleared if it returns.
    bool moved = false;
    bool scrolled = false;
};

namespace {
// Touches that move less than this stay taps.
constexpr CGFloat declarativeTapSlop = 10;
// A drag's predicted end: where its last velocity would carry it in this time.
constexpr foundation::TimeInterval dragPredictionInterval = 0.25;
}  // namespace

class ViewGraphTouchRouting {
public:
    // Plain containers such as stacks let touches through to what lies behind them, unless they
    // have a tap or drag gesture of their own.
    static bool takesTouches(const ViewNode& node) {
        switch (node.kind()) {
            case ViewKind::text:
            case ViewKind::image:
            case ViewKind::color:
            case ViewKind::shape:
            case ViewKind::button:
            case ViewKind::toggle:
            case ViewKind::textField:
            case ViewKind::progressView:
            case ViewKind::scrollView:
            case ViewKind::list:
                return true;
            default:
                break;
        }
        for (const auto& modifier : node.description_->modifiers)
            if (modifier.kind == ModifierKind::onTapGesture || modifier.kind == ModifierKind::gesture) return true;
        return false;
    }
    // The child must belong to this parent, as its index is looked up in the parent's modifiers
    // without a range check.
    static bool isOverlay(const ViewNode& parent, const ViewNode& child) {
        return child.attachmentModifier_ &&
               parent.description_->modifiers[*child.attachmentModifier_].kind == ModifierKind::overlay;
    }
    // Searches from front to back: overlays, content, the view itself, then backgrounds. Within a
    // group the last child comes first because it lies on top.
    static std::shared_ptr<ViewNode> hit(const std::shared_ptr<ViewNode>& node, CGPoint point) {
        // opacity_ already includes that of the ancestors, so a view that is practically invisible
        // takes its whole subtree out of the search.
        if (node->opacity_ < 0.01) return nullptr;
        for (const auto& [shape, rect] : node->clips_)
            if (!shape.path(rect).contains(point)) return nullptr;
        // Content scrolled out of sight still has frames, and without this check it would catch
        // touches outside the visible area.
        if (ViewGraphLayout::isScrollContainer(node->kind()) && !node->contentFrame_.contains(point)) return nullptr;
        const auto& children = node->children_;
        for (std::size_t i = children.size(); i > node->contentCount_; --i)
            if (isOverlay(*node, *children[i - 1]))
                if (auto found = hit(children[i - 1], point)) return found;
        for (std::size_t i = node->contentCount_; i > 0; --i)
            if (auto found = hit(children[i - 1], point)) return found;
        // Asked only after the children, so the innermost view wins; tap then finds its way up
        // through the parents.
        if (node->frame_.contains(point) && takesTouches(*node)) return node;
        for (std::size_t i = children.size(); i > node->contentCount_; --i)
            if (!isOverlay(*node, *children[i - 1]))
                if (auto found = hit(children[i - 1], point)) return found;
        return nullptr;
    }
    // Walks from the touched view up to the root and remembers the nearest drag gesture and the
    // nearest scroll container. Both can be found, and move then gives the gesture precedence.
    static void begin(ViewGraph::TouchTracking& touch, const std::shared_ptr<ViewNode>& hit, CGPoint point) {
        touch.hit = hit;
        touch.start = touch.last = touch.previous = point;
        touch.lastTime = touch.previousTime = foundation::Clock::current().uptime();
        for (auto current = hit; current; current = current->parent()) {
            if (!touch.gesture) {
                for (const auto& modifier : current->description_->modifiers) {
                    if (modifier.kind == ModifierKind::gesture && modifier.drag) {
                        touch.gesture = modifier.drag;
                        touch.gestureNode = current;
                        // Fixed for the whole touch, so the reported locations stay steady even
                        // when the drag moves the view itself.
                        touch.origin = current->frame_.origin;
                        break;
                    }
                }
            }
            if (!touch.scrollNode && ViewGraphLayout::isScrollContainer(current->kind())) {
                touch.scrollNode = current;
                touch.startOffset = current->scrollOffset_;
            }
        }
    }
    // Reports locations relative to the gesture view's starting origin. If the last step covered
    // 20 points in 0.1 seconds, the velocity is 200 a second and the predicted end lies 200 * 0.25
    // = 50 points further on.
    static DragGestureValue value(const ViewGraph::TouchTracking& touch) {
        DragGestureValue value;
        value.time = touch.lastTime;
        value.startLocation = {touch.start.x - touch.origin.x, touch.start.y - touch.origin.y};
        value.location = {touch.last.x - touch.origin.x, touch.last.y - touch.origin.y};
        value.translation = {touch.last.x - touch.start.x, touch.last.y - touch.start.y};
        CGSize velocity;
        const auto elapsed = touch.lastTime - touch.previousTime;
        // Two events at the same clock reading give no velocity and would otherwise divide by
        // zero.
        if (elapsed > 0)
            velocity = {static_cast<CGFloat>((touch.last.x - touch.previous.x) / elapsed),
                        static_cast<CGFloat>((touch.last.y - touch.previous.y) / elapsed)};
        value.predictedEndTranslation = {
            value.translation.width + velocity.width * static_cast<CGFloat>(dragPredictionInterval),
            value.translation.height + velocity.height * static_cast<CGFloat>(dragPredictionInterval)};
        value.predictedEndLocation = {value.startLocation.x + value.predictedEndTranslation.width,
                                      value.startLocation.y + value.predictedEndTranslation.height};
        return value;
    }
    static void move(ViewGraph& graph, ViewGraph::TouchTracking& touch, CGPoint point) {
        auto now = foundation::Clock::current().uptime();
        // A repeated point updates the time but not the previous position. A finger that rests
        // therefore lets the elapsed time grow and the velocity fall, instead of setting it to
        // zero at once.
        if (!(point == touch.last)) {
            touch.previous = touch.last;
            touch.previousTime = touch.lastTime;
        }
        touch.last = point;
        touch.lastTime = now;
        const CGFloat distance = std::hypot(point.x - touch.start.x, point.y - touch.start.y);
        if (distance >= declarativeTapSlop) touch.moved = true;
        if (touch.gesture) {
            // The threshold counts only until the drag starts. Afterwards moves near the starting
            // point are reported as well, so a drag can be taken back.
            if (!touch.started && distance < touch.gesture->minimumDistance) return;
            touch.started = true;
            if (touch.gesture->onChanged) touch.gesture->onChanged(value(touch));
            return;
        }
        if (auto* scroll = touch.scrollNode.get()) {
            CGPoint offset = touch.startOffset;
            // The content follows the finger, so the offset runs the other way: a finger moving up
            // by 30 raises the offset by 30.
            if (scroll->description_->axis == Axis::vertical)
                offset.y -= point.y - touch.start.y;
            else
                offset.x -= point.x - touch.start.x;
            const CGSize viewport = scroll->contentFrame_.size;
            const CGSize content = scroll->scrollContentSize_;
            // Limited against the total from the start, so a finger that overshoots the end has to
            // come back the same distance before the content moves again.
            offset.x = std::clamp<CGFloat>(offset.x, 0, std::max<CGFloat>(0, content.width - viewport.width));
            offset.y = std::clamp<CGFloat>(offset.y, 0, std::max<CGFloat>(0, content.height - viewport.height));
            // Set even if the offset is already at its limit, so the touch still counts as
            // handled.
            touch.scrolled = true;
            // Saves an update when the content cannot move any further.
            if (offset == scroll->scrollOffset_) return;
            scroll->scrollOffset_ = offset;
            graph.invalidate();
        }
    }
    /// Whether the touch did anything.
    static bool end(ViewGraph& graph, ViewGraph::TouchTracking& touch, CGPoint point) {
        // A finger that lifts at a new place has made one last move, which has to reach the
        // gesture or the scroll view before the end is reported.
        if (!(point == touch.last)) move(graph, touch, point);
        // A drag that did not reach its minimum distance falls through to the tap below, so a view
        // can have both.
        if (touch.gesture) {
            if (touch.started) {
                if (touch.gesture->onEnded) touch.gesture->onEnded(value(touch));
                return true;
            }
        } else if (touch.scrolled && touch.moved) {
            return true;
        }
        // Reached also after a scroll of a few points: under 10 points of movement it still counts
        // as a tap.
        if (!touch.moved && touch.hit) {
            // Without a focus handler a text field is treated like any other view and the tap goes
            // up through its ancestors.
            if (touch.hit->kind() == ViewKind::textField && graph.focusHandler_) {
                auto handler = graph.focusHandler_;
                handler(touch.hit);
                return true;
            }
            return graph.tap(touch.hit);
        }
        return touch.scrolled;
    }
};

std::shared_ptr<ViewNode> ViewGraph::hitTest(CGPoint point) const { return ViewGraphTouchRouting::hit(root_, point); }

void ViewGraph::touchBegan(CGPoint point) {
    foundation::dispatchPreconditionOnMain("ViewGraph::touchBegan");
    touch_ = std::make_shared<TouchTracking>();
    ViewGraphTouchRouting::begin(*touch_, hitTest(point), point);
    // A gesture with no minimum distance begins as soon as the finger is down, with a translation
    // of zero.
    if (touch_->gesture && touch_->gesture->minimumDistance <= 0) ViewGraphTouchRouting::move(*this, *touch_, point);
}

void ViewGraph::touchMoved(CGPoint point) {
    foundation::dispatchPreconditionOnMain("ViewGraph::touchMoved");
    // The local pointer keeps the tracking alive if a callback starts or ends another touch
    // meanwhile.
    if (auto touch = touch_) ViewGraphTouchRouting::move(*this, *touch, point);
}

void ViewGraph::touchEnded(CGPoint point) {
    foundation::dispatchPreconditionOnMain("ViewGraph::touchEnded");
    // touch_ is emptied before the callbacks run, so they find no touch in progress.
    if (auto touch = std::exchange(touch_, nullptr)) ViewGraphTouchRouting::end(*this, *touch, point);
}

void ViewGraph::touchCancelled() {
    foundation::dispatchPreconditionOnMain("ViewGraph::touchCancelled");
    auto touch = std::exchange(touch_, nullptr);
    // A drag that had started gets its onEnded with the last known position, so its state can
    // settle. No tap is made of a cancelled touch.
    if (touch && touch->gesture && touch->started && touch->gesture->onEnded)
        touch->gesture->onEnded(ViewGraphTouchRouting::value(*touch));
}

// Plays a whole drag on a node without hit testing and apart from any real touch, as the tracking
// is local. It gives false if neither the node nor an ancestor can be dragged or scrolled.
bool ViewGraph::drag(const std::shared_ptr<ViewNode>& node, CGSize translation) {
    foundation::dispatchPreconditionOnMain("ViewGraph::drag");
    if (!node) return false;
    // The finger moves from the node's centre in ten steps.
    const CGPoint start{node->frame_.origin.x + node->frame_.size.width / 2,
                        node->frame_.origin.y + node->frame_.size.height / 2};
    TouchTracking touch;
    ViewGraphTouchRouting::begin(touch, node, start);
    if (!touch.gesture && !touch.scrollNode) return false;
    if (touch.gesture && touch.gesture->minimumDistance <= 0) ViewGraphTouchRouting::move(*this, touch, start);
    constexpr int dragSteps = 10;
    // Stops at nine tenths; the last step is made below with the exact end point, free of
    // rounding.
    for (int step = 1; step < dragSteps; ++step) {
        CGFloat fraction = static_cast<CGFloat>(step) / dragSteps;
        ViewGraphTouchRouting::move(*this, touch,
                                    {start.x + translation.width * fraction, start.y + translation.height * fraction});
    }
    const CGPoint end{start.x + translation.width, start.y + translation.height};
    if (touch.gesture) {
        ViewGraphTouchRouting::move(*this, touch, end);
        // Ends the drag itself instead of calling end, so a translation too short for the gesture
        // gives false and does not turn into a tap.
        if (touch.started && touch.gesture->onEnded) touch.gesture->onEnded(ViewGraphTouchRouting::value(touch));
        return touch.started;
    }
    ViewGraphTouchRouting::move(*this, touch, end);
    return true;
}

// The first alert in depth-first order whose binding reads true at this moment. The binding goes
// along in the request, so whoever shows the alert can write to it.
std::optional<AlertRequest> ViewGraph::alertRequest() const {
    std::optional<AlertRequest> found;
    collectViewNodesDepthFirst(root_, [&](const std::shared_ptr<ViewNode>& node) {
        if (found) return false;
        for (const auto& modifier : node->description_->modifiers) {
            if (modifier.kind != ModifierKind::alert || !modifier.isPresented || !modifier.isPresented->get()) continue;
            found = AlertRequest{modifier.parameters,
                                 modifier.hasMessage ? std::optional<std::string>(modifier.message) : std::nullopt,
                                 modifier.buttons, *modifier.isPresented};
            return false;
        }
        return true;
    });
    return found;
}

namespace {

// Accessibility settings collected on the way down and applied where an element is made. Passed by
// value, so siblings do not affect each other.
struct InheritedAccessibility {
    std::optional<std::string> identifier;
    std::optional<std::string> label;
    unsigned long long traits = 0;
};

}  // namespace

class ViewGraphAccessibility {
public:
    /// The texts of a subtree joined with ", "; a part with its own label gives that label
    /// instead of its texts, and a hidden part gives nothing.
    static void joinAccessibilityTexts(const ViewNode& node, std::string& out) {
        // Opacity is cumulative, so nothing below such a view can be visible either.
        if (node.opacity() < 0.01) return;
        // The first hidden or label modifier in the list decides for the whole subtree. An empty
        // label silences it, since the method returns without looking at the texts.
        for (const auto& modifier : node.description_->modifiers) {
            if (modifier.kind == ModifierKind::accessibilityHidden && modifier.flag) return;
            if (modifier.kind == ModifierKind::accessibilityLabel) {
                if (!modifier.parameters.empty()) out += (out.empty() ? "" : ", ") + modifier.parameters;
                return;
            }
        }
        // Two texts "Total" and "12" become "Total, 12"; empty ones leave no stray comma.
        if (node.kind() == ViewKind::text && !node.text().empty()) out += (out.empty() ? "" : ", ") + node.text();
        for (const auto& child : node.children()) joinAccessibilityTexts(*child, out);
    }

    static unsigned long long buttonTraitIf(bool button) {
        return button ? static_cast<unsigned long long>(uikit::UIAccessibilityTraitButton) : 0ull;
    }
    // Walks the tree and turns each view either into one element for its whole subtree or into its
    // parts. An early return after making an element is what keeps the inner views from being
    // listed a second time.
    static void collect(const std::shared_ptr<ViewNode>& node, std::optional<CGRect> viewport,
                        InheritedAccessibility inherited, std::vector<ViewAccessibilityElement>& out) {
        if (node->opacity() < 0.01) return;
        std::optional<AccessibilityChildBehavior> behavior;
        bool interactive = false;
        for (const auto& modifier : node->description_->modifiers) {
            switch (modifier.kind) {
                case ModifierKind::accessibilityHidden:
                    if (modifier.flag) return;
                    break;
                case ModifierKind::accessibilityIdentifier:
                    // An identifier set further out stays and reaches the elements below; an empty
                    // one gives way to the next.
                    if (!inherited.identifier || inherited.identifier->empty())
                        inherited.identifier = modifier.parameters;
                    break;
                case ModifierKind::accessibilityLabel:
                    inherited.label = modifier.parameters;
                    break;
                case ModifierKind::accessibilityTraits:
                    inherited.traits |= modifier.traits;
                    break;
                case ModifierKind::accessibilityElement:
                    behavior = modifier.childBehavior;
                    break;
                case ModifierKind::onTapGesture:
                    interactive = true;
                    break;
                default:
                    break;
            }
        }
        const CGRect frame = node->frame();
        // A view outside the visible area is dropped with everything in it. One with an empty
        // frame goes on, as its children may still have frames of their own.
        if (viewport && !frame.intersects(*viewport) && !frame.isEmpty()) return;
        // Nested scroll views narrow the area further, so an element has to show in all of them.
        if (ViewGraphLayout::isScrollContainer(node->kind()))
            viewport = viewport ? viewport->intersection(node->contentFrame()) : node->contentFrame();
        auto element = [&](std::optional<std::string> label, std::optional<std::string> value,
                           unsigned long long traits) {
            // Without an area there is nothing to point at, so no element is made, although the
            // caller still stops there.
            if (frame.isEmpty()) return;
            ViewAccessibilityElement made;
            made.node = node;
            // A label from a modifier replaces the one derived from the view; the value, on the
            // other hand, is not overridden.
            made.label = inherited.label ? inherited.label : std::move(label);
            made.value = std::move(value);
            made.identifier = inherited.identifier;
            made.traits = traits | inherited.traits;
            made.frame = frame;
            out.push_back(std::move(made));
        };
        auto joined = [&] {
            std::string text;
            joinAccessibilityTexts(*node, text);
            return text.empty() ? std::nullopt : std::optional<std::string>(text);
        };
        const auto kind = node->kind();
        // Combining makes one element from the joined texts of the subtree, and it is a button if
        // the view can be tapped.
        if (behavior == AccessibilityChildBehavior::combine) {
            element(joined(), std::nullopt, buttonTraitIf(interactive || kind == ViewKind::button));
            return;
        }
        // Here the texts are not used, so the label can come only from an accessibilityLabel
        // modifier.
        if (behavior == AccessibilityChildBehavior::ignore) {
            element(std::nullopt, std::nullopt, buttonTraitIf(interactive || kind == ViewKind::button));
            return;
        }
        // The view's kind decides only if no behaviour was asked for. Any other behaviour goes
        // past this block to the parts.
        if (!behavior) {
            // Checked ahead of the kinds below, so a text or image with a tap gesture is reported
            // as a button.
            if (kind == ViewKind::button || interactive) {
                element(joined(), std::nullopt, uikit::UIAccessibilityTraitButton);
                return;
            }
            if (kind == ViewKind::toggle) {
                // The state is read from the binding now and given as "1" or "0"; a toggle without
                // a binding counts as off.
                element(joined(), node->isOn().value_or(false) ? "1" : "0",
                        uikit::UIAccessibilityTraitButton | uikit::UIAccessibilityTraitToggleButton);
                return;
            }
            if (kind == ViewKind::textField) {
                // The hosting view takes the keys; the trait tells readers which of its elements is the field.
                element(node->description_->text, node->text(), uikit::UIAccessibilityTraitTextEntry);
                return;
            }
            if (kind == ViewKind::text) {
                element(node->text(), std::nullopt, uikit::UIAccessibilityTraitStaticText);
                return;
            }
            if (kind == ViewKind::image) {
                element(node->description_->text, std::nullopt, uikit::UIAccessibilityTraitImage);
                return;
            }
            if (kind == ViewKind::progressView) {
                auto fraction = node->progressFraction();
                // A bar gives its share as a rounded whole number, so 0.254 reads "25%"; a spinner
                // has no share and says "In progress".
                element(std::string("Progress"),
                        fraction ? std::to_string(static_cast<int>(std::lround(*fraction * 100))) + "%"
                                 : std::string("In progress"),
                        0);
                return;
            }
        }
        // Not an element: its parts are, backgrounds first and overlays last.
        inherited.label.reset();
        // The label was meant for this view and is dropped here, while identifier and traits go on
        // to the parts.
        const auto& children = node->children();
        for (std::size_t i = node->contentCount_; i < children.size(); ++i)
            if (!ViewGraphTouchRouting::isOverlay(*node, *children[i])) collect(children[i], viewport, inherited, out);
        for (std::size_t i = 0; i < node->contentCount_; ++i) collect(children[i], viewport, inherited, out);
        for (std::size_t i = node->contentCount_; i < children.size(); ++i)
            if (ViewGraphTouchRouting::isOverlay(*node, *children[i])) collect(children[i], viewport, inherited, out);
    }
};

// Starts without a viewport, so nothing is cut off until the first scroll container, and lists the
// elements from back to front as the last layout placed them.
std::vector<ViewAccessibilityElement> ViewGraph::accessibilityElements() const {
    std::vector<ViewAccessibilityElement> elements;
    ViewGraphAccessibility::collect(root_, std::nullopt, {}, elements);
    return elements;
}

// Flips the nearest on/off binding at the node or above it. Unlike tap, it does not pass over
// styled toggles and runs no tap gestures or button actions on the way.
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

// Sets the bound text as a whole and gives false for a missing node or one without a text binding.
// The node shows the new value at once, since text() reads the binding.
bool ViewGraph::replaceText(const std::shared_ptr<ViewNode>& node, std::string text) {
    foundation::dispatchPreconditionOnMain("ViewGraph::replaceText");
    if (!node || !node->description_->textBinding) return false;
    node->description_->textBinding->set(std::move(text));
    return true;
}

bool ViewGraph::type(const std::shared_ptr<ViewNode>& node, std::string_view text) {
    foundation::dispatchPreconditionOnMain("ViewGraph::type");
    if (!node || !node->description_->textBinding) return false;
    // Copied before use, so it stays valid if setting the value replaces the node's description.
    // The typed text is added at the end of the current value.
    auto binding = *node->description_->textBinding;
    binding.set(binding.get() + std::string(text));
    return true;
}

}  // namespace declarativeui
