#pragma once
// A row of segments, each a title or an image. A tap on an enabled segment
// selects it and sends value-changed (momentary controls send it and keep no
// selection); setting the index in code sends nothing. No selection is
// index -1, also after the selected segment (or every segment) is removed.
// Segments share the width equally unless they have their own width, or,
// with apportionsSegmentWidthsByContent, in proportion to their contents.
// It draws as the platform's does, light and dark: a grey rounded track, a
// raised thumb under the selected segment (the selected tint when set), and
// each title in the label colour (the title attributes' colour when set),
// semibold when selected.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/UIAccessibilityContainer.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIImage.hpp"

namespace uikit {

inline constexpr long UISegmentedControlNoSegment = -1;

class UISegmentedControl : public UIControl, public UIAccessibilityContainer {
public:
    UISegmentedControl() : UISegmentedControl(std::vector<std::string>{}) {}
    explicit UISegmentedControl(std::vector<std::string> items);
    static std::shared_ptr<UISegmentedControl> create(std::vector<std::string> items = {}) {
        return std::make_shared<UISegmentedControl>(std::move(items));
    }

    std::size_t numberOfSegments() const { return segments_.size(); }
    long selectedSegmentIndex() const { return selected_; }
    /// Out-of-range indexes select nothing.
    void setSelectedSegmentIndex(long index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary) { momentary_ = momentary; }
    bool apportionsSegmentWidthsByContent() const { return byContent_; }
    void setApportionsSegmentWidthsByContent(bool byContent);

    /// Index past the end appends.
    void insertSegmentWithTitle(std::optional<std::string> title, std::size_t index, bool animated = false);
    void insertSegmentWithImage(UIImagePtr image, std::size_t index, bool animated = false);
    void removeSegmentAtIndex(std::size_t index, bool animated = false);
    void removeAllSegments();
    void setTitle(std::optional<std::string> title, std::size_t segment);
    std::optional<std::string> titleForSegmentAtIndex(std::size_t segment) const;
    void setImage(UIImagePtr image, std::size_t segment);
    UIImagePtr imageForSegmentAtIndex(std::size_t segment) const;
    void setEnabled(bool enabled, std::size_t segment);
    bool isEnabledForSegmentAtIndex(std::size_t segment) const;
    using UIControl::setEnabled;
    /// 0 is automatic.
    void setWidth(CGFloat width, std::size_t segment);
    CGFloat widthForSegmentAtIndex(std::size_t segment) const;

    void setTitleTextAttributes(foundation::NSAttributedStringAttributes attributes, unsigned state);
    foundation::NSAttributedStringAttributes titleTextAttributesForState(unsigned state) const;
    const std::optional<UIColor>& selectedSegmentTintColor() const { return selectedTint_; }
    void setSelectedSegmentTintColor(std::optional<UIColor> color);

    /// The frames of the segments in the current bounds.
    std::vector<CGRect> segmentFrames() const;
    /// The natural width of a segment's content (title or image, with padding).
    CGFloat contentWidthForSegment(std::size_t segment) const;

    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize size) const override;
    void draw(CGRect rect) override;
    void layoutSubviews() override;
    bool isAccessibilityElement() const override { return false; }
    std::vector<UIAccessibilityElement> accessibilityElements() const override;

protected:
    bool beginTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    void sendTouchUpInside(UIEvent* event) override;

private:
    struct Segment {
        std::optional<std::string> title;
        UIImagePtr image;
        bool enabled = true;
        CGFloat width = 0;
    };
    void segmentsDidChange();
    long segmentAtPoint(CGPoint point) const;
    foundation::NSAttributedStringAttributes attributesFor(bool selected) const;

    std::vector<Segment> segments_;
    long selected_ = UISegmentedControlNoSegment;
    long touched_ = UISegmentedControlNoSegment;
    bool momentary_ = false;
    bool byContent_ = false;
    std::map<unsigned, foundation::NSAttributedStringAttributes> titleAttributes_;
    std::optional<UIColor> selectedTint_;
    /// What shows each segment's content: a label or an image view, in segment order.
    std::vector<UIViewPtr> contentViews_;
};

}  // namespace uikit
