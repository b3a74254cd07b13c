// The listing document read straight from the parsed JSON into its records,
// without the general decoder's containers: the format is fixed, and a page of
// listings is read on every search. The reader takes only what it knows the
// general decoder reads alike (values of their exact JSON kinds, each key once);
// on anything else it gives up and the general decoder reads the text, so
// results and errors stay as they are.

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include "Platform/Foundation/CharacterSet.hpp"
#include "Platform/Foundation/DateFormatter.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/ISO8601DateFormatter.hpp"
#include "Platform/Foundation/Text.hpp"
#include "QuelmoDAL/Classes/Entities/ListingsResponse.hpp"
#include "QuelmoDAL/Classes/Entities/SearchListingsQueryPayload.hpp"
#include "QuelmoDAL/Classes/Helpers/ListingDocumentURL.hpp"

namespace quelmodal {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// Integers the general decoder turns into doubles without rounding, as here.
constexpr std::int64_t kExactDoubleLimit = std::int64_t{1} << 53;

// The raw-value parser of an enum with raw-value coding traits.
template <class E, auto ToRaw, auto FromRaw>
std::optional<E> enumFromText(const foundation::RawValueCodingTraits<E, ToRaw, FromRaw>*, std::string_view text) {
    return FromRaw(text);
}

// The reader's state on its thread (below) is read for nearly every value: in the initial-exec
// model a read is one load rather than a call that looks the variable up.

// The URLs of one listing by their text: its languages list the same attachments and
// links again, and a URL read once is copied rather than escaped and parsed anew. The
// texts point into the parsed document, which outlives the listing's reading.
struct ListingURLs {
    struct Entry {
        std::string_view text;
        std::uint64_t tail;
        bool trimmed;
        std::optional<foundation::URL> url;
    };
    std::vector<Entry> entries;
    // The URLs of consecutive listings share blocks: one allocation for several of them,
    // and most are let go together, when the records of their page are replaced.
    foundation::URL::Batch batch;

    // The last eight bytes (fewer of a shorter text), as one word.
    static std::uint64_t tailOf(std::string_view text) {
        std::uint64_t word = 0;
        // A copy of a known size is one load; an address is rarely shorter.
        if (text.size() >= sizeof word) {
            std::memcpy(&word, text.data() + text.size() - sizeof word, sizeof word);
            return word;
        }
        for (std::size_t i = 0; i < text.size(); ++i) word |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
        return word;
    }

    const std::optional<foundation::URL>& of(std::string_view text, bool trimmed) {
        // A listing's URLs mostly differ near their end ("…/1.jpg", "…/2.jpg"): that is looked at
        // first, as one word, and the rest only of a text that ends alike.
        const std::uint64_t tail = tailOf(text);
        for (const auto& entry : entries) {
            if (entry.tail == tail && entry.text.size() == text.size() && entry.trimmed == trimmed &&
                (text.size() <= 8 || std::memcmp(entry.text.data(), text.data(), text.size() - 8) == 0)) {
                return entry.url;
            }
        }
        // A text that begins and ends with a visible ASCII character has nothing to trim.
        auto visible = [](char c) { return c > ' ' && c < 0x7F; };
        const bool bare = !trimmed || (!text.empty() && visible(text.front()) && visible(text.back()));
        auto url = bare ? listingDocumentURL(text, batch)
                        : listingDocumentURL(foundation::trimmingCharacters(text, foundation::CharacterSet::whitespaces()),
                                             batch);
        return entries.emplace_back(Entry{text, tail, trimmed, std::move(url)}).url;
    }
};
[[gnu::tls_model("initial-exec")]] thread_local ListingURLs* listingURLs = nullptr;

const std::optional<foundation::URL>& listingURL(std::string_view text, bool trimmed) {
    return listingURLs->of(text, trimmed);
}

// The days of "availableFrom" by their text, for one document: listings share days.
// Texts point into the parsed document.
struct DocumentDays {
    std::vector<std::pair<std::string_view, std::optional<foundation::Date>>> entries;

