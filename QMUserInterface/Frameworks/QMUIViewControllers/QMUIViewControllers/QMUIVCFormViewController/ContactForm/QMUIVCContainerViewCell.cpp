/*
 * Fills a contact form row with one whole view: the listing pager, the contact box or the fixed
 * note. The constructor builds the pager and the box up front. configureCell reads the row's
 * embedded type, asks embeddedView for the matching view and stretches it over the cell.
 * prepareForReuse takes that view out again through the weak reference configureCell left, while
 * pager and box stay with the cell for the next row.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/ContactForm/QMUIVCContainerViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCellNibsInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

std::shared_ptr<foundation::Bundle> containerCellResourceBundle() { return viewControllersInterfaceBundle(); }

/// The first view of the named interface file that is a `View`.
template <class View>
std::shared_ptr<View> loadContainerCellView(const std::string& name) {
    // The form's interface files have to be registered before one is looked up by name.
    registerFormInterfaceFiles();
    for (const auto& object :
         uikit::UINib::nibWithName(name, containerCellResourceBundle())->instantiateWithOwner(nullptr)) {
        // The file may hold other top-level objects; the cast skips them and the first match wins.
        if (auto view = std::dynamic_pointer_cast<View>(object)) return view;
    }
    // A file without such a view ends here instead of giving null, so callers use the result
    // unchecked.
    foundation::fatalError("The interface file " + name + " holds no view of its class");
}

}  // namespace

void QMUIVCContactFormContentView::configureTitle(const std::optional<std::string>& title, bool showSeparator) {
    if (auto separator = separatorView.lock()) separator->setHidden(!showSeparator);
    auto label = titleViewLabel.lock();
    if (title) {
        if (label) label->setText(*title);
        return;
    }
    if (auto height = titleViewHeightConstraint.lock()) height->setConstant(showSeparator ? 2 : 0);
    if (label) label->setHidden(true);
}

void QMUIVCContactFormContentView::configureContainer(const uikit::UIViewPtr& view) {
    auto box = containerView.lock();
    if (!box) return;
    // Runs over a copy, because each removal changes the box's own list of subviews.
    for (auto subview : std::vector<uikit::UIViewPtr>(box->subviews())) subview->removeFromSuperview();
    if (!view) return;
    // Taken from the box's bounds at the time of the call, so the origin is zero wherever the box
    // itself lies.
    view->setFrame({0, 0, box->bounds().size.width, box->bounds().size.height});
    box->addSubview(view);
}

QMUIVCContainerViewCell::QMUIVCContainerViewCell(std::string reuseIdentifier)
    : QMUIVCFormCell(std::move(reuseIdentifier)) {
    // Must precede the storyboard lookup by name below.
    registerContactFormPreviewStoryboard();
    auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(qmuiVCContactFormPreviewStoryboardName),
                                                              containerCellResourceBundle());
    // A scene of another class leaves this null, which embeddedView and embeddedViewController
    // pass on as null.
    previewObjectViewController_ = std::dynamic_pointer_cast<QMUIVCContactFormPreviewViewController>(
        storyboard->instantiateViewControllerWithIdentifier("QMUIVCContactFormPreviewViewController"));
    // The controller holds its storyboard weakly: build the scene (and its embed) while it is alive.
    if (previewObjectViewController_) previewObjectViewController_->loadViewIfNeeded();
    // Loaded once per cell, so the box keeps its contents when the cell is configured again.
    contactFormContentView_ = loadContainerCellView<QMUIVCContactFormContentView>("QMUIVCContactFormContentView");
}

// The match is exact and case-sensitive: "preview" yields nothing, and configureCell stops on
// that.
std::optional<QMUIVCContainerViewCell::EmbeddedType> QMUIVCContainerViewCell::embeddedTypeNamed(
    const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    if (*name == "Preview") return EmbeddedType::preview;
    if (*name == "Contact") return EmbeddedType::contact;
    if (*name == "Note") return EmbeddedType::note;
    return std::nullopt;
}

void QMUIVCContainerViewCell::configureCell() {
    // A cell without a row configuration gets no type either and so ends in the fatal error.
    embeddedType_ = embeddedTypeNamed(rowConfig() ? rowConfig()->embeddedType() : std::nullopt);
    if (!embeddedType_) foundation::fatalError("Embedded type must exist !");
    // Held here by a strong pointer, since a freshly loaded note has no other owner until
    // addSubview.
    auto view = embeddedView();
    for (auto subview : std::vector<uikit::UIViewPtr>(subviews())) subview->removeFromSuperview();
    if (!view) return;
    // The row's height is the embedded view's: it follows the cell, and nothing of it shows outside.
    setClipsToBounds(true);
    view->setFrame({0, 0, bounds().size.width, bounds().size.height});
    // Lets the embedded view grow and shrink with the cell after this first sizing.
    view->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    addSubview(view);
    // Kept weakly: the cell's subview list owns a note view, which can go once it is removed.
    embeddedSubview_ = view;
}

float QMUIVCContainerViewCell::defaultRowHeight() const {
    return rowConfig() ? static_cast<float>(rowConfig()->rowHeight()) : 0;
}

// The embedded view is removed only while this cell is still its superview, so one that has moved
// elsewhere stays there. The embedded type is kept until the next configureCell.
void QMUIVCContainerViewCell::prepareForReuse() {
    QMUIVCFormCell::prepareForReuse();
    // The table puts the cell's own parts back in front of it, so the embedded view is named, not
    // taken as the first subview.
    if (auto view = embeddedSubview_.lock(); view && view->superview().get() == this) view->removeFromSuperview();
}

// Each call for a note loads another instance, so the result is not the note already showing in
// the cell.
uikit::UIViewPtr QMUIVCContainerViewCell::embeddedView() const {
    if (!embeddedType_) return nullptr;
    switch (*embeddedType_) {
        case EmbeddedType::preview:
            return previewObjectViewController_ ? previewObjectViewController_->view() : nullptr;
        case EmbeddedType::contact:
            return contactFormContentView_;
        case EmbeddedType::note:
            return loadContainerCellView<QMUIVCContactFormFooterView>("QMUIVCContactFormFooterView");
    }
    return nullptr;
}

uikit::UIViewControllerPtr QMUIVCContainerViewCell::embeddedViewController() const {
    // An empty type never equals preview, so an unconfigured cell answers null.
    return embeddedType_ == EmbeddedType::preview ? previewObjectViewController_ : nullptr;
}

}  // namespace qmuiviewcontrollers
