// The records of the first 99 generated listings, every field written out and
// compared with a recorded copy, so a change in how the listing document
// decodes cannot alter a single value unnoticed. Recording anew:
//   QUELMO_RECORD_LISTING_RECORDS=1 build/asan/bin/QuelmoDALTests --gtest_filter='ListingDocumentGolden.*'

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>

#include "Platform/Foundation/TimeZone.hpp"
#include "QuelmoDAL/Classes/Entities/SearchListingsQueryPayload.hpp"
#include "QuelmoDAL/Tests/ListingDocumentTestSupport.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using namespace listingdocumenttest;
using namespace quelmodal;

// Falls back to the current directory, so without the variable the tests have to be started from
// the top of the source tree to find the data and the fixture.
std::string goldenSourceDir() {
    const char* source = std::getenv("QUELMO_SOURCE_DIR");
    return source ? source : ".";
}

// {"listings":[…]} of the first 99 lines of the service's data, as the benchmark decodes it.
std::string firstGeneratedPage() {
    return quelmo::test::listingsDocumentOfDataFile(goldenSourceDir() + "/tools/listing-service/data/listings.tsv.gz",
                                                    99);
}

// One line per value: its path, then the value; absent optionals read "-".
class RecordWriter {
public:
    std::string text() const { return out_.str(); }

