// The image service against the image CDN of the local listing service: one
// download per transformed URL, the roads and their answer timing, what is
// cached and what is not, the credential's host, local files, trim and purge.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNWebService/QMCNWebService.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/NSURL+QMUICacheHelper.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIImageService.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Wait.hpp"

using namespace qmuibase;
using foundation::Data;
using foundation::URL;
using quelmo::test::runMainUntil;
using quelmo::test::url;

namespace {

// Runs the image service against a local listing service, against an address where downloads fail,
// and against files placed in the cache folder by hand. A request takes the road of named
// transformations or, when the flag is false, a road by size: thumbnail for small, shrink for the
// larger ones. Many answers come through the main run loop, so tests record them in local
// variables and call runMainUntil before looking; checks made without it show that an answer came
// during the call itself. The last tests cover the static parts: trim and purge, the size table
// and the shared instance, all of which depend on state kept by the process or its cache folder.
constexpr std::string_view kFirstListing = "3000000001";
constexpr std::string_view kSecondListing = "3000000011";

// Supplies default header fields and ignores the loading callbacks. X-App-Version serves as a
// marker: a request that has it went out with the web service's default fields.
class HeaderFieldsDelegate : public qmcore::QMCNWebServiceDelegate {
public:
    void serviceLoadingDataFromURL(const std::shared_ptr<qmcore::QMCNWebService>&, const URL&) override {}
    void serviceDataReceivedFromURL(const std::shared_ptr<qmcore::QMCNWebService>&, const URL&, bool,
                                    const std::string&) override {}
    void serviceDataReceptionCanceledFromURL(const std::shared_ptr<qmcore::QMCNWebService>&, const URL&) override {}
    void serviceDataReceptionFailedFromURL(const std::shared_ptr<qmcore::QMCNWebService>&, const URL&, long,
                                           const std::string&) override {}
    foundation::HTTPHeaderFields serviceDefaultHeaderFieldsForRequest(const std::shared_ptr<qmcore::QMCNWebService>&,
                                                                      const foundation::URLRequest&) override {
        return {{"X-App-Version", "Quelmo/1.0/iPhone/iOS/1"}};
    }
};

// One call of a handler. The order is the number the test gave to the request, not the position of
// the answer, so comparing it with the index in the vector shows whether answers came in the order
// of the calls.
struct Answer {
    std::optional<Data> data;
    std::optional<URL> url;
    int order = 0;
    bool onMainThread = false;
};

// One entry of the service's request log, reduced to the target, the names of the header fields
// and the authorization scheme.
struct LoggedRequest {
    std::string target;
    std::set<std::string> headers;
    std::string authorization;
};

std::string cacheFolder() { return qmcore::QMCUtilities::cacheDirectoryURL()->path(); }

// Directories are left out. The iteration order is unspecified, so callers compare counts or sets,
// not positions.
std::vector<std::string> cacheFileNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(cacheFolder())) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    return names;
}

// Starts a listing service for each test and puts a web service with a credential and an image
// service on top of it. The log and the cache folder are counted as a whole, so tests expect both
// to hold nothing from earlier work.
class ImageServiceLoopback : public ::testing::Test {
protected:
    // The session manager's one-second rule reads this clock: a repeat is "at once" whatever the load.
    foundation::ManualClock& clock = quelmo::test::useManualClock();

    void SetUp() override {
        auto started = quelmo::test::ListingService::start();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // listing pointer without checking it.
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        listing = started.value();
        // The delegate is handed over as a weak pointer; the fixture's own shared pointer keeps it
        // alive for the length of the test.
        webService = qmcore::QMCNWebService::create(
            std::nullopt,
            foundation::URLCredential("qm-client", "s3cret-pass", foundation::URLCredential::Persistence::none),
            url(listing->baseURL() + "/"), "apple", std::weak_ptr<qmcore::QMCNWebServiceDelegate>(delegate));
        service = QMUIImageService::create(webService);
    }

    void TearDown() override {
        // The image service goes first because it was built on the web service.
        service.reset();
        webService.reset();
    }

    URL picture(std::string_view id, int number = 1, const std::string& host = "localhost") const {
        return url("http://" + host + ":" + std::to_string(listing->port()) + "/image/upload/listing/" +
                   std::string(id) + "/" + std::to_string(number) + ".jpg");
    }

