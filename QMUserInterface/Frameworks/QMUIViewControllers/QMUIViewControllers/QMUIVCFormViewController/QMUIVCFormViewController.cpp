/*
 * Runs a table screen from a form configuration: it supplies sections, rows, heights and header
 * blocks to the table and answers requests from the cells. A configuration enters through one of
 * the two setup methods and is kept in configuration_, which nearly every other method reads and
 * treats as an empty form when null. The extended view mode held there decides whether a section
 * shows rows() or extendedRows(), so counts, navigation between cells and the height sum all
 * follow it. Cell kinds are registered in viewDidLoad, before the table can dequeue them by
 * identifier. Taps and cell requests end in a segue or in performAction.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormViewController.hpp"

#include <algorithm>
#include <limits>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCellNibsInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextFieldCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Views/QMUIVCAnnotationHeaderView.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

/// The first top-level object of the block's interface file when it is a `View`.
template <class View>
std::shared_ptr<View> loadFormHeaderBlock(const char* name, const std::shared_ptr<uikit::UIViewController>& owner) {
    // The interface files are registered before exists() asks for one of them. A missing file, an
    // empty one or a first object of another class all give null, which the callers turn into no
    // view.
    registerFormInterfaceFiles();
    auto bundle = viewControllersInterfaceBundle();
    if (!uikit::UINib::exists(name, bundle)) return nullptr;
    auto objects = uikit::UINib::nibWithName(name, bundle)->instantiateWithOwner(owner);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<View>(objects.front());
}

// Header fields hold localization keys, not finished texts, and this applies to the URLs of the
// privacy block too.
std::string formHeaderText(const std::optional<std::string>& key) {
    return QMUIVCFormConfigurationEntity::localizationForKey(key);
}

uikit::CGFloat formBlockHeight(const uikit::UIViewPtr& view) { return view ? view->frame().size.height : 0; }

}  // namespace

// Builds a fresh view from the interface file that fits the header type and fills in whichever
// outlets are present. Section footers and the table's own header and footer pass through here as
// well. The configuration argument is not used. The result is null when the interface file does
// not yield the expected view.
uikit::UIViewPtr headerView(const QMUIVCFormHeader& header, const std::shared_ptr<QMUIVCFormConfiguration>&,
                            const std::shared_ptr<uikit::UIViewController>& viewController) {
    switch (header.headerType()) {
        case QMUIVCFormHeaderTypes::annotation: {
            auto view = loadFormHeaderBlock<QMUIVCAnnotationHeaderView>("QMUIVCAnnotationHeaderView", viewController);
            if (!view) return nullptr;
            if (auto label = view->label()) label->setText(formHeaderText(header.labelKey()));
            if (auto icon = view->iconView()) {
                auto image = formApplicationImage(header.imageName());
                icon->setImage(image);
                icon->setHidden(!image);
            }
            return view;
        }
        case QMUIVCFormHeaderTypes::infoAnnotation: {
            auto view =
                loadFormHeaderBlock<QMUIVCInfoAnnotationHeaderView>("QMUIVCInfoAnnotationHeaderView", viewController);
            if (!view) return nullptr;
            if (auto info = view->infoLabel()) {
                // Zero lines means no limit in UIKit, so a long info text wraps instead of being
                // cut.
                info->setNumberOfLines(0);
                info->setText(formHeaderText(header.infoKey()));
            }
            auto image = formApplicationImage(header.imageName());
            if (auto label = view->annotationLabel()) {
                label->setText(formHeaderText(header.labelKey()));
                // Without an icon the annotation starts where the icon would.
                if (!image) {
                    if (auto icon = view->iconView()) {
                        auto frame = label->frame();
                        // The width has to grow before the origin moves, because the difference is
                        // taken from the old origin. With the label at x 40, 200 wide, and the
                        // icon at x 10, the label becomes 230 wide at x 10, and its right edge
                        // stays at 240.
                        frame.size.width += frame.origin.x - icon->frame().origin.x;
                        frame.origin.x = icon->frame().origin.x;
                        label->setFrame(frame);
                    }
                }
            }
            // A block without an icon leaves no empty icon on screen.
            if (auto icon = view->iconView()) {
                icon->setImage(image);
                icon->setHidden(!image);
            }
            return view;
        }
        case QMUIVCFormHeaderTypes::gtcPrivacyPolicy: {
            auto view =
                loadFormHeaderBlock<QMUIVCPrivacyPolicyHeaderView>("QMUIVCPrivacyPolicyHeaderView", viewController);
            if (!view) return nullptr;
            if (auto label = view->label()) label->setText(formHeaderText(header.labelKey()));
            if (auto button = view->gtcButton()) {
                button->setTitle("• " + formApplicationText("label.generalTermsAndConditions"),
                                 uikit::UIControlStateNormal);
            }
            if (auto button = view->privacyPolicyButton()) {
                button->setTitle("• " + formApplicationText("label.privacyPolicy"), uikit::UIControlStateNormal);
            }
            // The addresses are localized texts as well, so they can differ by language. They are
            // parsed here and handed to the view next to the button titles.
            view->setGtcURL(foundation::URL::create(formHeaderText(header.gtcURLKey())));
            view->setPrivacyPolicyURL(foundation::URL::create(formHeaderText(header.privacyPolicyURLKey())));
            return view;
        }
    }
    return nullptr;
}

bool QMUIVCFormViewController::extendedViewMode() const {
    return configuration_ ? configuration_->extendedViewMode() : false;
}

// Changes the flag alone and tells the table nothing; toggleExtendedViewMode is the method that
// also inserts or deletes the rows. Without a configuration the call has no effect, and the getter
// reports false.
void QMUIVCFormViewController::setExtendedViewMode(bool mode) {
    if (configuration_) configuration_->setExtendedViewMode(mode);
}

std::shared_ptr<QMUIVCFormStylingDefinition> QMUIVCFormViewController::stylingDefinition() {
    // A successful load is kept for the life of the controller. After a failed one the member
    // stays null, so the next call tries the file again.
    if (!stylingDefinition_) stylingDefinition_ = QMUIVCFormStylingDefinition::loadFromBundle();
    return stylingDefinition_;
}

std::shared_ptr<QMUIVCFormSection> QMUIVCFormViewController::sectionAt(long section) const {
    // Negative indexes are ruled out before the cast to an unsigned type, where they would turn
    // into huge numbers. Callers get null for an index out of range and supply their own default.
    if (!configuration_ || section < 0 || static_cast<std::size_t>(section) >= configuration_->sections().size()) {
        return nullptr;
    }
    return configuration_->sections()[static_cast<std::size_t>(section)];
}

std::shared_ptr<QMUIVCFormRow> QMUIVCFormViewController::rowAt(const uikit::IndexPath& indexPath) const {
    if (!configuration_ || indexPath.section < 0 || indexPath.row < 0) return nullptr;
    return configuration_->formRowAtIndexPath(static_cast<std::size_t>(indexPath.section),
                                              static_cast<std::size_t>(indexPath.row));
}

// MARK: - the cell delegate

std::shared_ptr<QMUIVCFormCell> QMUIVCFormViewController::nextCellForCell(QMUIVCFormCell& cell) {
    // The position is worked out from the row object, not from the table's index paths, by
    // comparing pointers in the configuration. A cell without a row, or with a row from a
    // configuration since replaced, therefore has no next cell.
    const auto& row = cell.rowConfig();
    auto section = row ? row->section() : nullptr;
    if (!section || !configuration_) return nullptr;
    const auto& sections = configuration_->sections();
    const auto sectionIt = std::find(sections.begin(), sections.end(), section);
    if (sectionIt == sections.end()) return nullptr;
    const long sectionIndex = sectionIt - sections.begin();
    // The list must be the one the table currently shows, because rowIndex is used as a table row
    // below. In normal mode an extended-only row is not found, which ends the search with null.
    const auto& rows = extendedViewMode() ? section->extendedRows() : section->rows();
    const auto rowIt = std::find(rows.begin(), rows.end(), row);
    if (rowIt == rows.end()) return nullptr;
    const long rowIndex = rowIt - rows.begin();

    auto table = tableView();
    uikit::IndexPath next;
    // With sections of 3 and 2 rows, row 2 of section 0 leads to row 0 of section 1, and row 1 of
    // section 1 is the end of the form and gives null.
    if (rowIndex < tableViewNumberOfRowsInSection(*table, sectionIndex) - 1) {
        next = uikit::IndexPath::forRow(rowIndex + 1, sectionIndex);
    } else if (sectionIndex >= numberOfSectionsInTableView(*table) - 1) {
        return nullptr;
    } else {
        next = uikit::IndexPath::forRow(0, sectionIndex + 1);
    }
    // The cast also turns a plain cell, as used for rows without a cell class, into null, so the
    // caller gets a form cell or nothing.
    return std::dynamic_pointer_cast<QMUIVCFormCell>(table->cellForRowAtIndexPath(next));
}

void QMUIVCFormViewController::formCellPerformAction(QMUIVCFormCell& cell, const std::string& action) {
    performAction(action, cell.rowConfig());
}

void QMUIVCFormViewController::shouldReloadFormCell(QMUIVCFormCell& cell) {
    auto table = tableView();
    // A cell that the table has no index path for is skipped. The reload goes without animation,
    // so the row is replaced in place.
    if (auto indexPath = table->indexPathForCell(cell)) {
        table->reloadRows({*indexPath}, uikit::UITableViewRowAnimation::none);
    }
}

uikit::UIViewControllerPtr QMUIVCFormViewController::formViewController() {
    return std::static_pointer_cast<uikit::UIViewController>(shared_from_this());
}

// MARK: - the table

void QMUIVCFormViewController::tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView,
                                                                const uikit::IndexPath& indexPath) {
    // Deselecting comes first, so the highlight also goes away for a row that does nothing and
    // before a segue leaves the screen.
    tableView.deselectRow(indexPath, true);
    auto row = rowAt(indexPath);
    if (!row) return;
    // A segue takes precedence: a row with both a segue and an action performs just the segue.
    if (row->segue()) {
        performSegue(*row->segue(), shared_from_this());
        return;
    }
    // A switch sends its action when it is toggled, not on a tap of its row.
    if (row->action() && row->cellType() != QMUIVCDataEntryCellTypes::Switch) performAction(*row->action(), row);
}

// Picks the height in order: the row's own value if it is not 0, then the default height of a form
// cell set up with this row, then the table's general row height when there is no row or no such
// cell.
uikit::CGFloat QMUIVCFormViewController::tableViewHeightForRowAtIndexPath(uikit::UITableView& tableView,
                                                                          const uikit::IndexPath& indexPath) {
    auto row = rowAt(indexPath);
    if (!row) return tableView.rowHeight();
    if (row->rowHeight() != 0) return static_cast<uikit::CGFloat>(row->rowHeight());
    // This dequeue takes no index path, unlike the one in tableViewCellForRowAtIndexPath, as the
    // cell serves for measuring here. It is set up with the row before it is asked for its height,
    // so that the answer can depend on the row.
    auto cell = std::dynamic_pointer_cast<QMUIVCFormCell>(tableView.dequeueReusableCell(identifier(*row)));
    if (!cell) return tableView.rowHeight();
    cell->setupWithRowConfiguration(row, uikit::weakAs<QMUIVCFormCellDelegate>(*this));
    if (dynamic_cast<QMUIVCTextFieldCell*>(cell.get())) roundsCorners(*cell, 3, 4);
    return cell->defaultRowHeight();
}

void QMUIVCFormViewController::tableViewWillDisplayCell(uikit::UITableView&, uikit::UITableViewCell& cell,
                                                        const uikit::IndexPath& indexPath) {
    auto* formCell = dynamic_cast<QMUIVCFormCell*>(&cell);
    if (!formCell) return;
    // Style, separator and background are set on every display because a reused cell still carries
    // those of its former row. The separators also depend on the current view mode.
    if (auto definition = stylingDefinition()) formCell->applyStyle(*definition);
    formCell->adjustSeparatorFor(extendedViewMode());
    const auto& row = formCell->rowConfig();
    const bool annotation = row && row->cellType() == QMUIVCDataEntryCellTypes::Annotation;
    cell.setBackgroundColor(annotation ? extendedRowBackgroundColor_ : normalRowBackgroundColor_);
    // The hook runs last, so what it changes is not overwritten here. A form cell without a row of
    // its own passes the row at the index path instead. Cells that are not form cells have already
    // returned above and do not reach the hook.
    beforeDisplayConfigureCell(cell, row ? row : rowAt(indexPath));
}

void QMUIVCFormViewController::tableViewDidEndDisplayingCell(uikit::UITableView&, uikit::UITableViewCell& cell,
                                                             const uikit::IndexPath&) {
    // This comes when the cell leaves the screen, before the table reuses it for another row,
    // while it still belongs to its old one.
    if (auto* formCell = dynamic_cast<QMUIVCFormCell*>(&cell)) formCell->updateRowValue();
}

uikit::UIViewPtr QMUIVCFormViewController::tableViewViewForHeaderInSection(uikit::UITableView&, long section) {
    auto s = sectionAt(section);
    return s && s->header() ? viewForHeader(s->header()) : nullptr;
}

// A header block wins over a header text. A text gets 55 in the first section of a grouped table
// and 37 elsewhere; a section with neither gets 10 when grouped.
uikit::CGFloat QMUIVCFormViewController::tableViewHeightForHeaderInSection(uikit::UITableView&, long section) {
    auto s = sectionAt(section);
    // The block is built once more just to be measured, separately from the view that is shown. A
    // block that cannot be loaded counts as height 0.
    if (s && s->header()) return formBlockHeight(viewForHeader(s->header()));
    if (s && s->headerKey()) return isGrouped() && section == 0 ? 55 : 37;
    // For a floating-point type min() is the smallest positive normal value, about 2.2e-308, not a
    // negative number. The header is thus invisible without its height being exactly 0, which
    // UIKit can take as a request for its default.
    return isGrouped() ? 10 : std::numeric_limits<double>::min();
}

uikit::UIViewPtr QMUIVCFormViewController::tableViewViewForFooterInSection(uikit::UITableView&, long section) {
    auto s = sectionAt(section);
    return s && s->footer() ? viewForHeader(s->footer()) : nullptr;
}

uikit::CGFloat QMUIVCFormViewController::tableViewHeightForFooterInSection(uikit::UITableView&, long section) {
    auto s = sectionAt(section);
    if (s && s->footer()) {
        const auto& footer = s->footer();
        auto height = formBlockHeight(viewForHeader(footer));
        // The block's frame height is the one from its interface file, since filling the labels
        // does not resize it. For this type the height of the wrapped info text is added on top.
        if (footer->headerType() == QMUIVCFormHeaderTypes::infoAnnotation) {
            foundation::NSAttributedStringAttributes attributes{
                {std::string(uikit::NSFontAttributeName), uikit::UIFont::systemFontOfSize(14)},
                {std::string(uikit::NSForegroundColorAttributeName), qmuiutils::quelmoGrey90()},
            };
            // The text wraps at the screen width less 20, so at 355 on a screen 375 wide. The
            // largest float serves as an unlimited height.
            const uikit::CGSize bound{uikit::UIScreen::mainScreen().bounds().size.width - 20,
                                      static_cast<uikit::CGFloat>(std::numeric_limits<float>::max())};
            // Without the line fragment option the text would be measured as a single line, and
            // longer info texts would come out too low.
            height += uikit::boundingRectWithSize(formHeaderText(footer->infoKey()), bound,
                                                  uikit::NSStringDrawingUsesLineFragmentOrigin, attributes)
                          .size.height;
        }
        return height;
    }
    if (s && s->footerKey()) return 25;
    return isGrouped() ? 10 : 0;
}

long QMUIVCFormViewController::numberOfSectionsInTableView(uikit::UITableView&) {
    return configuration_ ? static_cast<long>(configuration_->sections().size()) : 0;
}

long QMUIVCFormViewController::tableViewNumberOfRowsInSection(uikit::UITableView&, long section) {
    auto s = sectionAt(section);
    if (!s) return 0;
    // This count and the index paths built in toggleExtendedViewMode have to agree, as the table
    // compares the counts before and after a batch update with the rows inserted or deleted.
    return static_cast<long>(extendedViewMode() ? s->extendedRows().size() : s->rows().size());
}

std::shared_ptr<uikit::UITableViewCell> QMUIVCFormViewController::tableViewCellForRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    auto row = rowAt(indexPath);
    const auto name = row ? identifier(*row) : std::string();
    if (!name.empty()) {
        // Dequeuing with an index path relies on the identifier having been registered by
        // registerCells. The cell may have shown another row before, so it is set up again each
        // time.
        auto cell = tableView.dequeueReusableCell(name, indexPath);
        if (auto formCell = std::dynamic_pointer_cast<QMUIVCFormCell>(cell)) {
            formCell->setupWithRowConfiguration(row, uikit::weakAs<QMUIVCFormCellDelegate>(*this));
        }
        if (cell) return cell;
    }
    // A row without a cell class gets an empty plain cell.
    return std::make_shared<uikit::UITableViewCell>(std::string());
}

std::optional<std::string> QMUIVCFormViewController::tableViewTitleForHeaderInSection(uikit::UITableView&,
                                                                                      long section) {
    auto s = sectionAt(section);
    // For an existing section the result is whatever text the localization gives, even if the
    // section has no header key. Just an index out of range gives no title.
    return s ? std::optional<std::string>(QMUIVCFormConfigurationEntity::localizationForKey(s->headerKey()))
             : std::nullopt;
}

std::optional<std::string> QMUIVCFormViewController::tableViewTitleForFooterInSection(uikit::UITableView&,
                                                                                      long section) {
    auto s = sectionAt(section);
    return s ? std::optional<std::string>(QMUIVCFormConfigurationEntity::localizationForKey(s->footerKey()))
             : std::nullopt;
}

// MARK: - the controller

void QMUIVCFormViewController::viewDidLoad() {
    uikit::UITableViewController::viewDidLoad();
    // The two row colours are set here, before the first cell is displayed. A subclass that wants
    // others can set them after calling this method.
    normalRowBackgroundColor_ = qmuiutils::quelmoWhite();
    extendedRowBackgroundColor_ = qmuiutils::quelmoGrey90();
    resourceBundle_ = viewControllersResourcesBundle();
    registerCells();
}

void QMUIVCFormViewController::prepare(uikit::UIStoryboardSegue& segue, const std::shared_ptr<foundation::NSObject>&) {
    // A destination that does not accept form data is left alone. One that does gets the same
    // configuration object, not a copy, so both screens share its rows; it may also be null when
    // no form was set up.
    if (auto consumer = std::dynamic_pointer_cast<QMUIVCFormDataConsumer>(segue.destination())) {
        consumer->formViewControllerAcceptFormData(*this, configuration_);
    }
}

// Returns whether the data made a usable configuration. On failure the former configuration is
// dropped, so the table methods report no sections, while the title and the table's header and
// footer are not touched.
bool QMUIVCFormViewController::setupWithCofigurationData(const foundation::Value::Dictionary& configurationData) {
    auto configuration = QMUIVCFormConfiguration::initWithConfigurationData(&configurationData);
    if (!configuration) {
        configuration_ = nullptr;
        return false;
    }
    setupWithConfiguration(std::move(configuration));
    return true;
}

void QMUIVCFormViewController::setupWithConfiguration(std::shared_ptr<QMUIVCFormConfiguration> configuration) {
    // The main-thread check stands before the member changes, since the table reads configuration_
    // there. Null is allowed and empties the form.
    foundation::dispatchPreconditionOnMain("QMUIVCFormViewController");
    configuration_ = std::move(configuration);
    if (!configuration_) return;
    setTitle(QMUIVCFormConfigurationEntity::localizationForKey(configuration_->titleKey()));
    auto table = tableView();
    if (configuration_->header()) table->setTableHeaderView(viewForHeader(configuration_->header()));
    if (configuration_->footer()) table->setTableFooterView(viewForHeader(configuration_->footer()));
}

// Shows or hides the extended-only rows of all sections in one animated step. Without a
// configuration it does nothing.
void QMUIVCFormViewController::toggleExtendedViewMode() {
    if (!configuration_) return;
    std::vector<uikit::IndexPath> extendedOnly;
    const auto& sections = configuration_->sections();
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const auto& rows = sections[s]->extendedRows();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // The positions are counted in the extended list, where these rows exist. For A, X, B,
            // Y with X and Y extended they are 1 and 3: inserting uses positions after the update
            // and deleting those before it, so the same paths serve both directions.
            if (rows[r]->extendedView()) {
                extendedOnly.push_back(uikit::IndexPath::forRow(static_cast<long>(r), static_cast<long>(s)));
            }
        }
    }
    // The flag changes before the batch, so that the table, asking for its row counts during the
    // update, gets the new ones. Changing it afterwards would make the counts contradict the
    // inserted or deleted rows.
    configuration_->setExtendedViewMode(!configuration_->extendedViewMode());
    const bool expanded = configuration_->extendedViewMode();
    auto table = tableView();
    // One animation: the rows come or go, and the row in front of the first of them redraws its
    // separator; a first row of its section has none in front, so nothing reloads then.
    table->performBatchUpdates([&] {
        if (expanded) {
            table->insertRows(extendedOnly, uikit::UITableViewRowAnimation::automatic);
        } else {
            table->deleteRows(extendedOnly, uikit::UITableViewRowAnimation::fade);
        }
        // No extended row precedes the first one in its section, so the row in front has the same
        // index in both modes. With the first path at row 1 it is row 0 that reloads.
        if (!extendedOnly.empty() && extendedOnly.front().row > 0) {
            const auto& first = extendedOnly.front();
            table->reloadRows({uikit::IndexPath::forRow(first.row - 1, first.section)},
                              uikit::UITableViewRowAnimation::automatic);
        }
    });
    // Collapsing can leave the scroll position beyond the shortened content, so the table goes
    // back to its top. Expanding keeps the position.
    if (!expanded) table->setContentOffset({0, 0}, true);
}

// Empty here, as a place for a concrete form to react. Both row taps and the actions cells send
// themselves arrive at this method.
void QMUIVCFormViewController::performAction(const std::string&, const std::shared_ptr<QMUIVCFormRow>&) {}

void QMUIVCFormViewController::beforeDisplayConfigureCell(uikit::UITableViewCell&,
                                                          const std::shared_ptr<QMUIVCFormRow>&) {}

// The common way to a block for the table's and the sections' headers and footers. Each call makes
// a new view with this controller as the owner of the interface file.
uikit::UIViewPtr QMUIVCFormViewController::viewForHeader(const std::shared_ptr<QMUIVCFormHeader>& header) {
    if (!header) return nullptr;
    return headerView(*header, configuration_, std::static_pointer_cast<uikit::UIViewController>(shared_from_this()));
}

bool QMUIVCFormViewController::isInputValid() {
    if (!configuration_) return true;
    for (const auto& section : configuration_->sections()) {
        // The extended rows are checked whatever the view mode is, so an invalid row that is
        // currently hidden also makes the form invalid. The search stops at the first such row,
        // and a form without configuration counts as valid.
        for (const auto& row : section->extendedRows()) {
            if (!isRowValid(row)) return false;
        }
    }
    return true;
}

bool QMUIVCFormViewController::isRowValid(const std::shared_ptr<QMUIVCFormRow>& row) { return row && row->isValid(); }

// Adds up the heights the table would be given, using the same methods the table calls, so the sum
// follows the view mode. For example, a plain table without header or footer views, with one
// section that has a header text and two rows of 44, gives 37 + 88 + 0 = 125.
uikit::CGFloat QMUIVCFormViewController::calculateFormHeight() {
    auto table = tableView();
    const auto& header = table->tableHeaderView();
    const auto& footer = table->tableFooterView();
    // The table's own header and footer count even without a configuration; they are measured by
    // their bounds as they are now.
    uikit::CGFloat height = (header ? header->bounds().size.height : 0) + (footer ? footer->bounds().size.height : 0);
    if (!configuration_) return height;
    const auto& sections = configuration_->sections();
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const auto section = static_cast<long>(s);
        height +=
            tableViewHeightForHeaderInSection(*table, section) + tableViewHeightForFooterInSection(*table, section);
        const auto rows = tableViewNumberOfRowsInSection(*table, section);
        for (long r = 0; r < rows; ++r)
            height += tableViewHeightForRowAtIndexPath(*table, uikit::IndexPath::forRow(r, section));
    }
    return height;
}

// Registers an interface file under each known cell identifier. The dequeue calls in the height
// and cell methods depend on these names.
void QMUIVCFormViewController::registerCells() {
    auto table = tableView();
    for (auto name : formCellIdentifiers()) registerNibForCellReuseIdentifier(*table, std::string(name));
}

}  // namespace qmuiviewcontrollers