    // Picks the way to write a value from its type. A type with codingFields() is walked member by
    // member, an enum is written by its raw value, and the rest goes to a writeLeaf overload. A
    // type with neither fields nor an overload does not compile, so it cannot drop out of the
    // records silently.
    template <class T>
    void write(const std::string& path, const T& value) {
        if constexpr (requires { T::codingFields(); }) {
            // The comma fold runs left to right, so the lines follow the order of codingFields(),
            // and a key `x` below the path `$` is written as `$.x`. Reordering the fields changes
            // the output and calls for a new recording.
            std::apply([&](const auto&... f) { (write(path + "." + std::string(f.key), value.*(f.member)), ...); },
                       T::codingFields());
        } else if constexpr (std::is_enum_v<T>) {
            line(path, std::string(rawValue(value)));
        } else {
            writeLeaf(path, value);
        }
    }
    // Overload resolution prefers this to the general template for optionals. An absent struct
    // takes one line with "-" in place of its fields, and an absent text differs from the text
    // "-", which is written in quotes.
    template <class T>
    void write(const std::string& path, const std::optional<T>& value) {
        if (value) return write(path, *value);
        line(path, "-");
    }
    template <class T>
    void write(const std::string& path, const std::vector<T>& values) {
        // The count goes first, so an empty list reads as `.count = 0` and stays distinct from an
        // absent one, which is written as "-".
        line(path + ".count", std::to_string(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) write(path + "[" + std::to_string(i) + "]", values[i]);
    }

private:
    // The value goes out as it is. A text with a line break in it therefore spreads over more than
    // one line of the record.
    void line(const std::string& path, const std::string& value) { out_ << path << " = " << value << "\n"; }

    // The overloads below are chosen by exact type. A plain int member would not compile, since
    // bool, std::int64_t and double are equally good conversions for it; convert such a member
    // before writing it.
    void writeLeaf(const std::string& path, const std::string& value) { line(path, "\"" + value + "\""); }
    void writeLeaf(const std::string& path, bool value) { line(path, value ? "true" : "false"); }
    void writeLeaf(const std::string& path, std::int64_t value) { line(path, std::to_string(value)); }
    void writeLeaf(const std::string& path, double value) {
        char text[64];
        // Seventeen significant digits are enough to tell two different doubles apart, so the
        // smallest drift in a price or coordinate changes the line. The longest such text is well
        // below 64 characters.
        std::snprintf(text, sizeof text, "%.17g", value);
        line(path, text);
    }
    void writeLeaf(const std::string& path, const foundation::Date& date) {
        writeLeaf(path, date.timeIntervalSince1970());
    }
    void writeLeaf(const std::string& path, const foundation::URL& url) {
        // Writes three lines for one address: as given, resolved, and split into scheme, host,
        // port, path, query and fragment. Two addresses with the same text but a different split
        // still differ in the third line.
        line(path, "<" + url.relativeString() + ">");
        line(path + ".absolute", "<" + url.absoluteString() + ">");
        line(path + ".parts", url.scheme().value_or("-") + " " + url.host().value_or("-") + " " +
                                  (url.port() ? std::to_string(*url.port()) : "-") + " " + url.percentEncodedPath() +
                                  " " + url.query().value_or("-") + " " + url.fragment().value_or("-"));
    }
    // From here on the types are spelled out by hand. A member added to one of them is not
    // compared until a line for it is added here, and the recording has to be made anew after
    // that. Members go through write(), so an absent one reads "-".
    void writeLeaf(const std::string& path, const QMDTContactForm& form) {
        write(path + ".deliveryFormat", form.deliveryFormat);
        write(path + ".size", form.size);
    }
    void writeLeaf(const std::string& path, const QMDTExternalIDs& ids) {
        write(path + ".propertyReferenceId", ids.propertyReferenceId);
        write(path + ".displayPropertyReferenceId", ids.displayPropertyReferenceID);
    }
    void writeLeaf(const std::string& path, const QMDTLister& lister) {
        write(path + ".address", lister.address);
        write(path + ".contacts", lister.contacts);
        write(path + ".legalName", lister.legalName);
        write(path + ".name", lister.name);
        write(path + ".phone", lister.phone);
        write(path + ".mobile", lister.mobile);
        write(path + ".logoUrl", lister.logoUrl);
    }
    void writeLeaf(const std::string& path, const QMDTMeta& meta) {
        write(path + ".createdAt", meta.createdAt);
        write(path + ".updatedAt", meta.updatedAt);
    }
    void writeLeaf(const std::string& path, const QMDTPrices& prices) {
        write(path + ".currency", prices.currency);
        write(path + ".rent", prices.rent);
        write(path + ".buy", prices.buy);
    }
    void writeLeaf(const std::string& path, const ItemURL& url) {
        write(path + ".type", url.type);
        write(path + ".value", url.value);
        write(path + ".title", url.title);
    }
    void writeLeaf(const std::string& path, const QMDTItemAttachment& attachment) {
        write(path + ".title", attachment.title);
        write(path + ".url", attachment.url);
        write(path + ".description", attachment.description);
        write(path + ".type", attachment.type);
    }
    void writeLeaf(const std::string& path, const QMDTLocalizationItem& item) {
        write(path + ".urls", item.urls);
        write(path + ".text", item.text);
        write(path + ".attachments", item.attachments);
    }
    void writeLeaf(const std::string& path, const QMDTLocalization& localization) {
        write(path + ".primary", localization.primary);
        write(path + ".de", localization.de);
        write(path + ".en", localization.en);
        write(path + ".fr", localization.fr);
        write(path + ".it", localization.it);
        // The item chosen as current is written a second time beside the languages, so choosing a
        // different language shows up even when the language entries themselves are unchanged.
        write(path + ".current", localization.currentLocalizationItem);
    }
    void writeLeaf(const std::string& path, const QMDTListing& listing) {
        write(path + ".id", listing.advId);
        write(path + ".address", listing.address);
        // The local day's midnight, written as if it were UTC, so the device's time zone does not show.
        if (listing.availableFrom) {
            // In a zone one hour ahead of UTC, midnight is 23:00 UTC of the day before; adding the
            // offset of 3600 seconds gives 00:00 UTC of the intended day. The offset is asked for
            // the date itself, so summer time on that day is taken into account.
            auto offset = foundation::TimeZone::current().secondsFromGMT(*listing.availableFrom);
            writeLeaf(path + ".availableFrom", listing.availableFrom->timeIntervalSince1970() + offset);
        } else {
            line(path + ".availableFrom", "-");
        }
        write(path + ".categories", listing.categories);
        write(path + ".characteristics", listing.characteristics);
        write(path + ".contactForm", listing.contactForm);
        write(path + ".deleted", listing.deleted);
        write(path + ".externalIds", listing.externalIDs);
        write(path + ".meta", listing.meta);
        write(path + ".lister", listing.lister);
        write(path + ".localization", listing.localization);
        write(path + ".offerType", listing.offerType);
        write(path + ".prices", listing.prices);
        write(path + ".updatedAt", listing.updatedAt);
        write(path + ".version", listing.version);
    }

    std::ostringstream out_;
};

// Every field of `value` as the recorder writes it, one per line.
template <class T>
std::string recordsOf(const T& value) {
    // A fresh writer per call keeps records apart, and starting each at `$` lets two results be
    // compared as plain strings wherever the values came from.
    RecordWriter writer;
    writer.write("$", value);
    return writer.text();
}

TEST(ListingDocumentGolden, TheFirst99GeneratedListingsDecodeToTheRecordedRecords) {
    auto page = firstGeneratedPage();
    // Checked before decoding, so that missing data is reported as such and not as a decoding
    // error.
    ASSERT_FALSE(page.empty()) << "no listing data under " << goldenSourceDir();
    auto decoded = decodeJSON<ListingsResponse>(page);
    ASSERT_TRUE(decoded) << describeCodingError(*decoded.error());
    ASSERT_EQ(decoded->listings.size(), 99u);
    const auto written = recordsOf(decoded.value());

    const auto recorded = goldenSourceDir() + "/QuelmoDAL/Tests/Fixtures/first-99-listing-records.txt.gz";
    // Only the presence of the variable counts: an empty value or "0" also switches to recording.
    // The fixture is then overwritten with what the current code decodes, so a recording belongs
    // with an intended change in the records and its differences should be read.
    if (std::getenv("QUELMO_RECORD_LISTING_RECORDS")) {
        // Binary writing at zlib's highest compression level, 9.
        gzFile out = gzopen(recorded.c_str(), "wb9");
        ASSERT_TRUE(out) << "cannot write " << recorded;
        gzwrite(out, written.data(), static_cast<unsigned>(written.size()));
        gzclose(out);
        // Ends the test as skipped, so a recording run is not mistaken for a comparison that
        // passed.
        GTEST_SKIP() << "recorded " << recorded;
    }
    std::stringstream expected;
    expected << quelmo::test::gunzippedFile(recorded);
    ASSERT_FALSE(expected.str().empty()) << "no recorded records at " << recorded;
    // The first differing line names the field, so a drift reads at once.
    std::istringstream a(expected.str()), b(written);
    std::string left, right;
    for (std::size_t number = 1;; ++number) {
        // std::getline leaves its string alone when the stream is already at its end. Without
        // clearing, the shorter side would keep its last line and could match the longer side by
        // accident; cleared, it compares as empty.
        left.clear();
        right.clear();
        const bool more = static_cast<bool>(std::getline(a, left));
        // The second stream is read first in the condition, so both advance in each round. The
        // loop ends when both are used up; if only one is, the round goes on and its empty line is
        // compared with the other's text.
        if (!std::getline(b, right) && !more) break;
        ASSERT_EQ(left, right) << "line " << number;
    }
    // Catches what the loop cannot see, such as a missing line end after the last line or extra
    // blank lines at the end.
    EXPECT_EQ(expected.str().size(), written.size());
}

// The JSON decoder reads listing documents directly under its default key strategy; an
// identity key strategy takes the general decoder's way. Both ways give the same records,
// or errors at the same path, for documents the direct reading takes and those it leaves.
TEST(ListingDocumentGolden, TheDirectReadingAndTheGeneralDecoderAgree) {
    foundation::JSONDecoder general;
    general.keyDecodingStrategy = foundation::KeyDecodingStrategy::custom(
        [](const foundation::CodingPath& path) { return path.back().stringValue; });
    using Change = std::function<void(json&)>;
    // Each entry is a name for the failure message and an edit to a sound listing. The edits do
    // not say whether the document should decode, since only agreement is checked. The version
    // cases go around the edge of a 64-bit integer: 7.0 is whole, 7.5 is not, and both 1e30 and
    // 18446744073709551615 lie above the signed maximum of 9223372036854775807.
    const std::vector<std::pair<std::string, Change>> changes = {
        {"as sent", [](json&) {}},
        {"whole number of rooms", [](json& l) { l["characteristics"]["numberOfRooms"] = 4; }},
        {"version as a real", [](json& l) { l["version"] = 7.0; }},
        {"version with a fraction", [](json& l) { l["version"] = 7.5; }},
        {"huge version", [](json& l) { l["version"] = 1e30; }},
        {"unsigned version", [](json& l) { l["version"] = 18446744073709551615ull; }},
        {"unknown keys",
         [](json& l) {
             // Unknown keys at three depths, holding an object, a bool and an array, so that
             // skipping has to cope with nested values too.
             l["unknown"] = {{"a", 1}};
             l["address"]["unknown"] = true;
             l["localization"]["de"]["unknown"] = json::array();
         }},
        {"nulls for optional values",
         [](json& l) {
             l["availableFrom"] = nullptr;
             l["characteristics"]["hasBalcony"] = nullptr;
             l["lister"]["logoUrl"] = nullptr;
             l["localization"]["fr"] = nullptr;
         }},
        {"null for a required value", [](json& l) { l["address"]["locality"] = nullptr; }},
        {"a contact form of a wrong kind",
         [](json& l) {
             l["contactForm"] = {{"size", 5}};
         }},
        {"deleted as text", [](json& l) { l["deleted"] = "no"; }},
        {"a rent of text", [](json& l) { l["prices"]["rent"]["gross"] = "2450"; }},
        {"a currency of four characters", [](json& l) { l["prices"]["currency"] = "CHFX"; }},
        {"a currency with a line end", [](json& l) { l["prices"]["currency"] = "C\r\n"; }},
        {"a currency of non-ASCII characters", [](json& l) { l["prices"]["currency"] = "\xE2\x82\xAC\xE2\x82\xAC$"; }},
        {"no date", [](json& l) { l["availableFrom"] = "2024-02-30"; }},
        {"a bad meta date", [](json& l) { l["meta"]["createdAt"] = "2024-11-01T08:15:30Z"; }},
        {"an unknown category",
         [](json& l) {
             l["categories"] = {"APARTMENT", "CASTLE"};
         }},
        {"an attachment without a url", [](json& l) { l["localization"]["de"]["attachments"][0].erase("url"); }},
        {"an attachment url that forms none",
         [](json& l) { l["localization"]["de"]["attachments"][0]["url"] = "http://[x"; }},
        {"links trimmed and escaped",
         [](json& l) {
             // The first value has blanks in front, behind and inside, the second only one inside.
             // Both a LINK and a YOUTUBE entry are used, and French gets the same padded address
             // as German.
             l["localization"]["de"]["urls"] = {{{"type", "LINK"}, {"value", " \thttp://localhost/a b "}},
                                                {{"type", "YOUTUBE"}, {"value", "http://localhost/a b"}}};
             l["localization"]["fr"]["urls"] = {{{"type", "LINK"}, {"value", " \thttp://localhost/a b "}}};
         }},
        {"a primary language without an entry", [](json& l) { l["localization"]["primary"] = "it"; }},
        {"a property reference of another shape", [](json& l) { l["externalIds"]["propertyReferenceId"] = "AB#1"; }},
    };
    for (const auto& [name, change] : changes) {
        // A fresh listing in each round, so the edits do not pile up.
        auto listing = soundListing();
        change(listing);
        // The sound second entry, marked PREMIUM, shows that reading goes on properly after the
        // changed one.
        const auto text = documentOf({entryOf(listing), entryOf(soundListing("3000000002"), "PREMIUM")}).dump();
        auto direct = foundation::JSONDecoder().decode<ListingsResponse>(text);
        auto viaGeneral = general.decode<ListingsResponse>(text);
        // Stops here on a disagreement, because the lines below read a value or an error from both
        // results. Two failures count as agreement, provided path and message match.
        ASSERT_EQ(static_cast<bool>(direct), static_cast<bool>(viaGeneral)) << name;
        if (direct) {
            EXPECT_EQ(recordsOf(direct.value()), recordsOf(viaGeneral.value())) << name;
        } else {
            EXPECT_EQ(failurePath(direct.error()), failurePath(viaGeneral.error())) << name;
            EXPECT_EQ(direct.error()->localizedDescription(), viaGeneral.error()->localizedDescription()) << name;
        }
    }
    // The search answer's envelope around the same entries: its numbers are required.
    for (const char* envelope :
         {R"({"from":0,"size":20,"total":2,"maxFrom":1,"results":)",
          R"({"from":0,"size":20,"total":2.5,"maxFrom":1,"results":)", R"({"from":0,"size":20,"total":2,"results":)"}) {
        // Each envelope breaks off after `"results":`, so the bare array and the closing brace
        // complete it. The first is sound, the second has a total of 2.5 and the third has no
        // maxFrom.
        const auto text =
            std::string(envelope) +
            documentOf({entryOf(soundListing()), entryOf(soundListing("3000000002"))})["listings"].dump() + "}";
        auto direct = foundation::JSONDecoder().decode<SearchApiResponse>(text);
        auto viaGeneral = general.decode<SearchApiResponse>(text);
        ASSERT_EQ(static_cast<bool>(direct), static_cast<bool>(viaGeneral)) << envelope;
        if (!direct) {
            EXPECT_EQ(direct.error()->localizedDescription(), viaGeneral.error()->localizedDescription());
            // Both ways failed with the same message, so there are no values to compare.
            continue;
        }
        EXPECT_EQ(direct->total, viaGeneral->total);
        EXPECT_EQ(direct->maxFrom, viaGeneral->maxFrom);
        // The results are wrapped in a ListingsResponse so the recorder can walk them; the numbers
        // of the envelope are compared on their own above.
        EXPECT_EQ(recordsOf(ListingsResponse{direct->results}), recordsOf(ListingsResponse{viaGeneral->results}));
    }
    // The comparison above holds the direct reading to account only where it reads.
    for (const char* name : {"as sent", "whole number of rooms", "unknown keys", "nulls for optional values"}) {
        auto listing = soundListing();
        for (const auto& [changeName, change] : changes) {
            // The edit is looked up by name, so these names have to match the table above letter
            // for letter. One that matches nothing leaves the listing as it was and checks only
            // the sound document again.
            if (changeName == name) change(listing);
        }
        EXPECT_TRUE(ListingsResponse::decodeJSONDirectly(foundation::Data(documentOf({entryOf(listing)}).dump())))
            << name;
    }
    // A key given twice: the general decoder takes the last one.
    auto twice = documentOf({entryOf(soundListing())}).dump();
    // The second key is put in as text because a JSON object in memory holds a key once. The
    // search relies on "id" being written directly before "address"; if that order changes, the
    // assertion stops the test before the insert. "first" then comes ahead of "3000000001", and
    // the later one has to win.
    const auto at = twice.find("\"id\":\"3000000001\",\"address\"");
    ASSERT_NE(at, std::string::npos);
    twice.insert(at, "\"id\":\"first\",");
    auto direct = foundation::JSONDecoder().decode<ListingsResponse>(twice);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->listings.at(0).listing.advId, "3000000001");
}