    // Reads the log through the control interface and keeps the image requests. A target counts
    // when it contains "/image/" or starts with "/t_", the place a named transformation takes when
    // the path has no upload marker.
    std::vector<LoggedRequest> imageRequests() {
        std::vector<LoggedRequest> found;
        auto answer = listing->controlAnswer("GET", "requests");
        EXPECT_TRUE(answer);
        // The ASSERT macros need a function returning void, so a failed control call is recorded
        // with EXPECT and answered with the empty list.
        if (!answer) return found;
        auto log = foundation::JSONSerialization::jsonObject(answer.value());
        EXPECT_TRUE(log);
        if (!log || !log.value().asArray()) return found;
        for (const auto& entry : *log.value().asArray()) {
            // Absent fields become empty strings, so a request without credentials has the scheme
            // "".
            LoggedRequest request{entry["target"].stringOr(""), {}, entry["authorization"]["scheme"].stringOr("")};
            if (const auto* names = entry["headers"].asArray()) {
                for (const auto& name : *names) request.headers.insert(name.stringOr(""));
            }
            if (request.target.find("/image/") != std::string::npos || request.target.find("/t_") == 0) {
                found.push_back(std::move(request));
            }
        }
        return found;
    }

    // The handler keeps a reference to the vector, which must therefore outlive the request. The
    // thread is checked inside the handler, where it is the delivering thread.
    QMUIImageService::DataReceivedHandler recording(std::vector<Answer>& answers, int order) {
        return [&answers, order](const std::optional<Data>& data, const std::optional<URL>& answered) {
            answers.push_back({data, answered, order, foundation::Thread::isMainThread()});
        };
    }

    std::shared_ptr<HeaderFieldsDelegate> delegate = std::make_shared<HeaderFieldsDelegate>();
    std::shared_ptr<quelmo::test::ListingService> listing;
    std::shared_ptr<qmcore::QMCNWebService> webService;
    std::shared_ptr<QMUIImageService> service;
};

}  // namespace

TEST_F(ImageServiceLoopback, CallersDuringOneDownloadShareOneRequestAndAreAnsweredInOrder) {
    const auto image = picture(kFirstListing);
    const auto transformation = QMUIImageService::transformationForOutputSize(QMUIImageServiceOutputSize::small);
    const std::string path = "image/upload/" + transformation + "/listing/" + std::string(kFirstListing) + "/1.jpg";
    // The server holds the answer back until release is called, so the download stays in progress
    // for as long as the test needs. The fault applies once: a second request for the picture
    // would not be held and would show up in the log.
    ASSERT_TRUE(listing->setFault({.route = path, .delayUntilReleased = true, .times = 1}));

    std::vector<Answer> answers;
    service->imageDataAtURL(image, QMUIImageServiceOutputSize::small, true, recording(answers, 1));
    // Wait until the request has reached the server before asking again. Otherwise the later calls
    // would not be sure to meet a running download.
    ASSERT_TRUE(listing->waitUntilHeld(1));
    service->imageDataAtURL(image, QMUIImageServiceOutputSize::small, true, recording(answers, 2));
    service->imageDataAtURL(image, QMUIImageServiceOutputSize::small, true, recording(answers, 3));
    // Running downloads are known by the transformed URL, not by the one the caller passed.
    EXPECT_TRUE(service->requestRunningForRemoteImageURL(*insertCloudinaryNamedTransformation(image, transformation)));
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(listing->release());
    ASSERT_TRUE(runMainUntil([&] { return answers.size() == 3; }));

    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(answers[i].onMainThread);
        EXPECT_EQ(answers[i].order, i + 1);
        ASSERT_TRUE(answers[i].data);
        EXPECT_EQ(*answers[i].data, *answers[0].data);
        // Callers get back the URL they asked for, without the transformation, and can match the
        // answer to their request.
        EXPECT_EQ(answers[i].url, image);
    }
    auto decoded = uikit::UIImage::imageWithData(*answers[0].data);
    ASSERT_TRUE(decoded);
    // The small size on a scale 3 screen: 750 × 450 at scale 2, times 3/2, is 1125 × 675.
    EXPECT_EQ(decoded->pixelWidth(), 1125u);
    EXPECT_EQ(decoded->pixelHeight(), 675u);
    auto requests = imageRequests();
    // Three callers, one request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/" + path);
    // The waiting handlers are removed once they have been answered.
    EXPECT_TRUE(service->completionHandlers()->empty());
    auto cacheURL =
        cacheURLWithCloudinaryNamedTransformation(image, transformation, qmcore::QMCUtilities::cacheDirectoryURL());
    EXPECT_TRUE(foundation::FileManager::defaultManager().fileExists(cacheURL->path()));
}

