#pragma once
// The cells of the testers' settings screen. Main thread only.

#include <memory>
#include <string>

#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UITableView.hpp"

namespace tervonativesdk {

class SwitchCell;

class SwitchCellDelegate {
public:
    virtual ~SwitchCellDelegate() = default;
    virtual void switchChangedTo(bool value, SwitchCell& cell) = 0;
};

/// A label at the content view's leading layout margin and a switch at its trailing one, both
/// centred vertically; a change of the switch by the user is passed to the delegate.
class SwitchCell : public uikit::UITableViewCell {
public:
    /// A cell with its label and switch in place (what the table's registration makes).
    static std::shared_ptr<SwitchCell> create(const std::string& reuseIdentifier);
    explicit SwitchCell(std::string reuseIdentifier) : UITableViewCell(std::move(reuseIdentifier)) {}

    std::shared_ptr<uikit::UILabel> label() const { return label_.lock(); }
    std::shared_ptr<uikit::UISwitch> switcher() const { return switcher_.lock(); }
    std::shared_ptr<SwitchCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SwitchCellDelegate> delegate) { delegate_ = std::move(delegate); }

    /// Sets the switch without animation; the delegate hears nothing.
    void setOn(bool on);
    /// A reused cell starts with its switch off.
    void prepareForReuse() override;
    /// The switch's value-changed action.
    void switchValueChanged();

private:
    void buildSwitchCellContent();
    std::weak_ptr<uikit::UILabel> label_;
    std::weak_ptr<uikit::UISwitch> switcher_;
    std::weak_ptr<SwitchCellDelegate> delegate_;
};

}  // namespace tervonativesdk