TEST(ListingDocumentGolden, AnObserverIsGivenEveryHitInOrderAsItIsRead) {
    json results = json::array();
    // Gives the hits the ids 3000000001 to 3000000030, so an id tells which position it came from.
    for (std::size_t i = 0; i < 30; ++i) results.push_back(entryOf(soundListing(std::to_string(3000000001 + i))));
    const json answer{{"from", 0}, {"size", 30}, {"total", 30}, {"maxFrom", 0}, {"results", results}};
    std::vector<std::size_t> starts;
    std::vector<std::pair<std::size_t, std::string>> seen;
    ListingHitsObserver observer;
    observer.start = [&](std::size_t count) { starts.push_back(count); };
    observer.hit = [&](std::size_t index, const ListingsResponseItem& hit) {
        // Compares each index with the one before it, so a gap, a repeat or a swap is reported at
        // the hit where it happens.
        EXPECT_TRUE(seen.empty() || seen.back().first + 1 == index) << "hit " << index << " out of order";
        seen.emplace_back(index, hit.advId);
    };
    auto read = SearchApiResponse::decodeJSONDirectly(foundation::Data(answer.dump()), observer);
    ASSERT_TRUE(read);
    EXPECT_EQ(starts, std::vector<std::size_t>{30});
    ASSERT_EQ(seen.size(), 30u);
    // takesHits is not set here, so the document still holds the hits and each observed id can be
    // looked up at its index.
    for (const auto& [index, id] : seen) EXPECT_EQ(id, read->results.at(index).advId);

    // A page the direct reading gives up on comes back as none, after the hits before the broken one.
    json broken = answer;
    broken["results"][20]["listing"]["address"]["locality"] = nullptr;
    // Needed for the order check in the observer: the last index seen was 29, so a new read
    // starting at 0 would be reported as out of order.
    seen.clear();
    EXPECT_FALSE(SearchApiResponse::decodeJSONDirectly(foundation::Data(broken.dump()), observer));
    // Index 20 is the broken one, so the hits 0 to 19 were handed over before the reading stopped.
    // An observer therefore has to cope with hits from a document that ends up as none.
    EXPECT_EQ(seen.size(), 20u);
}