    std::optional<foundation::Date> of(std::string_view text) {
        for (const auto& [known, day] : entries) {
            if (known == text) return day;
        }
        auto day = QMDTListing::availableDay(text);
        entries.emplace_back(text, day);
        return day;
    }
};
[[gnu::tls_model("initial-exec")]] thread_local DocumentDays* documentDays = nullptr;

// What is given the hits of the document read on this thread, if anything.
[[gnu::tls_model("initial-exec")]] thread_local const ListingHitsObserver* hitsObserver = nullptr;

// Whether the hit read on this thread is handed over to be taken from: its localization
// then keeps its current item only, moved rather than copied.
[[gnu::tls_model("initial-exec")]] thread_local bool hitTaken = false;

// Whether the hit read on this thread is taken for the list's values alone: the texts no list
// record shows are then checked as they are read, not kept.
[[gnu::tls_model("initial-exec")]] thread_local bool listValuesOnly = false;

// Whether what is read now is only checked, not kept: the languages of a taken hit other
// than its current one. Texts and lists are then read as the kept ones are, but not stored.
[[gnu::tls_model("initial-exec")]] thread_local bool discarding = false;

// Characters as the general count gives them: in ASCII text each byte is one, but for
// a carriage return before a line feed.
std::size_t characterCountOf(std::string_view text) {
    std::size_t count = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) return foundation::characterCount(text);
        if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') --count;
    }
    return count;
}

bool read(const element& e, std::string& out) {
    std::string_view text;
    if (e.get_string().get(text)) return false;
    if (!discarding) out.assign(text);
    return true;
}
bool read(const element& e, bool& out) { return e.type() == element_type::BOOL && !e.get_bool().get(out); }
bool read(const element& e, std::int64_t& out) { return e.type() == element_type::INT64 && !e.get_int64().get(out); }
bool read(const element& e, double& out) {
    if (e.type() == element_type::DOUBLE) return !e.get_double().get(out);
    std::int64_t integer = 0;
    if (e.type() != element_type::INT64 || e.get_int64().get(integer)) return false;
    if (integer > kExactDoubleLimit || integer < -kExactDoubleLimit) return false;
    out = static_cast<double>(integer);
    return true;
}
template <class E>
requires std::is_enum_v<E>
bool read(const element& e, E& out) {
    std::string_view text;
    if (e.get_string().get(text)) return false;
    auto value = enumFromText(static_cast<const foundation::CodingTraits<E>*>(nullptr), text);
    if (!value) return false;
    out = *value;
    return true;
}

template <class T>
bool read(const element& e, std::vector<T>& out);
template <class T>
requires requires { T::codingFields(); }
bool read(const element& e, T& out);
bool read(const element& e, QMDTListing& out);
bool read(const element& e, QMDTContactForm& out);
bool read(const element& e, QMDTExternalIDs& out);
bool read(const element& e, QMDTMeta& out);
bool read(const element& e, QMDTLister& out);
bool read(const element& e, QMDTContacts& out);
bool read(const element& e, QMDTPrices& out);
bool read(const element& e, QMDTLocalization& out);
bool read(const element& e, QMDTLocalizationItem& out);
bool read(const element& e, ItemURL& out);
bool read(const element& e, ItemText& out);
bool read(const element& e, std::vector<QMDTItemAttachment>& out);
bool read(const element& e, std::vector<ListingsResponseItem>& out);

// A present member: null is none for an optional one and gives up for a required one.
// A value is read in place: what a reading that gave up leaves is dropped with its document.
template <class T>
bool readMember(const element& e, std::optional<T>& out) {
    if (e.is_null()) {
        out.reset();
        return true;
    }
    return read(e, out.emplace());
}
template <class T>
bool readMember(const element& e, T& out) {
    return !e.is_null() && read(e, out);
}

