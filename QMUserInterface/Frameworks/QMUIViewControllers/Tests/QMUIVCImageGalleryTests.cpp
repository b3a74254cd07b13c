// The image gallery: which pages are attached after jumps and scrolls, the
// page-change reports of each mode, taps, opening and closing the fullscreen
// gallery, labels, pages of repeated pictures and failed loads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCImageGallery/QMUIVCImageGalleryViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/ScreenTestSupport.hpp"

using namespace qmuiviewcontrollers;

namespace {

// Parsing must succeed, because the result is dereferenced unchecked. The same name gives an equal
// URL on each call, which lets a test address a page later by building its URL afresh.
foundation::URL pictureURL(const std::string& name) {
    return *foundation::URL::create("https://media.quelmo.test/listings/3000000001/" + name);
}

// The number in each file name is the page index: a count of 3 gives p0.jpg, p1.jpg and p2.jpg, so
// page 2 can be reached through p2.jpg. A count of 0 gives a gallery without images.
std::vector<foundation::URL> pictureURLs(int count) {
    std::vector<foundation::URL> urls;
    for (int i = 0; i < count; ++i) urls.push_back(pictureURL("p" + std::to_string(i) + ".jpg"));
    return urls;
}

// The gallery's page-change and fullscreen notifications, one line each.
class GalleryNotificationLog {
public:
    // The observer is registered without a name or sender, so filtering is left to the callback.
    // That callback holds this, so a log has to stay where it was constructed. Only what is posted
    // after construction is recorded, which is why tests create the log once their setup has gone
    // quiet.
    GalleryNotificationLog()
        : token_(foundation::NotificationCenter::defaultCenter()->addObserver(
              std::nullopt, nullptr, nullptr, [this](const foundation::Notification& notification) {
                  // Searching backwards from position 0 can match only at the very start, so this
                  // is a prefix test that skips notifications from the rest of the app.
                  if (notification.name.rfind("QMUIVCImageGallery", 0) != 0) return;
                  std::string line = notification.name;
                  // The mode is optional: a notification that carries none is logged as its bare
                  // name, as the enter and exit fullscreen lines below show.
                  if (const auto* mode = notification.userInfoValue<unsigned long>(
                          std::string(QMUIVCImageGalleryUserInfoKeyPresentationMode))) {
                      line += " mode " + std::to_string(*mode);
                  }
                  // Pushed together with the line, so senders[i] posted lines[i] until one list is
                  // cleared by itself. The shared pointer also keeps the sender alive as long as
                  // the log.
                  senders.push_back(notification.objectAs<QMUIVCImageGalleryViewController>());
                  lines.push_back(line);
              })) {}
    std::vector<std::string> lines;
    std::vector<std::shared_ptr<QMUIVCImageGalleryViewController>> senders;

private:
    // Declared after the two vectors so that they exist before the observer is registered and
    // outlive the token on destruction.
    std::shared_ptr<foundation::NotificationObserverToken> token_;
};

class ImageGallery : public screentest::ScreenTest {
protected:
    // Pictures are assigned before anything loads the view, so the pages can be built from them on
    // first load. The check is an EXPECT because gtest's ASSERT macros need a function returning
    // void; the null test then keeps a failed creation from crashing here.
    std::shared_ptr<QMUIVCImageGalleryViewController> makeGallery(unsigned long mode, long start, int pictures) {
        auto gallery = QMUIVCImageGalleryViewController::imageGalleryWithPresentationMode(mode, start);
        EXPECT_TRUE(gallery);
        if (gallery) gallery->imageURLs = pictureURLs(pictures);
        return gallery;
    }
    // Puts the gallery in the window and forces a layout, after which frames and offsets can be
    // checked against a 390 by 844 page. A failed ASSERT leaves only this helper, not the calling
    // test.
    void embed(const std::shared_ptr<QMUIVCImageGalleryViewController>& gallery) {
        window->setRootViewController(gallery);
        ASSERT_TRUE(uikit::settle());
        gallery->view()->layoutIfNeeded();
    }
    // Tells pages that merely have a controller from those whose view sits in the paging scroll
    // view. Indices come out in the iteration order of pageControllers(), and the expected lists
    // are written in ascending order.
    static std::vector<long> attachedPages(const QMUIVCImageGalleryViewController& gallery) {
        std::vector<long> attached;
        auto paging = gallery.scrollView.lock();
        for (const auto& [index, page] : gallery.pageControllers()) {
            // Asks for the view only if it is already loaded, since loading it here would change
            // the very state being measured.
            if (page->viewIfLoaded() && page->viewIfLoaded()->superview() == paging) attached.push_back(index);
        }
        return attached;
    }
};

// All ten controllers exist from the start, but only pages near the current one are attached. On
// page 0 that is 0 and 1, as there is no left neighbour; a jump to 6 attaches 5, 6 and 7, while
// page 0 stays and page 1 goes.
TEST_F(ImageGallery, AJumpAttachesTheNewPageAndItsNeighboursAndKeepsTheFirst) {
    auto gallery = makeGallery(QMUIVCImageGalleryPresentationModeEmbeddedGalleryList, 0, 10);
    embed(gallery);
    EXPECT_EQ(gallery->pageControllers().size(), 10U);
    EXPECT_EQ(attachedPages(*gallery), (std::vector<long>{0, 1}));

    GalleryNotificationLog log;
    gallery->showPageAtIndex(6);
    EXPECT_EQ(attachedPages(*gallery), (std::vector<long>{0, 5, 6, 7}));
    EXPECT_EQ(gallery->currentPageIndex(), 6);
    // The jump also moves the scroll view: page 6 starts at 6 * 390 = 2340 points.
    EXPECT_EQ(gallery->scrollView.lock()->contentOffset().x, 6 * 390);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"QMUIVCImageGalleryEmbeddedGalleryListNextPageNotification mode 1"}));
    EXPECT_EQ(log.senders[0], gallery);

    // A layout pass comes back to the same page without reporting a change.
    gallery->view()->setNeedsLayout();
    // The pass runs because the layout was marked as needed just before. It recomputes the offset
    // for page 6, and that must not count as a page change.
    gallery->view()->layoutIfNeeded();
    EXPECT_EQ(gallery->currentPageIndex(), 6);
    EXPECT_EQ(attachedPages(*gallery), (std::vector<long>{0, 5, 6, 7}));
    EXPECT_EQ(log.lines.size(), 1U);

    // Scrolling on, page by page, keeps only the neighbours.
    gallery->scrollView.lock()->setContentOffset({7 * 390, 0});
    // Setting the offset alone, with no call to showPageAtIndex, has to move the page. 2730 / 390
    // is 7, so page 5 is dropped and page 8 attached.
    EXPECT_EQ(attachedPages(*gallery), (std::vector<long>{0, 6, 7, 8}));
    gallery->scrollView.lock()->setContentOffset({8 * 390, 0});
    EXPECT_EQ(gallery->currentPageIndex(), 8);
    EXPECT_EQ(attachedPages(*gallery), (std::vector<long>{0, 7, 8, 9}));
    // Jumping to the page already shown must leave the attached set untouched.
    gallery->showPageAtIndex(8);
    EXPECT_EQ(attachedPages(*gallery), (std::vector<long>{0, 7, 8, 9}));
    EXPECT_EQ(gallery->currentPageIndex(), 8);
}