// An observer that takes the hits sees each one whole, as the document would have kept it,
// and the document comes back without them; hits of different shapes follow one another.
TEST(ListingDocumentGolden, AnObserverThatTakesTheHitsSeesEachAsTheDocumentWouldKeepIt) {
    json results = json::array();
    for (std::size_t i = 0; i < 6; ++i) results.push_back(entryOf(soundListing(std::to_string(3000000001 + i))));
    // The hits 1 to 4 each lack a different part, while 0 and 5 are complete. A value carried over
    // from one hit to the next would fill such a gap and show up in the records.
    results[1]["listing"]["localization"]["fr"] = nullptr;
    results[2]["listing"].erase("lister");
    results[3]["listing"]["characteristics"]["hasBalcony"] = nullptr;
    results[4]["listing"].erase("availableFrom");
    const json answer{{"from", 0}, {"size", 6}, {"total", 6}, {"maxFrom", 0}, {"results", results}};
    const foundation::Data text(answer.dump());
    // Read without an observer, this is the reference the taken hits are measured against.
    auto kept = SearchApiResponse::decodeJSONDirectly(text);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->results.size(), 6u);
    std::vector<std::string> seen;
    ListingHitsObserver observer;
    observer.takesHits = true;
    observer.hit = [&](std::size_t index, const ListingsResponseItem& hit) {
        EXPECT_EQ(index, seen.size());
        // Written out during the call, because the document does not keep the hit and there is
        // nothing to look at afterwards.
        seen.push_back(recordsOf(hit));
    };
    auto taken = SearchApiResponse::decodeJSONDirectly(text, observer);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->results.empty());
    // Taking the hits empties the list only; the total still comes back with the document.
    EXPECT_EQ(taken->total, 6);
    ASSERT_EQ(seen.size(), 6u);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], recordsOf(kept->results[i])) << "hit " << i;
}

