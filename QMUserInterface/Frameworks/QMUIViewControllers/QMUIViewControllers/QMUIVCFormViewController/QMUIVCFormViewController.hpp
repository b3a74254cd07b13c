#pragma once
// A form configuration shown as a table: one section per form section, one
// cell per row of the list the view mode shows, the cell class chosen by the
// row's cell type. Cells are styled before display, the input focus moves
// from cell to cell, and extended view mode (the advanced rows) toggles with
// animation. Subclasses override the hooks (performAction, the display hook,
// heights, validation). Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfiguration.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"

namespace qmuiviewcontrollers {

class QMUIVCFormViewController;

/// A screen reached by a segue from a form receives the form through this.
class QMUIVCFormDataConsumer {
public:
    virtual ~QMUIVCFormDataConsumer() = default;
    virtual void formViewControllerAcceptFormData(QMUIVCFormViewController& formViewController,
                                                  const std::shared_ptr<QMUIVCFormConfiguration>& formData) = 0;
};

/// The view of a header or footer block, built anew from its interface file with the controller
/// as owner; null when the file does not load or starts with another object.
uikit::UIViewPtr headerView(const QMUIVCFormHeader& header,
                            const std::shared_ptr<QMUIVCFormConfiguration>& configuration,
                            const std::shared_ptr<uikit::UIViewController>& viewController);

class QMUIVCFormViewController : public uikit::UITableViewController, public QMUIVCFormCellDelegate {
public:
    explicit QMUIVCFormViewController(uikit::UITableViewStyle style = uikit::UITableViewStyle::plain)
        : uikit::UITableViewController(style) {}
    explicit QMUIVCFormViewController(uikit::UICoder& coder,
                                      uikit::UITableViewStyle style = uikit::UITableViewStyle::plain)
        : uikit::UITableViewController(coder, style) {}

    /// The configuration's mode; NO without one. Setting it does not touch the table.
    bool extendedViewMode() const;
    void setExtendedViewMode(bool mode);
    const std::shared_ptr<QMUIVCFormConfiguration>& configuration() const { return configuration_; }
    void setConfiguration(std::shared_ptr<QMUIVCFormConfiguration> configuration) {
        configuration_ = std::move(configuration);
    }
    /// The application's "FormStyling", read on first use; null (and asked again next time) without one.
    std::shared_ptr<QMUIVCFormStylingDefinition> stylingDefinition();
    void setStylingDefinition(std::shared_ptr<QMUIVCFormStylingDefinition> definition) {
        stylingDefinition_ = std::move(definition);
    }
    const std::shared_ptr<foundation::Bundle>& resourceBundle() const { return resourceBundle_; }
    void setResourceBundle(std::shared_ptr<foundation::Bundle> bundle) { resourceBundle_ = std::move(bundle); }
    const std::optional<uikit::UIColor>& normalRowBackgroundColor() const { return normalRowBackgroundColor_; }
    void setNormalRowBackgroundColor(std::optional<uikit::UIColor> color) { normalRowBackgroundColor_ = color; }
    const std::optional<uikit::UIColor>& extendedRowBackgroundColor() const { return extendedRowBackgroundColor_; }
    void setExtendedRowBackgroundColor(std::optional<uikit::UIColor> color) { extendedRowBackgroundColor_ = color; }

    // The cell delegate.
    std::shared_ptr<QMUIVCFormCell> nextCellForCell(QMUIVCFormCell& cell) override;
    void formCellPerformAction(QMUIVCFormCell& cell, const std::string& action) override;
    void shouldReloadFormCell(QMUIVCFormCell& cell) override;
    uikit::UIViewControllerPtr formViewController() override;

    // The table's delegate and data source.
    void tableViewAccessoryButtonTappedForRowWithIndexPath(uikit::UITableView&, const uikit::IndexPath&) override {}
    void tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView, const uikit::IndexPath& indexPath) override;
    bool implementsHeightForRowAtIndexPath() const override { return true; }
    bool implementsHeightForHeaderInSection() const override { return true; }
    bool implementsHeightForFooterInSection() const override { return true; }
    uikit::CGFloat tableViewHeightForRowAtIndexPath(uikit::UITableView& tableView,
                                                    const uikit::IndexPath& indexPath) override;
    void tableViewWillDisplayCell(uikit::UITableView& tableView, uikit::UITableViewCell& cell,
                                  const uikit::IndexPath& indexPath) override;
    void tableViewDidEndDisplayingCell(uikit::UITableView& tableView, uikit::UITableViewCell& cell,
                                       const uikit::IndexPath& indexPath) override;
    uikit::UIViewPtr tableViewViewForHeaderInSection(uikit::UITableView& tableView, long section) override;
    uikit::CGFloat tableViewHeightForHeaderInSection(uikit::UITableView& tableView, long section) override;
    uikit::UIViewPtr tableViewViewForFooterInSection(uikit::UITableView& tableView, long section) override;
    uikit::CGFloat tableViewHeightForFooterInSection(uikit::UITableView& tableView, long section) override;
    long numberOfSectionsInTableView(uikit::UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(uikit::UITableView& tableView, long section) override;
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(uikit::UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForFooterInSection(uikit::UITableView& tableView, long section) override;

    void viewDidLoad() override;
    /// Hands the form to a destination that consumes form data.
    void prepare(uikit::UIStoryboardSegue& segue, const std::shared_ptr<foundation::NSObject>& sender) override;

    /// Parses a description and installs it; false (and no configuration) when it does not parse.
    bool setupWithCofigurationData(const foundation::Value::Dictionary& configurationData);
    /// Installs a parsed form: title, table header and footer. Reloads nothing.
    void setupWithConfiguration(std::shared_ptr<QMUIVCFormConfiguration> configuration);
    /// Flips the mode and inserts or deletes the extended-only rows with animation.
    void toggleExtendedViewMode();
    /// A row's action; nothing here.
    virtual void performAction(const std::string& action, const std::shared_ptr<QMUIVCFormRow>& fromRow);
    /// Called last before a cell shows; nothing here.
    virtual void beforeDisplayConfigureCell(uikit::UITableViewCell& cell, const std::shared_ptr<QMUIVCFormRow>& forRow);
    uikit::UIViewPtr viewForHeader(const std::shared_ptr<QMUIVCFormHeader>& header);
    /// Every row of every section, whatever the mode.
    virtual bool isInputValid();
    virtual bool isRowValid(const std::shared_ptr<QMUIVCFormRow>& row);
    /// The content height the form needs: table header and footer, section headers and footers, rows.
    uikit::CGFloat calculateFormHeight();
    void registerCells();

private:
    std::shared_ptr<QMUIVCFormSection> sectionAt(long section) const;
    std::shared_ptr<QMUIVCFormRow> rowAt(const uikit::IndexPath& indexPath) const;
    bool isGrouped() const { return style() == uikit::UITableViewStyle::grouped; }

    std::shared_ptr<QMUIVCFormConfiguration> configuration_;
    std::shared_ptr<QMUIVCFormStylingDefinition> stylingDefinition_;
    std::shared_ptr<foundation::Bundle> resourceBundle_;
    std::optional<uikit::UIColor> normalRowBackgroundColor_;
    std::optional<uikit::UIColor> extendedRowBackgroundColor_;
};

}  // namespace qmuiviewcontrollers
