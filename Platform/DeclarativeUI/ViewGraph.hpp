#pragma once
// The evaluator. A ViewGraph owns the node tree of one root view: nodes are
// keyed by parent, slot, type and explicit id, keep their dynamic-property
// storage while they keep that key, and drop it with themselves. A state
// write or an observed will-change queues one coalesced update on the main
// queue: re-evaluate, lay out (pinning section headers), refresh geometry
// readers, record animations, then run onChange, onAppear and preference
// callbacks, in at most 8 rounds. Main thread only.
//
// Backgrounds and overlays are nodes too: children after the content, keyed
// by their modifier. Animations never interpolate: values change with the
// update, the nodes the update moved record the animation (the nearest
// `.animation` modifier, else the writes' withAnimation), and the UI stays
// busy on the clock for its duration, so settle() waits for it.
//
// The nodes are also the inspection surface: kind, resolved text, effective
// font and colour, modifiers in order with their parameters, frame, children;
// queries find nodes and actions tap, toggle and type into them. Touches in
// the graph's coordinates reach the top-most shown node: a drag gesture above
// it gets the moves, else a scroll view scrolls, else a touch that stays put
// taps.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/DeclarativeUI/View.hpp"

namespace declarativeui {

namespace detail {
struct Modifier;
}

struct ModifierInfo {
    std::string name;
    std::string parameters;
    bool operator==(const ModifierInfo&) const = default;
};

struct ProposedViewSize {
    std::optional<CGFloat> width;
    std::optional<CGFloat> height;
    bool operator==(const ProposedViewSize&) const = default;
};

class ViewGraph;
class ViewNode;

/// What the screen driver sees of a node: one accessibility element.
struct ViewAccessibilityElement {
    std::shared_ptr<ViewNode> node;
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::optional<std::string> identifier;
    unsigned long long traits = 0;
    /// In the graph's coordinates.
    CGRect frame;
};

/// An alert a view asks for while its flag is true.
struct AlertRequest {
    std::string title;
    std::optional<std::string> message;
    std::vector<AlertButton> buttons;
    Binding<bool> isPresented;
};

class ViewNode {
public:
    ViewKind kind() const;
    /// A text's resolved text, a text field's current text.
    std::string text() const;
    /// A text's pieces in their fonts, `fallback` for a piece that chose none: one piece
    /// unless texts were joined.
    std::vector<coretext::CTTextRun> textRuns(const uikit::UIFontPtr& fallback) const;
    /// A text field's localised placeholder (empty for other views).
    std::string placeholder() const;
    const uikit::UIFontPtr& font() const { return font_; }
    /// The colour of text, symbols and unstyled shapes: the label colour (light and dark) unless chosen,
    /// the accent colour inside a button that is not plain.
    const uikit::UIColor& foregroundColor() const { return color_; }
    std::vector<ModifierInfo> modifiers() const;
    /// In the graph's coordinates, padding included.
    CGRect frame() const { return frame_; }
    const std::vector<std::shared_ptr<ViewNode>>& children() const { return children_; }
    std::shared_ptr<ViewNode> parent() const { return parent_.lock(); }
    const std::optional<std::string>& explicitId() const { return key_.id; }
    /// A scroll view's content offset.
    CGPoint contentOffset() const { return scrollOffset_; }
    /// A toggle's value.
    std::optional<bool> isOn() const;
    /// A progress bar's fraction (0…1); none for a spinner or another view.
    std::optional<double> progressFraction() const;
    /// The rectangle inside every modifier: where the view's own content draws.
    CGRect contentFrame() const { return contentFrame_; }
    /// The product of this view's and its ancestors' opacities.
    double opacity() const { return opacity_; }
    /// The animation of the last update that moved or changed this view (none: it jumped).
    const std::optional<Animation>& animation() const { return animation_; }
    /// Whether an image is a symbol (else an asset of the main bundle).
    bool isSystemImage() const;
    /// An asset image's bundle (null: the main bundle).
    std::shared_ptr<foundation::Bundle> imageBundle() const;
    std::optional<long> lineLimit() const { return lineLimit_; }
    CGFloat lineSpacing() const { return lineSpacing_; }
    bool isUnderlined() const { return underline_; }
    /// A text field's focus binding, if it has one.
    std::optional<Binding<bool>> focusBinding() const;
    // What a shape draws.
    const ShapeDescription& shapeDescription() const;
    const std::optional<uikit::UIColor>& shapeFillColor() const;
    const std::optional<uikit::UIColor>& shapeStrokeColor() const;
    CGFloat shapeLineWidth() const;
    /// A toggle drawn by a toggle style (its child is what the style built).
    bool isStyledToggle() const { return styledToggle_; }
    /// The clip shapes of the view's modifiers, each with the rectangle it clips to.
    const std::vector<std::pair<ShapeDescription, CGRect>>& clips() const { return clips_; }
    /// Whether `child`, an attachment of this node, is an overlay (else a background).
    bool attachmentIsOverlay(const ViewNode& child) const;
    /// Whether the node is a background or overlay of its parent (they are children after the content).
    bool isAttachment() const { return attachmentModifier_.has_value(); }

private:
    friend class ViewGraph;
    friend class ViewGraphEvaluation;
    friend class ViewGraphLayout;
    friend class ViewGraphNodeAccess;
    friend class ViewGraphTouchRouting;
    friend class ViewGraphAccessibility;
    struct Key {
        std::size_t slot = 0;
        ViewKind kind = ViewKind::empty;
        std::type_index type = typeid(void);
        std::optional<std::string> id;
        bool operator==(const Key&) const = default;
    };
    Key key_;
    std::weak_ptr<ViewNode> parent_;
    std::shared_ptr<const detail::ViewDescription> description_;
    std::vector<std::shared_ptr<detail::DynamicPropertyStorage>> storage_;
    std::vector<std::shared_ptr<ViewNode>> children_;
    std::vector<std::shared_ptr<const detail::ChangeValueCore>> changeValues_;
    uikit::UIFontPtr font_;
    uikit::UIColor color_ = uikit::UIColor::labelColor();
    std::optional<long> lineLimit_;
    CGFloat lineSpacing_ = 0;
    bool underline_ = false;
    CGRect frame_;
    bool appeared_ = false;
    std::size_t contentCount_ = 0;
    /// Sizes answered since the node was last evaluated, by proposal.
    mutable std::vector<std::pair<ProposedViewSize, CGSize>> sizeCache_;
    bool styledToggle_ = false;
    std::optional<std::size_t> attachmentModifier_;
    CGRect contentFrame_;
    CGRect previousFrame_ = CGRect::null();
    double opacity_ = 1;
    std::vector<std::pair<ShapeDescription, CGRect>> clips_;
    std::optional<Animation> animation_;
    /// Set by the nearest `.animation` modifier at or above the node.
    std::optional<std::optional<Animation>> animationOverride_;
    std::vector<std::shared_ptr<detail::PreferenceValueCore>> preferenceValues_;
    GeometryProxy geometry_;
    CGPoint scrollOffset_;
    CGSize scrollContentSize_;
};

class ViewGraph : public std::enable_shared_from_this<ViewGraph> {
public:
    /// Off screen (`onScreen` false) the first evaluation runs no onAppear.
    static std::shared_ptr<ViewGraph> create(AnyView root, CGSize size, bool onScreen = true);
    ViewGraph(const ViewGraph&) = delete;
    ViewGraph& operator=(const ViewGraph&) = delete;