// A taken hit keeps its current language only; the others are still checked, so an
// attachment address that forms no URL in any language fails the hit as it fails the
// kept document, and an address listed in both reads as the kept document has it.
TEST(ListingDocumentGolden, ATakenHitStillChecksTheAddressesOfTheLanguagesItDoesNotKeep) {
    struct Case {
        const char* name;
        const char* shared;  // listed in "de", checked first, then in the current "fr"
        const char* own;     // listed in "de" alone
        bool reads;
    };
    // Port 99999 is above 65535, the highest a port can be, which is why those addresses form no
    // URL. The addresses with a blank do form one once it is escaped, so they are expected to
    // read.
    const Case cases[] = {
        {"plain addresses", "http://localhost/i/1.jpg", "http://localhost/i/2.jpg", true},
        {"addresses to escape", "http://localhost/i/a b.jpg", "http://localhost/i/c d.jpg", true},
        {"an address of the other language alone forming none", "http://localhost/i/1.jpg",
         "http://localhost:99999/i/2.jpg", false},
        {"an address of both forming none", "http://localhost:99999/i/1.jpg", "http://localhost/i/2.jpg", false},
    };
    for (const auto& c : cases) {
        json listing = soundListing();
        listing["localization"]["primary"] = "fr";
        // `own` stands before `shared`, so German has one address to itself and one that turns up
        // again in French.
        listing["localization"]["de"]["attachments"] = {{{"type", "IMAGE"}, {"url", c.own}},
                                                        {{"type", "IMAGE"}, {"url", c.shared}}};
        listing["localization"]["fr"]["attachments"] = {{{"type", "IMAGE"}, {"url", c.shared}}};
        const json answer{{"from", 0}, {"size", 1}, {"total", 1}, {"maxFrom", 0}, {"results", {entryOf(listing)}}};
        const foundation::Data text(answer.dump());
        auto kept = SearchApiResponse::decodeJSONDirectly(text);
        std::vector<std::string> seen;
        ListingHitsObserver observer;
        observer.takesHits = true;
        observer.hit = [&](std::size_t, const ListingsResponseItem& hit) { seen.push_back(recordsOf(hit)); };
        auto taken = SearchApiResponse::decodeJSONDirectly(text, observer);
        EXPECT_EQ(static_cast<bool>(kept), c.reads) << c.name;
        EXPECT_EQ(static_cast<bool>(taken), c.reads) << c.name;
        // Expected for the last two cases, where both readings give none and there is no record to
        // compare.
        if (!kept || !taken) continue;
        ASSERT_EQ(seen.size(), 1u) << c.name;
        EXPECT_EQ(seen[0], recordsOf(kept->results.at(0))) << c.name;
    }
}

