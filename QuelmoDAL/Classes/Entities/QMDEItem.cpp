/*
 * Reads and writes a listing's stored values through typed views. Lists go through shared helpers
 * that drop elements of another type; enumerations are matched against their stored text or number
 * and fall back to a default. A write of the contact type or the watchlist flag comes back through
 * didChangeValueForKey, which derives further flags and dates and writes them through the same
 * setters, so it is re-entered while it runs.
 */
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

#include <algorithm>

#include "Platform/CoreLocation/CLLocationCoding.hpp"
#include "Platform/Foundation/Text.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Helpers/LocalizedStrings.hpp"
#include "QuelmoDAL/Classes/Helpers/RuntimeClasses.hpp"

namespace quelmodal {

using foundation::Value;

namespace {

// None when the value is no array, which keeps an absent list apart from an empty one. Elements
// that do not convert to T are skipped, so three stored elements with one of another class give
// two pointers. No pointer in the result is null; firstOfKind depends on that.
template <class T>
std::optional<std::vector<std::shared_ptr<const T>>> objectList(const Value& value) {
    const Value::Array* list = value.asArray();
    if (!list) return std::nullopt;
    std::vector<std::shared_ptr<const T>> objects;
    objects.reserve(list->size());
    for (const auto& element : *list) {
        if (auto object = element.objectAs<const T>()) objects.push_back(std::move(object));
    }
    return objects;
}

// The objects move into the list: each reference changes hands without being counted up and down.
template <class T>
Value objectListValue(std::optional<std::vector<std::shared_ptr<const T>>> objects) {
    // No list becomes the empty Value while an empty list becomes an empty array, the two cases
    // objectList tells apart again.
    if (!objects) return Value();
    Value::Array list;
    list.reserve(objects->size());
    for (auto& object : *objects) {
        if (object) list.push_back(Value::object(std::move(object)));
    }
    return Value(std::move(list));
}

bool isASCIIText(std::string_view text) {
    // The cast matters where char is signed: the byte 0xC3 would be -61 there and pass as below
    // 0x80.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLowercasedChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The ASCII path gives std::equal both ends of both texts, so a difference in length is a mismatch
// and neither is read past its end: "rent" matches "RENT", "rents" does not.
bool equalsIgnoringCase(const std::string& text, std::string_view other) {
    // Stored types and offer types are ASCII words: they compare without Unicode case folding,
    // which a list row would otherwise pay for several times over.
    if (isASCIIText(text) && isASCIIText(other))
        return std::equal(text.begin(), text.end(), other.begin(), other.end(),
                          [](char a, char b) { return asciiLowercasedChar(a) == asciiLowercasedChar(b); });
    return foundation::compare(text, other, foundation::CompareOptions::caseInsensitive) ==
           foundation::ComparisonResult::orderedSame;
}

}  // namespace

std::string_view rawValue(ListingOfferType type) { return type == ListingOfferType::rent ? "RENT" : "BUY"; }

std::string_view rawValue(QMDETopListingType type) {
    switch (type) {
        case QMDETopListingType::standard:
            return "STANDARD";
        case QMDETopListingType::basic:
            return "BASIC";
        case QMDETopListingType::top:
            return "TOP";
        case QMDETopListingType::premium:
            return "PREMIUM";
    }
    // Reached when the enum holds a number outside its four enumerators, as a cast can produce.
    return "STANDARD";
}

coredata::NSFetchRequest QMDEItem::fetchRequest() { return coredata::NSFetchRequest(std::string(entityName)); }

foundation::Date QMDEItem::timestamp() const {
    return attributes::date(*this, "timestamp").value_or(foundation::Date());
}

std::optional<std::vector<std::string>> QMDEItem::featuresLabel() const {
    Value value = valueForKey("featuresLabel");
    const Value::Array* list = value.asArray();
    if (!list) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(list->size());
    for (const auto& element : *list) {
        if (const std::string* text = element.asString()) texts.push_back(*text);
    }
    return texts;
}

void QMDEItem::setFeaturesLabel(const std::optional<std::vector<std::string>>& value) {
    if (!value) {
        setValueForKey(Value(), "featuresLabel");
        return;
    }
    // An empty vector is stored as an empty array, not as the null written above, so featuresLabel
    // gives an empty list for one and none for the other.
    Value::Array list(value->begin(), value->end());
    setValueForKey(Value(std::move(list)), "featuresLabel");
}

std::optional<std::vector<std::shared_ptr<const QMDEAttachment>>> QMDEItem::attachmentsArray() const {
    return objectList<QMDEAttachment>(valueForKey("attachmentsArray"));
}

void QMDEItem::setAttachmentsArray(std::optional<std::vector<std::shared_ptr<const QMDEAttachment>>> value) {
    setValueForKey(objectListValue(std::move(value)), "attachmentsArray");
}

std::optional<std::vector<std::shared_ptr<const QMDEListingPicture>>> QMDEItem::imagesArray() const {
    return objectList<QMDEListingPicture>(valueForKey("imagesArray"));
}

void QMDEItem::setImagesArray(std::optional<std::vector<std::shared_ptr<const QMDEListingPicture>>> value) {
    setValueForKey(objectListValue(std::move(value)), "imagesArray");
}

std::shared_ptr<const corelocation::CLLocation> QMDEItem::geoCLLocation() const {
    return valueForKey("geoCLLocation").objectAs<const corelocation::CLLocation>();
}

void QMDEItem::setGeoCLLocation(const std::shared_ptr<const corelocation::CLLocation>& value) {
    setValueForKey(value ? Value::object(value) : Value(), "geoCLLocation");
}

std::vector<std::shared_ptr<QMDESNSSubscription>> QMDEItem::subscription() const {
    std::vector<std::shared_ptr<QMDESNSSubscription>> subscriptions;
    for (const auto& object : objectsForKey("subscription")) {
        auto typed = std::dynamic_pointer_cast<QMDESNSSubscription>(object);
        // One object of another class empties the whole result, whereas objectList would just skip
        // it.
        if (!typed) return {};
        subscriptions.push_back(std::move(typed));
    }
    return subscriptions;
}

ListingOfferType QMDEItem::offerType() const {
    auto stored = offerTypeValue();
    if (stored && equalsIgnoringCase(*stored, rawValue(ListingOfferType::rent))) return ListingOfferType::rent;
    return ListingOfferType::buy;
}

void QMDEItem::setOfferType(ListingOfferType type) { setOfferTypeValue(std::string(rawValue(type))); }

ListingContactedType QMDEItem::contactedType() const {
    // The unsigned cast folds two range checks into one: -1 becomes 18446744073709551615 and fails
    // raw < 3 just as 3 does, so both read as none.
    const auto raw = static_cast<std::uint64_t>(contactedTypeRaw());
    if (raw < 3) return static_cast<ListingContactedType>(raw);
    return ListingContactedType::none;
}

void QMDEItem::setContactedType(ListingContactedType type) { setContactedTypeRaw(static_cast<std::int64_t>(type)); }

std::vector<QMDEListingFeature> QMDEItem::features() const {
    std::vector<QMDEListingFeature> features;
    for (const auto& text : featuresLabel().value_or(std::vector<std::string>{})) {
        // Unknown texts are skipped here but stay stored; passing the result to setFeatures would
        // drop them, since that replaces the whole list.
        if (auto feature = listingFeatureFromRawValue(text)) features.push_back(*feature);
    }
    return features;
}

void QMDEItem::setFeatures(const std::vector<QMDEListingFeature>& features) {
    std::vector<std::string> texts;
    texts.reserve(features.size());
    for (auto feature : features) texts.emplace_back(rawValue(feature));
    setFeaturesLabel(texts);
}

namespace {

std::shared_ptr<const QMDEAttachment> firstOfKind(const std::vector<std::shared_ptr<const QMDEAttachment>>& list,
                                                  QMDEAttachment::AttachmentType type) {
    for (const auto& attachment : list) {
        if (attachment->type() == type) return attachment;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<const QMDEAttachment> QMDEItem::movieAttachment() const {
    return firstOfKind(attachments(), QMDEAttachment::AttachmentType::movie);
}

std::shared_ptr<const QMDEAttachment> QMDEItem::documentAttachment() const {
    return firstOfKind(attachments(), QMDEAttachment::AttachmentType::document);
}

bool QMDEItem::isOffline() const { return removedAt().has_value(); }

std::vector<std::shared_ptr<const QMDEAttachment>> QMDEItem::attachments() const {
    return attachmentsArray().value_or(std::vector<std::shared_ptr<const QMDEAttachment>>{});
}

void QMDEItem::setAttachments(const std::vector<std::shared_ptr<const QMDEAttachment>>& attachments) {
    setAttachmentsArray(attachments);
}

std::optional<foundation::URL> QMDEItem::virtualTourUrl() const {
    auto tour = firstOfKind(attachments(), QMDEAttachment::AttachmentType::virtualTour);
    if (!tour) return std::nullopt;
    // Copied out, so the URL outlives the attachment list built for this call.
    return tour->url();
}

std::vector<std::shared_ptr<QMDESNSSubscription>> QMDEItem::subscriptions() const { return subscription(); }

void QMDEItem::setSubscriptions(const std::vector<std::shared_ptr<QMDESNSSubscription>>& subscriptions) {
    // The set stands for the stored relationship, so emptying and refilling it is the write
    // itself. A subscription given twice is linked once. Without a set the links stay as they are.
    auto set = mutableSetValueForKey("subscription");
    if (!set) return;
    set->removeAllObjects();
    for (const auto& subscription : subscriptions) set->addObject(subscription);
}

std::vector<std::shared_ptr<const QMDEListingPicture>> QMDEItem::images() const {
    return imagesArray().value_or(std::vector<std::shared_ptr<const QMDEListingPicture>>{});
}

void QMDEItem::setImages(const std::vector<std::shared_ptr<const QMDEListingPicture>>& images) {
    setImagesArray(images);
}

QMDEContactFormType QMDEItem::contactFormType() const {
    auto stored = interestedFormType();
    if (!stored) return QMDEContactFormType::flowFact;
    const auto raw = static_cast<std::uint64_t>(*stored);
    if (raw < 5) return static_cast<QMDEContactFormType>(raw);
    return QMDEContactFormType::flowFact;
}

void QMDEItem::setContactFormType(QMDEContactFormType type) { setInterestedFormType(static_cast<std::int64_t>(type)); }

QMDETopListingType QMDEItem::topListingType() const {
    const std::string stored = listingType().value_or("");
    // STANDARD is not tried because the fallback after the loop gives the same answer. A stored
    // "premium" fails against TOP, then matches PREMIUM.
    for (auto type : {QMDETopListingType::top, QMDETopListingType::premium, QMDETopListingType::basic}) {
        if (equalsIgnoringCase(stored, rawValue(type))) return type;
    }
    return QMDETopListingType::standard;
}

void QMDEItem::setTopListingType(QMDETopListingType type) { setListingType(std::string(rawValue(type))); }

std::string QMDEItem::contactedSectionName() const {
    // Follows the stored isContacted flag, not contactedType, so it depends on the bookkeeping
    // having run for the last contact write.
    return localizedString(isContacted() ? "watchlist.sectionHeader.contacted"
                                         : "watchlist.sectionHeader.notContacted");
}

void QMDEItem::didChangeValueForKey(const std::string& key) {
    NSManagedObject::didChangeValueForKey(key);
    // Compared as views, which test the length first: every write of a record comes here.
    const std::string_view changed = key;
    if (changed == "contactedTypeRaw") {
        const bool contacted = contactedType() != ListingContactedType::none;
        // Contacting a listing puts it on the watchlist. One already there is left alone, so its
        // favouritedDate stays and writing none does not take it off. Setting the flag re-enters
        // this method under "isFavourited", which stamps the date.
        if (!isFavourited()) setIsFavourited(contacted);
        setIsContacted(contacted);
        // Must come before contactedTime is written. With no earlier time the first contact gives
        // false; the date it leaves makes the second give true. Swapped, the flag would be true
        // from the first contact on.
        setIsContactedMultipleTimes(contactedTime().has_value());
        setContactedTime(foundation::Date::now());
    } else if (changed == "isFavourited") {
        if (!isFavourited()) {
            setFavouritedDate(std::nullopt);
        } else if (!favouritedDate()) {
            // Reached when the flag is set and no date exists, so writing true again keeps the
            // first date. The key written here is not one this method handles, which ends the
            // re-entry.
            setFavouritedDate(foundation::Date::now());
        }
    }
}

CLLocationValueTransformer::CLLocationValueTransformer() { registerRuntimeClasses(); }

std::vector<foundation::ArchiveClass> CLLocationValueTransformer::allowedTopLevelClasses() const {
    // The location is stored as a bare object, not inside a list as attachments are, so no list
    // class is named.
    return {foundation::ArchiveClass::of<corelocation::CLLocation>()};
}

}  // namespace quelmodal