TEST_F(ImageServiceLoopback, TwoSizesMakeTwoRequestsAndTwoFiles) {
    const auto image = picture(kFirstListing);
    std::vector<Answer> answers;
    service->imageDataAtURL(image, QMUIImageServiceOutputSize::small, true, recording(answers, 1));
    service->imageDataAtURL(image, QMUIImageServiceOutputSize::medium, true, recording(answers, 2));
    ASSERT_TRUE(runMainUntil([&] { return answers.size() == 2; }));
    ASSERT_TRUE(answers[0].data && answers[1].data);
    // The test compares the two answers with each other and not with their request numbers,
    // because the downloads may finish in either order.
    EXPECT_NE(*answers[0].data, *answers[1].data);
    EXPECT_EQ(imageRequests().size(), 2u);
    EXPECT_EQ(cacheFileNames().size(), 2u);
}

TEST_F(ImageServiceLoopback, ARepeatRightAfterADownloadIsAnsweredWithTheImage) {
    const auto image = picture(kFirstListing);
    std::vector<Answer> answers;
    service->imageDataAtURL(image, "t_ios_small_3", recording(answers, 1));
    ASSERT_TRUE(runMainUntil([&] { return answers.size() == 1; }));
    ASSERT_TRUE(answers[0].data);

    // From the cache file.
    service->imageDataAtURL(image, "t_ios_small_3", recording(answers, 2));
    ASSERT_TRUE(runMainUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1].data, answers[0].data);

    // Without the file, the session manager refuses a repeat within its second; the download answers.
    for (const auto& name : cacheFileNames()) std::filesystem::remove(std::filesystem::path(cacheFolder()) / name);
    service->imageDataAtURL(image, "t_ios_small_3", recording(answers, 3));
    ASSERT_TRUE(runMainUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers[2].data, answers[0].data);
    // After three answers there is still one request: the second answer came from the file, the
    // third from the finished download.
    EXPECT_EQ(imageRequests().size(), 1u);
}

TEST_F(ImageServiceLoopback, ErrorAnswersGiveNoImageAndNoFile) {
    const auto image = picture(kFirstListing);
    const std::string small = "image/upload/t_ios_small_3/listing/" + std::string(kFirstListing) + "/1.jpg";
    const std::string medium = "image/upload/t_ios_medium_3/listing/" + std::string(kFirstListing) + "/1.jpg";
    // An empty body labelled as an image, and below it an HTML body with its own type. Neither may
    // reach the caller as data or be written to the cache.
    ASSERT_TRUE(listing->setFault({.route = small, .status = 404, .body = "", .contentType = "image/jpeg"}));
    ASSERT_TRUE(listing->setFault({.route = medium,
                                   .status = 500,
                                   .body = "<html><body>Internal Server Error</body></html>",
                                   .contentType = "text/html"}));
    std::vector<Answer> answers;
    std::vector<uikit::UIImagePtr> images;
    int imageAnswers = 0;
    service->imageDataAtURL(image, QMUIImageServiceOutputSize::small, true, recording(answers, 1));
    service->imageDataAtURL(image, QMUIImageServiceOutputSize::medium, true, recording(answers, 2));
    // Another picture in another size, so neither fault route matches it. It shows that the
    // failures beside it do not spoil a good download.
    service->imageAtURL(picture(kFirstListing, 2), QMUIImageServiceOutputSize::large, true,
                        [&](uikit::UIImagePtr decoded, const std::optional<URL>&) {
                            images.push_back(decoded);
                            ++imageAnswers;
                        });
    ASSERT_TRUE(runMainUntil([&] { return answers.size() == 2 && imageAnswers == 1; }));
    // Both failed answers are checked alike, so it does not matter which came first.
    EXPECT_FALSE(answers[0].data);
    EXPECT_FALSE(answers[1].data);
    EXPECT_EQ(answers[1].url, image);
    ASSERT_TRUE(images[0]);
    // Only the third picture's file exists.
    EXPECT_EQ(cacheFileNames().size(), 1u);
}