    /// Replaces the root view; nodes that keep their keys keep their state.
    void setRootView(AnyView root);
    void setSize(CGSize size);
    /// What every view reads through Environment (re-evaluates them).
    void setEnvironment(EnvironmentValues environment);
    const EnvironmentValues& environment() const { return environment_; }
    CGSize size() const { return size_; }
    /// Evaluates and lays out now if anything is pending.
    void updateIfNeeded();
    bool needsUpdate() const { return dirty_; }
    /// The root view's size for a proposal, from measured text.
    CGSize sizeThatFits(ProposedViewSize proposal);
    const std::shared_ptr<ViewNode>& root() const { return root_; }
    /// How many custom-view bodies were evaluated so far.
    std::size_t bodyEvaluations() const { return bodyEvaluations_; }

    // Queries, depth first from the root.
    std::shared_ptr<ViewNode> findText(std::string_view text) const;
    std::vector<std::shared_ptr<ViewNode>> findAll(ViewKind kind) const;

    // What the views ask of the navigation bar: the first title, back-button
    // hiding and toolbar found depth first.
    std::optional<std::string> navigationTitle() const;
    bool navigationBarBackButtonHidden() const;
    std::vector<ToolbarItem> toolbarItems() const;

    // Actions. False where the node does not take the action.
    /// Runs the action of the nearest button or tap gesture at or above the node.
    bool tap(const std::shared_ptr<ViewNode>& node);
    bool toggle(const std::shared_ptr<ViewNode>& node);
    bool type(const std::shared_ptr<ViewNode>& node, std::string_view text);
    /// Sets a text field's whole text (a deletion).
    bool replaceText(const std::shared_ptr<ViewNode>& node, std::string text);
    /// Drags from the node's centre by `translation`: the nearest drag gesture
    /// at or above it gets the changes and the end, else the nearest scroll
    /// view moves its content with the finger (within its content).
    bool drag(const std::shared_ptr<ViewNode>& node, CGSize translation);

