// Contact inquiries: the form records, the request body and the contact client
// against the local listing service.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoDAL/Classes/Entities/QMDTInterestedFormData.hpp"
#include "QuelmoDAL/Classes/Services/ContactService.hpp"
#include "QuelmoDAL/Tests/ObjectStoreTestSupport.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using InquiryJSON = nlohmann::json;
using foundation::NSException;
using quelmo::test::ListingService;
using quelmo::test::ListingServiceFault;
using quelmodal::ContactInquiriesSent;
using quelmodal::InterestedFormDataPayload;
using quelmodal::QMDTContactInquiryData;
using quelmodal::QMDTInterestedFormData;
using Text = std::optional<std::string>;

template <class Make>
std::pair<std::string, std::string> raised(Make make) {
    try {
        make();
    } catch (const NSException& exception) {
        return {exception.name(), exception.reason()};
    }
    return {"<none>", ""};
}

TEST(ContactRecords, MandatoryFieldsRaiseNamedExceptionsInOrder) {
    const std::string mandatory = "QMDTInterestedFormMandatoryFieldNotSetException";
    struct Case {
        Text advID, firstName, lastName, message, eMail, phone;
        std::string field;
    };
    // The first row leaves both advID and firstName empty and expects advID to be named, which
    // fixes the order of the checks. The other rows break one rule each, with empty, blank and
    // absent values all counting as not set. In the last row neither eMail nor phone has content;
    // one of them would be enough.
    const std::vector<Case> cases = {
        {"", "", "Muster", "Hello", "a@b.test", std::nullopt, "advID"},
        {"1", " \t", "Muster", "Hello", "a@b.test", std::nullopt, "firstName"},
        {"1", "Ana", std::nullopt, "Hello", "a@b.test", std::nullopt, "lastName"},
        {"1", "Ana", "Muster", "   ", "a@b.test", std::nullopt, "message"},
        {"1", "Ana", "Muster", "Hello", "", "  ", "eMail OR phone"},
    };
    for (const auto& c : cases) {
        auto [name, reason] =
            raised([&] { QMDTInterestedFormData(c.advID, c.firstName, c.lastName, c.message, c.eMail, c.phone); });
        EXPECT_EQ(name, mandatory) << c.field;
        EXPECT_EQ(reason, "The field '" + c.field + "' must be set to a non-empty value!");
    }
    // The empty eMail is accepted because a phone is given, and it is then kept as absent instead
    // of as an empty string.
    QMDTInterestedFormData phoneOnly("1", "Ana", "Muster", "Hello", "", "044 123");
    EXPECT_EQ(phoneOnly.eMail(), std::nullopt);
    EXPECT_EQ(phoneOnly.phone(), "044 123");
    EXPECT_EQ(phoneOnly.civilStatus(), 0);
    EXPECT_EQ(phoneOnly.numberOfPeople(), 0u);

    // The default constructor compiles but raises at run time, and its reason names the
    // initializer to use instead.
    EXPECT_EQ(raised([] { QMDTInterestedFormData(); }),
              std::make_pair(std::string("QMDTInterestedFormIllegalInitializerException"),
                             std::string("You must use the designated initializer "
                                         "'initWithAdvertisementID:firstName:lastName:message:eMail:phone:' to create "
                                         "an instance of 'QMDTInterestedFormData'!")));
    EXPECT_EQ(raised([] { QMDTContactInquiryData(); }).first, "QMDTContactInquiryIllegalInitializerException");
    EXPECT_EQ(raised([] { QMDTContactInquiryData("1", "", "x"); }),
              std::make_pair(std::string("QMDTContactInquiryMandatoryFieldNotSetException"),
                             std::string("The field 'contactType' must be set to a non-empty value!")));
    QMDTContactInquiryData inquiry("1", std::string(quelmodal::QMDTContactInquiryContactTypeAgencyPhone), "044");
    EXPECT_EQ(inquiry.contactType(), "agency_phone");
}

// Encodes a payload as a request body and parses it again, so comparisons depend on keys and
// values and not on spacing or key order. If encoding fails, the expectation reports it and an
// empty object is returned, which lets the calling test carry on.
InquiryJSON encoded(const InterestedFormDataPayload& payload) {
    auto data = foundation::JSONEncoder().encode(payload);
    EXPECT_TRUE(data.ok());
    return InquiryJSON::parse(data.ok() ? data.value().toString() : std::string("{}"));
}