// The gallery's view is never put in a window here: setting the index is enough to post. The
// direction comes from comparing the new index with the old one, so 0 to 2 is next and 2 to 1 is
// previous.
TEST_F(ImageGallery, EachEmbeddedModePostsItsOwnNotificationAndASuppressedReportIsSwallowed) {
    struct Case {
        unsigned long mode;
        const char* next;
        const char* previous;
    };
    // The mode number also forms the suffix expected in the log, so the row for 2 expects its
    // names followed by " mode 2".
    const Case cases[] = {
        {0, "QMUIVCImageGalleryEmbeddedObjectListNextPageNotification",
         "QMUIVCImageGalleryEmbeddedObjectListPreviousPageNotification"},
        {1, "QMUIVCImageGalleryEmbeddedGalleryListNextPageNotification",
         "QMUIVCImageGalleryEmbeddedGalleryListPreviousPageNotification"},
        {2, "QMUIVCImageGalleryEmbeddedWatchListNextPageNotification",
         "QMUIVCImageGalleryEmbeddedWatchListPreviousPageNotification"},
        {3, "QMUIVCImageGalleryEmbeddedDetailPageNextPageNotification",
         "QMUIVCImageGalleryEmbeddedDetailPagePreviousPageNotification"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto gallery = makeGallery(c.mode, 0, 4);
        GalleryNotificationLog log;
        gallery->setCurrentPageIndex(2);
        gallery->setCurrentPageIndex(1);
        // Going from 1 to 3 would normally log a next page; the flag swallows that report while
        // the index still moves. Setting 3 again is no change and stays silent too. By the end the
        // flag is off again, so a caller has to set it anew for each silent move.
        gallery->setSuppressNextPreviousPageNotification(true);
        gallery->setCurrentPageIndex(3);
        gallery->setCurrentPageIndex(3);
        const std::string mode = " mode " + std::to_string(c.mode);
        EXPECT_EQ(log.lines, (std::vector<std::string>{c.next + mode, c.previous + mode}));
        EXPECT_EQ(gallery->currentPageIndex(), 3);
        EXPECT_FALSE(gallery->suppressNextPreviousPageNotification());
    }
}

// Neither the start index 2 nor the later request for 3 takes hold when there are no pages; the
// index stays 0.
TEST_F(ImageGallery, WithoutImagesThePageNeverChangesAndTheLabelsKeepTheirTexts) {
    auto gallery = makeGallery(QMUIVCImageGalleryPresentationModeEmbeddedGalleryList, 2, 0);
    // The labels are reached through weak pointers and need the view to exist. Their texts are set
    // before embedding, so the layout that follows has a chance to overwrite them and must not.
    gallery->loadViewIfNeeded();
    gallery->currentImageIndexLabel.lock()->setText("counter");
    gallery->currentImageTitleLabel.lock()->setText("title");
    embed(gallery);
    gallery->setCurrentPageIndex(3);
    EXPECT_EQ(gallery->currentPageIndex(), 0);
    EXPECT_EQ(gallery->currentImageIndexLabel.lock()->text(), "counter");
    EXPECT_EQ(gallery->currentImageTitleLabel.lock()->text(), "title");
    EXPECT_EQ(gallery->currentImage(), nullptr);
}

// The counter is one-based: page index 0 of 4 pictures reads "1/4". Titles are used only when
// there are as many as pictures, so even page 1, which has an entry in the short list, gets no
// caption.
TEST_F(ImageGallery, TheCounterAndTheTitleFollowThePageAndUntitledPicturesHaveNoCaption) {
    auto gallery = makeGallery(QMUIVCImageGalleryPresentationModeEmbeddedGalleryList, 0, 4);
    gallery->imageTitles = {"Living room", "Kitchen", "Garden"};
    embed(gallery);
    EXPECT_EQ(gallery->currentImageIndexLabel.lock()->text(), "1/4");
    gallery->showPageAtIndex(1);
    EXPECT_EQ(gallery->currentImageIndexLabel.lock()->text(), "2/4");
    // Three titles for four pictures do not count: the picture has no caption, never its file name.
    EXPECT_EQ(gallery->currentImageTitleLabel.lock()->text().value_or(""), "");
    // In UIKit terms 0 means no limit on lines, so a long title wraps instead of being cut.
    EXPECT_EQ(gallery->currentImageTitleLabel.lock()->numberOfLines(), 0);

    // With the fourth title the counts match. The gallery is then told to refresh its labels, as
    // the list is a plain member that was changed directly.
    gallery->imageTitles.push_back("Balcony");
    gallery->updateLabelsForPage(1);
    EXPECT_EQ(gallery->currentImageTitleLabel.lock()->text(), "Kitchen");
    // An index past the end is clamped to the last page: 9 becomes 3, giving "4/4" and the fourth
    // title.
    gallery->updateLabelsForPage(9);
    EXPECT_EQ(gallery->currentImageIndexLabel.lock()->text(), "4/4");
    EXPECT_EQ(gallery->currentImageTitleLabel.lock()->text(), "Balcony");
}

// Pages are keyed by position, not by URL, so two equal URLs still yield separate controllers and
// three slots, at 0, 390 and 780. An answer for a URL is then handed to each page showing it, here
// 0 and 2 but not 1.
TEST_F(ImageGallery, ARepeatedPictureKeepsItsOwnPageAndEachGetsTheAnswer) {
    auto gallery = makeGallery(QMUIVCImageGalleryPresentationModeEmbeddedGalleryList, 0, 0);
    gallery->imageURLs = {pictureURL("a.jpg"), pictureURL("b.jpg"), pictureURL("a.jpg")};
    embed(gallery);
    ASSERT_EQ(gallery->pageControllers().size(), 3U);
    std::vector<double> origins;
    for (const auto& [index, page] : gallery->pageControllers()) origins.push_back(page->view()->frame().origin.x);
    EXPECT_EQ(origins, (std::vector<double>{0, 390, 780}));
    EXPECT_NE(gallery->pageControllerForPageIndex(0), gallery->pageControllerForPageIndex(2));
    EXPECT_EQ(gallery->scrollView.lock()->contentSize(), (uikit::CGSize{3 * 390, 844}));

    // Four bytes per pixel: 2 * 2 * 4 = 16.
    auto picture = uikit::UIImage::create(2, 2, std::vector<std::uint8_t>(16, 200));
    gallery->providePageControllerForImageURL(pictureURL("a.jpg"), picture);
    EXPECT_EQ(gallery->pageControllerForPageIndex(0)->currentImage(), picture);
    EXPECT_EQ(gallery->pageControllerForPageIndex(2)->currentImage(), picture);
    EXPECT_EQ(gallery->pageControllerForPageIndex(1)->currentImage(), nullptr);
    EXPECT_EQ(gallery->currentImage(), picture);
}

TEST_F(ImageGallery, AFailedLoadShowsTheNotFoundImageAndStopsTheIndicator) {
    auto gallery = makeGallery(QMUIVCImageGalleryPresentationModeEmbeddedGalleryList, 0, 2);
    embed(gallery);
    auto page = gallery->pageControllerForPageIndex(0);
    ASSERT_TRUE(page);
    // Attached pages wait for their picture, showing only the spinner.
    EXPECT_TRUE(page->activityIndicator.lock()->isAnimating());
    EXPECT_TRUE(page->imageView.lock()->isHidden());
    // A null picture is how a failed load is reported. The page then swaps in the placeholder,
    // reveals its image view and stops the spinner, so it does not seem to wait for ever.
    gallery->providePageControllerForImageURL(pictureURL("p0.jpg"), nullptr);
    auto notFound = uikit::UIImage::named("documentNotFound", viewControllersResourcesBundle());
    ASSERT_TRUE(notFound);
    EXPECT_EQ(page->currentImage(), notFound);
    EXPECT_FALSE(page->imageView.lock()->isHidden());
    EXPECT_FALSE(page->activityIndicator.lock()->isAnimating());
}

// Runs in both the embedded detail page and the fullscreen gallery, as both show these texts over
// the shade.
TEST_F(ImageGallery, TheTitleAndTheCounterShareALineInTheDarkFootOfTheShade) {
    for (unsigned long mode :
         {QMUIVCImageGalleryPresentationModeEmbeddedDetailPage, QMUIVCImageGalleryPresentationModeFullscreen}) {
        SCOPED_TRACE(mode);
        auto gallery = makeGallery(mode, 0, 2);
        embed(gallery);
        // The frames are compared with one another and with the gallery's bounds directly, without
        // converting coordinates.
        const auto shade = gallery->gradientView.lock()->frame();
        const auto title = gallery->currentImageTitleLabel.lock()->frame();
        const auto counter = gallery->currentImageIndexLabel.lock()->frame();
        EXPECT_EQ(title.midY(), counter.midY());
        // The shade darkens downwards: the texts lie in the lower half of what shows of it above the
        // safe area's foot, and end above that foot.
        const auto foot = gallery->view()->bounds().height() - window->safeAreaInsets().bottom;
        // For instance, if the shade began at 600 and the foot lay at 800, the title would have to
        // start at 700 or lower.
        EXPECT_GE(title.minY() - shade.minY(), (foot - shade.minY()) / 2);
        EXPECT_LE(title.maxY(), foot);
        EXPECT_GE(gallery->gradientView.lock()->endColor().alpha(), 0.75);
    }
}

// Only fullscreen (4) fits the whole picture, zooms up to 1.75, bounces and shows the close
// button; a maximum zoom of 1.0 leaves no room to enlarge. In the object list (0) the picture
// starts 14 points in and is 390 - 14 = 376 wide.
TEST_F(ImageGallery, PagesFitAndZoomInFullscreenAndKeepAGapInTheObjectList) {
    struct Case {
        unsigned long mode;
        double x;
        uikit::UIViewContentMode contentMode;
        double maximumZoom;
        bool bounces;
    };
    const Case cases[] = {{0, 14, uikit::UIViewContentMode::scaleAspectFill, 1.0, false},
                          {2, 0, uikit::UIViewContentMode::scaleAspectFill, 1.0, false},
                          {4, 0, uikit::UIViewContentMode::scaleAspectFit, 1.75, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto gallery = makeGallery(c.mode, 0, 1);
        embed(gallery);
        auto page = gallery->pageControllerForPageIndex(0);
        ASSERT_TRUE(page);
        auto picture = page->imageView.lock();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->frame(), (uikit::CGRect{c.x, 0, 390 - c.x, 844}));
        EXPECT_EQ(picture->contentMode(), c.contentMode);
        EXPECT_EQ(page->scrollView.lock()->maximumZoomScale(), c.maximumZoom);
        EXPECT_EQ(page->scrollView.lock()->bounces(), c.bounces);
        EXPECT_EQ(gallery->closeButton.lock()->isHidden(), c.mode != 4);
    }
}

// An offset of -300 is about -0.77 of a page, which would round to page -1. The index has to be
// held at 0, both in the gallery's state and in the bare calculation.
TEST_F(ImageGallery, DraggingTheFirstPageFarToTheLeftKeepsItCurrent) {
    auto gallery = makeGallery(QMUIVCImageGalleryPresentationModeEmbeddedGalleryList, 0, 3);
    embed(gallery);
    gallery->scrollView.lock()->setContentOffset({-300, 0});
    EXPECT_EQ(gallery->currentPageIndex(), 0);
    EXPECT_EQ(gallery->pageIndexWithScrollView(*gallery->scrollView.lock()), 0);
}

// Mode 3 is absent because there the same action presents a fullscreen gallery, which has its own
// test below. In the modes listed here nothing may be presented.
TEST_F(ImageGallery, ATapOpensTheOwnersBlockOnlyInTheObjectAndWatchLists) {
    for (unsigned long mode : {0ul, 1ul, 2ul, 4ul}) {
        SCOPED_TRACE(mode);
        auto gallery = makeGallery(mode, 0, 2);
        embed(gallery);
        gallery->fullscreenAction(nullptr);  // without a block: nothing
        int taps = 0;
        gallery->pushToDetailPageBlock = [&] { ++taps; };
        gallery->fullscreenAction(nullptr);
        EXPECT_EQ(taps, mode == 0 || mode == 2 ? 1 : 0);
        EXPECT_EQ(gallery->presentedViewController(), nullptr);
    }
}

// Opening at index 3 counts as a move forward from 0, so the next callback fires during loading.
// Both blocks must therefore be set before the gallery is presented, and repeated layouts must not
// fire them again.
TEST_F(ImageGallery, AFullscreenGalleryAtIndexThreeReportsTheNextPageOnceWhileItLoads) {
    auto gallery = makeGallery(QMUIVCImageGalleryPresentationModeFullscreen, 3, 5);
    int next = 0;
    int previous = 0;
    gallery->didSwipeNextImage = [&] { ++next; };
    gallery->didSwipePreviousImage = [&] { ++previous; };
    gallery->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
    root->present(gallery, true);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(next, 1);
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(gallery->currentPageIndex(), 3);
    // Page 0 is not attached here, unlike after a jump that began on page 0.
    EXPECT_EQ(attachedPages(*gallery), (std::vector<long>{2, 3, 4}));
    EXPECT_TRUE(gallery->prefersStatusBarHidden());
    EXPECT_TRUE(gallery->closeButton.lock()->imageForState(uikit::UIControlStateNormal));

    int rotations = 0;
    gallery->willChangeOrientation = [&] { ++rotations; };
    uikit::UIViewControllerTransitionCoordinator coordinator(0.3, false);
    gallery->viewWillTransitionToSize({844, 390}, coordinator);
    EXPECT_EQ(rotations, 1);
}

// Starts in landscape so that the order of steps shows in the orientation read at each one: 4 is
// landscape left and 1 is portrait. An exit observer still sees landscape, while willExitGallery
// runs once portrait is in effect.
TEST_F(ImageGallery, ClosingPostsTheExitBeforeThePortraitRequestAndCallsWillExitLast) {
    uikit::UIApplicationDriver driver;
    ASSERT_TRUE(driver.rotateToInterfaceOrientation(static_cast<long>(uikit::UIInterfaceOrientation::landscapeLeft)));
    ASSERT_TRUE(uikit::settle());
    auto gallery = makeGallery(QMUIVCImageGalleryPresentationModeFullscreen, 1, 3);
    root->present(gallery, false);
    ASSERT_TRUE(uikit::settle());

    std::vector<std::string> order;
    auto orientation = [] { return std::to_string(uikit::UIApplication::sharedApplication()->statusBarOrientation()); };
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(QMUIVCImageGalleryExitFullscreenNotification), nullptr, nullptr,
        [&](const foundation::Notification& notification) {
            EXPECT_EQ(notification.objectAs<QMUIVCImageGalleryViewController>(), gallery);
            order.push_back("exit in " + orientation());
        });
    gallery->willExitGallery = [&] { order.push_back("will exit in " + orientation()); };
    gallery->closeAction(gallery->closeButton.lock());
    // Checked before settling, so both steps must have happened within closeAction itself.
    EXPECT_EQ(order, (std::vector<std::string>{"exit in 4", "will exit in 1"}));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // An embedded gallery has nothing to close.
    auto embedded = makeGallery(QMUIVCImageGalleryPresentationModeEmbeddedDetailPage, 0, 3);
    embedded->willExitGallery = [&] { order.push_back("embedded"); };
    embedded->closeAction(nullptr);
    // The exit observer is still registered and accepts any sender, so an unchanged count rules
    // out a posted exit as well as a call to the block.
    EXPECT_EQ(order.size(), 2U);
}