// A hit taken for a list record's values holds all the document would keep but the texts no
// list record shows; those are still checked, so one of the wrong kind fails the hit as it
// fails the kept document.
TEST(ListingDocumentGolden, AHitTakenForTheListHoldsAllButTheUnshownTextsAndStillChecksThem) {
    // Brings both sides of the comparison to the same shape by removing what a list hit may leave
    // out. It takes the hit by value, so the kept document passed in stays whole for the checks
    // that follow. Running it on the taken hit as well means that an absent and an empty text both
    // end up as "-".
    const auto withoutUnshownTexts = [](ListingsResponseItem hit) {
        if (auto& lister = hit.listing.lister) {
            lister->address.reset(), lister->legalName.reset(), lister->name.reset(), lister->mobile.reset();
            // Of the contacts a list record shows the inquiry person's name only.
            if (auto& contacts = lister->contacts) {
                contacts->viewing.reset();
                if (auto& inquiry = contacts->inquiry) inquiry->note.reset(), inquiry->phone.reset(), inquiry->mobile.reset();
            }
        }
        auto& localization = hit.listing.localization;
        if (auto& text = localization.currentLocalizationItem.text) text->situation.reset(), text->description.reset();
        // Of the links a list record shows the virtual tour only.
        if (auto& urls = localization.currentLocalizationItem.urls) {
            for (auto& link : *urls) {
                // Only the address is removed. The link stays in the list with its type and title,
                // so the number and order of links are still compared.
                if (link.type != ItemURL::URLType::virtualTour) link.value.reset();
            }
        }
        // A taken hit keeps its current language alone.
        for (auto* language : {&localization.de, &localization.en, &localization.fr, &localization.it}) language->reset();
        return recordsOf(hit);
    };
    json listing = soundListing();
    // The long texts exceed what common std::string implementations hold inside the object, so
    // they live in memory of their own.
    listing["lister"]["name"] = "A lister's name far too long for a short string";
    listing["lister"]["mobile"] = "+41 79 000 00 00";
    listing["lister"]["contacts"] = json::parse(R"({
        "inquiry": {"givenName": "A given name far too long", "familyName": "A family name far too long",
                    "note": "A note far too long for a short string", "phone": "+41 44 000 00 00"},
        "viewing": {"givenName": "Another given name far too long", "mobile": "+41 79 111 11 11",
                    "note": "Another note far too long for a short string"}})");
    // Makes German the current language, so the links and texts set below are the ones a list hit
    // is read from.
    listing["localization"]["primary"] = "de";
    listing["localization"]["de"]["urls"] = json::parse(R"([
        {"value": "http://localhost/web/de/listing/1", "type": "LINK", "title": "More"},
        {"value": "http://localhost/tours/1", "type": "VIRTUAL_TOUR", "title": "Tour"}])");
    listing["localization"]["de"]["text"] = {{"title", "A title far too long for a short string"},
                                             {"situation", "A situation far too long for a short string"},
                                             {"description", "A description far too long for a short string"}};
    // Reads one listing twice, once kept and once taken for the list, expects both to succeed or
    // fail together, and returns whether the taken one was read. For a sound listing it also
    // compares the contents, so the broken listings below can use the same lambda.
    const auto read = [&](const json& hit) {
        const json answer{{"from", 0}, {"size", 1}, {"total", 1}, {"maxFrom", 0}, {"results", {entryOf(hit)}}};
        const foundation::Data text(answer.dump());
        std::vector<std::string> seen;
        ListingHitsObserver observer;
        observer.takesHits = true;
        observer.listValuesOnly = true;
        // The hit arrives as an rvalue, so the observer may move from it. The dereferences below
        // rely on the test listing having a lister with a viewing contact.
        observer.takeHit = [&](std::size_t, ListingsResponseItem&& taken) {
            // Absent and empty are both accepted; what must not arrive is the text itself.
            EXPECT_FALSE(taken.listing.lister->name && !taken.listing.lister->name->empty());
            const auto& viewing = taken.listing.lister->contacts->viewing;
            EXPECT_FALSE(viewing && viewing->note && !viewing->note->empty());
            seen.push_back(withoutUnshownTexts(std::move(taken)));
        };
        auto kept = SearchApiResponse::decodeJSONDirectly(text);
        const bool taken = static_cast<bool>(SearchApiResponse::decodeJSONDirectly(text, observer));
        EXPECT_EQ(taken, static_cast<bool>(kept));
        if (kept && taken) {
            EXPECT_EQ(seen, std::vector<std::string>{withoutUnshownTexts(kept->results.at(0))});
            // Shows that the kept document did hold the texts, so the equal records above do not
            // come from both sides lacking them.
            EXPECT_EQ(kept->results.at(0).listing.lister->contacts->viewing->note,
                      "Another note far too long for a short string");
            EXPECT_TRUE(kept->results.at(0).listing.localization.currentLocalizationItem.urls->at(1).value);
            EXPECT_EQ(kept->results.at(0).listing.localization.currentLocalizationItem.text->title,
                      "A title far too long for a short string");
        }
        return taken;
    };
    EXPECT_TRUE(read(listing));
    // Puts the number 5 in place of a text, one field at a time on a fresh copy, so a failure
    // names the field that went unchecked. The sound listing was read just before, which leaves
    // the changed field as the cause.
    for (const auto& [part, key] : {std::pair{"lister", "name"}, std::pair{"lister", "mobile"}}) {
        json broken = listing;
        broken[part][key] = 5;
        EXPECT_FALSE(read(broken)) << key;
    }
    for (const char* key : {"situation", "description"}) {
        json broken = listing;
        broken["localization"]["de"]["text"][key] = 5;
        EXPECT_FALSE(read(broken)) << key;
    }
    // Both contacts are covered, including the viewing person's given name, which a list hit does
    // not need.
    for (const auto& [person, key] : {std::pair{"inquiry", "note"}, std::pair{"inquiry", "phone"},
                                      std::pair{"viewing", "givenName"}, std::pair{"viewing", "mobile"}}) {
        json broken = listing;
        broken["lister"]["contacts"][person][key] = 5;
        EXPECT_FALSE(read(broken)) << person << "." << key;
    }
}