TEST(ContactRecords, PayloadLeavesAbsentKeysOutAndFallsBackToEnglish) {
    // The payload's language comes from the current locale, so the locale has to be set before
    // payload() is called: "fr_CH" gives "fr".
    foundation::Locale::setCurrent(foundation::Locale("fr_CH"));
    QMDTInterestedFormData form("3000000001", "Ana", "Muster", "Hello", "ana@example.test", std::nullopt);
    form.setCountry("CH");
    form.setSendCopy(true);
    // The whole object is compared, so an extra key would fail too. Country and the send-copy flag
    // are set on the form but have no key in the body, and the absent phone is left out instead of
    // being sent as null.
    EXPECT_EQ(encoded(form.payload()), InquiryJSON::parse(R"({"id": "3000000001", "firstName": "Ana", "lastName": "Muster",
        "email": "ana@example.test", "message": "Hello", "language": "fr", "platform": "iPhone"})"));

    // Spanish isn't among the languages passed on, so the same form now yields "en". The address
    // fields join the body once set, and the seller lead travels under the key "owner".
    foundation::Locale::setCurrent(foundation::Locale("es_ES"));
    form.setStreet("Road 1");
    form.setZIP("8000");
    form.setCity("Town");
    form.setSellerLead("yes");
    const InquiryJSON body = encoded(form.payload());
    EXPECT_EQ(body["language"], "en");
    EXPECT_EQ(body["street"], "Road 1");
    EXPECT_EQ(body["zip"], "8000");
    EXPECT_EQ(body["city"], "Town");
    EXPECT_EQ(body["owner"], "yes");
    EXPECT_FALSE(body.contains("phone"));
    // The current locale is shared by the whole process, so the override is dropped here to keep
    // it from reaching later tests.
    foundation::Locale::setCurrent(std::nullopt);
}

// Gives each test a started listing service and a contact client with its own URL session. Tests
// send through send(), then ask the service which requests it kept and compare the two sides.
class ContactServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = ListingService::start();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the
        // service and the client without checking them.
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
        contact = std::make_unique<quelmodal::ContactService>(
            quelmodal::ContactDataMapper{},
            std::make_shared<qmnetwork::URLSessionQMSession>(
                foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration())));
    }

    // The outcome of one send. The result stays empty until the completion has run, so tests check
    // it before reading it; onMain records which thread the completion ran on.
    struct Sent {
        std::optional<foundation::Result<ContactInquiriesSent>> result;
        bool onMain = true;
    };
    // Turns the asynchronous call into a blocking one: it starts the send, then runs the main run
    // loop until the completion has set the flag or the limit of 60 is reached.
    Sent send(const std::vector<InterestedFormDataPayload>& payloads) {
        // The outcome and the flag are shared with the completion, so they outlive this function
        // if the completion comes after the wait has ended.
        auto sent = std::make_shared<Sent>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        contact->sendContactInquiries(payloads, [sent, done](foundation::Result<ContactInquiriesSent> result) {
            sent->onMain = foundation::Thread::isMainThread();
            sent->result = std::move(result);
            // The flag is set last. Storing it after the result makes the result visible to the
            // waiting thread once that thread reads true.
            done->store(true);
            // The completion runs on another thread, so the main run loop is woken to test the
            // condition again.
            foundation::RunLoop::main().wakeUp();
        });
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return done->load(); }, 60));
        return *sent;
    }

    // Fills the fields the tests need and leaves phone and owner unset, so that their keys should
    // be missing from the body.
    static InterestedFormDataPayload payloadFor(const std::string& id, const std::string& message) {
        InterestedFormDataPayload payload;
        payload.id = id;
        payload.firstName = "Ana";
        payload.lastName = "Muster";
        payload.email = "ana@example.test";
        payload.message = message;
        payload.language = "de";
        payload.platform = "iPhone";
        payload.street = "Road 1";
        payload.zip = "8000";
        payload.city = "Town";
        return payload;
    }

    std::shared_ptr<ListingService> service;
    std::unique_ptr<quelmodal::ContactService> contact;
};