TEST_F(ImageServiceLoopback, TheCredentialAndDefaultFieldsGoOnlyToTheWebServiceHost) {
    std::vector<Answer> answers;
    // The first request goes by size to the web service's own host, the second by name to the
    // foreign host. Header expectations below differ in both respects.
    service->imageDataAtURL(picture(kFirstListing), QMUIImageServiceOutputSize::small, false, recording(answers, 1));
    service->imageDataAtURL(picture(kSecondListing, 1, "127.0.0.1"), QMUIImageServiceOutputSize::small, true,
                            recording(answers, 2));
    ASSERT_TRUE(runMainUntil([&] { return answers.size() == 2; }));
    ASSERT_TRUE(answers[0].data && answers[1].data);
    // Both pictures are "1.jpg": each listing keeps its own file.
    EXPECT_NE(*answers[0].data, *answers[1].data);
    EXPECT_EQ(cacheFileNames().size(), 2u);
    auto requests = imageRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        // The log has no host in its targets, so the listing number tells which request went to
        // the web service's host.
        const bool own = request.target.find(kFirstListing) != std::string::npos;
        // The foreign host must see neither the credential nor the default fields, though the same
        // server answers it.
        EXPECT_EQ(request.authorization, own ? "Basic" : "") << request.target;
        EXPECT_EQ(request.headers.contains("X-App-Version"), own) << request.target;
        // The thumbnail road sends no Referer; the named road does, to any host.
        EXPECT_EQ(request.headers.contains("Referer"), !own) << request.target;
        if (own) {
            // On the thumbnail road the pixel size is appended to the path, with the double slash
            // in front of the step.
            EXPECT_TRUE(request.target.ends_with("/1.jpg//tn/1125/675")) << request.target;
        }
    }
}

TEST_F(ImageServiceLoopback, WithoutNamedTransformationsLargeSizesTakeTheShrinkRoad) {
    std::vector<Answer> answers;
    service->imageDataAtURL(picture(kFirstListing), QMUIImageServiceOutputSize::large, false, recording(answers, 1));
    // 7 is not one of the named sizes. It is treated as small and takes the named road, as the
    // second expected target shows.
    service->imageDataAtURL(picture(kFirstListing), static_cast<QMUIImageServiceOutputSize>(7), true,
                            recording(answers, 2));
    ASSERT_TRUE(runMainUntil([&] { return answers.size() == 2; }));
    for (const auto& answer : answers) EXPECT_TRUE(answer.onMainThread) << answer.order;
    std::set<std::string> targets;
    for (const auto& request : imageRequests()) targets.insert(request.target);
    const std::string id(kFirstListing);
    // Large at scale 3 is 2250 × 1350 times 3/2, that is 3375 × 2025. The shrink step has no crop
    // part because no crop size was given.
    EXPECT_EQ(targets, (std::set<std::string>{"/image/upload/listing/" + id + "/1.jpg//s/3375/2025",
                                              "/image/upload/t_ios_small_3/listing/" + id + "/1.jpg"}));
    auto shrunk = uikit::UIImage::imageWithData(*answers[0].data);
    ASSERT_TRUE(shrunk);
    // Fitted inside 3375 × 2025 without growing past the base picture's proportions.
    EXPECT_EQ(shrunk->pixelWidth() * 960, shrunk->pixelHeight() * 1600);
}

namespace {

// The service over a web service whose host nobody serves: anything that reaches the network fails.
class ImageServiceOffline : public ::testing::Test {
protected:
    // There is no credential and no delegate here, and the image below uses the same address, so a
    // picture can be delivered only from a cache file. Members are initialised in order of
    // declaration; the service needs the web service above it.
    std::shared_ptr<qmcore::QMCNWebService> webService =
        qmcore::QMCNWebService::create(std::nullopt, std::nullopt, url("http://127.0.0.1:9/"), "apple",
                                       std::weak_ptr<qmcore::QMCNWebServiceDelegate>());
    std::shared_ptr<QMUIImageService> service = QMUIImageService::create(webService);
    const URL image = url("http://127.0.0.1:9/image/upload/listing/3000000001/1.jpg");

