// The listing data of the local listing service read with the system's own
// decoder: every generated listing, and an answer of the listings route.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "QuelmoDAL/Tests/ListingDocumentTestSupport.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/LoopbackListener.hpp"

namespace {

using namespace listingdocumenttest;
using namespace quelmodal;

std::vector<std::string> generatedEntries(const std::string& file) {
    const char* source = std::getenv("QUELMO_SOURCE_DIR");
    return quelmo::test::listingEntriesOfDataFile(std::string(source ? source : ".") + "/tools/listing-service/data/" +
                                                  file);
}

TEST(ListingServiceData, EveryGeneratedListingDecodesWithTheSystemsDecoder) {
    auto entries = generatedEntries("listings.tsv.gz");
    ASSERT_EQ(entries.size(), 3000u);
    std::set<QMDTType> tiers;
    std::set<QMDTListingCategories> categories;
    std::set<QMDTLocalization::QMDTPrimaryLocalization> languages;
    std::size_t rents = 0, withAvailability = 0, withContactForm = 0, withReference = 0, withLogo = 0;
    for (std::size_t page = 0; page < entries.size(); page += 99) {
        std::string body = "{\"listings\":[";
        for (std::size_t i = page; i < std::min(entries.size(), page + 99); ++i) {
            body += (i == page ? "" : ",") + entries[i];
        }
        body += "]}";
        auto decoded = decodeJSON<ListingsResponse>(body);
        ASSERT_TRUE(decoded) << "page from " << page << ": " << describeCodingError(*decoded.error());
        for (const auto& entry : decoded->listings) {
            const auto& listing = entry.listing;
            tiers.insert(entry.listingType.type);
            categories.insert(listing.categories.begin(), listing.categories.end());
            languages.insert(listing.localization.primary);
            rents += listing.offerType == QMDTListingOfferType::rent;
            withAvailability += listing.availableFrom.has_value();
            withContactForm += listing.contactForm.has_value();
            withReference += listing.externalIDs && listing.externalIDs->propertyReferenceId;
            withLogo += listing.lister && listing.lister->logoUrl;
            ASSERT_TRUE(listing.meta) << listing.advId;
            EXPECT_LE(listing.meta->createdAt, listing.meta->updatedAt) << listing.advId;
            ASSERT_TRUE(listing.localization.currentLocalizationItem.attachments) << listing.advId;
            const auto& first = listing.localization.currentLocalizationItem.attachments->front();
            EXPECT_EQ(first.url.absoluteString(),
                      "http://127.0.0.1:8080/image/upload/listing/" + listing.advId + "/1.jpg");
        }
    }
    // The spread the data set promises, loosely: every tier, category and language occurs.
    EXPECT_EQ(tiers.size(), 4u);
    EXPECT_EQ(categories.size(), 118u);
    EXPECT_EQ(languages.size(), 3u);  // the canton languages; rm is written in German
    EXPECT_NEAR(static_cast<double>(rents) / 3000, 0.65, 0.04);
    EXPECT_NEAR(static_cast<double>(withAvailability) / 3000, 0.60, 0.04);
    EXPECT_NEAR(static_cast<double>(withContactForm) / 3000, 0.90, 0.03);
    EXPECT_GT(withReference, 2700u);
    EXPECT_LT(withReference, 3000u);  // a few references are off the shape
    EXPECT_NEAR(static_cast<double>(withLogo) / 3000, 0.80, 0.04);
}

TEST(ListingServiceData, TheListingsRouteAnswersNinetyNineIdsThatDecode) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started) << started.error()->localizedDescription();
    auto service = started.value();

    std::string ids;
    for (int i = 0; i < 99; ++i) ids += (i ? "," : "") + std::to_string(3000000001LL + 10LL * i);
    auto answer = quelmo::test::httpCall(service->port(), {.path = "/listings/listings", .params = {{"ids", ids}}});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    auto decoded = decodeJSON<ListingsResponse>(answer->body);
    ASSERT_TRUE(decoded) << describeCodingError(*decoded.error());
    ASSERT_EQ(decoded->listings.size(), 99u);
    EXPECT_EQ(decoded->listings[98].advId, "3000000981");
    const auto& logo = decoded->listings[0].listing.lister->logoUrl;
    if (logo) {
        EXPECT_EQ(logo->host(), "localhost");
    }
    EXPECT_EQ(decoded->listings[0].listing.localization.currentLocalizationItem.attachments->front().url.port(),
              service->port());
    EXPECT_TRUE(service->stop());
}

}  // namespace