TEST_F(ContactServiceTest, EachInquiryIsSentAndTheIdsComeBackByCreationTime) {
    auto log = objectstoretest::CapturedLog::install();
    // Sending nothing counts as success with no ids, and the completion still runs.
    auto empty = send({});
    ASSERT_TRUE(empty.result && empty.result->ok());
    EXPECT_TRUE(empty.result->value().ids.empty());

    // The three payloads differ in id and message. The bodies are later collected in sets, where
    // equal ones would merge and hide a missing request.
    const std::vector<InterestedFormDataPayload> payloads = {payloadFor("3000000001", "first secret text"),
                                                             payloadFor("3000000011", "second secret text"),
                                                             payloadFor("3000000021", "third secret text")};
    auto sent = send(payloads);
    ASSERT_TRUE(sent.result && sent.result->ok());
    EXPECT_FALSE(sent.onMain) << "the contact client completes off the main queue";
    const auto& value = sent.result->value();
    ASSERT_EQ(value.ids.size(), 3u);
    ASSERT_EQ(value.listingIds.size(), 3u);

    auto kept = service->controlAnswer("GET", "contact-requests");
    ASSERT_TRUE(kept.ok());
    const InquiryJSON list = InquiryJSON::parse(kept.value());
    ASSERT_EQ(list.size(), 3u);
    std::vector<std::pair<std::int64_t, std::string>> byTime;
    std::set<std::string> bodies;
    // The service's list isn't taken to be in any order: the times are sorted below, and the
    // bodies go into a set of their dumped text.
    for (const auto& entry : list) {
        byTime.emplace_back(entry["createdAt"].get<std::int64_t>(), entry["id"].get<std::string>());
        bodies.insert(entry["body"].dump());
        EXPECT_EQ(entry["body"]["platform"], "iPhone");
        EXPECT_FALSE(entry["body"].contains("phone")) << "absent keys stay absent";
        EXPECT_FALSE(entry["body"].contains("owner"));
    }
    std::set<std::string> expectedBodies;
    for (const auto& payload : payloads) expectedBodies.insert(encoded(payload).dump());
    EXPECT_EQ(bodies, expectedBodies) << "the service saw exactly the bodies sent";
    // Pairs sort by creation time first and by id when two times are equal, so the expected order
    // is fixed even for requests created at the same moment.
    std::sort(byTime.begin(), byTime.end());
    std::vector<std::string> expectedIds;
    for (const auto& [time, id] : byTime) expectedIds.push_back(id);
    EXPECT_EQ(value.ids, expectedIds);
    // ids and listingIds run in parallel: the listing id at position k must be the one in the body
    // of the request whose id stands at k. Sorting one list without the other would break this.
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t k = 0; k < value.ids.size(); ++k) {
            if (list[i]["id"] == value.ids[k]) {
                EXPECT_EQ(list[i]["body"]["id"], value.listingIds[k]);
            }
        }
    }
    EXPECT_FALSE(log->contains("secret text")) << "inquiry bodies are never logged";
    // The logger is shared by the process, so the list of custom loggers is emptied again at the
    // end.
    qmcore::QMCLog::sharedInstance().setCustomLoggers({});
}

TEST_F(ContactServiceTest, FailedInquiriesAreLeftOutAndTheSentListingsNamed) {
    // With times set to 1, one of the two requests gets a 500 answer and the other goes through. A
    // partial success still gives an ok result, holding only the inquiry that was sent.
    ListingServiceFault failOnce;
    failOnce.route = "inquiries/contact-request";
    failOnce.status = 500;
    failOnce.times = 1;
    ASSERT_TRUE(service->setFault(failOnce).ok());
    auto partial = send({payloadFor("3000000001", "one"), payloadFor("3000000011", "two")});
    ASSERT_TRUE(partial.result && partial.result->ok());
    ASSERT_EQ(partial.result->value().ids.size(), 1u);
    ASSERT_EQ(partial.result->value().listingIds.size(), 1u);
    // The faulted answer replaces one created request's answer; the returned id names the
    // other request, and the listing id its body.
    auto kept = InquiryJSON::parse(service->controlAnswer("GET", "contact-requests").value());
    // Which of the two requests meets the fault isn't fixed, so the test looks up the returned id
    // among the kept requests instead of expecting a certain listing. The flag makes sure a match
    // was found; without it, an unknown id would pass unnoticed.
    bool matched = false;
    for (const auto& entry : kept) {
        if (entry["id"] == partial.result->value().ids[0]) {
            matched = true;
            EXPECT_EQ(partial.result->value().listingIds[0], entry["body"]["id"]) << "the caller knows which one went";
        }
    }
    EXPECT_TRUE(matched);

    // An answer without "message" counts as failed; all failing gives the error.
    ListingServiceFault noMessage;
    // The status is a success and the body is valid JSON with a request in it, so only the missing
    // "message" can make this inquiry fail. It is the only one sent, so nothing is left to report
    // as sent.
    noMessage.route = "inquiries/contact-request";
    noMessage.status = 201;
    noMessage.body = R"({"contactRequest": {"createdAt": 5, "id": "x"}})";
    ASSERT_TRUE(service->setFault(noMessage).ok());
    auto failed = send({payloadFor("3000000001", "zebra-private-text")});
    ASSERT_TRUE(failed.result);
    EXPECT_FALSE(failed.result->ok());
    EXPECT_FALSE(failed.onMain);
    EXPECT_EQ(failed.result->error()->localizedDescription().find("zebra-private-text"), std::string::npos)
        << "the error does not quote the inquiry";
}

}  // namespace
