// The contact form's container rows: the listing pager with its delete
// buttons and page dots, the contact box and the note, and a cell reused for
// another embedded type.

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/ContactForm/QMUIVCContainerViewCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormScreenTestSupport.hpp"

using formtest::Array;
using formtest::Dict;
using formtest::Value;
namespace qmvc = qmuiviewcontrollers;

namespace {

class RecordingPagerDelegate : public qmvc::QMUIVCContactFormPreviewViewControllerDelegate {
public:
    void controllerDidDeleteViewModel(qmvc::QMUIVCContactFormPreviewViewController&,
                                      const qmvc::QMUIVCContactFormPreviewViewModel& model) override {
        deleted.push_back(model.advID().value_or(""));
    }
    std::vector<std::string> deleted;
};

Dict containerRow(const char* type) {
    return Dict{{"CellType", "ContainerView"}, {"Name", type}, {"EmbeddedType", type}, {"RowHeight", 190}};
}

std::vector<qmvc::QMUIVCContactFormPreviewViewModel> listings(int count) {
    std::vector<qmvc::QMUIVCContactFormPreviewViewModel> models;
    for (int i = 1; i <= count; ++i) {
        models.emplace_back("Listing " + std::to_string(i), "3 rooms", "Street " + std::to_string(i),
                            "adv" + std::to_string(i), std::nullopt);
    }
    return models;
}

std::shared_ptr<qmvc::QMUIVCContactFormPreviewItemViewController> pageAt(
    const qmvc::QMUIVCContactFormPreviewViewController& pager, std::size_t index) {
    return std::dynamic_pointer_cast<qmvc::QMUIVCContactFormPreviewItemViewController>(
        pager.orderedPageViewControllers().at(index));
}

std::vector<bool> deleteButtonsHidden(const qmvc::QMUIVCContactFormPreviewViewController& pager) {
    std::vector<bool> hidden;
    for (std::size_t i = 0; i < pager.orderedPageViewControllers().size(); ++i)
        hidden.push_back(pageAt(pager, i)->deleteButton.lock()->isHidden());
    return hidden;
}

}  // namespace

class ContactFormPieces : public formtest::FormScreenTest {
protected:
    std::shared_ptr<qmvc::QMUIVCContactFormPreviewViewController> showPager() {
        show(formtest::formWithRows(Array{containerRow("Preview")}));
        cell = cellAt<qmvc::QMUIVCContainerViewCell>(0);
        if (!cell) return nullptr;
        auto pager =
            std::dynamic_pointer_cast<qmvc::QMUIVCContactFormPreviewViewController>(cell->embeddedViewController());
        if (pager) pager->setDelegate(recorder);
        return pager;
    }
    std::shared_ptr<qmvc::QMUIVCContainerViewCell> cell;
    std::shared_ptr<RecordingPagerDelegate> recorder = std::make_shared<RecordingPagerDelegate>();
};

