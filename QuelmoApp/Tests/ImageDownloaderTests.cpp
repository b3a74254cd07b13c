#include <gtest/gtest.h>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "QuelmoApp/Classes/Core/Images/SimpleImageDownloader.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

using quelmoapp::ImageServiceOutputSize;
using quelmoapp::SimpleImageDownloader;

namespace {

foundation::URL imageDownloaderTestURL(const std::string& text) {
    auto url = foundation::URL::create(text);
    EXPECT_TRUE(url.has_value()) << text;
    return url.value_or(foundation::URL::fileURLWithPath("/"));
}

class ImageServiceURLRewrite : public ::testing::Test {
protected:
    void TearDown() override { uikit::UIScreen::mainScreen().setScale(3); }
};

}  // namespace

TEST_F(ImageServiceURLRewrite, PutsTheSizeAfterTheUploadPathOrInFrontOfThePath) {
    struct Case {
        std::string url;
        ImageServiceOutputSize size;
        double scale;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"https://img.test/image/upload/listing/abc.jpg", ImageServiceOutputSize::large, 2,
         "https://img.test/image/upload/t_ios_large_2/listing/abc.jpg"},
        {"https://img.test/abc.jpg", ImageServiceOutputSize::large, 2, "https://img.test/t_ios_large_2/abc.jpg"},
        {"https://img.test/pictures/abc.jpg", ImageServiceOutputSize::medium, 2,
         "https://img.test/t_ios_medium_2/pictures/abc.jpg"},
        {"https://img.test/image/upload/listing/abc.jpg?v=3&w=1#top", ImageServiceOutputSize::small, 2,
         "https://img.test/image/upload/t_ios_small_2/listing/abc.jpg?v=3&w=1#top"},
        {"https://img.test/image/upload/listing/abc.jpg", ImageServiceOutputSize::large, 3,
         "https://img.test/image/upload/t_ios_large_3/listing/abc.jpg"},
        // Only the first occurrence carries the size.
        {"https://img.test/a/image/upload/b/image/upload/c.jpg", ImageServiceOutputSize::original, 3,
         "https://img.test/a/image/upload/t_ios_original_3/b/image/upload/c.jpg"},
    };
    for (const auto& c : cases) {
        uikit::UIScreen::mainScreen().setScale(c.scale);
        EXPECT_EQ(quelmoapp::imageURL(imageDownloaderTestURL(c.url), c.size).absoluteString(), c.expected) << c.url;
    }
}

TEST_F(ImageServiceURLRewrite, ScaleDropsItsFractionAndSizesParseOnlyFromTheirRawValues) {
    uikit::UIScreen::mainScreen().setScale(2.6);
    EXPECT_EQ(quelmoapp::transformationPathComponent(ImageServiceOutputSize::medium), "t_ios_medium_2");
    EXPECT_EQ(quelmoapp::imageServiceOutputSize("large"), ImageServiceOutputSize::large);
    EXPECT_EQ(quelmoapp::imageServiceOutputSize("original"), ImageServiceOutputSize::original);
    EXPECT_EQ(quelmoapp::imageServiceOutputSize("Large"), std::nullopt);
    EXPECT_EQ(quelmoapp::imageServiceOutputSize(""), std::nullopt);
}

TEST_F(ImageServiceURLRewrite, DownloadsTheSmallSizeWithoutASizeAndTheURLItselfForTheOriginal) {
    uikit::UIScreen::mainScreen().setScale(2);
    auto url = imageDownloaderTestURL("https://img.test/image/upload/listing/abc.jpg?v=1");
    EXPECT_EQ(SimpleImageDownloader::requestURL(url, std::nullopt).absoluteString(),
              "https://img.test/image/upload/t_ios_small_2/listing/abc.jpg?v=1");
    EXPECT_EQ(SimpleImageDownloader::requestURL(url, ImageServiceOutputSize::original).absoluteString(),
              url.absoluteString());
}

namespace {

class SimpleImageDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        uikit::UIScreen::mainScreen().setScale(2);
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started.ok()) << (started.ok() ? "" : started.error()->localizedDescription());
        service = started.value();
        downloader.deleteCachedImages();
        picture = imageDownloaderTestURL(service->baseURL() + "/image/upload/listing/3000000001/1.jpg");
    }
    void TearDown() override {
        downloader.deleteCachedImages();
        SimpleImageDownloader::queue()->waitUntilAllOperationsAreFinished();
        uikit::UIScreen::mainScreen().setScale(3);
    }

    struct Delivery {
        bool delivered = false;
        uikit::UIImagePtr image;
    };

    /// Starts a download; answers whether the completion ran before it returned.
    bool download(const std::shared_ptr<Delivery>& delivery, std::optional<ImageServiceOutputSize> size) {
        downloader.downloadImage(picture, size, [delivery](uikit::UIImagePtr image) {
            EXPECT_TRUE(foundation::isMainThread());
            delivery->delivered = true;
            delivery->image = std::move(image);
        });
        return delivery->delivered;
    }
    void waitFor(const std::shared_ptr<Delivery>& delivery) {
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return delivery->delivered; }));
    }

    std::shared_ptr<quelmo::test::ListingService> service;
    SimpleImageDownloader downloader;
    foundation::URL picture = foundation::URL::fileURLWithPath("/");
};

}  // namespace