// Hits read on several threads at once are each seen once and whole, as the document would
// have kept them; a hit that does not read still makes the whole document none.
TEST(ListingDocumentGolden, HitsReadOnSeveralThreadsAtOnceAreEachSeenOnceAsTheDocumentWouldKeepThem) {
    json results = json::array();
    for (std::size_t i = 0; i < 40; ++i) {
        auto entry = entryOf(soundListing(std::to_string(3000000001 + i)));
        // The three remainders thin out the hits in different rhythms, so neighbours differ in
        // shape and some lack two parts: index 7 has neither lister nor French, index 10 neither
        // lister nor date.
        if (i % 3 == 1) entry["listing"].erase("lister");
        if (i % 5 == 2) entry["listing"]["localization"]["fr"] = nullptr;
        if (i % 7 == 3) entry["listing"].erase("availableFrom");
        results.push_back(entry);
    }
    const json answer{{"from", 0}, {"size", 40}, {"total", 40}, {"maxFrom", 0}, {"results", results}};
    const foundation::Data text(answer.dump());
    auto kept = SearchApiResponse::decodeJSONDirectly(text);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->results.size(), 40u);
    std::vector<std::string> seen;
    // Counts the calls per hit. Atomics can be neither copied nor moved, so `start` replaces the
    // whole vector instead of resizing it.
    std::vector<std::atomic<int>> calls;
    ListingHitsObserver observer;
    observer.takesHits = true;
    // Lets `hit` be called from several threads at once, so the callback below must not touch
    // shared state without care.
    observer.concurrentHits = true;
    observer.start = [&](std::size_t count) {
        // Makes room for the hits before the first one arrives. Each call then writes to its own
        // slot and nothing is reallocated, which is why `hit` needs no lock.
        seen.assign(count, "");
        calls = std::vector<std::atomic<int>>(count);
    };
    std::vector<std::string> ids;
    // -1 stands for "identifiers was not called"; a call stores the number of hits seen so far,
    // which is 0 or more.
    std::atomic<int> hitsBeforeIds{-1};
    observer.identifiers = [&](const std::vector<std::string_view>& texts) {
        // Copies the texts into strings, because a string_view does not own what it points to.
        ids.assign(texts.begin(), texts.end());
        int before = 0;
        for (const auto& count : calls) before += count.load();
        hitsBeforeIds = before;
    };
    observer.hit = [&](std::size_t index, const ListingsResponseItem& hit) {
        calls.at(index).fetch_add(1);
        // Safe to write without a lock as long as an index is given out once; the counter on the
        // line before is what would reveal a second call.
        seen.at(index) = recordsOf(hit);
    };
    auto taken = SearchApiResponse::decodeJSONDirectly(text, observer);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->results.empty());
    ASSERT_EQ(seen.size(), 40u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The count catches a hit delivered twice, which the record alone would not show, since
        // the second write would store the same text.
        EXPECT_EQ(calls[i].load(), 1) << "hit " << i;
        EXPECT_EQ(seen[i], recordsOf(kept->results[i])) << "hit " << i;
    }
    ASSERT_EQ(ids.size(), 40u);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], kept->results[i].advId);
    EXPECT_EQ(hitsBeforeIds.load(), 0) << "the ids come before the first hit";

    json broken = answer;
    broken["results"][33]["listing"]["address"]["locality"] = nullptr;
    EXPECT_FALSE(SearchApiResponse::decodeJSONDirectly(foundation::Data(broken.dump()), observer));
    // `start` ran again for this document and set the counters back to zero, so the call for index
    // 33 in the first read does not count here. What happened to the other hits is left open, as
    // threads may have reached them or not.
    EXPECT_EQ(calls.at(33).load(), 0);

    // Without a text id on every hit there are no ids to give; the document still fails to read.
    json unnamed = answer;
    // Replaces the id of the entry at index 7 by a number.
    unnamed["results"][7]["id"] = 7;
    ids.clear();
    // The reads before this one left a 0 here; without the reset the check below could not tell
    // that `identifiers` stayed silent.
    hitsBeforeIds = -1;
    EXPECT_FALSE(SearchApiResponse::decodeJSONDirectly(foundation::Data(unnamed.dump()), observer));
    EXPECT_EQ(hitsBeforeIds.load(), -1);
}

}  // namespace