TEST_F(ContactFormPieces, DeletingTheThirdOfThreeListingsTellsTheDelegateAndShowsTheFirstOfTwo) {
    auto pager = showPager();
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(cell->embeddedView(), pager->view());
    EXPECT_EQ(pager->view()->superview(), cell);
    EXPECT_EQ(cell->defaultRowHeight(), 190);
    pager->setViewModels(listings(3));
    auto pageView = pager->pageViewController();
    ASSERT_NE(pageView, nullptr);
    auto dots = pager->pageControl.lock();
    EXPECT_EQ(dots->numberOfPages(), 3);
    EXPECT_EQ(pager->titleLabel.lock()->text(), "Ihre Anfrage zu 3 Inseraten");
    EXPECT_EQ(deleteButtonsHidden(*pager), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(pageAt(*pager, 1)->titleLabel.lock()->text(), "Listing 2");
    EXPECT_EQ(pageView->dataSource().get(), pager.get());
    EXPECT_EQ(pager->pageViewControllerViewControllerAfter(*pageView, pageAt(*pager, 2)), nullptr);
    EXPECT_EQ(pager->pageViewControllerViewControllerBefore(*pageView, pageAt(*pager, 0)), nullptr);

    // A swipe that is started and abandoned leaves the dots where they were.
    pager->pageViewControllerWillTransitionTo(*pageView, {pageAt(*pager, 1)});
    pager->pageViewControllerDidFinishAnimating(*pageView, true, {pageAt(*pager, 0)}, false);
    EXPECT_EQ(dots->currentPage(), 0);
    // Two completed swipes reach the third page.
    for (std::size_t next : {1u, 2u}) {
        pager->pageViewControllerWillTransitionTo(*pageView, {pageAt(*pager, next)});
        pager->pageViewControllerDidFinishAnimating(*pageView, true, {pageAt(*pager, next - 1)}, true);
    }
    EXPECT_EQ(dots->currentPage(), 2);

    auto third = pageAt(*pager, 2);
    third->deleteButton.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    EXPECT_TRUE(uikit::settle());
    EXPECT_EQ(recorder->deleted, (std::vector<std::string>{"adv3"}));
    ASSERT_EQ(pager->orderedPageViewControllers().size(), 2u);
    EXPECT_EQ(dots->numberOfPages(), 2);
    EXPECT_EQ(dots->currentPage(), 0);
    EXPECT_EQ(deleteButtonsHidden(*pager), (std::vector<bool>{false, false}));
    EXPECT_EQ(pageView->viewControllers().front(), pageAt(*pager, 0));
    EXPECT_EQ(pager->titleLabel.lock()->text(), "Ihre Anfrage zu 2 Inseraten");
    EXPECT_EQ(pager->viewModels().size(), 3u);  // the form decides what a deletion means
}

TEST_F(ContactFormPieces, DeletingOneOfTwoHidesTheLastDeleteButtonAndASinglePageCannotBeSwiped) {
    auto pager = showPager();
    ASSERT_NE(pager, nullptr);
    pager->setViewModels(listings(2));
    pageAt(*pager, 0)->deleteButton.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    EXPECT_TRUE(uikit::settle());
    EXPECT_EQ(recorder->deleted, (std::vector<std::string>{"adv1"}));
    EXPECT_EQ(deleteButtonsHidden(*pager), (std::vector<bool>{true}));
    EXPECT_EQ(pager->pageControl.lock()->numberOfPages(), 1);

    pager->setViewModels(listings(1));
    EXPECT_EQ(deleteButtonsHidden(*pager), (std::vector<bool>{true}));
    EXPECT_EQ(pager->pageViewController()->dataSource(), nullptr);
    EXPECT_EQ(pager->pageViewController()->delegate(), nullptr);
    // Without a picture the page shows the placeholder, centred.
    auto picture = pageAt(*pager, 0)->previewImage.lock();
    EXPECT_EQ(picture->contentMode(), uikit::UIViewContentMode::center);
}

TEST_F(ContactFormPieces, ContactAndNoteRowsEmbedTheirViewsAndAReusedCellShowsOnlyTheNewOne) {
    show(formtest::formWithRows(Array{containerRow("Contact"), containerRow("Note")}));
    auto contact = cellAt<qmvc::QMUIVCContainerViewCell>(0);
    auto note = cellAt<qmvc::QMUIVCContainerViewCell>(1);
    ASSERT_TRUE(contact && note);
    EXPECT_EQ(contact->embeddedViewController(), nullptr);
    EXPECT_EQ(contact->embeddedView(), contact->contactFormContentView());
    EXPECT_NE(note->embeddedView(), note->embeddedView());  // a new note view on every read
    EXPECT_NE(std::dynamic_pointer_cast<qmvc::QMUIVCContactFormFooterView>(note->embeddedView()), nullptr);

    auto box = contact->contactFormContentView();
    box->configureContainer(uikit::UIView::create({0, 0, 10, 10}));
    auto block = uikit::UIView::create({0, 0, 10, 10});
    box->configureContainer(block);
    ASSERT_EQ(box->containerView.lock()->subviews().size(), 1u);
    EXPECT_EQ(box->containerView.lock()->subviews().front(), block);
    box->configureContainer(nullptr);
    EXPECT_TRUE(box->containerView.lock()->subviews().empty());
    box->configureTitle(std::nullopt, true);
    EXPECT_EQ(box->titleViewHeightConstraint.lock()->constant(), 2);
    EXPECT_TRUE(box->titleViewLabel.lock()->isHidden());

    contact->prepareForReuse();
    EXPECT_EQ(box->superview(), nullptr);
    contact->setupWithRowConfiguration(rowAt(1), {});
    EXPECT_EQ(box->superview(), nullptr);
    long notes = 0;
    for (const auto& subview : contact->subviews())
        notes += std::dynamic_pointer_cast<qmvc::QMUIVCContactFormFooterView>(subview) != nullptr;
    EXPECT_EQ(notes, 1);
}
