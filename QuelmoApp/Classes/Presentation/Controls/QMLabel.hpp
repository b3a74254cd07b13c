#pragma once
// Labels: the brand font in place of a text-style font of an interface file,
// and a label whose text the user can copy from a long-press menu.

#include <memory>

#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"

namespace quelmoapp {

class QMLabel : public uikit::UILabel {
public:
    explicit QMLabel(uikit::UICoder& coder) : uikit::UILabel(coder.frame()), fromInterfaceFile_(true) {}
    /// Made in code: keeps the font it is given.
    explicit QMLabel(uikit::CGRect frame = {}) : uikit::UILabel(frame) {}
    void awakeFromNib() override;

private:
    bool fromInterfaceFile_ = false;
};

class QMCopyableLabel : public QMLabel {
public:
    /// From a file; the long press is added in awakeFromNib, once the label is owned.
    using QMLabel::QMLabel;
    /// In code: keeps its font, copying set up.
    static std::shared_ptr<QMCopyableLabel> create(uikit::CGRect frame = {});
    void awakeFromNib() override;

    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(std::string_view action, const std::shared_ptr<foundation::NSObject>& sender) const override;
    void copy(const std::shared_ptr<foundation::NSObject>& sender) override;
    void showCopyMenu(const std::shared_ptr<uikit::UILongPressGestureRecognizer>& sender);

private:
    void setUpCopying();
    bool copyingSetUp_ = false;
};

}  // namespace quelmoapp