// Follows the round trip: the embedded gallery hands its pictures, titles, current page and label
// visibility to a new fullscreen one and becomes its delegate, through which the page comes back
// on closing.
TEST_F(ImageGallery, TheDetailPageOpensAFullscreenGalleryAndTakesItsPageBackWhenItCloses) {
    auto embedded = makeGallery(QMUIVCImageGalleryPresentationModeEmbeddedDetailPage, 0, 5);
    embedded->imageTitles = {"a", "b", "c", "d", "e"};
    embed(embedded);
    embedded->showPageAtIndex(1);
    // Hidden before opening, so that the fullscreen gallery has a non-default look to copy.
    embedded->currentImageTitleLabel.lock()->setHidden(true);
    GalleryNotificationLog log;

    embedded->fullscreenAction(nullptr);
    auto fullscreen = std::dynamic_pointer_cast<QMUIVCImageGalleryViewController>(embedded->presentedViewController());
    ASSERT_TRUE(fullscreen);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"QMUIVCImageGalleryEnterFullscreenNotification"}));
    EXPECT_EQ(log.senders[0], embedded);
    EXPECT_EQ(fullscreen->presentationMode(), QMUIVCImageGalleryPresentationModeFullscreen);
    EXPECT_EQ(fullscreen->startPageIndex(), 1);
    EXPECT_EQ(fullscreen->imageURLs, embedded->imageURLs);
    EXPECT_EQ(fullscreen->imageTitles, embedded->imageTitles);
    // The cast compares addresses of the same base type, as the delegate part of an object need
    // not start where the object does.
    EXPECT_EQ(fullscreen->delegate().get(), static_cast<QMUIVCImageGalleryDelegate*>(embedded.get()));
    EXPECT_EQ(fullscreen->modalPresentationStyle(), uikit::UIModalPresentationStyle::fullScreen);
    ASSERT_TRUE(uikit::settle());
    // Its look follows the embedded gallery's, with the top shade shown.
    EXPECT_TRUE(fullscreen->currentImageTitleLabel.lock()->isHidden());
    EXPECT_FALSE(fullscreen->currentImageIndexLabel.lock()->isHidden());
    EXPECT_FALSE(fullscreen->gradientViewTop.lock()->isHidden());

    fullscreen->showPageAtIndex(3);
    // Drops anything logged by opening and by moving to page 3, leaving only what closing posts.
    // The senders are not cleared, so they no longer line up with the lines.
    log.lines.clear();
    fullscreen->closeAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(embedded->presentedViewController(), nullptr);
    EXPECT_EQ(embedded->currentPageIndex(), 3);
    // The exit comes first; then the embedded gallery moves from 1 to 3 and reports that as an
    // ordinary next page in its own mode.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"QMUIVCImageGalleryExitFullscreenNotification",
                                                   "QMUIVCImageGalleryEmbeddedDetailPageNextPageNotification mode 3"}));
}

// Resetting keeps the controllers but takes their views out and drops their pictures, page 0
// included, though a jump would keep that one. The next layout attaches the start page and its
// neighbour again, without a call to showPageAtIndex.
TEST_F(ImageGallery, ResettingDetachesAndClearsEveryPageAndReturnsToTheStart) {
    auto gallery = makeGallery(QMUIVCImageGalleryPresentationModeEmbeddedGalleryList, 0, 4);
    embed(gallery);
    gallery->showPageAtIndex(2);
    auto picture = uikit::UIImage::create(1, 1, std::vector<std::uint8_t>(4, 255));
    gallery->providePageControllerForImageURL(pictureURL("p2.jpg"), picture);
    gallery->resetUI();
    EXPECT_EQ(gallery->currentPageIndex(), 0);
    EXPECT_TRUE(attachedPages(*gallery).empty());
    EXPECT_EQ(gallery->pageControllerForPageIndex(2)->currentImage(), nullptr);
    gallery->view()->layoutIfNeeded();
    EXPECT_EQ(attachedPages(*gallery), (std::vector<long>{0, 1}));
}

}  // namespace
