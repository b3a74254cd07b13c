// The image CDN's URL grammar and the cache file names: sizes in paths and
// names, named transformations, and names that stay inside the cache folder.

#include <gtest/gtest.h>

#include <set>

#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/NSURL+QMUICacheHelper.hpp"
#include "TestSupport/Wait.hpp"

using namespace qmuibase;
using quelmo::test::url;

namespace {

// Compares the rewritten image URLs and the cache file names for the same image, size or named
// transformation. Most tests pass one image URL to a function that changes the URL, to the
// function that builds the cache URL, or to both, and compare the text that comes out. Cache names
// contain a hash of the whole URL, so withoutHash strips it before a name is compared with a
// readable expectation. The later tests look at the names as file names: they must stay directly
// in the given folder, differ between images and be recognised again by isImageCacheFileName.
const foundation::URL kCacheFolder = url("file:///home/user/Library/Caches/");
constexpr std::string_view kImage = "https://cdn.example.test/image/upload/listing/abc.jpg";

std::string cacheName(const std::optional<foundation::URL>& cacheURL) {
    return cacheURL ? cacheURL->lastPathComponent() : std::string("<none>");
}

// The name without the hash of the whole URL that every cache name carries before the last component.
std::string withoutHash(const std::string& name) {
    // Slides a window of 17 characters over the name: sixteen hex digits and the hyphen behind
    // them. In "tn{750, 450}_0123456789abcdef-abc.jpg" it matches at index 13, and cutting it out
    // leaves "tn{750, 450}_abc.jpg".
    for (std::size_t at = 0; at + 17 <= name.size(); ++at) {
        bool hex = true;
        // isxdigit is undefined for negative values other than EOF, hence the cast for bytes above
        // 127.
        for (std::size_t k = 0; k < 16 && hex; ++k) hex = std::isxdigit(static_cast<unsigned char>(name[at + k]));
        // The hash must open the name or follow a separator, so hex digits at the tail of a longer
        // word are not taken for it.
        if (hex && name[at + 16] == '-' && (at == 0 || name[at - 1] == '-' || name[at - 1] == '_')) {
            return name.substr(0, at) + name.substr(at + 17);
        }
    }
    // A name without such a run comes back whole. That a hash is present is checked elsewhere,
    // through isImageCacheFileName.
    return name;
}

}  // namespace

// The transformation goes behind "/image/upload/" wherever that occurs, twice in the second case.
// Without the marker it becomes the first path component, and port and query stay as they were.
TEST(CacheHelper, NamedTransformationsGoBehindEveryMarkerOrFirstInThePath) {
    struct Case {
        std::string_view image;
        std::string_view expected;
    } cases[] = {
        {"https://cdn.example.test/image/upload/listing/abc.jpg",
         "https://cdn.example.test/image/upload/t_ios_medium_2/listing/abc.jpg"},
        {"https://cdn.example.test/image/upload/a/image/upload/b.jpg",
         "https://cdn.example.test/image/upload/t_ios_medium_2/a/image/upload/t_ios_medium_2/b.jpg"},
        {"https://cdn.example.test/listing/abc.jpg", "https://cdn.example.test/t_ios_medium_2/listing/abc.jpg"},
        {"http://127.0.0.1:8080/listing/abc.jpg?v=2", "http://127.0.0.1:8080/t_ios_medium_2/listing/abc.jpg?v=2"},
    };
    for (const auto& c : cases) {
        auto inserted = insertCloudinaryNamedTransformation(url(c.image), "t_ios_medium_2");
        ASSERT_TRUE(inserted) << c.image;
        EXPECT_EQ(inserted->absoluteString(), c.expected);
    }
    // In the file name the transformation is joined with a hyphen, while the size prefixes in the
    // next test end in an underscore.
    EXPECT_EQ(
        withoutHash(cacheName(cacheURLWithCloudinaryNamedTransformation(url(kImage), "t_ios_medium_2", kCacheFolder))),
        "t_ios_medium_2-abc.jpg");
}

