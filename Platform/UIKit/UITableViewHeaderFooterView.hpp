#pragma once
// A reusable section header or footer. Content goes into `contentView`; the
// standard `textLabel` and `detailTextLabel` are made on first use there, so
// custom views that never touch them carry none.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIView.hpp"

namespace uikit {

class UILabel;
class UICoder;

class UITableViewHeaderFooterView : public UIView {
public:
    explicit UITableViewHeaderFooterView(std::string reuseIdentifier = {});
    /// From an interface file: the reuse identifier is the coder's identifier.
    explicit UITableViewHeaderFooterView(UICoder& coder);
    ~UITableViewHeaderFooterView() override;
    static std::shared_ptr<UITableViewHeaderFooterView> create(std::string reuseIdentifier = {}) {
        return std::make_shared<UITableViewHeaderFooterView>(std::move(reuseIdentifier));
    }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const UIViewPtr& contentView();
    std::shared_ptr<UILabel> textLabel();
    std::shared_ptr<UILabel> detailTextLabel();
    const UIViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(UIViewPtr view);

    /// Called before a pooled view is handed out again.
    virtual void prepareForReuse() {}

    void layoutSubviews() override;
    /// The height an automatic header or footer gets at `width`: what the
    /// content view's constraints need, else the view's own, else the
    /// standard labels' with their padding, else the height it was built with.
    CGFloat fittingHeightForWidth(CGFloat width);

private:
    friend class UITableView;
    void attachHeaderFooterViews();
    CGFloat standardLabelsHeight(CGFloat width) const;

    std::string reuseIdentifier_;
    UIViewPtr contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    UIViewPtr backgroundView_;
    std::optional<CGFloat> builtHeight_;
    // Where an inset-grouped table's standard labels start, to line up with its cells' text.
    std::optional<CGFloat> tableTextInset_;
};

}  // namespace uikit
