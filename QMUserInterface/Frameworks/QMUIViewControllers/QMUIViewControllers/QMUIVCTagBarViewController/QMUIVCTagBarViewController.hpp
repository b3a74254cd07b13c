#pragma once
// A row of removable tags. The bar keeps no list of its own: every count,
// text and size is asked of its data source when the collection view needs
// it, so the data source changes its list before it tells the collection view.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UICollectionViewController.hpp"
#include "Platform/UIKit/UICollectionViewFlowLayout.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"

namespace qmuiviewcontrollers {

/// A tag: any object the data source hands out; the bar only passes it back.
using QMUIVCTag = std::shared_ptr<const void>;

class QMUIVCTagBarDataSource {
public:
    virtual ~QMUIVCTagBarDataSource() = default;
    virtual std::string textForTag(const QMUIVCTag& tag) = 0;
    /// The bar never calls it; the data source's owner does.
    virtual void addTag(const QMUIVCTag& tag) = 0;
    /// Called when the tag's remove button is tapped.
    virtual void removeTag(const QMUIVCTag& tag) = 0;
    virtual QMUIVCTag tagAtIndex(std::size_t index) = 0;
    virtual std::size_t numberOfTags() = 0;
};

class QMUIVCTagBarCell : public uikit::UICollectionViewCell {
public:
    using RemoveTagActionBlock = std::function<void(QMUIVCTagBarCell&)>;

    QMUIVCTagBarCell() : QMUIVCTagBarCell(uikit::CGRect{}) {}
    explicit QMUIVCTagBarCell(uikit::CGRect frame) : uikit::UICollectionViewCell(frame) {}

    std::weak_ptr<uikit::UILabel> label;
    std::weak_ptr<uikit::UIButton> removeButton;

    const RemoveTagActionBlock& removeTagActionBlock() const { return removeTagActionBlock_; }
    void setRemoveTagActionBlock(RemoveTagActionBlock block) { removeTagActionBlock_ = std::move(block); }
    const QMUIVCTag& representedObject() const { return representedObject_; }
    void setRepresentedObject(QMUIVCTag tag) { representedObject_ = std::move(tag); }

    /// The remove button's action: the block with this cell, when one is set.
    void removeAction(uikit::UIButton* sender);

private:
    RemoveTagActionBlock removeTagActionBlock_;
    QMUIVCTag representedObject_;
};

class QMUIVCTagBarViewController : public uikit::UICollectionViewController {
public:
    static constexpr std::string_view tagCellReuseIdentifier = "TagCell";
    /// Room beside the text for the paddings and the remove button.
    static constexpr uikit::CGFloat tagExtraWidth = 55;
    static constexpr uikit::CGFloat tagHeight = 44;

    explicit QMUIVCTagBarViewController(std::shared_ptr<uikit::UICollectionViewLayout> layout = nullptr)
        : uikit::UICollectionViewController(std::move(layout)) {}
    explicit QMUIVCTagBarViewController(uikit::UICoder& coder) : uikit::UICollectionViewController(coder) {}

    std::shared_ptr<QMUIVCTagBarDataSource> tagBarDataSource() const { return tagBarDataSource_.lock(); }
    void setTagBarDataSource(std::weak_ptr<QMUIVCTagBarDataSource> dataSource) {
        tagBarDataSource_ = std::move(dataSource);
    }

    /// "OpenSans-Semibold" 14 (null when the font is not installed).
    static const uikit::UIFontPtr& kFont();
    /// 55, 55, 55 of 255, opaque.
    static const uikit::UIColor& kFontColor();
    static const foundation::NSAttributedStringAttributes& kTabLabelFontAttributes();
    /// The width of a tag showing `text`: the text's width rounded up, plus 55.
    static uikit::CGFloat tagWidthForText(const std::string& text);

    void viewDidLoad() override;

    long numberOfSectionsInCollectionView(uikit::UICollectionView&) override { return 1; }
    long collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long section) override;
    std::shared_ptr<uikit::UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        uikit::UICollectionView& collectionView, const uikit::IndexPath& indexPath) override;
    std::optional<uikit::CGSize> collectionViewLayoutSizeForItemAtIndexPath(uikit::UICollectionView&,
                                                                            uikit::UICollectionViewLayout&,
                                                                            const uikit::IndexPath& indexPath) override;

private:
    std::weak_ptr<QMUIVCTagBarDataSource> tagBarDataSource_;
};

}  // namespace qmuiviewcontrollers