    // Four pixels of four bytes each, all with the value 200. The bytes are encoded anew on each
    // call, and tests compare them with what was written, so the encoding must be repeatable.
    Data pngBytes() const {
        auto pixels = uikit::UIImage::create(2, 2, std::vector<std::uint8_t>(16, 200));
        return pixels->pngData();
    }
    // The ASSERT macros return from this helper and do not end the calling test.
    void writeCacheFile(const std::optional<URL>& cacheURL) const {
        ASSERT_TRUE(cacheURL);
        ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically(cacheURL->path(), pngBytes()));
    }
};

}  // namespace

TEST_F(ImageServiceOffline, CacheHitsAnswerAtOnceOnTheThumbnailRoadAndLaterOnTheNamedRoad) {
    const auto folder = qmcore::QMCUtilities::cacheDirectoryURL();
    // Three files with the same content, each under the name its own road looks for: thumbnail,
    // named transformation and shrink. A road that built another name would miss its file and fall
    // through to a failing download.
    writeCacheFile(cacheURLWithThumbnailSize(
        image, QMUIImageService::sizeForOutputSize(QMUIImageServiceOutputSize::small), folder));
    writeCacheFile(cacheURLWithCloudinaryNamedTransformation(image, "t_ios_small_3", folder));
    writeCacheFile(cacheURLWithShrinkSize(
        image, QMUIImageService::sizeForOutputSize(QMUIImageServiceOutputSize::medium), {}, folder));

    std::vector<std::string> answered;
    service->imageAtURL(image, QMUIImageServiceOutputSize::small, false,
                        [&](uikit::UIImagePtr decoded, const std::optional<URL>& u) {
                            EXPECT_TRUE(decoded);
                            EXPECT_EQ(u, image);
                            answered.push_back("thumbnail");
                        });
    // No run loop has turned since the call, so the handler was run before imageAtURL returned.
    EXPECT_EQ(answered, std::vector<std::string>{"thumbnail"});
    service->imageDataAtURL(image, QMUIImageServiceOutputSize::small, true,
                            [&](const std::optional<Data>& data, const std::optional<URL>&) {
                                EXPECT_EQ(data, pngBytes());
                                answered.push_back("named");
                            });
    service->imageDataAtURL(image, QMUIImageServiceOutputSize::medium, false,
                            [&](const std::optional<Data>& data, const std::optional<URL>&) {
                                EXPECT_EQ(data, pngBytes());
                                answered.push_back("shrink");
                            });
    // Both later calls have returned and still there is one answer: the named and the shrink road
    // deliver through the run loop even when the file is there.
    EXPECT_EQ(answered.size(), 1u);
    ASSERT_TRUE(runMainUntil([&] { return answered.size() == 3; }));
    // Compared as a set, because the order of the two later answers is not part of the promise.
    EXPECT_EQ(std::set<std::string>(answered.begin(), answered.end()),
              (std::set<std::string>{"thumbnail", "named", "shrink"}));
}

TEST_F(ImageServiceOffline, LocalFilesAreReadOnlyFromTheApplicationAndOtherSchemesNever) {
    const auto inside = foundation::Sandbox::documentsDirectory() + "/picture.png";
    ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically(inside, pngBytes()));
    // The process number keeps test processes that run side by side from using the same file.
    const auto outside =
        std::filesystem::temp_directory_path() / ("qmui-outside-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically(outside.string(), pngBytes()));
    // The text of this path begins inside the documents folder and leaves it again through "..",
    // so comparing prefixes without resolving the path would let it pass.
    const auto escaping = URL::fileURLWithPath(foundation::Sandbox::documentsDirectory() + "/../../../../" +
                                               outside.relative_path().string());

    struct Case {
        std::optional<URL> image;
        bool readable;
    } cases[] = {
        {URL::fileURLWithPath(inside), true},      {URL::fileURLWithPath(outside.string()), false}, {escaping, false},
        {url("ftp://127.0.0.1/image.jpg"), false}, {url("data:image/png;base64,AAAA"), false},
    };
    for (const auto& c : cases) {
        // The outer optional tells whether the handler was called, the inner one whether it got
        // data. An answer without data is thus distinct from no answer.
        std::optional<std::optional<Data>> answer;
        service->imageDataAtURL(c.image, QMUIImageServiceOutputSize::large, true,
                                [&](const std::optional<Data>& data, const std::optional<URL>& u) {
                                    answer = data;
                                    EXPECT_EQ(u, c.image);
                                });
        // No run loop is turned in this test, so local files and refused schemes must be answered
        // within the call.
        ASSERT_TRUE(answer) << c.image->absoluteString() << " was not answered at once";
        EXPECT_EQ(answer->has_value(), c.readable) << c.image->absoluteString();
    }
    std::filesystem::remove(outside);
    // A local file is read where it lies and not copied into the cache folder.
    EXPECT_TRUE(cacheFileNames().empty());
    EXPECT_TRUE(service->completionHandlers()->empty());
}