// A member no list record shows: of a hit taken for the list's values alone it is checked, not kept.
template <class T>
bool readUnshownMember(const element& e, T& out) {
    const bool outer = std::exchange(discarding, discarding || listValuesOnly);
    const bool read = readMember(e, out);
    discarding = outer;
    return read;
}

template <class T>
bool read(const element& e, std::vector<T>& out) {
    simdjson::dom::array array;
    if (e.get_array().get(array)) return false;
    out.clear();
    if (discarding) {
        for (element item : array) {
            T checked;
            if (!readMember(item, checked)) return false;
        }
        return true;
    }
    out.reserve(array.size());
    for (element item : array) {
        out.emplace_back();
        if (!readMember(item, out.back())) return false;
    }
    return true;
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The keys of an object matched against `keys` (at most 16), each read by `member(index, value)`.
// False on a repeated key (the general decoder takes the last one), on a failed read, or when a
// key that `required` marks is missing. Unknown keys are skipped, as the general decoder skips them.
template <std::size_t N, class Member>
bool readObject(const element& e, const std::array<std::string_view, N>& keys, std::uint32_t required,
                Member&& member) {
    static_assert(N <= 32);
    object fields;
    if (e.get_object().get(fields)) return false;
    std::uint32_t seen = 0;
    for (auto field : fields) {
        for (std::size_t i = 0; i < N; ++i) {
            if (keys[i] != field.key) continue;
            if (seen & (1u << i)) return false;
            seen |= 1u << i;
            if (!member(i, field.value)) return false;
            break;
        }
    }
    return (seen & required) == required;
}

// A type read by its field table: absent optional members stay none, absent required ones give up.
template <class T, std::size_t... I>
bool readFieldTable(const element& e, T& out, std::index_sequence<I...>) {
    constexpr std::size_t count = sizeof...(I);
    const auto& index = foundation::coding_detail::fieldKeyIndex<T>();
    if (!index.usable()) return false;
    object fields;
    if (e.get_object().get(fields)) return false;
    std::array<bool, count> seen{};
    using Reader = bool (*)(const element&, T&);
    static constexpr std::array<Reader, count> readers{[](const element& v, T& into) {
        return readMember(v, into.*(std::get<I>(foundation::coding_detail::fieldTableOf<T>).member));
    }...};
    for (auto field : fields) {
        const std::size_t at = index.find(field.key);
        if (at == count) continue;
        if (seen[at]) return false;
        seen[at] = true;
        if (!readers[at](field.value, out)) return false;
    }
    bool complete = true;
    ((complete =
          complete &&
          (seen[I] || IsOptional<std::remove_cvref_t<
                          decltype(out.*(std::get<I>(foundation::coding_detail::fieldTableOf<T>).member))>>::value)),
     ...);
    return complete;
}

template <class T>
requires requires { T::codingFields(); }
bool read(const element& e, T& out) {
    return readFieldTable(e, out, std::make_index_sequence<std::tuple_size_v<decltype(T::codingFields())>>());
}

bool read(const element& e, QMDTContactForm& out) {
    static constexpr std::array<std::string_view, 2> keys{"deliveryFormat", "size"};
    return readObject(e, keys, 0, [&](std::size_t i, const element& v) {
        if (v.is_null()) return true;
        return i == 0 ? read(v, out.deliveryFormat) : read(v, out.size);
    });
}

bool read(const element& e, QMDTExternalIDs& out) {
    static constexpr std::array<std::string_view, 2> keys{"propertyReferenceId", "displayPropertyReferenceId"};
    if (!readObject(e, keys, 0, [&](std::size_t i, const element& v) {
            return i == 0 ? readMember(v, out.propertyReferenceId) : readMember(v, out.displayPropertyReferenceID);
        })) {
        return false;
    }
    if (out.propertyReferenceId && !hasPropertyReferenceShape(*out.propertyReferenceId))
        out.propertyReferenceId.reset();
    return true;
}

bool readMetaDate(const element& v, foundation::Date& out) {
    // The reader takes a string: one per thread is filled for each date, its room kept.
    thread_local std::string text;
    std::string_view sent;
    if (v.is_null() || v.get_string().get(sent)) return false;
    text.assign(sent);
    auto date = QMDTMeta::iso8601withFractionalSeconds().date(text);
    if (!date) return false;
    out = *date;
    return true;
}

bool read(const element& e, QMDTMeta& out) {
    static constexpr std::array<std::string_view, 2> keys{"createdAt", "updatedAt"};
    return readObject(e, keys, 0b11, [&](std::size_t i, const element& v) {
        return readMetaDate(v, i == 0 ? out.createdAt : out.updatedAt);
    });
}

// A list record shows the inquiry person's name only, and nothing of the viewing person.
bool readListPerson(const element& e, QMDTPerson& out) {
    static constexpr std::array<std::string_view, 5> keys{"givenName", "familyName", "note", "phone", "mobile"};
    return readObject(e, keys, 0, [&](std::size_t i, const element& v) {
        switch (i) {
            case 0:
                return readMember(v, out.givenName);
            case 1:
                return readMember(v, out.familyName);
            case 2:
                return readUnshownMember(v, out.note);
            case 3:
                return readUnshownMember(v, out.phone);
            default:
                return readUnshownMember(v, out.mobile);
        }
    });
}

bool read(const element& e, QMDTContacts& out) {
    if (!listValuesOnly || discarding) return readFieldTable(e, out, std::make_index_sequence<2>());
    static constexpr std::array<std::string_view, 2> keys{"inquiry", "viewing"};
    return readObject(e, keys, 0, [&](std::size_t i, const element& v) {
        if (i == 1) return readUnshownMember(v, out.viewing);
        if (v.is_null()) {
            out.inquiry.reset();
            return true;
        }
        return readListPerson(v, out.inquiry.emplace());
    });
}

bool read(const element& e, QMDTLister& out) {
    static constexpr std::array<std::string_view, 7> keys{"address", "contacts", "legalName", "name",
                                                          "phone",   "mobile",   "logoUrl"};
    return readObject(e, keys, 0, [&](std::size_t i, const element& v) {
        switch (i) {
            case 0:
                return readUnshownMember(v, out.address);
            case 1:
                return readMember(v, out.contacts);
            case 2:
                return readUnshownMember(v, out.legalName);
            case 3:
                return readUnshownMember(v, out.name);
            case 4:
                return readMember(v, out.phone);
            case 5:
                return readUnshownMember(v, out.mobile);
            default: {
                if (v.is_null()) {
                    out.logoUrl.reset();
                    return true;
                }
                std::string_view logo;
                if (v.get_string().get(logo)) return false;
                // The lister's logo is mostly an attachment of the listing too.
                out.logoUrl = listingURLs ? listingURL(logo, false) : listingDocumentURL(logo);
                return true;
            }
        }
    });
}

// Each part is tolerant in the general decoder; here a part it would drop gives up instead.
bool read(const element& e, QMDTPrices& out) {
    static constexpr std::array<std::string_view, 3> keys{"currency", "rent", "buy"};
    std::optional<std::string> currency;
    if (!readObject(e, keys, 0, [&](std::size_t i, const element& v) {
            switch (i) {
                case 0:
                    return readMember(v, currency);
                case 1:
                    return readMember(v, out.rent);
                default:
                    return readMember(v, out.buy);
            }
        })) {
        return false;
    }
    if (currency && characterCountOf(*currency) == 3)
        out.currency = std::move(*currency);
    else
        out.currency = "CHF";
    return true;
}

bool read(const element& e, ItemURL& out) {
    static constexpr std::array<std::string_view, 3> keys{"value", "type", "title"};
    // A link's text that is no URL is none, so nothing fails on it: a link only checked needs
    // none made, and of a list record's links only the virtual tour is shown. Its type may
    // follow its text.
    std::optional<std::string_view> text;
    if (!readObject(e, keys, 0b010, [&](std::size_t i, const element& v) {
            switch (i) {
                case 0: {
                    if (v.is_null()) return true;
                    return !v.get_string().get(text.emplace());
                }
                case 1:
                    return readMember(v, out.type);
                default:
                    return readMember(v, out.title);
            }
        })) {
        return false;
    }
    if (text && !discarding && (!listValuesOnly || out.type == ItemURL::URLType::virtualTour))
        out.value = listingURL(*text, true);
    return true;
}

// An attachment has no empty state (its URL is required), so it is built once read, and
// appended to `into`; with none it is only checked.
bool readAttachment(const element& e, std::vector<QMDTItemAttachment>* into) {
    static constexpr std::array<std::string_view, 4> keys{"title", "url", "description", "type"};
    std::optional<std::string> title, description;
    std::optional<foundation::URL> url;
    auto type = QMDTItemAttachment::AttachmentType::image;
    if (!readObject(e, keys, 0b1010, [&](std::size_t i, const element& v) {
            switch (i) {
                case 0:
                    return readMember(v, title);
                case 1: {
                    std::string_view text;
                    if (v.get_string().get(text)) return false;
                    // A language only checked mostly lists the kept one's attachments: its URLs
                    // are made once, for both.
                    url = listingURL(text, false);
                    return url.has_value();
                }
                case 2:
                    return readMember(v, description);
                default:
                    return readMember(v, type);
            }
        })) {
        return false;
    }
    if (into) into->push_back(QMDTItemAttachment{std::move(title), std::move(*url), std::move(description), type});
    return true;
}

bool read(const element& e, std::vector<QMDTItemAttachment>& out) {
    simdjson::dom::array array;
    if (e.get_array().get(array)) return false;
    out.clear();
    if (!discarding) out.reserve(array.size());
    for (element item : array) {
        if (!readAttachment(item, discarding ? nullptr : &out)) return false;
    }
    return true;
}

// A list record shows a text's title only.
bool read(const element& e, ItemText& out) {
    if (!listValuesOnly) return readFieldTable(e, out, std::make_index_sequence<3>());
    static constexpr std::array<std::string_view, 3> keys{"title", "situation", "description"};
    return readObject(e, keys, 0, [&](std::size_t i, const element& v) {
        switch (i) {
            case 0:
                return readMember(v, out.title);
            case 1:
                return readUnshownMember(v, out.situation);
            default:
                return readUnshownMember(v, out.description);
        }
    });
}

bool read(const element& e, QMDTLocalizationItem& out) {
    static constexpr std::array<std::string_view, 3> keys{"urls", "text", "attachments"};
    return readObject(e, keys, 0, [&](std::size_t i, const element& v) {
        switch (i) {
            case 0:
                return readMember(v, out.urls);
            case 1:
                return readMember(v, out.text);
            default:
                return readMember(v, out.attachments);
        }
    });
}

bool read(const element& e, QMDTLocalization& out) {
    static constexpr std::array<std::string_view, 5> keys{"primary", "de", "en", "fr", "it"};
    std::array<std::optional<QMDTLocalizationItem>*, 4> items{&out.de, &out.en, &out.fr, &out.it};
    // A taken hit keeps its current language only: the primary one is looked up first, and
    // the others are only checked. Any doubt about it reads them all, as for a kept document.
    std::optional<std::size_t> kept;
    if (hitTaken) {
        object fields;
        element primary;
        QMDTLocalization::QMDTPrimaryLocalization language{};
        if (!e.get_object().get(fields) && !fields["primary"].get(primary) && read(primary, language))
            kept = static_cast<std::size_t>(language);
    }
    if (!readObject(e, keys, 0b1, [&](std::size_t i, const element& v) {
            if (i == 0) return readMember(v, out.primary);
            const bool outer = std::exchange(discarding, discarding || (kept && *kept != i - 1));
            const bool read = readMember(v, *items[i - 1]);
            discarding = outer;
            return read;
        })) {
        return false;
    }
    auto& current = *items[static_cast<std::size_t>(out.primary)];
    if (!current) return false;
    if (!hitTaken) {
        out.currentLocalizationItem = *current;
        return true;
    }
    out.currentLocalizationItem = std::move(*current);
    for (auto* item : items) item->reset();
    return true;
}

bool read(const element& e, QMDTListing& out) {
    // One table per thread, emptied after each listing: its room is kept for the next.
    thread_local ListingURLs urls;
    listingURLs = &urls;
    struct Release {
        ~Release() {
            urls.entries.clear();
            listingURLs = nullptr;
        }
    } release;
    static constexpr std::array<std::string_view, 16> keys{
        "address",     "id",      "availableFrom", "categories", "characteristics",
        "contactForm", "deleted", "externalIds",   "meta",       "lister",
        "offerType",   "prices",  "updatedAt",     "version",    "localization"};
    // Required: address, id, categories, offerType, prices, localization.
    constexpr std::uint32_t required = (1u << 0) | (1u << 1) | (1u << 3) | (1u << 10) | (1u << 11) | (1u << 14);
    return readObject(e, keys, required, [&](std::size_t i, const element& v) {
        switch (i) {
            case 0:
                return readMember(v, out.address);
            case 1:
                return readMember(v, out.advId);
            case 2: {
                if (v.is_null()) return true;
                std::string_view text;
                if (v.get_string().get(text)) return false;
                if (!text.empty()) out.availableFrom = documentDays->of(text);
                return true;
            }
            case 3:
                return readMember(v, out.categories);
            case 4:
                return readMember(v, out.characteristics);
            case 5:
                // Tolerant in the general decoder: a form it drops gives up here.
                return readMember(v, out.contactForm);
            case 6:
                return readMember(v, out.deleted);
            case 7:
                return readMember(v, out.externalIDs);
            case 8:
                return readMember(v, out.meta);
            case 9:
                return readMember(v, out.lister);
            case 10:
                return readMember(v, out.offerType);
            case 11:
                return readMember(v, out.prices);
            case 12:
                return readMember(v, out.updatedAt);
            case 13:
                return readMember(v, out.version);
            default:
                return readMember(v, out.localization);
        }
    });
}

// The hits' ids, given to the observer when each hit is an object with a text "id".
void announceIdentifiers(simdjson::dom::array array, const ListingHitsObserver& observer) {
    std::vector<std::string_view> ids;
    ids.reserve(array.size());
    for (element item : array) {
        simdjson::dom::object fields;
        std::string_view id;
        if (item.get_object().get(fields) || fields["id"].get_string().get(id)) return;
        ids.push_back(id);
    }
    observer.identifiers(ids);
}

// The hits given to an observer that takes them, read on up to four threads at once (the
// processors allowing); each thread takes the next hit not yet taken. More threads rarely
// take any: a helper thread starts a few hundred microseconds late on a busy machine,
// and a page is read in about a millisecond. The parsed document is only read, and
// each thread keeps its own days.
constexpr std::size_t kHitReadingThreads = 4;

// A hit read for an observer that takes hits, given to it to take from when it does.
void handOver(const ListingHitsObserver& observer, std::size_t index, ListingsResponseItem& hit) {
    if (observer.takeHit)
        observer.takeHit(index, std::move(hit));
    else if (observer.hit)
        observer.hit(index, hit);
}

bool readHitsConcurrently(simdjson::dom::array array, const ListingHitsObserver& observer) {
    std::vector<element> hits;
    hits.reserve(array.size());
    for (element item : array) hits.push_back(item);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    foundation::DispatchQueue::concurrentPerform(std::min(hits.size(), kHitReadingThreads), [&](std::size_t) {
        DocumentDays days;
        DocumentDays* const outer = std::exchange(documentDays, &days);
        const bool outerTaken = std::exchange(hitTaken, static_cast<bool>(observer.takeHit));
        const bool outerListOnly = std::exchange(listValuesOnly, observer.takeHit && observer.listValuesOnly);
        for (std::size_t i; !failed.load(std::memory_order_relaxed) &&
                            (i = next.fetch_add(1, std::memory_order_relaxed)) < hits.size();) {
            ListingsResponseItem hit;
            if (!readMember(hits[i], hit)) {
                failed.store(true, std::memory_order_relaxed);
                break;
            }
            handOver(observer, i, hit);
        }
        listValuesOnly = outerListOnly;
        hitTaken = outerTaken;
        documentDays = outer;
    });
    return !failed.load();
}

// The hits of a document, each given to the document's observer as soon as it is read;
// kept in `out` unless the observer takes them.
bool read(const element& e, std::vector<ListingsResponseItem>& out) {
    simdjson::dom::array array;
    if (e.get_array().get(array)) return false;
    out.clear();
    const ListingHitsObserver* const observer = hitsObserver;
    if (observer && observer->start) observer->start(array.size());
    if (observer && observer->identifiers) announceIdentifiers(array, *observer);
    if (observer && observer->takesHits && observer->concurrentHits) return readHitsConcurrently(array, *observer);
    if (observer && observer->takesHits) {
        const bool outerTaken = std::exchange(hitTaken, static_cast<bool>(observer->takeHit));
        const bool outerListOnly =
            std::exchange(listValuesOnly, observer->takeHit && observer->listValuesOnly);
        struct Restore {
            bool taken;
            bool listOnly;
            ~Restore() {
                hitTaken = taken;
                listValuesOnly = listOnly;
            }
        } restore{outerTaken, outerListOnly};
        std::size_t index = 0;
        for (element item : array) {
            ListingsResponseItem hit;
            if (!readMember(item, hit)) return false;
            handOver(*observer, index, hit);
            ++index;
        }
        return true;
    }
    out.reserve(array.size());
    for (element item : array) {
        out.emplace_back();
        if (!readMember(item, out.back())) return false;
        if (observer && observer->hit) observer->hit(out.size() - 1, out.back());
    }
    return true;
}

// A document of listings (`Document`, read by its field table) straight from JSON text.
template <class Document>
std::optional<Document> readDocument(const foundation::Data& data, const ListingHitsObserver* observer = nullptr) {
    // One parser per thread, its buffers kept for the next page.
    thread_local simdjson::dom::parser parser;
    thread_local bool busy = false;
    if (busy) return std::nullopt;
    busy = true;
    struct Release {
        ~Release() { busy = false; }
    } release;
    element root;
    const bool padded = data.readablePadding() >= simdjson::SIMDJSON_PADDING;
    if (parser.parse(reinterpret_cast<const std::uint8_t*>(data.chars()), data.count(), !padded).get(root)) {
        return std::nullopt;
    }
    DocumentDays days;
    documentDays = &days;
    hitsObserver = observer;
    struct Forget {
        ~Forget() {
            documentDays = nullptr;
            hitsObserver = nullptr;
        }
    } forget;
    Document document;
    if (!read(root, document)) return std::nullopt;
    return document;
}

}  // namespace

std::optional<ListingsResponse> ListingsResponse::decodeJSONDirectly(const foundation::Data& data) {
    return readDocument<ListingsResponse>(data);
}

std::optional<SearchApiResponse> SearchApiResponse::decodeJSONDirectly(const foundation::Data& data) {
    return readDocument<SearchApiResponse>(data);
}

std::optional<SearchApiResponse> SearchApiResponse::decodeJSONDirectly(const foundation::Data& data,
                                                                       const ListingHitsObserver& observer) {
    return readDocument<SearchApiResponse>(data, &observer);
}

}  // namespace quelmodal
