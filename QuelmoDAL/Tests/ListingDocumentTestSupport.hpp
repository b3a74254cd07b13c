/*
 * Builds listing documents as JSON values and runs them through the decoder, so a test can change
 * one value and see what becomes of it. A listing goes through entryOf and documentOf into a whole
 * document, which is written out as text and then decoded. Failures come back in a Result, and
 * failurePath and failureKind turn its error into something a test can compare.
 */
#pragma once
// A sound listing document to change one value at a time, and decoding helpers.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "Platform/Foundation/JSONDecoder.hpp"
#include "QuelmoDAL/Classes/Entities/ListingsResponse.hpp"

namespace listingdocumenttest {

using json = nlohmann::ordered_json;

/// One listing with every required field and a few optional ones.
inline json soundListing(const std::string& id = "3000000001") {
    // The id is spliced between two raw strings without escaping, so a quote in it would break the
    // JSON. The date in meta.updatedAt and the millisecond count in updatedAt name the same
    // instant.
    return json::parse(R"({
        "id": ")" + id +
                       R"(",
        "address": {"country": "XM", "locality": "Lindmatt", "postalCode": "1003", "street": "Seestrasse 4",
                    "geoCoordinates": {"latitude": 44.8, "longitude": -29.1}},
        "availableFrom": "2024-12-30",
        "categories": ["APARTMENT", "ATTIC_FLAT"],
        "characteristics": {"numberOfRooms": 3.5, "hasBalcony": true},
        "contactForm": {"deliveryFormat": "NORMAL", "size": "WITH_ADDRESS"},
        "deleted": false,
        "externalIds": {"propertyReferenceId": "agency-12#a#b#c", "displayPropertyReferenceId": "A-12"},
        "meta": {"createdAt": "2024-11-01T08:15:30.250Z", "updatedAt": "2024-12-10T17:45:10.125+01:00"},
        "lister": {"name": "Immo Seerain", "logoUrl": "http://localhost/logos/7.png"},
        "offerType": "RENT",
        "prices": {"currency": "CHF", "rent": {"gross": 2450, "interval": "MONTH", "area": "ALL"}},
        "updatedAt": 1733849110125,
        "version": 7,
        "localization": {
            "primary": "de",
            "de": {"text": {"title": "Helle Wohnung"},
                   "attachments": [{"type": "IMAGE", "url": "http://localhost/image/upload/listing/1/1.jpg"}]},
            "fr": {"text": {"title": "Appartement lumineux"}}
        }
    })");
}

inline json entryOf(const json& listing, const std::string& tier = "STANDARD") {
    json entry;
    // Falls back to a default when a test has erased the listing's id, so the entry keeps its own
    // id and the error comes from the listing.
    entry["id"] = listing.value("id", std::string("3000000001"));
    entry["listingType"] = {{"type", tier}};
    entry["listing"] = listing;
    entry["remoteViewing"] = false;
    return entry;
}

inline json documentOf(std::initializer_list<json> entries) {
    json document;
    // Made an array first, so that an empty list of entries gives [] and not null.
    document["listings"] = json::array();
    for (const auto& e : entries) document["listings"].push_back(e);
    return document;
}

template <class T>
foundation::Result<T> decodeJSON(const std::string& text) {
    return foundation::JSONDecoder().decode<T>(text);
}
// A bare string literal converts equally well to std::string and to json, which makes the call
// ambiguous, so callers wrap JSON text in std::string.
template <class T>
foundation::Result<T> decodeJSON(const json& value) {
    return decodeJSON<T>(value.dump());
}

inline foundation::Result<quelmodal::ListingsResponse> decodeDocument(const json& document) {
    return decodeJSON<quelmodal::ListingsResponse>(document);
}

/// The listing of a one-entry document, or the document's error.
inline foundation::Result<quelmodal::QMDTListing> decodeListing(const json& listing) {
    // The listing stands at index 0, so the path of an error inside it starts with
    // "$.listings[0].listing".
    auto document = decodeDocument(documentOf({entryOf(listing)}));
    if (!document) return document.error();
    return document.value().listings.at(0).listing;
}

/// The coding path of a decoding error ("$.listings[0].listing.prices"), or its description.
inline std::string failurePath(const foundation::ErrorPtr& error) {
    // The error must not be null, because one of another type is asked for its description.
    auto* decoding = dynamic_cast<const foundation::DecodingError*>(error.get());
    if (!decoding) return "not a decoding error: " + error->localizedDescription();
    return foundation::describeCodingPath(decoding->codingPath());
}

// Gives nullopt for an error of another type, which compares unequal to every kind.
inline std::optional<foundation::DecodingError::Kind> failureKind(const foundation::ErrorPtr& error) {
    auto* decoding = dynamic_cast<const foundation::DecodingError*>(error.get());
    if (!decoding) return std::nullopt;
    return decoding->kind();
}

}  // namespace listingdocumenttest
