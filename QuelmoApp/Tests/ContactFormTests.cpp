// The contact form's logic: the description a set of listings takes, the
// advertiser lines, the personal-data file, validation and inquiry records,
// the batch sender against the local listing service, and the advertiser
// block's label layout.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAVelmarTracking.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/ContactFormSender.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/ContactFormViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAContactFormContactSectionView.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using foundation::Value;
using quelmoapp::ContactFormViewModel;
using quelmodal::QMDEContactFormType;
using quelmodal::QMDEItem;
using Items = std::vector<std::shared_ptr<QMDEItem>>;

// Tests the form's logic without a screen. Each test gets a new store, inserts its listings there
// with listing(), and builds a ContactFormViewModel from them, whose configuration rows it then
// sets and reads directly.
class ContactFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        foundation::Locale::setCurrent(foundation::Locale("en_CH"));
        store = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
    }
    void TearDown() override { foundation::Locale::setCurrent(std::nullopt); }

    // Nothing here rejects an id that is already present, and some tests insert "1" several times.
    // The default type gives the description without address rows, so fillValidRows() is enough to
    // make such a form valid.
    std::shared_ptr<QMDEItem> listing(const std::string& advID, QMDEContactFormType type = QMDEContactFormType::mini) {
        auto item = quelmodal::insertNewObject<QMDEItem>(*store->managedObjectContext());
        item->setAdvID(advID);
        item->setContactFormType(type);
        return item;
    }

    // Spelled out here instead of asked from the code under test, so saving or loading at another
    // place would show up as a failure.
    static std::string filePath() { return foundation::Sandbox::libraryDirectory() + "/ContactFormData.plist"; }
    static void writeFile(const Value::Dictionary& content) {
        ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(Value(content), filePath(),
                                                                             foundation::PropertyListFormat::xml)
                        .ok());
    }
    // The name must exist in the description chosen for the model's listings. A wrong name fails
    // here with the name in the message, before the missing row is used.
    static void setRow(const ContactFormViewModel& model, const std::string& name, Value value) {
        auto row = model.formConfiguration()->findRowByName(name);
        ASSERT_TRUE(row) << name;
        row->setRowValue(std::move(value));
    }
    // Sets the rows a form without an address needs. "phone" is left out, and the validation test
    // shows that the form is valid without it.
    static void fillValidRows(const ContactFormViewModel& model) {
        setRow(model, "firstname", "Ana");
        setRow(model, "lastname", "Muster");
        setRow(model, "email", "ana@example.test");
        setRow(model, "message", "Is it still free?");
    }

    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
};

// One listing that needs an address decides for the whole selection: mini together with maxi gives
// the address description, while mini with noAddress stays with the normal one.
TEST_F(ContactFormTest, TheLargestContactFormTypeChoosesTheDescription) {
    const std::vector<std::pair<std::vector<QMDEContactFormType>, std::string>> cases = {
        {{QMDEContactFormType::mini, QMDEContactFormType::maxi}, "ContactFormAddress"},
        {{QMDEContactFormType::mini, QMDEContactFormType::noAddress}, "ContactFormNormal"},
        {{QMDEContactFormType::flowFact}, "ContactFormAddress"},
        {{QMDEContactFormType::withAddress}, "ContactFormAddress"},
    };
    // Runs on across the cases, so each listing gets its own id. It also labels a failure: it
    // stands at 2 after the first case, 4 after the second, then 5 and 6.
    int n = 0;
    for (const auto& [types, expected] : cases) {
        Items items;
        for (auto type : types) items.push_back(listing(std::to_string(++n), type));
        EXPECT_EQ(ContactFormViewModel::formDescriptionName(items), expected) << n;
        // The resource itself parses: only the address description has the address rows.
        ContactFormViewModel model(items);
        EXPECT_EQ(model.formConfiguration()->findRowByName("street") != nullptr, expected == "ContactFormAddress");
        EXPECT_TRUE(quelmoapp::contactFormMessageRow(*model.formConfiguration()));
    }
}