    /// Queues one coalesced update (state writes and observed objects call it).
    void invalidate();
    /// Called after every update that ran (the hosting view redraws and re-reads its alert).
    void setUpdateHandler(std::function<void()> handler) { updateHandler_ = std::move(handler); }
    /// While off screen no onAppear runs; coming on screen again runs every onAppear once more.
    void setOnScreen(bool onScreen);
    /// Called when a touch taps a text field (the hosting view gives it the keyboard).
    void setFocusHandler(std::function<void(const std::shared_ptr<ViewNode>&)> handler) {
        focusHandler_ = std::move(handler);
    }
    bool isOnScreen() const { return onScreen_; }

    // Animation.
    /// The animation of the last update (none when it was not animated).
    const std::optional<Animation>& lastAnimation() const { return lastAnimation_; }
    /// Whether an animation started by an update still runs on the clock.
    bool isAnimating() const { return runningAnimations_ > 0; }

    // Alerts.
    /// The first alert whose flag is true, depth first.
    std::optional<AlertRequest> alertRequest() const;

    // Touches, in the graph's coordinates (the hosting view routes its touches here).
    /// The top-most node drawn or touchable at `point`, clipping and opacity considered.
    std::shared_ptr<ViewNode> hitTest(CGPoint point) const;
    void touchBegan(CGPoint point);
    void touchMoved(CGPoint point);
    void touchEnded(CGPoint point);
    void touchCancelled();

    // Accessibility: the elements the screen driver lists, in drawing order.
    std::vector<ViewAccessibilityElement> accessibilityElements() const;

private:
    friend class ViewGraphEvaluation;
    friend class ViewGraphTouchRouting;
    ViewGraph(AnyView root, CGSize size);
    void runUpdate();
    const detail::Modifier* findModifier(int kind) const;
    bool refreshGeometry(const std::shared_ptr<ViewNode>& node,
                         const std::vector<std::pair<std::string, CGRect>>& spaces);
    void recordAnimations(const std::shared_ptr<ViewNode>& node, const std::optional<Animation>& transaction);

public:
    struct TouchTracking;

private:
    std::shared_ptr<TouchTracking> touch_;
    std::function<void()> updateHandler_;
    std::function<void(const std::shared_ptr<ViewNode>&)> focusHandler_;
    bool onScreen_ = true;
    std::optional<std::optional<Animation>> pendingTransaction_;
    std::optional<Animation> lastAnimation_;
    std::size_t runningAnimations_ = 0;
    AnyView rootView_;
    std::shared_ptr<ViewNode> root_;
    CGSize size_;
    EnvironmentValues environment_;
    bool dirty_ = true;
    bool scheduled_ = false;
    bool updating_ = false;
    std::size_t bodyEvaluations_ = 0;
};

}  // namespace declarativeui
