#pragma once
// A controller whose view is its collection view, with itself as data source
// and delegate (flow-layout questions included; each answers with the
// layout's own value unless overridden).

#include <memory>

#include "Platform/UIKit/UICollectionViewFlowLayout.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace uikit {

class UICollectionViewController : public UIViewController,
                                   public UICollectionViewDataSource,
                                   public UICollectionViewDelegateFlowLayout {
public:
    explicit UICollectionViewController(std::shared_ptr<UICollectionViewLayout> layout);
    /// From an interface file: a flow layout until the file's view sets its own.
    explicit UICollectionViewController(UICoder& coder);

    /// The view, loaded on first use.
    std::shared_ptr<UICollectionView> collectionView();
    /// The collection view's layout once loaded, else the one it will get.
    std::shared_ptr<UICollectionViewLayout> collectionViewLayout();
    bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
    void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelection_ = clears; }

    void loadView() override;
    /// Clears the selection (when asked to) before the collection shows again.
    void viewWillAppear(bool animated) override;

    long collectionViewNumberOfItemsInSection(UICollectionView&, long) override { return 0; }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView&,
                                                                               const IndexPath&) override;

private:
    std::shared_ptr<UICollectionViewLayout> layout_;
    bool clearsSelection_ = true;
};

}  // namespace uikit