TEST_F(ImageServiceOffline, ANilURLAndMissingHandlers) {
    bool answered = false;
    // Without a URL the handler is still called, with neither image nor URL, so the caller is not
    // left waiting.
    service->imageAtURL(std::nullopt, "t_ios_small_3", [&](uikit::UIImagePtr decoded, const std::optional<URL>& u) {
        EXPECT_FALSE(decoded);
        EXPECT_FALSE(u);
        answered = true;
    });
    ASSERT_TRUE(runMainUntil([&] { return answered; }));
    // Runs the call and returns the name of the exception it raised. "nothing" stands for no
    // exception and makes the comparison fail with a readable text; exceptions of other types pass
    // through.
    auto raisedName = [](auto call) -> std::string {
        try {
            call();
        } catch (const foundation::NSException& exception) {
            EXPECT_EQ(exception.reason(), "You have to supply a handler block.");
            return exception.name();
        }
        return "nothing";
    };
    // The image and the data calls give the same reason but raise under different names.
    EXPECT_EQ(raisedName([&] { service->imageAtURL(image, QMUIImageServiceOutputSize::small, true, nullptr); }),
              QMUIImageServiceNoImageReceivedHandlerException);
    EXPECT_EQ(raisedName([&] {
                  service->imageDataAtURL(image, {100, 100}, {}, nullptr);
              }),
              QMUIImageServiceNoImageDataReceivedHandlerException);
    // A refused call leaves no entry among the waiting handlers.
    EXPECT_TRUE(service->completionHandlers()->empty());
}

TEST_F(ImageServiceOffline, AFailedDownloadAnswersEveryWaitingCallerWithNothing) {
    std::vector<std::optional<Data>> answers;
    // All three calls are made before the run loop turns, so they wait together. The failure has
    // to reach each of them, not just the first.
    for (int i = 0; i < 3; ++i) {
        service->imageDataAtURL(
            image, "t_ios_small_3",
            [&](const std::optional<Data>& data, const std::optional<URL>&) { answers.push_back(data); });
    }
    ASSERT_TRUE(runMainUntil([&] { return answers.size() == 3; }));
    for (const auto& data : answers) EXPECT_FALSE(data);
    // A failed download leaves no file that a later request could mistake for a cached picture.
    EXPECT_TRUE(cacheFileNames().empty());
}

