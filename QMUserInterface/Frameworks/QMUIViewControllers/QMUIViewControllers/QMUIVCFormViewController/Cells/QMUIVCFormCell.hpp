#pragma once
// The base of every form cell: the row it shows, the form it reports to and
// the transformer between the row's value and what the cell displays. The
// value always lives in the row; cells are reused for other rows as the table
// scrolls. Interface files (nibs named like the classes, in the view
// controllers' resource bundle) hold the controls. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UITextInputTraits.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRow.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Transformers/QMUIVCRowValueTransformer.hpp"

namespace qmuiviewcontrollers {

class QMUIVCFormCell;

/// What a cell asks of the form that shows it.
class QMUIVCFormCellDelegate {
public:
    virtual ~QMUIVCFormCellDelegate() = default;
    /// The cell of the row after this one when it is on screen, else null.
    virtual std::shared_ptr<QMUIVCFormCell> nextCellForCell(QMUIVCFormCell& cell) = 0;
    virtual void formCellPerformAction(QMUIVCFormCell& cell, const std::string& action) = 0;
    /// Reloads the cell's row, so that its height and content follow the row.
    virtual void shouldReloadFormCell(QMUIVCFormCell& cell) = 0;
    /// The controller the cell presents from (the form itself).
    virtual uikit::UIViewControllerPtr formViewController() = 0;
};

/// The class name (also reuse identifier and interface-file name) of a cell type; "" outside 0 to 19.
std::string_view identifierForCellType(QMUIVCDataEntryCellTypes cellType);
/// The cell class of the row's cell type.
std::string identifier(const QMUIVCFormRow& row);
/// The nineteen cell classes, in the order the form registers them.
const std::vector<std::string_view>& formCellIdentifiers();

/// The platform keyboard of a row keyboard type.
uikit::UIKeyboardType platformKeyboardType(QMUIVCDataEntryKeyboardTypes keyboardType);

class QMUIVCFormCell : public uikit::UITableViewCell {
public:
    explicit QMUIVCFormCell(std::string reuseIdentifier = {}) : uikit::UITableViewCell(std::move(reuseIdentifier)) {}

    std::shared_ptr<QMUIVCFormCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QMUIVCFormCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<QMUIVCFormRow>& rowConfig() const { return rowConfig_; }
    void setRowConfig(std::shared_ptr<QMUIVCFormRow> row) { rowConfig_ = std::move(row); }
    const std::shared_ptr<QMUIVCRowValueTransformer>& valueTransformer() const { return valueTransformer_; }
    void setValueTransformer(std::shared_ptr<QMUIVCRowValueTransformer> t) { valueTransformer_ = std::move(t); }

    /// The row's value; null without a row. Setting neither marks the row edited nor announces.
    foundation::Value rowValue() const;
    void setRowValue(foundation::Value value);
    uikit::UIKeyboardType keyboardType() const;

    /// Stores the row and the delegate, installs the transformer (the row's named class, else the
    /// cell's default), then configures the controls.
    void setupWithRowConfiguration(std::shared_ptr<QMUIVCFormRow> row, std::weak_ptr<QMUIVCFormCellDelegate> delegate);
    foundation::Value transformedValue(const foundation::Value& value) const;
    foundation::Value reverseTransformedValue(const foundation::Value& value) const;

    virtual float defaultRowHeight() const { return 44; }
    virtual void configureCell() {}
    virtual void makeFirstResponder() {}
    virtual void updateRowValue() {}
    virtual std::shared_ptr<QMUIVCRowValueTransformer> defaultValueTransformer() const { return nullptr; }

    /// Fonts and colours of the controls; nothing here, subclasses call this first.
    virtual void applyStyle(const QMUIVCFormStylingDefinition& definition);
    /// The separator rule: extended rows may show a separator that normal mode hides.
    void adjustSeparatorFor(bool extendedViewMode);
    void resetValues();

protected:
    /// Announces a change of the row's value: the configuration of the row's section posts it.
    void postRowChanged() const;
    /// The row's localised label key.
    std::string localizedLabel() const;

private:
    std::weak_ptr<QMUIVCFormCellDelegate> delegate_;
    std::shared_ptr<QMUIVCFormRow> rowConfig_;
    std::shared_ptr<QMUIVCRowValueTransformer> valueTransformer_;
};

/// A value as the cells show it untransformed: "" for none, texts as they are, numbers as text.
std::string formDisplayText(const foundation::Value& value);
/// The application image of that name; null for no name or an unknown one.
uikit::UIImagePtr formApplicationImage(const std::optional<std::string>& name);
/// The main bundle's text of a key, the empty string as fallback (so a missing key shows itself).
std::string formApplicationText(std::string_view key);

/// With a checkmark accessory, shows the image as the accessory view; otherwise nothing.
void setAccessoryCheckmarkImage(uikit::UITableViewCell& cell, const uikit::UIImagePtr& image);
/// With a detail-button accessory, shows the image as the accessory view; otherwise nothing.
void setAccessoryDetailButtonImage(uikit::UITableViewCell& cell, const uikit::UIImagePtr& image);

/// Registers the interface file of that name from the view controllers' resource bundle for the
/// reuse identifier of the same name.
void registerNibForCellReuseIdentifier(uikit::UITableView& tableView, const std::string& identifier);

}  // namespace qmuiviewcontrollers