TEST_F(ContactFormTest, AdvertiserLinesFollowTheListingsFields) {
    struct Case {
        const char* what;
        std::optional<std::string> name, person, city, zip, phone, mobile;
        std::vector<std::string> lines;
    };
    // The agency name holds a backslash followed by the letter n, two characters and no real line
    // break, and the model turns them into " - ". Empty strings count like missing fields, so the
    // empty name and the empty phone give no line. When both numbers are equal, the "Phone" line
    // is the one that stays.
    const std::vector<Case> cases = {
        {"all fields",
         "Wohnen AG\\nFiliale Nord",
         "Eva Roth",
         "Belasco",
         "6900",
         "044 111 22 33",
         "079 444 55 66",
         {"Wohnen AG - Filiale Nord", "Eva Roth", "Belasco", "6900", "Phone: 044 111 22 33", "Mobile: 079 444 55 66"}},
        {"equal numbers give one phone line",
         "",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "044 1",
         "044 1",
         {"Phone: 044 1"}},
        {"only a mobile", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", "079 2", {"Mobile: 079 2"}},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        auto item = listing("1");
        item->setAgencyName(c.name);
        item->setContactPerson(c.person);
        item->setAgencyCityname(c.city);
        item->setAgencyZip(c.zip);
        item->setAgencyPhoneDay(c.phone);
        item->setAgencyMobile(c.mobile);
        EXPECT_EQ(ContactFormViewModel({item}).contactFormSectionContactData(), c.lines) << c.what;
    }
    // The first listing has an agency name, yet with two listings no advertiser is named and a
    // single general sentence takes the place of the lines.
    auto first = listing("1");
    first->setAgencyName("Wohnen AG");
    EXPECT_EQ(ContactFormViewModel({first, listing("2")}).contactFormSectionContactData(),
              std::vector<std::string>{"Your message goes to the advertisers of the selected listings."});
}

TEST_F(ContactFormTest, SavingMergesNewValuesOverTheStoredFile) {
    ContactFormViewModel model({listing("1")});
    // Refers into the model's configuration, so the value set further down through setRow() is
    // seen by the second save.
    const auto& form = *model.formConfiguration();

    // Nothing collected over no file: nothing is written.
    quelmoapp::saveForm(form, quelmoapp::ContactFormDataName, quelmoapp::loadContactFormData());
    EXPECT_FALSE(foundation::FileManager::defaultManager().fileExists(filePath()));

    // A message over a file that holds only a "zip": both stay; a stored key loses to a new value.
    writeFile({{"zip", "6900"}, {"message", "old"}});
    // The stored "zip" has no new value and stays, while "message" changes from "old" to "Hello".
    // Rows that are still empty add no key, so the file ends with exactly these two entries.
    setRow(model, "message", "Hello");
    quelmoapp::saveForm(form, quelmoapp::ContactFormDataName, quelmoapp::loadContactFormData());
    EXPECT_EQ(quelmoapp::loadContactFormData(), (Value::Dictionary{{"zip", "6900"}, {"message", "Hello"}}));
    struct stat info {};
    ASSERT_EQ(::stat(filePath().c_str(), &info), 0);
    // The mask removes the file type bits and leaves the permissions: reading and writing for the
    // owner, nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the personal data is for the owner only";

    // A file that is no dictionary reads as none.
    ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(Value(Value::Array{Value("x")}), filePath(),
                                                                         foundation::PropertyListFormat::xml)
                    .ok());
    EXPECT_EQ(quelmoapp::loadContactFormData(), std::nullopt);
}

// Without a file the rows are left alone, but with one a row whose key is missing is emptied. The
// message differs from the other rows: when it is missing or empty, it gets the default text, and
// a stored text such as "Mine" is kept.
TEST_F(ContactFormTest, PrefillTakesTheFileAndDefaultsTheMessage) {
    const std::string defaultMessage = "Hello, I am interested in this property. Please contact me.";
    struct Case {
        const char* what;
        std::optional<Value::Dictionary> file;
        Value firstname, message;
    };
    const std::vector<Case> cases = {
        {"no file: only the message is set", std::nullopt, "Preset", defaultMessage},
        {"a missing key empties the row", Value::Dictionary{{"lastname", "Muster"}}, Value(), defaultMessage},
        {"a stored empty message", Value::Dictionary{{"firstname", "Ana"}, {"message", ""}}, "Ana", defaultMessage},
        {"a stored message", Value::Dictionary{{"message", "Mine"}}, Value(), "Mine"},
    };
    for (const auto& c : cases) {
        ContactFormViewModel model({listing("1")});
        // Set before the prefill, so the result shows whether the row was left alone ("Preset"),
        // emptied, or overwritten from the file ("Ana").
        setRow(model, "firstname", "Preset");
        quelmoapp::prefillContactForm(*model.formConfiguration(), c.file);
        EXPECT_EQ(model.formConfiguration()->findRowByName("firstname")->rowValue(), c.firstname) << c.what;
        EXPECT_EQ(model.formConfiguration()->findRowByName("message")->rowValue(), c.message) << c.what;
    }
}