TEST_F(ImageServiceOffline, AnImageHandlerThatRaisesIsAnsweredOnceMoreWithoutAnImage) {
    writeCacheFile(
        cacheURLWithCloudinaryNamedTransformation(image, "t_ios_small_3", qmcore::QMCUtilities::cacheDirectoryURL()));
    std::vector<bool> calls;
    service->imageAtURL(image, "t_ios_small_3", [&](uikit::UIImagePtr decoded, const std::optional<URL>&) {
        calls.push_back(decoded != nullptr);
        // Raises only when there is an image. The second call, without one, therefore returns
        // normally and the sequence ends after two calls.
        if (decoded) foundation::NSException::raise("TestException", "the cell is gone");
    });
    ASSERT_TRUE(runMainUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

// Trim keeps the 100 newest of the service's own files, which it tells from others by name; purge
// removes all of its own. Both leave foreign files and subfolders alone.
TEST(ImageServiceCache, TrimKeepsTheNewestOfItsOwnFilesAndPurgeSparesOthers) {
    const std::filesystem::path folder = cacheFolder();
    // Taken once, so that the ages differ by exact minutes however long the writing takes.
    const auto now = std::filesystem::file_time_type::clock::now();
    std::vector<std::string> ours;
    for (int i = 0; i < 150; ++i) {
        auto cacheURL = cacheURLWithThumbnailSize(
            url("https://cdn.example.test/image/upload/listing/" + std::to_string(3000000001 + i) + "/1.jpg"),
            {1125, 675}, qmcore::QMCUtilities::cacheDirectoryURL());
        ASSERT_TRUE(cacheURL);
        ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically(cacheURL->path(), std::string_view("x")));
        // Written in a shuffled order of age: file i is i minutes old.
        std::filesystem::last_write_time(cacheURL->path(), now - std::chrono::minutes(i));
        ours.push_back(cacheURL->lastPathComponent());
    }
    for (const char* foreign : {"store.sqlite", "com.example.app.plist", "notes.txt"}) {
        ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically((folder / foreign).string(),
                                                                              std::string_view("keep")));
        // Ten hours is older than the oldest of our files, at 149 minutes. If trim went by age
        // without looking at names, these would be the first to go.
        std::filesystem::last_write_time(folder / foreign, now - std::chrono::hours(10));
    }
    std::filesystem::create_directory(folder / "subfolder");

    QMUIImageService::cleanupCacheDirectory();
    auto left = cacheFileNames();
    std::set<std::string> remaining(left.begin(), left.end());
    // 100 files of our own and the three foreign ones.
    EXPECT_EQ(remaining.size(), 103u);
    // File i is i minutes old, so 0 to 99 stay and 100 to 149 go.
    for (int i = 0; i < 150; ++i) EXPECT_EQ(remaining.contains(ours[i]), i < 100) << i;

    // A second trim finds the number already within the limit and removes nothing.
    QMUIImageService::cleanupCacheDirectory();
    EXPECT_EQ(cacheFileNames().size(), 103u);

    QMUIImageService::purgeCacheDirectory();
    left = cacheFileNames();
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
              (std::set<std::string>{"store.sqlite", "com.example.app.plist", "notes.txt"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "subfolder"));
}

// The scale has to be set before a size is asked for, because the table is computed at first use
// and then kept. A process that has already used sizes at scale 3 would fail here. Small, medium
// and large stand in the ratio 1:2:3, with widths of 750, 1500 and 2250.
TEST(ImageServiceSizes, ScaleTwoGivesTheTableOfAScaleTwoDevice) {
    uikit::UIScreen::mainScreen().setScale(2);
    EXPECT_EQ(QMUIImageService::sizeForOutputSize(QMUIImageServiceOutputSize::small), (uikit::CGSize{750, 450}));
    EXPECT_EQ(QMUIImageService::sizeForOutputSize(QMUIImageServiceOutputSize::medium), (uikit::CGSize{1500, 900}));
    EXPECT_EQ(QMUIImageService::sizeForOutputSize(QMUIImageServiceOutputSize::large), (uikit::CGSize{2250, 1350}));
    // A value outside the named sizes falls back to small, for the size and for the transformation
    // name alike.
    EXPECT_EQ(QMUIImageService::sizeForOutputSize(static_cast<QMUIImageServiceOutputSize>(7)),
              (uikit::CGSize{750, 450}));
    EXPECT_EQ(QMUIImageService::transformationForOutputSize(QMUIImageServiceOutputSize::medium), "t_ios_medium_2");
    EXPECT_EQ(QMUIImageService::transformationForOutputSize(static_cast<QMUIImageServiceOutputSize>(7)),
              "t_ios_small_2");
    // Computed once: a later scale change does not move it.
    uikit::UIScreen::mainScreen().setScale(3);
    // The suffix is still 2 although the screen now reports 3.
    EXPECT_EQ(QMUIImageService::transformationForOutputSize(QMUIImageServiceOutputSize::large), "t_ios_large_2");
}

// The shared instance lives as long as the process, so this test needs one in which nobody has
// created it yet.
TEST(ImageServiceShared, TheSharedInstanceIsCreatedOnce) {
    EXPECT_FALSE(QMUIImageService::sharedInstance());
    auto first = qmcore::QMCNWebService::create(std::nullopt, std::nullopt, url("http://127.0.0.1:9/"), "apple", {});
    auto second = qmcore::QMCNWebService::create(std::nullopt, std::nullopt, url("http://127.0.0.1:9/"), "apple", {});
    QMUIImageService::CreateImageServiceWithWebService(first);
    // The second call is ignored, and the instance keeps the web service of the first.
    QMUIImageService::CreateImageServiceWithWebService(second);
    ASSERT_TRUE(QMUIImageService::sharedInstance());
    EXPECT_EQ(QMUIImageService::sharedInstance()->webService(), first);
}