TEST_F(SimpleImageDownloaderTest, AMissAnswersLaterOnTheMainQueueAndAHitAnswersAtOnce) {
    auto first = std::make_shared<Delivery>();
    EXPECT_FALSE(download(first, ImageServiceOutputSize::medium));
    waitFor(first);
    ASSERT_TRUE(first->image);
    EXPECT_EQ(first->image->pixelWidth(), 1500u);  // the medium size at scale 2

    auto second = std::make_shared<Delivery>();
    EXPECT_TRUE(download(second, ImageServiceOutputSize::medium));
    EXPECT_EQ(second->image, first->image);

    // Another size is another picture.
    auto small = std::make_shared<Delivery>();
    EXPECT_FALSE(download(small, std::nullopt));
    waitFor(small);
    ASSERT_TRUE(small->image);
    EXPECT_EQ(small->image->pixelWidth(), 750u);

    downloader.deleteCachedImages();
    auto afterEmptying = std::make_shared<Delivery>();
    EXPECT_FALSE(download(afterEmptying, ImageServiceOutputSize::medium));
    waitFor(afterEmptying);
    EXPECT_TRUE(afterEmptying->image);
}

TEST_F(SimpleImageDownloaderTest, ABodyThatIsNoPictureDeliversNothingAndIsNotCached) {
    ASSERT_TRUE(service
                    ->setFault({.route = "image/upload/t_ios_small_2/listing/3000000001/1.jpg",
                                .status = 500,
                                .body = std::string("<html>Service unavailable</html>"),
                                .contentType = std::string("text/html"),
                                .times = 1})
                    .ok());
    auto failed = std::make_shared<Delivery>();
    EXPECT_FALSE(download(failed, std::nullopt));
    waitFor(failed);
    EXPECT_FALSE(failed->image);

    auto again = std::make_shared<Delivery>();
    EXPECT_FALSE(download(again, ImageServiceOutputSize::small));  // downloaded again, not answered from the cache
    waitFor(again);
    EXPECT_TRUE(again->image);
}

TEST_F(SimpleImageDownloaderTest, AFailedConnectionDeliversNoPicture) {
    ASSERT_TRUE(
        service->setFault({.route = "image/upload/t_ios_large_2/listing/3000000001/1.jpg", .drop = true, .times = 1})
            .ok());
    auto dropped = std::make_shared<Delivery>();
    download(dropped, ImageServiceOutputSize::large);
    waitFor(dropped);
    EXPECT_FALSE(dropped->image);
}

TEST_F(SimpleImageDownloaderTest, CancellingAnotherSizeCancelsNothingAndARunningDownloadStillDelivers) {
    const std::string route = "image/upload/t_ios_large_2/listing/3000000001/1.jpg";
    ASSERT_TRUE(service->setFault({.route = route, .delayUntilReleased = true, .times = 1}).ok());
    auto large = std::make_shared<Delivery>();
    download(large, ImageServiceOutputSize::large);
    ASSERT_TRUE(service->waitUntilHeld().ok());

    downloader.cancelDownloadImage(picture, ImageServiceOutputSize::medium);
    downloader.cancelDownloadImage(picture, std::nullopt);
    for (const auto& operation : SimpleImageDownloader::queue()->operations()) {
        EXPECT_FALSE(operation->isCancelled());
    }

    // Cancelling the running download marks it but its request goes on.
    downloader.cancelDownloadImage(picture, ImageServiceOutputSize::large);
    ASSERT_TRUE(service->release().ok());
    waitFor(large);
    ASSERT_TRUE(large->image);
    auto cached = std::make_shared<Delivery>();
    EXPECT_TRUE(download(cached, ImageServiceOutputSize::large));
}

TEST_F(SimpleImageDownloaderTest, ADownloadCancelledBeforeItStartsDeliversNoPicture) {
    // The queue runs one download at a time, so the second waits behind the held first.
    SimpleImageDownloader::queue()->setMaxConcurrentOperationCount(1);
    const std::string route = "image/upload/t_ios_large_2/listing/3000000001/1.jpg";
    ASSERT_TRUE(service->setFault({.route = route, .delayUntilReleased = true, .times = 1}).ok());
    auto running = std::make_shared<Delivery>();
    download(running, ImageServiceOutputSize::large);
    ASSERT_TRUE(service->waitUntilHeld().ok());
    auto queued = std::make_shared<Delivery>();
    download(queued, ImageServiceOutputSize::medium);
    downloader.cancelDownloadImage(picture, ImageServiceOutputSize::medium);
    ASSERT_TRUE(service->release().ok());
    waitFor(queued);
    waitFor(running);
    SimpleImageDownloader::queue()->setMaxConcurrentOperationCount(foundation::OperationQueue::defaultMaxConcurrentOperationCount);
    EXPECT_FALSE(queued->image);
    EXPECT_TRUE(running->image);
}
