#pragma once
// A suggested area in the suggestion list: its name with the typed fragment
// in bold, its kind, and an add button that adds instead of choosing.

#include <functional>
#include <memory>
#include <string>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

namespace qmuiviewcontrollers {

using QMUIVCGeoAreaActionBlock = std::function<void(std::shared_ptr<const quelmodal::QMDEGeoArea>)>;

class QMUIVCGeoAreaSuggestionCell : public uikit::UITableViewCell {
public:
    explicit QMUIVCGeoAreaSuggestionCell(std::string reuseIdentifier = {})
        : uikit::UITableViewCell(std::move(reuseIdentifier)) {}

    std::weak_ptr<uikit::UIImageView> locationImageView;
    std::weak_ptr<uikit::UILabel> suggestionLabel;
    std::weak_ptr<uikit::UILabel> typeLabel;
    std::weak_ptr<uikit::UIButton> addButton;

    const QMUIVCGeoAreaActionBlock& addActionBlock() const { return addActionBlock_; }
    void setAddActionBlock(QMUIVCGeoAreaActionBlock block) { addActionBlock_ = std::move(block); }
    const std::shared_ptr<const quelmodal::QMDEGeoArea>& representedObject() const { return representedObject_; }
    /// Also shows the area's kind in the type label (nothing for no area).
    void setRepresentedObject(std::shared_ptr<const quelmodal::QMDEGeoArea> area);

    /// The add button's action: the block with the row's area, when a block is set.
    void addAction(uikit::UIButton* sender);
    /// The name in the subheadline-scaled brand font, the fragment's occurrences in
    /// bold; keeps the cell as it was when a brand font is missing.
    void configureWith(const std::string& name, const std::string& fragment, QMUIVCGeoAreaActionBlock completion);

private:
    QMUIVCGeoAreaActionBlock addActionBlock_;
    std::shared_ptr<const quelmodal::QMDEGeoArea> representedObject_;
};

/// The fixed first row of the suggestion list: the current location.
class QMUIVCGeoAreaCurrentLocationCell : public uikit::UITableViewCell {
public:
    explicit QMUIVCGeoAreaCurrentLocationCell(std::string reuseIdentifier = {})
        : uikit::UITableViewCell(std::move(reuseIdentifier)) {}

    std::weak_ptr<uikit::UILabel> currentLocationLabel;
    std::weak_ptr<uikit::UIButton> addButton;

    const QMUIVCGeoAreaActionBlock& addActionBlock() const { return addActionBlock_; }
    void setAddActionBlock(QMUIVCGeoAreaActionBlock block) { addActionBlock_ = std::move(block); }
    /// The add button's action: the block with no area (the located one is meant).
    void addAction(uikit::UIButton* sender);

private:
    QMUIVCGeoAreaActionBlock addActionBlock_;
};

}  // namespace qmuiviewcontrollers
