/*
 * Exercises how a listing's pictures and attachments are archived, stored and read back, and how
 * their kinds and features are looked up from raw values. Some tests save entities and reopen the
 * store; others hand archives straight to the value transformers. To get entries the real classes
 * might not write, small local types are archived under the real classes' names, so the bytes
 * decode as pictures or attachments. The name mapping is set through static archiver calls and
 * must be in place before an archive is made. The two lists differ in strictness: a bad attachment
 * is dropped alone, while a bad picture rejects its whole list.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Helpers/RuntimeClasses.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "QuelmoDAL/Tests/ObjectStoreTestSupport.hpp"

namespace {

using namespace entitytest;
using foundation::Value;
using quelmodal::QMDEAttachment;
using quelmodal::QMDEItem;
using quelmodal::QMDEListingFeature;
using quelmodal::QMDEListingPicture;
using Kind = QMDEAttachment::AttachmentType;

std::shared_ptr<const QMDEListingPicture> picture(const std::string& address, const std::string& title) {
    return std::make_shared<QMDEListingPicture>(url(address), title);
}

// Both address and title may be absent; a missing address becomes an attachment with no URL rather
// than one with an empty URL.
std::shared_ptr<const QMDEAttachment> attachment(std::optional<std::string> address, std::optional<std::string> title,
                                                 Kind kind) {
    return std::make_shared<QMDEAttachment>(address ? std::optional(url(*address)) : std::nullopt, std::move(title),
                                            kind);
}

// An attachment as an archive may hold it, whatever the class itself would write: it
// archives under the attachment's class name.
struct RawAttachment {
    std::optional<std::string> address;
    // Held as a plain integer, not as Kind, so that numbers with no matching kind, such as 7 and
    // -1, can be written.
    std::int64_t type = 0;

    static bool supportsSecureCoding() { return true; }
    void encodeWithCoder(foundation::NSKeyedArchiver& coder) const {
        // Without an address the "url" key is left out altogether instead of being written as
        // null. No title is ever written, which is why the decoded attachments are expected to
        // have none.
        if (address) coder.encodeObject(url(*address), "url");
        coder.encodeInteger(type, "type");
    }
    // Only encoding matters here: the archive carries the attachment's class name, so decoding is
    // meant to reach QMDEAttachment and not this type.
    static std::shared_ptr<RawAttachment> initWithCoder(foundation::NSKeyedUnarchiver&) { return nullptr; }
};

// A picture without its caption, archived under the picture's class name.
struct UntitledPicture {
    static bool supportsSecureCoding() { return true; }
    void encodeWithCoder(foundation::NSKeyedArchiver& coder) const {
        coder.encodeObject(url("https://img.example.test/u.jpg"), "url");
    }
    static std::shared_ptr<UntitledPicture> initWithCoder(foundation::NSKeyedUnarchiver&) { return nullptr; }
};

// Archives the entries as one array, in the given order, under the attachment's class name. If
// archiving fails, the expectation is recorded as failed and empty data is returned, so the caller
// carries on and fails on its own checks.
foundation::Data archivedAsAttachments(const std::vector<RawAttachment>& entries) {
    quelmodal::registerRuntimeClasses();
    // The static local makes the registration run once per process, however often the helper is
    // called, and keeps its result for the check below.
    static const bool registered = foundation::registerArchivableClass<RawAttachment>("Tests.RawAttachment");
    EXPECT_TRUE(registered);
    // Must come before archivedData, since the name written into the archive is taken from this
    // mapping.
    foundation::NSKeyedArchiver::setClassName("QuelmoDAL.QMDEAttachment", typeid(RawAttachment));
    Value::Array list;
    for (const auto& entry : entries) list.push_back(Value::object(std::make_shared<RawAttachment>(entry)));
    auto data = foundation::NSKeyedArchiver::archivedData(Value(std::move(list)), true);
    EXPECT_TRUE(data.ok());
    return data.ok() ? data.value() : foundation::Data();
}

TEST(ListingMedia, PicturesAndAttachmentsRoundTripThroughTheStoreFile) {
    auto store = openStore();
    auto item = insert<QMDEItem>(*store);
    item->setAdvID("1");
    item->setImages({picture("https://img.example.test/1.jpg", "Living room"),
                     picture("https://img.example.test/2.jpg", "Kitchen")});
    item->setAttachments({attachment("https://docs.example.test/plan.pdf", "Plan", Kind::plan),
                          attachment("https://tour.example.test/", std::nullopt, Kind::virtualTour)});
    // A second item with lists set to empty, to tell an empty list from one that was never set.
    auto empty = insert<QMDEItem>(*store);
    empty->setAdvID("2");
    empty->setImages({});
    empty->setAttachments({});

    // The records checked below are fetched from the reopened store, so their values come from the
    // file and not from the objects set up above.
    store = saveAndReopen(store);
    // The loop assumes no fetch order; the advID decides which set of expectations applies.
    for (const auto& record : fetchAllOf<QMDEItem>(*store)) {
        if (record->advID() == "2") {
            // Presence is asserted before emptiness: a list that came back unset would fail here
            // instead of passing as empty.
            ASSERT_TRUE(record->imagesArray());
            EXPECT_TRUE(record->imagesArray()->empty()) << "an empty list stays a list";
            EXPECT_TRUE(record->attachments().empty());
            continue;
        }
        auto images = record->images();
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0]->url().absoluteString(), "https://img.example.test/1.jpg");
        EXPECT_EQ(images[0]->title(), "Living room");
        EXPECT_EQ(images[1]->title(), "Kitchen");
        auto attachments = record->attachments();
        ASSERT_EQ(attachments.size(), 2u);
        EXPECT_EQ(attachments[0]->title(), "Plan");
        EXPECT_EQ(attachments[0]->type(), Kind::plan);
        // A title that was never given returns as absent, not as an empty string.
        EXPECT_EQ(attachments[1]->title(), std::nullopt);
        EXPECT_EQ(attachments[1]->type(), Kind::virtualTour);
        EXPECT_EQ(attachments[1]->url()->absoluteString(), "https://tour.example.test/");
    }
}

// Of the five entries, the second fails for want of an address and the third and fourth for their
// kinds, 7 and -1. The first (kind 1) and the fifth (kind 6) remain, in their original order, so
// the fifth ends up at index 1.
TEST(ListingMedia, AnUndecodableAttachmentIsLeftOutAndTheRestOfTheListKept) {
    quelmodal::QMDEAttachmentValueTransformer transformer;
    const foundation::Data data = archivedAsAttachments({
        {"https://a.example.test/", 1},
        {std::nullopt, 2},               // no address
        {"https://b.example.test/", 7},  // no such kind
        {"https://c.example.test/", -1},
        {"https://d.example.test/", 6},
    });
    Value list = transformer.reverseTransformedValue(Value(data));
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.count(), 2u);
    EXPECT_EQ(list[0].objectAs<QMDEAttachment>()->type(), Kind::document);
    EXPECT_EQ(list[0].objectAs<QMDEAttachment>()->title(), std::nullopt);
    EXPECT_EQ(list[1].objectAs<QMDEAttachment>()->url()->absoluteString(), "https://d.example.test/");

    // The same bytes in the store file: the listing reads back with its good attachments.
    auto store = openStore();
    insert<QMDEItem>(*store)->setAdvID("9");
    store->saveData();
    // The store is let go before SQLite opens the same file directly, and the direct connection is
    // closed before the store is opened again, so the two do not work on the file side by side.
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(objectstoretest::storeFile().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* update = nullptr;
    // There is no WHERE clause: the update relies on the single item saved above, and the change
    // count of 1 checked below confirms it.
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE \"Item\" SET \"attachmentsArray\" = ?", -1, &update, nullptr), SQLITE_OK);
    // SQLite parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite take its own copy of
    // the bytes.
    sqlite3_bind_blob(update, 1, data.bytes(), static_cast<int>(data.count()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
    EXPECT_EQ(sqlite3_changes(db), 1);
    // The statement has to be finalized first, because sqlite3_close refuses to close a connection
    // that still has open statements.
    sqlite3_finalize(update);
    sqlite3_close(db);
    store = openStore();
    auto record = onlyOf<QMDEItem>(*store);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->attachments().size(), 2u);
    // These accessors select by kind: kind 1 yields the document at a.example.test and kind 6 the
    // virtual tour at d.example.test.
    EXPECT_EQ(record->documentAttachment()->url()->absoluteString(), "https://a.example.test/");
    EXPECT_EQ(record->virtualTourUrl()->absoluteString(), "https://d.example.test/");
}

TEST(ListingMedia, PictureListsRefuseAnythingButPictures) {
    quelmodal::QMDEListingPictureValueTransformer pictures;
    quelmodal::QMDEAttachmentValueTransformer attachments;
    const Value attachmentList(Value::Array{Value::object(attachment("https://a.example.test/", "a", Kind::movie))});
    EXPECT_TRUE(pictures.transformedValue(attachmentList).isNull()) << "a list of attachments is not archived";
    EXPECT_TRUE(pictures.transformedValue(Value("text")).isNull());
    // The attachment transformer produces a well-formed archive, so the refusal that follows is
    // due to the class of the elements and not to damaged bytes.
    const Value stored = attachments.transformedValue(attachmentList);
    ASSERT_TRUE(stored.isData());
    EXPECT_TRUE(pictures.reverseTransformedValue(stored).isNull()) << "an archive of attachments is refused";
    EXPECT_TRUE(pictures.reverseTransformedValue(Value("not data")).isNull());
    EXPECT_TRUE(pictures.reverseTransformedValue(Value(foundation::Data("garbage"))).isNull());

    // A picture without a caption does not decode, and a list holding one is refused whole.
    ASSERT_TRUE(foundation::registerArchivableClass<UntitledPicture>("Tests.UntitledPicture"));
    foundation::NSKeyedArchiver::setClassName("QuelmoDAL.QMDEListingPicture", typeid(UntitledPicture));
    // The sound picture comes first on purpose: a null result then shows that an entry already
    // decoded is not kept when a later one fails.
    auto untitled = foundation::NSKeyedArchiver::archivedData(
        Value::Array{Value::object(picture("https://img.example.test/1.jpg", "kept")),
                     Value::object(std::make_shared<UntitledPicture>())},
        true);
    ASSERT_TRUE(untitled.ok());
    EXPECT_TRUE(pictures.reverseTransformedValue(Value(untitled.value())).isNull());
    // Sets the name for the real picture type again before more pictures are archived, as the
    // mapping is static and outlasts this block.
    foundation::NSKeyedArchiver::setClassName("QuelmoDAL.QMDEListingPicture", typeid(QMDEListingPicture));

    // A root of another class, the list of the right class alone, or an archived text.
    auto single = foundation::NSKeyedArchiver::archivedData(
        Value::object(picture("https://img.example.test/1.jpg", "alone")), true);
    ASSERT_TRUE(single.ok());
    EXPECT_TRUE(pictures.reverseTransformedValue(Value(single.value())).isNull());
    auto text = foundation::NSKeyedArchiver::archivedData(Value("just a text"), true);
    EXPECT_TRUE(pictures.reverseTransformedValue(Value(text.value())).isNull());
}

TEST(ListingMedia, TransformersAreFoundByTheNamesTheObjectModelUses) {
    // Registration comes first so that the lookups by name below have something to find.
    quelmodal::registerRuntimeClasses();
    for (const char* name : {"QMDEListingPictureValueTransformer", "QMDEAttachmentValueTransformer",
                             "CLLocationValueTransformer", "QMDEGeoAreaValueTransformer"}) {
        EXPECT_TRUE(coredata::NSValueTransformer::valueTransformerForName(name)) << name;
    }
    auto picturesByName = coredata::NSValueTransformer::valueTransformerForName("QMDEListingPictureValueTransformer");
    const Value list(Value::Array{Value::object(picture("https://img.example.test/1.jpg", "t"))});
    auto back = picturesByName->reverseTransformedValue(picturesByName->transformedValue(list));
    ASSERT_EQ(back.count(), 1u);
    EXPECT_EQ(back[0].objectAs<QMDEListingPicture>()->title(), "t");
    // The archive names the element class by its runtime name.
    const Value archived = picturesByName->transformedValue(list);
    ASSERT_TRUE(archived.isData());
    // A keyed archive is itself a property list, so it can be parsed without decoding its objects.
    // Its "$objects" array holds the archived values along with class records, whose "$classname"
    // is the name used to find the class on decoding.
    auto plist = foundation::PropertyListSerialization::propertyList(*archived.asData());
    ASSERT_TRUE(plist.ok());
    bool named = false;
    // The position of the class record is not assumed; one matching entry anywhere in the array is
    // enough.
    for (const Value& object : *plist.value()["$objects"].asArray())
        named |= object["$classname"] == Value("QuelmoDAL.QMDEListingPicture");
    EXPECT_TRUE(named);
}

TEST(ListingMedia, KindsAndFeaturesComeOnlyFromTheirExactRawValues) {
    EXPECT_EQ(quelmodal::attachmentTypeFromRawValue(6), Kind::virtualTour);
    EXPECT_EQ(quelmodal::attachmentTypeFromRawValue(0), Kind::image);
    EXPECT_EQ(quelmodal::attachmentTypeFromRawValue(7), std::nullopt);
    EXPECT_EQ(quelmodal::attachmentTypeFromRawValue(-1), std::nullopt);

    // Adding or removing a feature means changing this count, and the first and last checks below
    // if the ends of the list move.
    EXPECT_EQ(quelmodal::allListingFeatures().size(), 48u);
    // The round trip would fail if two features shared a raw string or if the lookup missed one.
    for (auto feature : quelmodal::allListingFeatures()) {
        EXPECT_EQ(quelmodal::listingFeatureFromRawValue(quelmodal::rawValue(feature)), feature);
    }
    EXPECT_EQ(quelmodal::rawValue(quelmodal::allListingFeatures().front()), "petsAllowed");
    EXPECT_EQ(quelmodal::rawValue(quelmodal::allListingFeatures().back()), "underRoof");
    EXPECT_EQ(quelmodal::listingFeatureFromRawValue("elevator"), QMDEListingFeature::elevator);
    // The raw value really is spelled "diswasher", and the usual spelling is rejected below.
    // Matching is exact, so altering the string would stop existing values from being recognized.
    EXPECT_EQ(quelmodal::listingFeatureFromRawValue("diswasher"), QMDEListingFeature::diswasher);
    // Covers a difference in case, a synonym, a different spelling and an empty string; none falls
    // back to a default feature.
    for (const char* other : {"Elevator", "lift", "dishwasher", ""}) {
        EXPECT_EQ(quelmodal::listingFeatureFromRawValue(other), std::nullopt) << other;
    }
    // A feature hashes as its raw string does, not as its enumerator number.
    EXPECT_EQ(std::hash<QMDEListingFeature>()(QMDEListingFeature::balcony), std::hash<std::string_view>()("balcony"));
}

}  // namespace