TEST_F(ContactFormTest, ValidationReportsAndMarksInvalidRequiredRows) {
    struct Case {
        const char* what;
        std::string row;
        Value value;
        std::vector<foundation::IndexPath> invalid;
        bool recordBuilt;
    };
    // Row validation and building the record are separate checks, and neither includes the other.
    // A first name of " " passes the first and fails the second, while "ana@" is reported as
    // invalid although a record can be built from it. The index paths show the first name, the
    // e-mail and the message at rows 0, 2 and 4 of section 2.
    const std::vector<Case> cases = {
        {"all filled", "phone", Value(), {}, true},
        {"a single space is text for the row, blank for the record", "firstname", " ", {}, false},
        {"an empty first name", "firstname", "", {foundation::IndexPath::forRow(0, 2)}, false},
        {"an invalid e-mail", "email", "ana@", {foundation::IndexPath::forRow(2, 2)}, true},
        {"no message", "message", Value(), {foundation::IndexPath::forRow(4, 2)}, false},
    };
    for (const auto& c : cases) {
        auto items = Items{listing("3000000001"), listing("3000000011")};
        ContactFormViewModel model(items);
        fillValidRows(model);
        setRow(model, c.row, c.value);
        // Optional so that a completion that never ran can be told from one that ran with an empty
        // list, which is the expected report for a valid form.
        std::optional<std::vector<foundation::IndexPath>> reported;
        const bool valid = quelmoapp::validateForm(*model.formConfiguration(), [&](const auto& paths) {
            EXPECT_FALSE(reported) << "the completion runs once";
            reported = paths;
        });
        ASSERT_TRUE(reported) << c.what;
        EXPECT_EQ(*reported, c.invalid) << c.what;
        EXPECT_EQ(valid, c.invalid.empty()) << c.what;
        if (!c.invalid.empty()) {
            EXPECT_TRUE(model.formConfiguration()->findRowByName(c.row)->edited()) << c.what;
        }
        // One set of form values serves all listings, so a blank value gives no records at all and
        // not a shorter list. Otherwise there is one record per listing in the order of the items,
        // and the last argument reaches each of them as sellerLead.
        auto records = quelmoapp::makeInterestedForms(model.formConfiguration()->collectFormData(), items, "yes");
        EXPECT_EQ(records.has_value(), c.recordBuilt) << c.what;
        if (!records) continue;
        ASSERT_EQ(records->size(), 2u);
        EXPECT_EQ((*records)[1]->advID(), "3000000011");
        EXPECT_TRUE((*records)[0]->sendCopy());
        EXPECT_EQ((*records)[0]->sellerLead(), "yes");
    }
}

// The description has two rows named "lastname": the first is filled, the second empty and
// required. The form is invalid because of the second, but the reported path comes from the name
// and so points at the first, row 1 of section 0. The edited mark is set on the row that really
// failed.
TEST_F(ContactFormTest, ValidationReportsADuplicateNameAtItsFirstRow) {
    auto row = [](const char* name, bool required) {
        return Value(Value::Dictionary{{"Name", name}, {"CellType", "Field"}, {"Required", required}});
    };
    const Value::Dictionary description{
        {"Sections",
         Value::Array{Value(Value::Dictionary{{"Rows", Value::Array{row("note", false), row("lastname", true)}}}),
                      Value(Value::Dictionary{{"Rows", Value::Array{row("lastname", true)}}})}}};
    auto form = qmuiviewcontrollers::QMUIVCFormConfiguration::initWithConfigurationData(&description);
    ASSERT_TRUE(form);
    form->sections()[0]->rows()[1]->setRowValue("Muster");
    std::vector<foundation::IndexPath> reported;
    EXPECT_FALSE(quelmoapp::validateForm(*form, [&](const auto& paths) { reported = paths; }));
    EXPECT_EQ(reported, std::vector<foundation::IndexPath>{foundation::IndexPath::forRow(1, 0)});
    EXPECT_TRUE(form->sections()[1]->rows()[0]->edited());

    // A configuration made from no data still exists but has nothing to validate. It counts as
    // invalid while the reported list is empty, so false doesn't imply that there is a row to
    // scroll to or mark.
    auto empty = qmuiviewcontrollers::QMUIVCFormConfiguration::initWithConfigurationData(nullptr);
    ASSERT_TRUE(empty);
    bool called = false;
    EXPECT_FALSE(quelmoapp::validateForm(*empty, [&](const auto& paths) { called = paths.empty(); }));
    EXPECT_TRUE(called);
}

