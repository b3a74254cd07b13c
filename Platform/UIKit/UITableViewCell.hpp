#pragma once
// A table row's view. Content goes into `contentView`, which the cell sizes
// to leave room for the accessory at the trailing edge. The standard styles
// place `imageView`, `textLabel` and `detailTextLabel` inside it; those views
// are made on first use, so custom cells that never touch them carry none.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIAppearance.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

class UILabel;
class UIImageView;
class UIButton;
class UICoder;
class UITableView;

enum class UITableViewCellStyle : long { defaultStyle = 0, value1, value2, subtitle };
enum class UITableViewCellAccessoryType : long {
    none = 0,
    disclosureIndicator,
    detailDisclosureButton,
    checkmark,
    detailButton
};
enum class UITableViewCellSelectionStyle : long { none = 0, blue, gray, defaultStyle };

class UITableViewCell : public UIView {
public:
    static UITableViewCellAppearanceProxy& appearance();
    /// A cell of the default style, as class registrations make them.
    explicit UITableViewCell(std::string reuseIdentifier = {})
        : UITableViewCell(UITableViewCellStyle::defaultStyle, std::move(reuseIdentifier)) {}
    UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);
    /// A storyboard's prototype: the reuse identifier is the coder's identifier.
    explicit UITableViewCell(UICoder& coder);
    ~UITableViewCell() override;
    static std::shared_ptr<UITableViewCell> create(UITableViewCellStyle style = UITableViewCellStyle::defaultStyle,
                                                   std::string reuseIdentifier = {}) {
        return std::make_shared<UITableViewCell>(style, std::move(reuseIdentifier));
    }

    UITableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    /// The superview of the cell's content, below the accessory. Its layout
    /// margins are the platform's for cells: 8 points above and below, 16 at
    /// the sides (20 in a regular width), unless set otherwise; the standard
    /// views and the accessory keep to the side margins.
    const UIViewPtr& contentView();
    /// The side margin of the standard views for the cell's traits: 16, or 20 in a regular width.
    CGFloat standardHorizontalMargin() const;
    /// Every style has one.
    std::shared_ptr<UILabel> textLabel();
    /// Null in the default style.
    std::shared_ptr<UILabel> detailTextLabel();
    /// Null in the value2 style. Takes room only while it holds an image.
    std::shared_ptr<UIImageView> imageView();

    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    /// Replaces the type's accessory while set.
    const UIViewPtr& accessoryView() const { return accessoryView_; }
    void setAccessoryView(UIViewPtr view);
    /// What the cell shows at its trailing edge: the accessory view, else the type's view, else null.
    UIViewPtr shownAccessoryView() const;

    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style);
    /// Insets of the separator line along the cell's bottom: the cell's own
    /// once set, else its table's when set there, else from the leading edge of
    /// the cell's text. Left and right insets that meet hide the line.
    UIEdgeInsets separatorInset() const;
    void setSeparatorInset(UIEdgeInsets inset);
    /// The separator line the table shows for the cell; null while none is shown.
    UIViewPtr separatorView() const;
    const UIViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(UIViewPtr view);
    /// Shown behind the content while the cell is selected or highlighted (unless the
    /// selection style is none); a plain grey view unless set.
    UIViewPtr selectedBackgroundView();
    void setSelectedBackgroundView(UIViewPtr view);

    /// Called before a pooled cell is handed out again; the base clears the
    /// selection and highlight. Content is the owner's to reset.
    virtual void prepareForReuse();
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    void layoutSubviews() override;
    /// The standard styles' height at `size.width`: the labels and image with
    /// their vertical padding, never less than 44.
    CGSize sizeThatFits(CGSize size) const override;
    /// The height an automatic row gives the cell at `width`: what the content
    /// view's constraints need, else the cell's own, else the standard labels',
    /// else the height the cell was built with, else 44.
    CGFloat fittingHeightForWidth(CGFloat width);

private:
    void applyAppearance();
    friend class UITableView;
    void accessoryButtonTapped();
    /// The table's separator for this row: shown or not, its colour and the table's inset.
    void setTableSeparator(bool shown, const UIColor& color, std::optional<UIEdgeInsets> tableInset);
    /// The background a grouped table gives its cells (kept while the cell's own colour is
    /// unset or the table's), and the rounding of an inset group's first and last rows.
    void setTableBackground(const std::optional<UIColor>& color, unsigned roundedCorners, CGFloat radius);
    /// The margins the cell gives its content view while nobody set others.
    void applyStandardContentMargins();
    /// Where the standard text starts, in the cell's coordinates.
    CGFloat standardTextLeading() const;
    void layoutSeparator();
    void attachCellViews();
    void updateTypeAccessory();
    void updateSelectionBackground();
    /// The content view's width within a cell `width` wide.
    CGFloat contentWidthForCellWidth(CGFloat width) const;
    bool usesStandardViews() const;

    UITableViewCellStyle style_;
    std::string reuseIdentifier_;
    bool selected_ = false;
    bool highlighted_ = false;
    UIViewPtr contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    std::shared_ptr<UIImageView> imageView_;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryType::none;
    std::shared_ptr<const UIImage> accessoryCheckmarkImage_;
    UIViewPtr accessoryView_;
    UIViewPtr typeAccessoryView_;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyle::defaultStyle;
    std::optional<UIEdgeInsets> ownSeparatorInset_;
    std::optional<UIEdgeInsets> tableSeparatorInset_;
    std::optional<UIEdgeInsets> standardContentMargins_;
    std::optional<UIColor> tableBackground_;
    bool roundedByTable_ = false;
    UIViewPtr separatorView_;
    bool separatorShown_ = false;
    UIViewPtr backgroundView_;
    UIViewPtr selectedBackgroundView_;
    // The height the cell had when the table first met it (a nib's or builder's frame).
    std::optional<CGFloat> builtHeight_;
};

}  // namespace uikit
