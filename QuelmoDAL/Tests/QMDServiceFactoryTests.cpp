/*
 * Checks how the service factory derives hosts, base URLs, credentials and shared services from
 * the selected environment and the apiBaseUrl override, together with the service utilities, the
 * status result and the base parser. The selection lives in the one shared factory and the
 * override in the process, and the static functions follow both when they are called. Tests that
 * expect the product's hosts therefore clear the override first. The last two tests go further:
 * one asks for the object service from several threads while the main run loop runs, the other
 * sends a request through the image service to the local listing service.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/CoreData/NSFetchRequest.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QuelmoDAL/Classes/Parsers/QMDParser.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceUtilities.hpp"
#include "QuelmoDAL/Classes/Services/QMDTStatusResult.hpp"
#include "QuelmoDAL/Generated/ServiceCredentials.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using foundation::RunLoop;
using foundation::Value;
using quelmodal::QMDServiceFactory;

// Without a value the override is removed, not set to an empty text. It applies to the whole
// process and stays until the next call.
void setApiBaseUrl(std::optional<std::string> root) {
    if (root) {
        foundation::ProcessInfo::processInfo().setEnvironmentOverride("apiBaseUrl", *root);
    } else {
        foundation::ProcessInfo::processInfo().removeEnvironmentOverride("apiBaseUrl");
    }
}

TEST(QMDServiceFactory, HostsAndBaseURLsFollowTheEnvironmentButTheCMSStaysOnProduction) {
    setApiBaseUrl(std::nullopt);
    auto& factory = QMDServiceFactory::shared();
    EXPECT_EQ(factory.clientIdentifier(), "apple");
    // Nothing has been selected yet, so 2 is the default, and the addresses below show that it
    // stands for production.
    EXPECT_EQ(factory.environmentSelected(), 2u);
    EXPECT_EQ(factory.fooLen(), 6u);
    EXPECT_EQ(factory.barLen(), 16u);
    EXPECT_EQ(factory.hostname(), "https://www.quelmo.test/");
    EXPECT_EQ(factory.hostnameURL()->absoluteString(), "https://www.quelmo.test/");
    EXPECT_EQ(QMDServiceFactory::baseURL().absoluteString(), "https://www.quelmo.test/rs/");
    EXPECT_EQ(QMDServiceFactory::metadataBaseURL().absoluteString(), "https://www.quelmo.test/rs/meta-data/");
    EXPECT_EQ(QMDServiceFactory::urlWithString("real-estates")->absoluteString(),
              "https://www.quelmo.test/rs/real-estates");
    EXPECT_EQ(QMDServiceFactory::cmsBaseURL().absoluteString(), "https://www.quelmo.test/cms-rs/");
    EXPECT_EQ(QMDServiceFactory::tokenEndpointURL().absoluteString(), "https://auth.quelmo.test/oauth2/token");
    // Compared inside EXPECT_TRUE, so a failing run prints the expression but not the credential
    // itself.
    EXPECT_TRUE(QMDServiceFactory::doFoo() == quelmodal::generated::legacyUserProd);
    EXPECT_EQ(QMDServiceFactory::doBar().size(), 16u);

    // The static functions follow the new selection at once, with nothing to rebuild. barLen drops
    // from 16 to 8 and matches the password of the credential below. The CMS address is the one
    // that does not move.
    factory.setEnvironmentSelected(QMDServiceFactory::environmentTest);
    EXPECT_EQ(factory.barLen(), 8u);
    EXPECT_EQ(QMDServiceFactory::baseURL().absoluteString(), "https://test.quelmo.test/rs/");
    EXPECT_EQ(QMDServiceFactory::cmsBaseURL().absoluteString(), "https://www.quelmo.test/cms-rs/");
    EXPECT_EQ(QMDServiceFactory::tokenEndpointURL().absoluteString(), "https://auth-test.quelmo.test/oauth2/token");
    EXPECT_TRUE(QMDServiceFactory::doFoo() == quelmodal::generated::legacyUserTest);
    EXPECT_EQ(QMDServiceFactory::credentialWithFooAndBar().password()->size(), 8u);
}

TEST(QMDServiceFactory, ALoopbackApiBaseUrlMovesEveryHostToTheLocalService) {
    struct Case {
        const char* root;
        const char* hostname;
    };
    // Only scheme, host and port of a loopback root are used, so /ignored/path disappears. Any
    // other root, or a text that is no URL, leaves the product's hosts in place.
    const Case cases[] = {
        {"http://127.0.0.1:4321", "http://127.0.0.1:4321/"},
        {"http://localhost:8080/ignored/path", "http://localhost:8080/"},
        // Not loopback: the product's own hosts serve, also for a root the REST layer accepts.
        {"http://example.org:80", "https://www.quelmo.test/"},
        {"https://quelmo.test", "https://www.quelmo.test/"},
        {"not a url", "https://www.quelmo.test/"},
    };
    for (const auto& c : cases) {
        setApiBaseUrl(c.root);
        const std::string host = c.hostname;
        // The product's hosts use https, so an expected host with plain http marks the rows that
        // are served locally.
        const bool local = host.rfind("http://", 0) == 0;
        EXPECT_EQ(QMDServiceFactory::shared().hostname(), host) << c.root;
        EXPECT_EQ(QMDServiceFactory::baseURL().absoluteString(), host + "rs/") << c.root;
        EXPECT_EQ(QMDServiceFactory::cmsBaseURL().absoluteString(), host + "cms-rs/") << c.root;
        // Locally the token endpoint is a path on the same host. In production it has a host of
        // its own, so it cannot be built from the hostname.
        EXPECT_EQ(QMDServiceFactory::tokenEndpointURL().absoluteString(),
                  local ? host + "oauth2/token" : "https://auth.quelmo.test/oauth2/token")
            << c.root;
    }
    // Removes the override so that it does not reach code that runs later in this process.
    setApiBaseUrl(std::nullopt);
}

TEST(QMDServiceUtilities, SecureSchemeDomainFollowsTheSelectedEnvironmentDefault) {
    auto defaults = foundation::UserDefaults::standardUserDefaults();
    // With nothing stored the domain is the production one.
    EXPECT_EQ(quelmodal::QMDServiceUtilities::secureSchemeQuelmoDomainName(), "https://www.quelmo.test");
    // Once something is stored, only the exact text "PROD" selects production. Lower case, other
    // names and even the number 2, which is production for the factory, all lead to the test host.
    const std::pair<Value, const char*> cases[] = {
        {Value("TEST"), "https://test.quelmo.test"},    {Value("PROD"), "https://www.quelmo.test"},
        {Value("STAGING"), "https://test.quelmo.test"}, {Value("prod"), "https://test.quelmo.test"},
        {Value(2), "https://test.quelmo.test"},
    };
    for (const auto& [stored, expected] : cases) {
        defaults->set(stored, "ENVIRONMENT_SELECTED");
        EXPECT_EQ(quelmodal::QMDServiceUtilities::secureSchemeQuelmoDomainName(), expected);
    }
}

TEST(QMDServiceUtilities, DateTextIsTheLocalDayMonthAndYear) {
    // 00:30 in Zurich on 1 February 2023 is still 31 January in UTC.
    foundation::Calendar calendar;
    foundation::DateComponents components;
    components.year = 2023;
    components.month = 2;
    components.day = 1;
    components.hour = 0;
    components.minute = 30;
    auto date = calendar.date(components);
    ASSERT_TRUE(date);
    // Formatting in UTC would give 31.01.2023, so this fails if the formatter leaves the local
    // time zone.
    EXPECT_EQ(quelmodal::QMDServiceUtilities::dateStringFromDate(*date), "01.02.2023");
}

TEST(QMDServiceFactory, StatusResultsFromFourHundredOnAreErrorsAndTheBaseParserRaises) {
    // 399 and 400 are the two sides of the limit: 400 itself is already an error.
    EXPECT_FALSE(quelmodal::QMDTStatusResult(399).isStatusConsideredError());
    quelmodal::QMDTStatusResult failed(400, "Bad Request");
    EXPECT_TRUE(failed.isStatusConsideredError());
    EXPECT_EQ(failed.message(), "Bad Request");
    EXPECT_EQ(quelmodal::QMDTStatusResult(200).message(), std::nullopt);

    quelmodal::QMDParser parser(nullptr, nullptr);
    EXPECT_FALSE(parser.errorEncountered());
    try {
        parser.parse();
        // Reached only when parse returns. An exception of another type is not caught below and
        // fails the test through gtest.
        ADD_FAILURE() << "parse of the base parser returned";
    } catch (const foundation::NSException& exception) {
        EXPECT_EQ(exception.name(), "QMDParserNotImplementedException");
        EXPECT_EQ(exception.reason(), "The method 'parse' must be implemented by subclasses of 'QMDParser'.");
    }
}

TEST(QMDServiceFactory, ObjectServiceAskedFromSeveralThreadsAtOnceIsOneServiceOverTheOpenStore) {
    setApiBaseUrl(std::nullopt);
    constexpr int callers = 4;
    // Sized before the threads start, and each thread writes only its own slot, so the vector
    // needs no lock.
    std::vector<std::shared_ptr<quelmodal::QMDObjectService>> seen(callers);
    std::atomic<int> done{0};
    // Holds the threads back until all of them exist, so that their calls overlap as closely as
    // possible.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            seen[i] = QMDServiceFactory::objectService();
            // Counted after the slot is filled, so once done reaches four every result is there.
            ++done;
            // A plain thread's progress does not wake the main run loop by itself.
            RunLoop::main().wakeUp();
        });
    }
    go = true;
    // Creating the store's history record goes through the main queue.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load() == callers; }, 60));
    // Joined only after the run loop has seen all four finish. Joining first would block the main
    // thread while the service being created waits for the main queue, and neither would go on.
    for (auto& thread : threads) thread.join();
    for (const auto& service : seen) EXPECT_EQ(service, seen[0]);

    auto service = seen[0];
    ASSERT_TRUE(service);
    EXPECT_EQ(service->className(), "QMDObjectService");
    EXPECT_EQ(service->webService()->baseURL().absoluteString(), "https://www.quelmo.test/rs/real-estates");
    EXPECT_TRUE(service->webService()->sessionManager()->credential()->user() ==
                std::string(quelmodal::generated::legacyUserProd));
    EXPECT_EQ(service->listingsURLComponents().url()->absoluteString(), "https://api.quelmo.test/listings/listings");
    auto context = service->managedObjectContext();
    ASSERT_TRUE(context);
    auto histories = context->executeFetchRequest(coredata::NSFetchRequest("SearchHistory"));
    ASSERT_TRUE(histories);
    // Four callers but one history record: the store was set up once, not once per caller.
    EXPECT_EQ(histories.value().size(), 1u);
}

TEST(QMDServiceFactory, LegacyServicesReachTheLocalLegacyRoutesWithTheConfiguredCredential) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started) << started.error()->localizedDescription();
    auto listing = started.value();
    // Set on the shared factory before the image service is asked for, which then carries this
    // identifier.
    QMDServiceFactory::shared().setClientIdentifier("iPhone");
    auto images = QMDServiceFactory::imageService();
    EXPECT_EQ(images, QMDServiceFactory::imageService());
    EXPECT_EQ(images->clientIdentifier(), "iPhone");
    // The test sets no override itself: once the listing service has started, the factory already
    // builds its addresses on the local root.
    EXPECT_EQ(images->baseURL().absoluteString(), listing->baseURL() + "/rs/");

    // Empty until one of the two callbacks has run, so the wait below ends on failure as well as
    // on success, and the value then tells which it was.
    std::optional<bool> usable;
    std::shared_ptr<qmcore::QMCNFuture> finished;
    images->sessionManager()->requestDataFromURL(
        *foundation::URL::create(listing->baseURL() + "/rs/echo"), qmcore::QMCNHTTPMethod::GET,
        [&](const std::shared_ptr<qmcore::QMCNFuture>& future) {
            // Keeps the future beyond the callback, because its data is read after the wait.
            finished = future;
            usable = images->checkErrorStateForFuture(future, [](const std::any&) {});
        },
        [&] { usable = false; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return usable.has_value(); }, 60));
    ASSERT_TRUE(*usable);
    auto echo = foundation::JSONSerialization::jsonObject(*finished->data());
    ASSERT_TRUE(echo);
    // The echo route returns the user that arrived with the request, which proves that the
    // configured credential was really sent.
    EXPECT_TRUE(echo.value()["user"].stringOr("") == std::string(quelmodal::generated::legacyUserProd));
    EXPECT_TRUE(listing->stop());
}

}  // namespace
