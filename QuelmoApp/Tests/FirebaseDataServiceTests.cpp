#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QuelmoApp/Classes/Core/LocalizedString.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/FirebaseDataService.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/PrivacyUpdateNoticeData.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"

using quelmoapp::FirebaseDataError;
using quelmoapp::FirebaseDataService;
using quelmoapp::LocalizedString;
using quelmoapp::PrivacyUpdateNoticeData;
using quelmodal::QMDFirebaseServiceInterface;

namespace {

/// Runs one fetch and returns what its completion received, failing unless it ran exactly
/// once before fetchItems returned.
template <class Input, class Output>
foundation::Result<Output> fetchOnce(FirebaseDataService<Input, Output>& service) {
    int calls = 0;
    std::optional<foundation::Result<Output>> received;
    service.fetchItems([&](foundation::Result<Output> result) {
        ++calls;
        received.emplace(std::move(result));
    });
    EXPECT_EQ(calls, 1);
    if (!received) return foundation::ErrorPtr(FirebaseDataError::invalidJson());
    return std::move(*received);
}

using NoticeTexts = std::pair<std::optional<std::string>, std::optional<std::string>>;

FirebaseDataService<PrivacyUpdateNoticeData, NoticeTexts> noticeService(
    const std::shared_ptr<quelmoapptest::RemoteConfigurationStub>& remote) {
    return {remote, &QMDFirebaseServiceInterface::privacyPolicyUpdateNotice, [](PrivacyUpdateNoticeData notice) {
                return NoticeTexts{notice.text.de, notice.externalURL.de};
            }};
}

}  // namespace

TEST(FirebaseDataService, DecodesTheValueAndHandsOnTheProcessedDocument) {
    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();

    remote->spotlightItems = "[]";
    FirebaseDataService<std::vector<LocalizedString>, std::size_t> spotlight(
        remote, &QMDFirebaseServiceInterface::HomefeedSpotlightItems,
        [](std::vector<LocalizedString> items) { return items.size(); });
    auto empty = fetchOnce(spotlight);
    ASSERT_TRUE(empty.ok()) << "an empty JSON list is a valid list";
    EXPECT_EQ(empty.value(), 0u);
    remote->spotlightItems = R"([{"de":"Eins"},{"en":"Two"}])";
    EXPECT_EQ(fetchOnce(spotlight).value(), 2u) << "each fetch reads the value anew";

    remote->privacyNotice = R"({"text":{"de":"Neue Datenschutzerklärung"},"externalURL":{"de":"https://x.test/d"},)"
                            R"("extra":1})";
    auto noticeReader = noticeService(remote);
    auto notice = fetchOnce(noticeReader);
    ASSERT_TRUE(notice.ok()) << "a text with only German decodes, other keys are ignored";
    EXPECT_EQ(notice.value(), (NoticeTexts{"Neue Datenschutzerklärung", "https://x.test/d"}));

    remote->company = R"({"de":"Firma","en":"Company","fr":"Société","it":"Società"})";
    FirebaseDataService<LocalizedString, LocalizedString> company(remote, &QMDFirebaseServiceInterface::companyName,
                                                                  [](LocalizedString text) { return text; });
    auto title = fetchOnce(company);
    ASSERT_TRUE(title.ok());
    EXPECT_EQ(title.value().fr, "Société");
}

TEST(FirebaseDataService, NoticeWithOnlyGermanTextLeavesTheOtherLanguagesAbsent) {
    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    remote->privacyNotice =
        R"({"text":{"de":"Hinweis"},"externalURL":{"de":"https://x.test/d","en":"https://x.test/e"}})";
    FirebaseDataService<PrivacyUpdateNoticeData, PrivacyUpdateNoticeData> service(
        remote, &QMDFirebaseServiceInterface::privacyPolicyUpdateNotice, [](PrivacyUpdateNoticeData n) { return n; });
    auto notice = fetchOnce(service);
    ASSERT_TRUE(notice.ok());
    EXPECT_EQ(notice.value().text, (LocalizedString{.de = "Hinweis"}));
    EXPECT_EQ(notice.value().externalURL, (LocalizedString{.de = "https://x.test/d", .en = "https://x.test/e"}));
}

TEST(FirebaseDataService, MissingOrBrokenTextsFailWithTheirCase) {
    struct Case {
        const char* what;
        std::optional<std::string> value;
        FirebaseDataError::Case expected;
    };
    const Case cases[] = {
        {"no value at all", std::nullopt, FirebaseDataError::Case::invalidJson},
        {"a text that is not UTF-8", std::string("{\"text\":\"\xff\xfe\"}"), FirebaseDataError::Case::invalidJson},
        {"the empty text of a missing key", std::string(), FirebaseDataError::Case::parsingError},
        {"a notice without externalURL", std::string(R"({"text":{"de":"Hinweis"}})"),
         FirebaseDataError::Case::parsingError},
        {"a notice whose text is null", std::string(R"({"text":null,"externalURL":{}})"),
         FirebaseDataError::Case::parsingError},
        {"a list where an object belongs", std::string("[]"), FirebaseDataError::Case::parsingError},
        {"truncated JSON", std::string(R"({"text":{"de":"Hin)"), FirebaseDataError::Case::parsingError},
    };
    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    auto service = noticeService(remote);
    for (const auto& c : cases) {
        remote->privacyNotice = c.value;
        auto result = fetchOnce(service);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(quelmoapp::firebaseDataErrorCase(result.error()), c.expected) << c.what;
        EXPECT_EQ(result.error()->domain(), "QuelmoApp.FirebaseDataError") << c.what;
    }
}

TEST(FirebaseDataService, NoStoreIsNoText) {
    FirebaseDataService<LocalizedString, LocalizedString> service(nullptr, &QMDFirebaseServiceInterface::companyName,
                                                                  [](LocalizedString text) { return text; });
    auto result = fetchOnce(service);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(quelmoapp::firebaseDataErrorCase(result.error()), FirebaseDataError::Case::invalidJson);
}