TEST_F(ContactFormTest, LabelsFollowTheWorkedLayout) {
    coretext::TextMeasurer::install(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 22));
    // 290 points hold 29 advances: the first text takes one line, the second two.
    const std::vector<std::string> lines = {"Wohnen AG", "Eva Roth Immobilien Beratung und Verwaltung"};
    auto entries = quelmoapp::labels(lines, 375);
    // Two texts give three entries: the last has a label with an empty frame and contributes its
    // height alone.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first->frame().origin.y, 12);
    EXPECT_EQ(entries[1].first->frame().origin.y, 39);
    EXPECT_EQ(entries[0].first->frame().origin.x, 17);
    EXPECT_LE(entries[1].first->frame().size.width, 290);
    // Each text's entry is its height plus 5. "Wohnen AG" takes one line, 22 + 5 = 27, so the next
    // label starts at 12 + 27 = 39. The second text has 43 characters and breaks after "Beratung",
    // the 28th, so it takes 44 + 5 = 49.
    EXPECT_EQ(entries[0].second, 27);
    EXPECT_EQ(entries[1].second, 49);
    EXPECT_EQ(entries[2].second, 45);
    EXPECT_EQ(entries[2].first->frame(), uikit::CGRect{});
    EXPECT_EQ(entries[0].second + entries[1].second + entries[2].second, 121);

    auto view = std::make_shared<quelmoapp::QMAContactFormContactSectionView>(lines);
    EXPECT_EQ(view->frame(), uikit::CGRect{});
    // The width has to be set before configure(), because the labels are wrapped for it. The
    // height of 0 doesn't matter for the result.
    view->setFrame({{0, 0}, {375, 0}});
    view->configure();
    view->configure();  // a second run rebuilds, never adds
    EXPECT_EQ(view->subviews().size(), 3u);
    // The entries' sum of 27 + 49 + 45 = 121, plus another 45.
    EXPECT_EQ(view->height(), 166);
    EXPECT_TRUE(quelmoapp::labels({}, 375).empty());
    EXPECT_EQ(quelmoapp::QMAContactFormContactSectionView(std::vector<std::string>{}).height(), 0);
}

// Adds a running listing service and a tracking service that writes into a recording SDK. send()
// performs one whole batch over real requests, after which a test compares its answer, the
// inquiries the service kept and the recorded events.
class ContactFormSenderTest : public ContactFormTest {
protected:
    void SetUp() override {
        ContactFormTest::SetUp();
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
        sdk = std::make_shared<quelmoapptest::RecordingVelmarSDK>();
        tracking = std::make_shared<quelmoapp::QMATrackingService>(std::make_shared<quelmoapp::QMAVelmarTracking>(
            sdk, std::make_shared<quelmoapptest::TrackingRemoteConfigStub>()));
    }

