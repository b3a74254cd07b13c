#include "Platform/UIKit/UICollectionViewController.hpp"

#include "Platform/Foundation/Exception.hpp"

namespace uikit {

UICollectionViewController::UICollectionViewController(std::shared_ptr<UICollectionViewLayout> layout)
    : layout_(std::move(layout)) {
    if (!layout_) layout_ = std::make_shared<UICollectionViewFlowLayout>();
}

UICollectionViewController::UICollectionViewController(UICoder& coder)
    : UIViewController(coder), layout_(std::make_shared<UICollectionViewFlowLayout>()) {}

std::shared_ptr<UICollectionView> UICollectionViewController::collectionView() {
    return std::dynamic_pointer_cast<UICollectionView>(view());
}

std::shared_ptr<UICollectionViewLayout> UICollectionViewController::collectionViewLayout() {
    if (auto view = std::dynamic_pointer_cast<UICollectionView>(viewIfLoaded())) return view->collectionViewLayout();
    return layout_;
}

void UICollectionViewController::loadView() {
    auto collection = UICollectionView::create(CGRect{}, layout_);
    collection->setDataSource(weakAs<UICollectionViewDataSource>(*this));
    collection->setDelegate(weakAs<UICollectionViewDelegate>(*this));
    setView(collection);
}

void UICollectionViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (!clearsSelection_) return;
    auto collection = std::dynamic_pointer_cast<UICollectionView>(viewIfLoaded());
    if (!collection) return;
    for (const auto& path : collection->indexPathsForSelectedItems()) collection->deselectItem(path, animated);
}

std::shared_ptr<UICollectionViewCell> UICollectionViewController::collectionViewCellForItemAtIndexPath(
    UICollectionView&, const IndexPath&) {
    foundation::NSException::raise(std::string(foundation::NSInternalInconsistencyException),
                                   "UICollectionViewController subclass must answer "
                                   "collectionView(_:cellForItemAt:)");
}

}  // namespace uikit
