#pragma once
// The form cell of "ContainerView" rows: it embeds a whole view the form does
// not build from row keys. Each cell carries its own listing pager and its own
// contact box for life; a note view is loaded anew each time. The embedded
// view is the cell's only subview. Main thread only.

#include <memory>
#include <optional>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/ContactForm/QMUIVCContactFormPreview.hpp"

namespace qmuiviewcontrollers {

/// The titled box into which the contact form puts the advertisers' contact block.
class QMUIVCContactFormContentView : public uikit::UIView {
public:
    using uikit::UIView::UIView;

    std::weak_ptr<uikit::UIView> titleView;
    std::weak_ptr<uikit::UIView> containerView;
    std::weak_ptr<uikit::UILabel> titleViewLabel;
    std::weak_ptr<uikit::NSLayoutConstraint> titleViewHeightConstraint;
    std::weak_ptr<uikit::UIView> separatorView;
    bool showsContent = true;

    /// Without a title the title view shrinks to the separator's 2 points, or to nothing.
    void configureTitle(const std::optional<std::string>& title, bool showSeparator);
    /// The box then holds only `view` (nothing for null), sized to the box.
    void configureContainer(const uikit::UIViewPtr& view);
};

/// The fixed note below the contact form; all of it comes from its interface file.
class QMUIVCContactFormFooterView : public uikit::UIView {
public:
    using uikit::UIView::UIView;
};

class QMUIVCContainerViewCell : public QMUIVCFormCell {
public:
    enum class EmbeddedType { preview, contact, note };

    explicit QMUIVCContainerViewCell(std::string reuseIdentifier = {});

    std::weak_ptr<uikit::UIView> containerView;

    void configureCell() override;
    /// The row's own height.
    float defaultRowHeight() const override;
    void prepareForReuse() override;

    /// The view of the current type; only after a configuration.
    uikit::UIViewPtr embeddedView() const;
    /// The pager for "Preview" rows, else null.
    uikit::UIViewControllerPtr embeddedViewController() const;
    const std::shared_ptr<QMUIVCContactFormContentView>& contactFormContentView() const {
        return contactFormContentView_;
    }

    /// "Preview", "Contact" or "Note" as a type; nothing for any other text.
    static std::optional<EmbeddedType> embeddedTypeNamed(const std::optional<std::string>& name);

private:
    std::shared_ptr<QMUIVCContactFormPreviewViewController> previewObjectViewController_;
    std::shared_ptr<QMUIVCContactFormContentView> contactFormContentView_;
    std::optional<EmbeddedType> embeddedType_;
    std::weak_ptr<uikit::UIView> embeddedSubview_;
};

}  // namespace qmuiviewcontrollers