    // The defaults describe an answer that never came: no ids, no error and not on the main
    // thread. A test that expects success or an error on the main thread can't pass by accident
    // after a timeout.
    struct Answer {
        std::vector<std::string> ids;
        foundation::ErrorPtr error;
        bool onMain = false;
    };
    // Builds one record per id, sends them together and runs the main loop until the completion
    // has been called, for at most 60 seconds. The completion writes to a local variable, so the
    // wait has to take place inside this method.
    Answer send(const std::vector<std::string>& advIDs) {
        std::vector<std::shared_ptr<quelmodal::QMDTInterestedFormData>> records;
        for (const auto& id : advIDs)
            records.push_back(quelmoapp::makeInterestedFormData(
                {{"firstname", "Ana"}, {"lastname", "Muster"}, {"email", "ana@example.test"}, {"message", "Hi " + id}},
                id, std::nullopt));
        auto session = std::make_shared<qmnetwork::URLSessionQMSession>(
            foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration()));
        auto sender = std::make_shared<quelmoapp::ContactFormSender>(
            records, std::make_shared<quelmodal::ContactService>(quelmodal::ContactDataMapper{}, session), tracking);
        std::weak_ptr<quelmoapp::ContactFormSender> weakSender = sender;
        std::optional<Answer> answer;
        sender->sendAllFormData([&](std::vector<std::string> ids, foundation::ErrorPtr error) {
            answer = Answer{std::move(ids), std::move(error), foundation::Thread::isMainThread()};
        });
        // Gives up the only reference held here while the requests are still under way. The answer
        // can then arrive only if the sender keeps itself alive, and the weak pointer shows that
        // it lets go afterwards.
        sender.reset();
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return answer.has_value(); }, 60));
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return weakSender.expired(); }, 10))
            << "the sender lives only until its answer was handled";
        return answer.value_or(Answer{});
    }
    nlohmann::json inquiries() {
        auto answer = service->controlAnswer("GET", "contact-requests");
        EXPECT_TRUE(answer.ok());
        return nlohmann::json::parse(answer.ok() ? answer.value() : "[]");
    }
    // The recorder is never cleared, so the argument is the number of batches sent so far in the
    // test, counting failed ones as well.
    void expectOneTrackingEventPerBatch(std::size_t batches) {
        ASSERT_EQ(sdk->events.size(), batches);
        for (const auto& event : sdk->events) {
            EXPECT_EQ(event.topic, "event");
            EXPECT_EQ(event.payload, (Value::Dictionary{{"interestedForm", "interestedFormConf"}}));
        }
    }

    std::shared_ptr<quelmo::test::ListingService> service;
    std::shared_ptr<quelmoapptest::RecordingVelmarSDK> sdk;
    std::shared_ptr<quelmoapp::QMATrackingService> tracking;
};

TEST_F(ContactFormSenderTest, ABatchReportsEveryInquiryIdInCreationOrder) {
    auto answer = send({"3000000001", "3000000011"});
    EXPECT_FALSE(answer.error);
    EXPECT_TRUE(answer.onMain);
    const auto kept = inquiries();
    ASSERT_EQ(kept.size(), 2u);
    ASSERT_EQ(answer.ids.size(), 2u);
    // Maps each inquiry the service kept to its listing. Two entries prove that the inquiry ids
    // differ, and each id in the answer must be among them. This test checks membership; the
    // pairing by position is checked through the leads in ContactFormScreenTests.cpp.
    std::map<std::string, std::string> listingOfInquiry;
    for (const auto& inquiry : kept) listingOfInquiry[inquiry["id"]] = inquiry["body"]["id"];
    EXPECT_EQ(listingOfInquiry.size(), 2u);
    for (const auto& id : answer.ids) EXPECT_TRUE(listingOfInquiry.contains(id)) << id;
    expectOneTrackingEventPerBatch(1);
}

TEST_F(ContactFormSenderTest, OneFailingRequestFailsTheWholeBatch) {
    quelmo::test::ListingServiceFault fault;
    fault.route = "inquiries/contact-request";
    fault.status = 500;
    // Limits the fault to the request for the second listing. The first one is answered normally,
    // yet the batch reports an error and hands out no ids, not even the one that succeeded.
    fault.matchBody = "3000000011";
    ASSERT_TRUE(service->setFault(fault).ok());
    auto partial = send({"3000000001", "3000000011"});
    EXPECT_TRUE(partial.error);
    EXPECT_TRUE(partial.ids.empty());
    EXPECT_TRUE(partial.onMain);

    ASSERT_TRUE(service->reset().ok());
    // The same fault object is used again, so its status and body filter are cleared. The dropped
    // connection then applies to every request on the route, whichever listing it is for.
    fault.status.reset();
    fault.matchBody.reset();
    fault.drop = true;
    ASSERT_TRUE(service->setFault(fault).ok());
    auto dropped = send({"3000000001"});
    EXPECT_TRUE(dropped.error);
    EXPECT_TRUE(dropped.ids.empty());
    // Both batches failed and both were still tracked, one event each.
    expectOneTrackingEventPerBatch(2);
}

}  // namespace