// Paths carry whole numbers and names carry the exact size: 562.5 × 337.5 becomes "/s/562/337" in
// the URL but "s{562.5, 337.5}_" in the name. A zero size drops its step, so shrink with zero crop
// gives "//s/1500/900" and not an "sc" step with zeros. With all sizes zero, both the URL and the
// name stay without a step.
TEST(CacheHelper, SizeStepsInPathsAreTruncatedAndInNamesWrittenInFull) {
    const auto image = url(kImage);
    struct Case {
        const char* what;
        foundation::URL appended;
        std::optional<foundation::URL> cacheURL;
        std::string_view suffix;
        std::string_view name;
    } cases[] = {
        {"thumbnail", appendThumbnailSize(image, {750, 450}),
         cacheURLWithThumbnailSize(image, {750, 450}, kCacheFolder), "abc.jpg//tn/750/450", "tn{750, 450}_abc.jpg"},
        {"shrink and crop", appendShrinkSize(image, {1500, 900}, {300, 200}),
         cacheURLWithShrinkSize(image, {1500, 900}, {300, 200}, kCacheFolder), "abc.jpg//sc/1500/900/300/200",
         "s{1500, 900}_c{300, 200}_abc.jpg"},
        {"shrink, zero crop", appendShrinkSize(image, {1500, 900}, {}),
         cacheURLWithShrinkSize(image, {1500, 900}, {}, kCacheFolder), "abc.jpg//s/1500/900", "s{1500, 900}_abc.jpg"},
        {"crop, zero shrink", appendShrinkSize(image, {}, {300, 200}),
         cacheURLWithShrinkSize(image, {}, {300, 200}, kCacheFolder), "abc.jpg//c/300/200", "c{300, 200}_abc.jpg"},
        {"fractional shrink", appendShrinkSize(image, {562.5, 337.5}),
         cacheURLWithShrinkSize(image, {562.5, 337.5}, kCacheFolder), "abc.jpg//s/562/337", "s{562.5, 337.5}_abc.jpg"},
        {"crop", appendCropSize(image, {300, 200}), cacheURLWithCropSize(image, {300, 200}, kCacheFolder),
         "abc.jpg//c/300/200", "c{300, 200}_abc.jpg"},
        {"all zero", appendShrinkSize(image, {}, {}), cacheURLWithShrinkSize(image, {}, {}, kCacheFolder),
         "listing/abc.jpg", "abc.jpg"},
        {"zero thumbnail", appendThumbnailSize(image, {}), cacheURLWithThumbnailSize(image, {}, kCacheFolder),
         "listing/abc.jpg", "abc.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.appended.absoluteString().ends_with(c.suffix)) << c.what << ": " << c.appended.absoluteString();
        ASSERT_TRUE(c.cacheURL) << c.what;
        EXPECT_EQ(withoutHash(cacheName(c.cacheURL)), c.name) << c.what;
        // The parent must be the cache folder itself, so no part of the size or image may add a
        // directory level.
        EXPECT_EQ(c.cacheURL->deletingLastPathComponent().path(), kCacheFolder.path()) << c.what;
    }
    // Negative lengths are clamped to 0, and fractions are cut off, not rounded: 2.9 gives 2.
    EXPECT_EQ(pathComponentForShrinkSize({-3, 2.9}), "/s/0/2");
    // Seventeen significant digits tell any two doubles apart, so sizes that differ at all get
    // different texts; the price is that 0.1 shows its binary approximation.
    EXPECT_EQ(sizeText({0.1, 1e20}), "{0.10000000000000001, 1e+20}");
}

TEST(CacheHelper, RemovingAStepUndoesAppendingIt) {
    const auto image = url(kImage);
    auto removed = removeThumbnailSize(appendThumbnailSize(image, {750, 450}), {750, 450});
    ASSERT_TRUE(removed);
    // Appending puts "//tn/750/450" behind the image, and removing takes "/tn/750/450" away again.
    // One slash stays, so the result is not text-equal to the original URL.
    EXPECT_EQ(removed->absoluteString(), "https://cdn.example.test/image/upload/listing/abc.jpg/");
    auto both = removeShrinkSize(appendShrinkSize(image, {1500, 900}, {300, 200}), {1500, 900}, {300, 200});
    ASSERT_TRUE(both);
    EXPECT_EQ(both->absoluteString(), "https://cdn.example.test/image/upload/listing/abc.jpg/");
    // A zero size has no step to look for, and the URL comes back unchanged.
    EXPECT_EQ(removeCropSize(image, {})->absoluteString(), kImage);
}

TEST(CacheHelper, WithoutAFolderOrALastComponentThereIsNoCacheFile) {
    EXPECT_FALSE(cacheURLWithThumbnailSize(url(kImage), {750, 450}, std::nullopt));
    EXPECT_FALSE(cacheURLWithCloudinaryNamedTransformation(url(kImage), "t", std::nullopt));
    // Query and fragment count as part of the last component, which is why the next test also
    // hides path separators in a query.
    EXPECT_EQ(extractLastPathComponent(url("https://cdn.example.test/a/b.jpg?x=1#f")), "b.jpg?x=1#f");
    // A trailing slash does not make the last component empty.
    EXPECT_EQ(extractLastPathComponent(url("https://cdn.example.test/a/b/")), "b");
}

TEST(CacheHelper, HostileLastComponentsStayInsideTheCacheFolder) {
    // Dot segments, plain slashes in a query, percent-encoded slashes in either letter case, an
    // encoded backslash and an encoded null character.
    const char* hostile[] = {
        "https://cdn.example.test/image/upload/..",
        "https://cdn.example.test/image/upload/.",
        "https://cdn.example.test/image/upload/x?p=../../../etc/passwd",
        "https://cdn.example.test/image/upload/%2E%2E%2F%2E%2E%2Fsecret",
        "https://cdn.example.test/image/upload/a%5Cb%00c.jpg",
        "https://cdn.example.test/image/upload/x?path=..%2f..%2fDocuments%2fstore.sqlite",
    };
    for (const char* text : hostile) {
        // The three calls cover the size prefix, the transformation prefix and, with zero sizes, a
        // name without a prefix in front of the hash.
        for (const auto& cacheURL :
             {cacheURLWithThumbnailSize(url(text), {750, 450}, kCacheFolder),
              cacheURLWithCloudinaryNamedTransformation(url(text), "t_ios_small_3", kCacheFolder),
              cacheURLWithShrinkSize(url(text), {}, {}, kCacheFolder)}) {
            ASSERT_TRUE(cacheURL) << text;
            const auto name = cacheURL->lastPathComponent();
            EXPECT_EQ(cacheURL->deletingLastPathComponent().path(), kCacheFolder.path()) << text;
            EXPECT_EQ(name.find('/'), std::string::npos) << text << " gives " << name;
            EXPECT_EQ(name.find(".."), std::string::npos) << text << " gives " << name;
            EXPECT_EQ(name.find('\\'), std::string::npos) << text << " gives " << name;
            // A leading dot would make the file hidden on Unix systems.
            EXPECT_NE(name.front(), '.') << text;
            EXPECT_TRUE(isImageCacheFileName(name)) << name;
        }
    }
    // A very long component still gives a name the file system takes.
    auto longName = cacheURLWithThumbnailSize(url("https://cdn.example.test/" + std::string(600, 'a') + ".jpg"),
                                              {750, 450}, kCacheFolder);
    ASSERT_TRUE(longName);
    // 255 is the usual limit for one file name. The component alone has 604 characters here, so it
    // has to be shortened, and the extension must survive that.
    EXPECT_LE(longName->lastPathComponent().size(), 255u);
    EXPECT_TRUE(longName->lastPathComponent().ends_with(".jpg"));
}

// Both URLs end in "1.jpg" and differ in a single digit of the listing number, so the hash of the
// whole URL is what keeps the files apart. Two images in two forms must give four distinct names.
TEST(CacheHelper, TwoImagesWithOneLastComponentGetTwoFiles) {
    const auto a = url("https://cdn.example.test/image/upload/listing/3000000001/1.jpg");
    const auto b = url("https://cdn.example.test/image/upload/listing/3000000011/1.jpg");
    std::set<std::string> names;
    for (const auto& image : {a, b}) {
        names.insert(cacheName(cacheURLWithCloudinaryNamedTransformation(image, "t_ios_small_3", kCacheFolder)));
        names.insert(cacheName(cacheURLWithThumbnailSize(image, {1125, 675}, kCacheFolder)));
    }
    EXPECT_EQ(names.size(), 4u);
    // The same image at the same size keeps its name.
    EXPECT_EQ(cacheName(cacheURLWithThumbnailSize(a, {1125, 675}, kCacheFolder)),
              cacheName(cacheURLWithThumbnailSize(a, {1125, 675}, kCacheFolder)));
}

TEST(CacheHelper, OnlyTheServiceNamesCountAsCacheFiles) {
    for (const char* name :
         {"0123456789abcdef-abc.jpg", "t_ios_small_3-0123456789abcdef-abc.jpg", "tn{750, 450}_0123456789abcdef-abc.jpg",
          "s{1500, 900}_c{300, 200}_0123456789abcdef-a.jpg"}) {
        EXPECT_TRUE(isImageCacheFileName(name)) << name;
    }
    // The last three are near misses: sixteen hex digits without the hyphen, a "g" among the
    // digits, and a hash that follows the size without the underscore.
    for (const char* name : {"abc.jpg", "store.sqlite", "com.example.app.plist", "0123456789abcdef",
                             "x_0123456789abcdeg-a", "tn{750, 450}0123456789abcdef-a"}) {
        EXPECT_FALSE(isImageCacheFileName(name)) << name;
    }
}
