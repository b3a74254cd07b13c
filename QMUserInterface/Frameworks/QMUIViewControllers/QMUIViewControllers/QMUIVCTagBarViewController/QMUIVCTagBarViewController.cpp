#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCTagBarViewController/QMUIVCTagBarViewController.hpp"

#include <cmath>

#include "Platform/Foundation/FatalError.hpp"

#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {

void QMUIVCTagBarCell::removeAction(uikit::UIButton*) {
    if (removeTagActionBlock_) removeTagActionBlock_(*this);
}

const uikit::UIFontPtr& QMUIVCTagBarViewController::kFont() {
    static const auto* font = new uikit::UIFontPtr(qmuibase::QMUIUtilities::fontSemiboldWithSize(14));
    return *font;
}

const uikit::UIColor& QMUIVCTagBarViewController::kFontColor() {
    static const auto* color = new uikit::UIColor(qmuibase::QMUIUtilities::colorWithRed(55, 55, 55, 1));
    return *color;
}

const foundation::NSAttributedStringAttributes& QMUIVCTagBarViewController::kTabLabelFontAttributes() {
    static const auto* attributes = [] {
        auto* made = new foundation::NSAttributedStringAttributes();
        if (kFont()) made->emplace(std::string(uikit::NSFontAttributeName), kFont());
        made->emplace(std::string(uikit::NSForegroundColorAttributeName), kFontColor());
        return made;
    }();
    return *attributes;
}

uikit::CGFloat QMUIVCTagBarViewController::tagWidthForText(const std::string& text) {
    return std::ceil(uikit::sizeWithAttributes(text, kTabLabelFontAttributes()).width) + tagExtraWidth;
}

void QMUIVCTagBarViewController::viewDidLoad() {
    uikit::UICollectionViewController::viewDidLoad();
    registerViewControllersInterfaceFiles();
    collectionView()->registerNib(
        uikit::UINib::nibWithName(std::string(qmuiVCTagBarCellNibName), viewControllersInterfaceBundle()),
        std::string(tagCellReuseIdentifier));
}

long QMUIVCTagBarViewController::collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) {
    auto dataSource = tagBarDataSource();
    return dataSource ? static_cast<long>(dataSource->numberOfTags()) : 0;
}

std::shared_ptr<uikit::UICollectionViewCell> QMUIVCTagBarViewController::collectionViewCellForItemAtIndexPath(
    uikit::UICollectionView& collectionView, const uikit::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QMUIVCTagBarCell>(
        collectionView.dequeueReusableCell(std::string(tagCellReuseIdentifier), indexPath));
    if (!cell) foundation::fatalError("The cell of \"TagCell\" is no QMUIVCTagBarCell");
    auto dataSource = tagBarDataSource();
    if (!dataSource) return cell;
    auto tag = dataSource->tagAtIndex(static_cast<std::size_t>(indexPath.item()));
    cell->setRepresentedObject(tag);
    if (auto label = cell->label.lock()) label->setText(dataSource->textForTag(tag));
    std::weak_ptr<QMUIVCTagBarViewController> weakBar =
        std::dynamic_pointer_cast<QMUIVCTagBarViewController>(shared_from_this());
    cell->setRemoveTagActionBlock([weakBar](QMUIVCTagBarCell& tapped) {
        auto bar = weakBar.lock();
        if (!bar) return;
        auto current = bar->tagBarDataSource();
        if (!current || !tapped.representedObject()) return;
        current->removeTag(tapped.representedObject());
    });
    return cell;
}

std::optional<uikit::CGSize> QMUIVCTagBarViewController::collectionViewLayoutSizeForItemAtIndexPath(
    uikit::UICollectionView&, uikit::UICollectionViewLayout&, const uikit::IndexPath& indexPath) {
    auto dataSource = tagBarDataSource();
    if (!dataSource) return uikit::CGSize{tagExtraWidth, tagHeight};
    auto text = dataSource->textForTag(dataSource->tagAtIndex(static_cast<std::size_t>(indexPath.item())));
    return uikit::CGSize{tagWidthForText(text), tagHeight};
}

}  // namespace qmuiviewcontrollers
