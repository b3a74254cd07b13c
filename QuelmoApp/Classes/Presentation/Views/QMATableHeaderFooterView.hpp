#pragma once
// The watchlist's section header: contacted or not contacted, with a
// select-all button that toggles while the list is edited.

#include <memory>
#include <optional>

#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITableViewHeaderFooterView.hpp"

namespace quelmoapp {

class QMATableHeaderFooterView : public uikit::UITableViewHeaderFooterView, public cellregistration::NibReusable {
public:
    enum class Type { contacted, notContacted };
    enum class State { notEditing, editingSelectAll, editingUnselectAll };

    using UITableViewHeaderFooterView::UITableViewHeaderFooterView;

    Type type() const { return type_; }
    void setType(Type type);
    State state() const { return state_; }
    void setState(State state);
    /// Type, then state, then the title and button colours.
    void setTypeState(Type type, State state);
    /// Clears the texts and every target of the button.
    void reset();
    /// The given pair, then the header's own toggle, for touch-up-inside.
    void addSelectAllButtonTarget(const std::shared_ptr<foundation::NSObject>& target,
                                  const std::optional<uikit::Selector>& action, unsigned long events);
    /// The header's own action: select all ↔ unselect all.
    void selectAllButtonToggled();
    /// The button as wide as its title at the trailing edge; the title takes what is left.
    void layoutSubviews() override;

    std::weak_ptr<uikit::UILabel> titleLabel;
    std::weak_ptr<uikit::UIButton> selectAllButton;
    std::weak_ptr<uikit::UIView> customBackgroundView;

private:
    Type type_ = Type::contacted;
    State state_ = State::notEditing;
};

/// Registers the nib "QMATableHeaderFooterView" with the main bundle.
void registerQMATableHeaderFooterViewNib();

}  // namespace quelmoapp
