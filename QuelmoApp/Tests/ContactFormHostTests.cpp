// The detail page's actions and the contact form in the application itself,
// driven through the terminal host against the local listing service: a
// person favourites a listing, shares it, calls the advertiser, writes to
// them and finds the entered data again; a dropped connection leaves the
// form open with the service-error alert.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmoapptest::runAuditedScript;
using quelmoapptest::writeScript;

// A flat whose advertiser has a contact and a different viewing number; its form asks for no address.
constexpr const char* kContactListing = "3000000331";

std::string openListing() { return std::string("link https://www.quelmo.test/web/en/rent/") + kContactListing + "\n"; }

// Sends the form empty first, then fills its rows and sends it; while the keyboard shows the send
// button rides on it and the form shows fewer rows, so each next row is scrolled to first.
constexpr const char* kFillAndSend =
    "tap \"Message\"\n"
    "expect Please check your input\n"
    "tap \"OK\"\n"
    "expect Please enter your first name.\n"
    "type \"First name\" Ana\n"
    "scroll 2 down\n"
    "type \"Last name\" Muster\n"
    "scroll 2 down\n"
    "type \"name@example.com\" ana@example.test\n"
    "scroll 2 down\n"
    "type \"079 123 45 67\" 0791234567\n"
    "scroll 2 up\n"
    "tap \"Message\"\n";

class ContactFormProgram : public quelmoapptest::HostWalk {
protected:
    nlohmann::json inquiries() {
        auto answer = service->controlAnswer("GET", "contact-requests", "");
        EXPECT_TRUE(answer.ok());
        return nlohmann::json::parse(answer.ok() ? answer.value() : "[]");
    }
};

TEST_F(ContactFormProgram, APersonFavouritesSharesCallsAndWritesToTheAdvertiser) {
    // The first detail page of the installation, to learn the advertiser's numbers from the call sheet.
    auto look = runAuditedScript(
        writeScript("look.txt", openListing() + "tap \"Call\"\nexpect Viewing: \ntap \"Cancel\"\nquit\n"),
        service->baseURL());
    ASSERT_EQ(look.exitStatus, 0) << look.output;
    const auto contactAt = look.output.find("Contact: +");
    ASSERT_NE(contactAt, std::string::npos) << look.output;
    const auto contactLabel = look.output.substr(contactAt, look.output.find(']', contactAt) - contactAt);
    std::string dialled = contactLabel.substr(std::string("Contact: ").size());
    std::erase(dialled, ' ');

    const auto script = openListing() +
                        // The second detail page points at the heart once.
                        "expect Tap the heart to keep this listing in your watchlist.\n"
                        "tap \"Close\"\n"
                        "tap \"Add to watchlist\"\n"
                        "expect Save\n"
                        "tap \"Share\"\n"
                        "tap \"Copy\"\n"
                        "tap \"Call\"\n"
                        "tap \"" +
                        contactLabel +
                        "\"\n"
                        // The call started: the nudge asks whether it reached the advertiser.
                        "expect Did you reach the advertiser?\n"
                        "tap \"OK\"\n"
                        "expect Called\n"
                        "expect Save\n"
                        "tap \"Message\"\n"
                        "expect Grosszügige 6.5-Zimmer-Wohnung in Tscharola\n"
                        "expect Haus Immobilien Dubois\n" +
                        kFillAndSend +
                        "expect Message sent\n"
                        "tap \"OK\"\n"
                        // Called, then written to: the line tells of the last contact.
                        "expect Last contacted on\n"
                        // The form remembers the person.
                        "tap \"Message\"\n"
                        "expect Ana\n"
                        "expect ana@example.test\n"
                        "scroll 2 down\n"
                        "tap \"Cancel\"\n"
                        "quit\n";
    auto run = runAuditedScript(writeScript("walk.txt", script), service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("opened tel://" + dialled + "\n"), std::string::npos) << run.output;

    // The form opened again holds what was typed.
    const auto reopened = run.output.substr(run.output.rfind("> tap \"Message\""));
    for (const auto* value : {"= \"Ana\"", "= \"Muster\"", "= \"ana@example.test\"", "= \"079 123 45 67\""})
        EXPECT_NE(reopened.find(value), std::string::npos) << value << " in " << reopened;

    const auto sent = inquiries();
    ASSERT_EQ(sent.size(), 1u) << sent.dump();
    const auto& body = sent[0]["body"];
    EXPECT_EQ(body["id"], kContactListing);
    EXPECT_EQ(body["firstName"], "Ana");
    EXPECT_EQ(body["lastName"], "Muster");
    EXPECT_EQ(body["email"], "ana@example.test");
    EXPECT_EQ(body["phone"], "079 123 45 67");
}

TEST_F(ContactFormProgram, ADroppedConnectionShowsTheServiceErrorWithTheFormStillOpen) {
    quelmo::test::ListingServiceFault fault;
    fault.route = "inquiries/contact-request";
    fault.drop = true;
    ASSERT_TRUE(service->setFault(fault).ok());
    const auto script = openListing() +
                        "expect CHF 4'780.-\ntap \"Message\"\nexpect Grosszügige 6.5-Zimmer-Wohnung in Tscharola\n" +
                        kFillAndSend +
                        "expect Message not sent\n"
                        "tap \"OK\"\n"
                        // Still the form, as filled, and nothing is marked.
                        "expect Haus Immobilien Dubois\n"
                        "expect Cancel\n"
                        "quit\n";
    auto run = runAuditedScript(writeScript("dropped.txt", script), service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    // The screen after the alert: the form, no row marked.
    const auto last = run.output.substr(run.output.rfind("> tap \"OK\""));
    EXPECT_NE(last.find("field \"First name\" = \"Ana\""), std::string::npos) << last;
    EXPECT_EQ(last.find("Please enter"), std::string::npos) << last;
    EXPECT_TRUE(inquiries().empty());
}

}  // namespace
