/*
 * Checks over HTTP which listings are answered for a list of ids, and which pictures are served at
 * the addresses those documents contain. JSON answers come through get, while picture keeps the
 * raw status, content type and bytes, from which jpegSize and pngSize read the dimensions without
 * decoding the image. Ids are built by smallSetId and put into one query value by joined. Several
 * tests first change the service through its control calls, by setting a fault, withdrawing a
 * listing or creating an account, and that change has to come before the request meant to show it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

using quelmo::test::ListingServiceFault;

// The small data set holds every tenth listing: 3000000001, 3000000011, …
std::string smallSetId(int index) { return std::to_string(3000000001LL + 10LL * index); }

// The comma is written before an id, and only once the text holds something: "1" and "2" give
// "1,2", and an empty list gives an empty text. An empty id at the front would therefore leave no
// comma behind, which is why the malformed lists below are written out by hand.
std::string joined(const std::vector<std::string>& ids) {
    std::string text;
    for (const auto& id : ids) text += (text.empty() ? "" : ",") + id;
    return text;
}

// The status stays 0 when a call brings no answer, which matches no expected status, so a failed
// connection shows up as a wrong status in the tests.
struct Picture {
    int status = 0;
    std::string contentType;
    std::string body;
};

class ListingRoutes : public ServiceTest {
protected:
    Picture picture(const std::string& path) {
        auto result = quelmo::test::httpCall(service->port(), {.path = path});
        if (!result) return {};
        return {result->status, result->header("Content-Type"), result->body};
    }
};

// Width and height from a baseline JPEG's frame header.
std::pair<int, int> jpegSize(const std::string& bytes) {
    // Starts behind the two bytes of the start-of-image marker and looks for FF C0, the baseline
    // frame header. The bound keeps i + 8, the last byte read, inside the data. The header holds
    // the height at 5 and 6 before the width at 7 and 8, while the result puts the width first: 06
    // 40 is 6 * 256 + 64 = 1600.
    for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && static_cast<unsigned char>(bytes[i + 1]) == 0xC0) {
            // char may be signed, and a byte from 0x80 up would then turn negative and spoil the
            // combined number.
            auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
            return {byte(i + 7) << 8 | byte(i + 8), byte(i + 5) << 8 | byte(i + 6)};
        }
    }
    return {0, 0};
}

// A PNG has an 8-byte signature, then the length and type of the IHDR chunk, so width and height
// are big-endian words at 16 and 20 and 24 bytes are enough. The length is tested first because
// substr throws when its start lies past the end. Anything else gives 0 x 0.
std::pair<int, int> pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.substr(1, 3) != "PNG") return {0, 0};
    auto word = [&](std::size_t k) {
        return static_cast<int>(
            static_cast<unsigned char>(bytes[k]) << 24 | static_cast<unsigned char>(bytes[k + 1]) << 16 |
            static_cast<unsigned char>(bytes[k + 2]) << 8 | static_cast<unsigned char>(bytes[k + 3]));
    };
    return {word(16), word(20)};
}

// Asks for 97 known ids, one unknown and one repeated, 99 in all, and expects the 97 back. The
// next test shows that 100 are refused.
TEST_F(ListingRoutes, NinetyNineIdsInOneRequestGiveTheKnownOnesOnceInFirstOrder) {
    std::vector<std::string> ids;
    // Counts down, so an answer sorted by id would not pass for one in the order of the request.
    for (int i = 96; i >= 0; --i) ids.push_back(smallSetId(i));
    ids.push_back("3000000002");   // not in the small set
    ids.push_back(smallSetId(5));  // again
    ASSERT_EQ(ids.size(), 99u);

    auto answer = get("/listings/listings", {{"ids", joined(ids)}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    auto document = answer.json();
    ASSERT_TRUE(document["listings"].is_array()) << answer.body.substr(0, 200);
    ASSERT_EQ(document["listings"].size(), 97u);
    // The unknown id and the repeat stand at the end of the request, so positions in the answer
    // and in ids agree for the first 97.
    for (std::size_t i = 0; i < 97; ++i) {
        EXPECT_EQ(document["listings"][i]["id"], ids[i]);
        EXPECT_EQ(document["listings"][i]["listing"]["id"], ids[i]);
    }
    // Every address points back at the service's base.
    EXPECT_EQ(answer.body.find("{root}"), std::string::npos);
    auto picture = document["listings"][0]["listing"]["localization"];
    // "primary" holds the name of the sibling member that carries the attachments, so it is read
    // first and then used as the key.
    auto primary = picture["primary"].get<std::string>();
    EXPECT_EQ(picture[primary]["attachments"][0]["url"],
              service->baseURL() + "/image/upload/listing/" + ids[0] + "/1.jpg");

    // Well-formed ids that match nothing are no error, even one of 30 digits that fits no 64-bit
    // integer: the answer is 200 with an empty list.
    auto unknown = get("/listings/listings", {{"ids", "1234567890,300000000130000000013000000001"}});
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.body, R"({"listings":[]})");
}

TEST_F(ListingRoutes, MissingEmptyMalformedAndOverlongIdListsAreBadRequests) {
    std::vector<std::string> hundred;
    // Only 50 different ids, each sent twice. That they are refused shows the limit counts the ids
    // as sent, before repeats are removed.
    for (int i = 0; i < 100; ++i) hundred.push_back(smallSetId(i % 50));
    const std::vector<std::pair<const char*, quelmo::test::QueryParams>> cases = {
        {"missing", {}},
        {"empty", {{"ids", ""}}},
        {"empty item", {{"ids", "3000000001,,3000000011"}}},
        {"trailing comma", {{"ids", "3000000001,"}}},
        {"blank", {{"ids", "3000000001, 3000000011"}}},
        {"quote", {{"ids", "30000\"00001"}}},
        {"too long", {{"ids", std::string(200, '7')}}},
        {"100 ids", {{"ids", joined(hundred)}}},
    };
    for (const auto& [name, query] : cases) {
        auto answer = get("/listings/listings", query);
        EXPECT_EQ(answer.status, 400) << name;
        EXPECT_TRUE(answer.json()["error"].is_string()) << name << ": " << answer.body;
    }
}

TEST_F(ListingRoutes, FaultsApplyToTheListingsRoute) {
    // With times at 1 the fault is used up by the first request, and the second must get the
    // ordinary answer again.
    ASSERT_TRUE(service->setFault(ListingServiceFault{.route = "listings/listings", .status = 503, .times = 1}));
    EXPECT_EQ(get("/listings/listings", {{"ids", smallSetId(0)}}).status, 503);
    EXPECT_EQ(get("/listings/listings", {{"ids", smallSetId(0)}}).status, 200);
    // This fault sets a body and no status; the text has to reach the client unchanged.
    const std::string unknownCategory = R"({"listings":[{"id":"1","listing":{"categories":["ALLOTMENT_GARDEN"]}}]})";
    ASSERT_TRUE(
        service->setFault(ListingServiceFault{.route = "listings/listings", .body = unknownCategory, .times = 1}));
    EXPECT_EQ(get("/listings/listings", {{"ids", smallSetId(0)}}).body, unknownCategory);
}

// Follows one listing through withdrawal and return. While withdrawn it is missing from the list
// and an inquiry about it gets 410; its neighbours in the same request are still answered.
TEST_F(ListingRoutes, AControlWithdrawsAListingFromListsAndInquiriesAndCanServeItAgain) {
    const std::string withdrawn = smallSetId(3);
    const std::string ids = joined({smallSetId(2), withdrawn, smallSetId(4)});
    auto inquire = [&] {
        const nlohmann::json body = {
            {"id", withdrawn},   {"firstName", "Ada"}, {"lastName", "Muster"}, {"email", "ada@example.ch"},
            {"street", "Weg 1"}, {"zip", "8000"},      {"city", "Ort"},        {"message", "Hello"},
            {"platform", "ios"}};
        auto result = quelmo::test::httpCall(service->port(), {.method = "POST",
                                                               .path = "/inquiries/contact-request",
                                                               .body = body.dump(),
                                                               .contentType = "application/json"});
        return result ? result->status : 0;
    };
    // Collects the ids in the order answered, so the comparison below checks the order as well as
    // the absence.
    auto listed = [&] {
        std::vector<std::string> answered;
        const auto document = get("/listings/listings", {{"ids", ids}}).json();
        for (const auto& entry : document["listings"]) answered.push_back(entry["id"].get<std::string>());
        return answered;
    };
    // Both calls must work before the withdrawal, otherwise the missing entry and the 410 could
    // have another cause.
    ASSERT_EQ(listed().size(), 3u);
    ASSERT_EQ(inquire(), 201);

    auto changed = service->controlAnswer("PATCH", "listings", R"({"id":")" + withdrawn + R"(","deleted":true})");
    ASSERT_TRUE(changed) << changed.error()->localizedDescription();
    EXPECT_EQ(listed(), (std::vector<std::string>{smallSetId(2), smallSetId(4)}));
    EXPECT_EQ(inquire(), 410);

    ASSERT_TRUE(service->controlAnswer("PATCH", "listings", R"({"id":")" + withdrawn + R"(","deleted":false})"));
    EXPECT_EQ(listed().size(), 3u);

    // An array, an object without an id and a "deleted" that is text and not a boolean must each
    // make the control call fail.
    for (const std::string& bad :
         {std::string("[]"), std::string(R"({"deleted":true})"), R"({"id":")" + withdrawn + R"(","deleted":"yes"})"}) {
        EXPECT_FALSE(service->controlAnswer("PATCH", "listings", bad)) << bad;
    }
    auto unknown = service->controlAnswer("PATCH", "listings", R"({"id":"3000000002","deleted":true})");
    ASSERT_FALSE(unknown);
    // The control call reports a refusal as an error, so the status can only be looked for in its
    // description.
    EXPECT_NE(unknown.error()->localizedDescription().find("404"), std::string::npos);
}

TEST_F(ListingRoutes, PicturesAreDeterministicImagesAtTheAddressesTheDocumentsName) {
    const std::string base = "/image/upload/listing/" + smallSetId(0);
    auto first = picture(base + "/1.jpg");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.contentType, "image/jpeg");
    EXPECT_EQ(jpegSize(first.body), std::pair(1600, 960));
    // The same address gives the same bytes twice, and the next number gives a different picture.
    EXPECT_EQ(picture(base + "/1.jpg").body, first.body);
    EXPECT_NE(picture(base + "/2.jpg").body, first.body);

    // Named sizes keep the 5:3 shape of the 1600 x 960 original: 750 x 450 here and 1125 x 675
    // below, where the path also works without "/image/upload".
    EXPECT_EQ(jpegSize(picture("/image/upload/t_ios_small_2/listing/" + smallSetId(0) + "/1.jpg").body),
              std::pair(750, 450));
    EXPECT_EQ(jpegSize(picture("/t_ios_large_1/listing/" + smallSetId(0) + "/1.jpg").body), std::pair(1125, 675));
    EXPECT_EQ(jpegSize(picture(base + "/1.jpg//tn/200/120").body), std::pair(200, 120));
    // Fitting into 400 x 400 is decided by the width: 1600 / 4 = 400, so the height becomes 960 /
    // 4 = 240. The steps before and after this one give exactly the final size they ask for.
    EXPECT_EQ(jpegSize(picture(base + "/1.jpg//s/400/400").body), std::pair(400, 240));
    EXPECT_EQ(jpegSize(picture(base + "/1.jpg//sc/800/480/300/200").body), std::pair(300, 200));

    std::vector<std::string> ids;
    for (int i = 0; i < 20; ++i) ids.push_back(smallSetId(i));
    std::string logoPath;
    // Kept in a variable because the loop runs over a reference into the document; before C++23 a
    // temporary would be gone before the first pass.
    auto answered = get("/listings/listings", {{"ids", joined(ids)}}).json();
    for (const auto& listing : answered["listings"]) {
        // A listing may lack a logo, and the default then leaves logoPath as it was. The last logo
        // found is used, with the base cut off because picture takes a path.
        auto url = listing["listing"]["lister"].value("logoUrl", std::string());
        if (!url.empty()) logoPath = url.substr(url.find("/image/"));
    }
    // At least one of the twenty listings must have a logo, or the checks below would have nothing
    // to fetch.
    ASSERT_FALSE(logoPath.empty());
    auto logo = picture(logoPath);
    EXPECT_EQ(logo.status, 200) << logoPath;
    EXPECT_EQ(logo.contentType, "image/png");
    EXPECT_EQ(pngSize(logo.body), std::pair(400, 200));

    // Refusals have empty bodies: a client caches any body it gets as the picture.
    const std::pair<std::string, int> refusals[] = {
        {base + "/0.jpg", 404},
        {base + "/99.jpg", 404},
        {base + "/99999999999999999999999.jpg", 404},
        {base + "/1.jpg//tn/99999999999999999999/100", 400},
        {"/image/upload/listing/3000000002/1.jpg", 404},
        {base + "/1.png", 404},
        {"/image/upload/logos/agency-999.png", 404},
        {base + "/1.jpg//tn/4001/100", 400},
        {"/image/upload/t_ios_huge_1/listing/" + smallSetId(0) + "/1.jpg", 400},
        {"/image/upload/t_ios_large_4/listing/" + smallSetId(0) + "/1.jpg", 400},
        {base + "/1.jpg//tn/100", 400},
    };
    // A picture that does not exist gives 404, and a size that is unknown, incomplete or too large
    // gives 400. Numbers far beyond a 32-bit integer must end in the same statuses.
    for (const auto& [path, status] : refusals) {
        auto refused = picture(path);
        EXPECT_EQ(refused.status, status) << path;
        EXPECT_TRUE(refused.body.empty()) << path << ": " << refused.body;
    }
}

TEST_F(ListingRoutes, AnAccountsAvatarIsTheSameDrawnPictureAtEverySizeAndStrangersHaveNone) {
    // Creates an account over HTTP and returns its personId, which names the avatar. Without an
    // answer it returns an empty text, and the assertions after the two calls stop the test there.
    auto created = [&](const std::string& email) {
        auto result =
            quelmo::test::httpCall(service->port(), {.method = "POST",
                                                     .path = "/_control/accounts",
                                                     .body = R"({"email": ")" + email + R"(", "password": "pw123456"})",
                                                     .contentType = "application/json"});
        EXPECT_TRUE(result && result->status == 201) << email;
        return result ? nlohmann::json::parse(result->body, nullptr, false).value("personId", std::string()) : "";
    };
    const auto anna = created("anna@avatars.test");
    const auto beat = created("beat@avatars.test");
    ASSERT_FALSE(anna.empty());
    ASSERT_FALSE(beat.empty());

    const auto avatar = picture("/image/upload/avatars/" + anna + ".png");
    EXPECT_EQ(avatar.status, 200);
    EXPECT_EQ(avatar.contentType, "image/png");
    EXPECT_EQ(pngSize(avatar.body), std::pair(400, 400));
    EXPECT_EQ(picture("/image/upload/avatars/" + anna + ".png").body, avatar.body) << "drawn the same each time";
    EXPECT_NE(picture("/image/upload/avatars/" + beat + ".png").body, avatar.body) << "each person has their own";

    // The avatar is square, yet a named size sets both sides, giving 750 x 450. In the last case
    // the step works on the named size: 375 x 225 fitted into 100 x 100 is divided by 3.75, which
    // gives 100 x 60.
    const std::pair<std::string, std::pair<int, int>> sized[] = {
        {"/image/upload/avatars/" + anna + ".png//tn/80/80", {80, 80}},
        {"/image/upload/t_ios_small_2/avatars/" + anna + ".png", {750, 450}},
        {"/t_ios_small_1/avatars/" + anna + ".png//s/100/100", {100, 60}},
    };
    for (const auto& [path, size] : sized) {
        auto answer = picture(path);
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_EQ(pngSize(answer.body), size) << path;
    }

    const std::pair<std::string, int> refusals[] = {
        {"/image/upload/avatars/00000000-0000-0000-0000-000000000000.png", 404},
        {"/image/upload/avatars/" + anna + ".jpg", 404},
        {"/image/upload/avatars/.png", 404},
        {"/image/upload/avatars/" + anna + ".png//tn/4001/80", 400},
    };
    // An avatar exists only under .png, so the same person with .jpg gets 404. An oversized step
    // on an existing avatar gets 400, and each refusal has an empty body as for listing pictures.
    for (const auto& [path, status] : refusals) {
        auto refused = picture(path);
        EXPECT_EQ(refused.status, status) << path;
        EXPECT_TRUE(refused.body.empty()) << path;
    }
}

}  // namespace
}  // namespace listingservice::test
