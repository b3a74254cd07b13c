#include "QuelmoApp/Classes/Presentation/ViewControllers/ChooseTypeOptions/QMAChooseTypeOptionsViewController.hpp"

#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIAccessibility.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"

namespace quelmoapp {

namespace {

constexpr uikit::CGFloat optionCellWidth = 375;
constexpr uikit::CGFloat optionCellMargin = 16;
constexpr uikit::CGFloat optionMarkSide = 22;

// The prototype: the option's label, and at the trailing edge the mark, whose
// highlighted image shows on the chosen row only.
uikit::UIViewPtr makeOptionCell(uikit::UICoder&) {
    auto cell = std::make_shared<uikit::UITableViewCell>(uikit::UITableViewCellStyle::defaultStyle,
                                                         std::string(QMAChooseTypeOptionCellIdentifier));
    cell->setFrame({0, 0, optionCellWidth, 44});
    cell->setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    auto content = cell->contentView();
    auto label = std::make_shared<uikit::UILabel>(uikit::CGRect{
        optionCellMargin, 0, optionCellWidth - 3 * optionCellMargin - optionMarkSide, 44});
    label->setTag(QMAChooseTypeOptionLabelTag);
    label->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::body));
    label->setTextColor(quelmoGrey90());
    label->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    content->addSubview(label);
    auto mark = std::make_shared<uikit::UIImageView>(uikit::CGRect{
        optionCellWidth - optionCellMargin - optionMarkSide, (44 - optionMarkSide) / 2, optionMarkSide, optionMarkSide});
    mark->setTag(QMAChooseTypeOptionImageTag);
    mark->setImage(uikit::UIImage::systemName("checkmark"));
    mark->setHighlightedImage(uikit::UIImage::systemName("checkmark"));
    mark->setContentMode(uikit::UIViewContentMode::scaleAspectFit);
    mark->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(mark);
    return cell;
}

}  // namespace

QMAChooseTypeOptionsViewController::QMAChooseTypeOptionsViewController(uikit::UICoder& coder)
    : uikit::UITableViewController(coder, uikit::UITableViewStyle::plain) {}

uikit::UIStoryboardScene QMAChooseTypeOptionsViewController::storyboardScene() {
    auto scene = uikit::UIStoryboardScene::of<QMAChooseTypeOptionsViewController>();
    scene.prototypeCells[std::string(QMAChooseTypeOptionCellIdentifier)] = makeOptionCell;
    return scene;
}

std::shared_ptr<QMAChooseTypeOptionsViewController> QMAChooseTypeOptionsViewController::instance() {
    foundation::dispatchPreconditionOnMain("QMAChooseTypeOptionsViewController::instance");
    uikit::UICoder coder(nullptr, std::string("QMAChooseTypeOptionsViewController"));
    auto chooser = std::make_shared<QMAChooseTypeOptionsViewController>(coder);
    return chooser;
}

void QMAChooseTypeOptionsViewController::setupWithOptions(std::vector<Option> options,
                                                          std::optional<Option> selectedOption,
                                                          OptionSelectedBlock optionSelectedBlock) {
    foundation::dispatchPreconditionOnMain("QMAChooseTypeOptionsViewController::setupWithOptions");
    options_ = std::move(options);
    selectedOption_ = std::move(selectedOption);
    optionSelectedBlock_ = std::move(optionSelectedBlock);
    if (isViewLoaded()) tableView()->reloadData();
}

void QMAChooseTypeOptionsViewController::viewDidLoad() {
    uikit::UITableViewController::viewDidLoad();
    const auto title = foundation::NSLocalizedString("search.choosetype");
    setTitle(title);
    navigationItem()->setTitle(title);
    auto table = tableView();
    table->setSeparatorColor(quelmoGrey20());
    // Made without a storyboard, the chooser registers its prototype itself.
    if (!storyboard()) {
        table->registerCellFactory(
            [](const std::string& identifier) {
                uikit::UICoder coder(nullptr, identifier);
                return std::static_pointer_cast<uikit::UITableViewCell>(makeOptionCell(coder));
            },
            std::string(QMAChooseTypeOptionCellIdentifier));
    }
}

long QMAChooseTypeOptionsViewController::tableViewNumberOfRowsInSection(uikit::UITableView&, long) {
    return static_cast<long>(options_.size());
}

std::shared_ptr<uikit::UITableViewCell> QMAChooseTypeOptionsViewController::tableViewCellForRowAtIndexPath(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell(std::string(QMAChooseTypeOptionCellIdentifier), indexPath);
    const auto& option = options_.at(static_cast<std::size_t>(indexPath.row));
    if (selectedOption_) cell->setSelected(option == *selectedOption_);
    const bool chosen = cell->isSelected();
    if (auto mark = std::dynamic_pointer_cast<uikit::UIImageView>(cell->viewWithTag(QMAChooseTypeOptionImageTag))) {
        mark->setHighlighted(chosen);
        // An unmarked row shows no mark at all, rather than an empty image.
        mark->setHidden(!chosen);
        mark->setTintColor(chosen ? quelmoBlue60() : quelmoGrey40());
    }
    if (auto label = std::dynamic_pointer_cast<uikit::UILabel>(cell->viewWithTag(QMAChooseTypeOptionLabelTag))) {
        // The label is the row's element: it tells assistive technology what the mark shows.
        label->setAccessibilityTraits(uikit::UIAccessibilityTraitStaticText |
                                      (chosen ? uikit::UIAccessibilityTraitSelected : 0ull));
        // An option without a label key shows its code rather than nothing.
        const auto* key = option.find("LabelKey");
        const auto* code = option.find("OptionValue");
        if (key && key->asString()) {
            label->setText(foundation::NSLocalizedString(*key->asString()));
        } else {
            label->setText(code && code->asString() ? std::optional(*code->asString()) : std::nullopt);
        }
    }
    return cell;
}

void QMAChooseTypeOptionsViewController::tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView,
                                                                          const uikit::IndexPath& indexPath) {
    selectedOption_ = options_.at(static_cast<std::size_t>(indexPath.row));
    for (const auto& selected : tableView.indexPathsForSelectedRows()) {
        if (selected.section == indexPath.section && selected.row != indexPath.row)
            tableView.deselectRow(selected, false);
    }
    tableView.reloadData();
    if (optionSelectedBlock_) optionSelectedBlock_(selectedOption_);
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

}  // namespace quelmoapp
