/*
 * Builds a table cell with a label and a switch, and reports the user's changes to a delegate. The
 * switch calls back into the cell, which passes on the new value together with itself, so the
 * delegate can find out which row was meant.
 */
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugMenuCells.hpp"

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Selector.hpp"

namespace tervonativesdk {

// Building is a separate step because it calls shared_from_this, which needs a shared_ptr that
// already owns the cell; the constructor is too early for that.
std::shared_ptr<SwitchCell> SwitchCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<SwitchCell>(reuseIdentifier);
    cell->buildSwitchCellContent();
    return cell;
}

void SwitchCell::buildSwitchCellContent() {
    auto label = uikit::UILabel::create();
    auto switcher = uikit::UISwitch::create();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    switcher->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto content = contentView();
    content->addSubview(label);
    content->addSubview(switcher);
    auto margins = content->layoutMarginsGuide();
    uikit::NSLayoutConstraint::activateConstraints({
        label->leadingAnchor().constraintEqualTo(margins->leadingAnchor()),
        switcher->trailingAnchor().constraintEqualTo(margins->trailingAnchor()),
        label->trailingAnchor().constraintEqualTo(switcher->leadingAnchor()),
        label->centerYAnchor().constraintEqualTo(content->centerYAnchor()),
        switcher->centerYAnchor().constraintEqualTo(content->centerYAnchor()),
    });
    switcher->addTarget(std::static_pointer_cast<SwitchCell>(shared_from_this()),
                        uikit::selector<&SwitchCell::switchValueChanged>("switchValueChanged"),
                        uikit::UIControlEventValueChanged);
    // The content view owns both controls, so weak references are enough here.
    label_ = label;
    switcher_ = switcher;
}

void SwitchCell::setOn(bool on) {
    if (auto switcher = switcher_.lock()) switcher->setOn(on, false);
}

void SwitchCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    setOn(false);
}

// Does nothing once the switch or the delegate is gone.
void SwitchCell::switchValueChanged() {
    auto switcher = switcher_.lock();
    auto delegate = delegate_.lock();
    if (switcher && delegate) delegate->switchChangedTo(switcher->isOn(), *this);
}

}  // namespace tervonativesdk
