/*
 * Converts between Value trees and XML or binary property lists, with libplist's node tree as the
 * step between. For reading, binary input first passes a check of its raw object graph, then
 * libplist builds the nodes and a recursive reader turns them into values; input not recognised as
 * binary goes to the XML parser. For writing, a recursive writer builds the nodes, which libplist
 * then serialises. Both directions share the nesting limit and the text rule, and both take a
 * detour through small binary lists where libplist's own interface would lose part of a date or
 * the sign of an integer.
 */
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/SerializationErrors.hpp"
#include "Platform/Foundation/Text.hpp"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/PropertyListInternal.hpp"

namespace foundation {

namespace {

// libplist 2.2 has one integer node and dates as seconds plus truncated
// microseconds. To keep values exact, dates and integers above INT64_MAX are
// made from (and read through) one-object binary property lists, whose date is
// a plain double and whose 16-byte integer marks an unsigned value.

constexpr std::uint8_t kDateMarker = 0x33;
// The low nibble is the power of two of the byte count: 4 stands for 16 bytes.
constexpr std::uint8_t kInt16Marker = 0x14;
// A UID node is read as a dictionary with this single key. Writing turns such a dictionary back
// into a UID node only when asked to.
constexpr std::string_view kUIDKey = "CF$UID";

// Freeing a node frees the tree below it, so a PlistPtr must hold a root and not a node that some
// container already owns.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

ErrorPtr plistReadError(const std::string& debug) { return serializationReadError(debug); }
ErrorPtr plistWriteError(const std::string& debug) { return serializationWriteError(debug); }

// A binary property list holding one object of `objectBytes`.
plist_t singleObjectFromBinary(const std::uint8_t* objectBytes, std::size_t count) {
    std::string blob = "bplist00";
    blob.append(reinterpret_cast<const char*>(objectBytes), count);
    // The one-byte offset table follows the object. A date gives 8 + 9 = 17 and a 16-byte integer
    // 8 + 17 = 25, so the position fits the single byte the trailer has for it below.
    const auto offsetTable = static_cast<std::uint8_t>(blob.size());
    blob.push_back(8);  // offset of object 0
    // The trailer's last three fields are eight-byte big-endian numbers, so setting bytes 15 and
    // 31 fills the lowest byte of the object count and of the table offset. The field between
    // them, the top object's index, stays 0.
    std::uint8_t trailer[32] = {};
    trailer[6] = 1;   // offset size
    trailer[7] = 1;   // object reference size
    trailer[15] = 1;  // object count
    trailer[31] = offsetTable;
    blob.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
    plist_t node = nullptr;
    // The node stays null when libplist does not accept the bytes, and callers pass that null on
    // as a failure.
    plist_from_bin(blob.data(), static_cast<std::uint32_t>(blob.size()), &node);
    return node;
}

// Stores the double's bit pattern, highest byte first, behind the date marker. No arithmetic
// touches the value, so it comes back bit for bit.
plist_t newExactDate(double seconds) {
    std::uint8_t object[9];
    object[0] = kDateMarker;
    std::uint64_t bits;
    std::memcpy(&bits, &seconds, sizeof bits);
    for (int i = 0; i < 8; ++i) object[1 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    return singleObjectFromBinary(object, sizeof object);
}

// Up to INT64_MAX a plain node will do. Above it the value goes into the low half of a 16-byte
// integer whose high half is zero: 2^63 puts 0x80 in object[9] and leaves the other value bytes 0.
// The reader recognises the width and so does not take the number for a negative one.
plist_t newUnsigned(std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return plist_new_uint(value);
    std::uint8_t object[17] = {};
    object[0] = kInt16Marker;
    for (int i = 0; i < 8; ++i) object[9 + i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
    return singleObjectFromBinary(object, sizeof object);
}

// The first object of the node written alone as a binary property list.
std::string binaryObjectOf(plist_t node) {
    plist_t copy = plist_copy(node);
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(copy, &bin, &length);
    plist_free(copy);
    std::string out;
    // Only the eight header bytes are cut off. The offset table and trailer still follow the
    // object, so callers must look at the front alone and not take the size for the object's
    // length.
    if (bin && length > 8) out.assign(bin + 8, length - 8);
    if (bin) plist_to_bin_free(bin);
    return out;
}

// The inverse of newExactDate for a single node. It gives none when the node is not written as a
// date, and the reader then falls back on libplist's microseconds.
std::optional<double> exactDate(plist_t node) {
    std::string object = binaryObjectOf(node);
    if (object.size() < 9 || static_cast<std::uint8_t>(object[0]) != kDateMarker) return std::nullopt;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<std::uint8_t>(object[1 + i]);
    double seconds;
    std::memcpy(&seconds, &bits, sizeof seconds);
    return seconds;
}

// The deepest nesting read or written; libplist and our converters recurse.
constexpr int kMaxDepth = 512;
// libplist expands every reference of a binary property list into a node of its
// own, with its own copy of the texts and data, so a small file naming one array
// or one long text many times becomes a huge tree. A document may hold this many
// nodes per byte (and at least kMinNodeBudget): without shared containers a node
// costs at least one byte of references. Its expanded texts, keys and data may
// hold this many bytes per byte of the file (and at least kMinPayloadBudget),
// which leaves room for a text repeated through one shared object.
constexpr std::uint64_t kNodesPerByte = 2;
// With two nodes per byte, this minimum of 8192 governs files of up to 4096 bytes.
constexpr std::uint64_t kMinNodeBudget = 1 << 13;
constexpr std::uint64_t kPayloadBytesPerByte = 16;
// With 16 bytes per byte of file, this minimum of 1 MiB governs files of up to 65536 bytes.
constexpr std::uint64_t kMinPayloadBudget = 1 << 20;
// The XML date form has four-digit years: 0001-01-01 to 9999-12-31, in seconds
// since 2001-01-01.
constexpr double kEarliestXMLDate = -63113904000.0;
// The last whole second of the range. The writer compares with this plus one, so a fraction such
// as 252423993599.5 still passes.
constexpr double kLatestXMLDate = 252423993599.0;

// Used for both reading and writing. The NUL test matters when writing because libplist takes
// strings and keys as C strings, which would end at the first NUL.
bool isPropertyListText(std::string_view s) {
    return s.find('\0') == std::string_view::npos && foundation::isValidUTF8(s);
}

// Checks the object graph of a binary property list before libplist expands it:
// every reference inside the file, no cycle, keys that are texts without NUL
// (libplist 2.2 aborts on a key holding U+0000), nesting within kMaxDepth and
// the expanded node count and payload bytes within their budgets. Reports the
// first fault.
class BinaryPropertyListCheck {
public:
    // Keeps the pointer without copying, so the bytes must outlive the check.
    BinaryPropertyListCheck(const std::uint8_t* bytes, std::size_t count) : bytes_(bytes), count_(count) {}

    std::optional<std::string> run() {
        // Header, one byte and trailer. From here on the trailer can be read without further range
        // checks.
        if (count_ < 8 + 1 + 32) return "Binary property list too short";
        const std::uint8_t* trailer = bytes_ + count_ - 32;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        const std::uint64_t objects = bigEndian(trailer + 8, 8);
        const std::uint64_t top = bigEndian(trailer + 16, 8);
        const std::uint64_t table = bigEndian(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return "Binary property list with a bad trailer";
        const std::uint64_t tableEnd = count_ - 32;
        // The table size is tested by division, since objects * offsetSize_ could overflow. With a
        // table at 90, its end at 100 and two-byte offsets, at most 5 objects pass. This also
        // bounds the visits_ allocation by the file's size.
        if (objects == 0 || top >= objects || table < 8 || table > tableEnd ||
            objects > (tableEnd - table) / offsetSize_)
            return "Binary property list with a bad offset table";
        table_ = table;
        objects_ = objects;
        budget_ = std::max<std::uint64_t>(kMinNodeBudget, kNodesPerByte * count_);
        payloadBudget_ = std::max<std::uint64_t>(kMinPayloadBudget, kPayloadBytesPerByte * count_);
        // One entry per object, sized once. The recursion holds references into this vector, so it
        // must not grow while visit runs.
        visits_.assign(objects, Visit{});
        if (!visit(top, 0)) return failure_;
        return std::nullopt;
    }

private:
    // What is known of one object. A leaf has height 1 and one node; a container counts itself and
    // every expanded copy below it. The numbers mean something only once the state is done.
    struct Visit {
        enum class State : std::uint8_t { unseen, inProgress, done } state = State::unseen;
        // Sixteen bits are enough: an object passes visit only if its depth plus height is at most
        // 513.
        std::uint16_t height = 0;
        std::uint64_t nodes = 0;
        std::uint64_t payload = 0;  // bytes of texts, keys and data, every copy counted
    };

    // The caller must have checked that n bytes are there. With n above 8 the highest bytes would
    // be shifted out, and the size checks in run and length rule that out.
    std::uint64_t bigEndian(const std::uint8_t* p, std::size_t n) const {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
        return v;
    }

    // Returns false so that a check can record its reason and leave in one statement. Callers hand
    // the false straight up, which keeps the first reason in place.
    bool fail(std::string why) {
        failure_ = std::move(why);
        return false;
    }

    // The index must be below objects_. A returned offset lies after the header and before the
    // offset table, so the marker byte there can be read at once.
    std::optional<std::uint64_t> offsetOf(std::uint64_t index) const {
        const std::uint64_t offset = bigEndian(bytes_ + table_ + index * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= table_) return std::nullopt;
        return offset;
    }

    // The element count of the object at `at` (its marker's low nibble or a following
    // integer); `at` moves past it.
    std::optional<std::uint64_t> length(std::uint64_t& at) const {
        const std::uint8_t info = bytes_[at] & 0x0F;
        ++at;
        // A nibble below 15 is the count itself. At 15 an integer object follows: 0x5F 0x10 0x14
        // is a text whose count takes 1 << 0 = 1 byte and is 20.
        if (info != 0x0F) return info;
        if (at >= table_ || (bytes_[at] & 0xF0) != 0x10) return std::nullopt;
        const std::size_t size = std::size_t{1} << (bytes_[at] & 0x0F);
        ++at;
        // Refuses counts wider than bigEndian can hold, and counts cut off by the offset table.
        // The subtraction cannot wrap, as `at` is at most table_ here.
        if (size > 8 || table_ - at < size) return std::nullopt;
        const std::uint64_t n = bigEndian(bytes_ + at, size);
        at += size;
        return n;
    }

    // Checks the number read, not the place it is read from: measure has already made sure that
    // the container's whole reference list lies before the offset table.
    std::optional<std::uint64_t> reference(std::uint64_t at) const {
        const std::uint64_t ref = bigEndian(bytes_ + at, refSize_);
        if (ref >= objects_) return std::nullopt;
        return ref;
    }

    bool isKeyText(std::uint64_t index) {
        auto offset = offsetOf(index);
        if (!offset) return false;
        const std::uint8_t type = bytes_[*offset] & 0xF0;
        // The type is tested before the state, because an array or a number measured earlier is
        // done as well and still must not serve as a key.
        if (type != 0x50 && type != 0x60) return false;
        // A text measured before was checked then; a key shared many times is checked once.
        Visit& v = visits_[index];
        if (v.state == Visit::State::done) return true;
        if (!isTextWithoutNul(*offset)) return false;
        // Recorded just as measure would record it, so the same text met later as a value is not
        // measured again.
        v = Visit{Visit::State::done, 1, 1, payloadOf(*offset).value_or(0)};
        return true;
    }

    // libplist cuts a text at its first NUL (and aborts on a key holding one).
    bool isTextWithoutNul(std::uint64_t at) const {
        const std::uint8_t type = bytes_[at] & 0xF0;
        auto n = length(at);
        const std::uint64_t unit = type == 0x60 ? 2 : 1;
        // Division keeps a huge count from overflowing when multiplied by the unit size.
        if (!n || *n > (table_ - at) / unit) return false;
        for (std::uint64_t i = 0; i < *n; ++i) {
            if (type == 0x50 && bytes_[at + i] == 0) return false;
            // A UTF-16 unit is NUL only when both of its bytes are zero: "A" is 00 41 and passes.
            if (type == 0x60 && bytes_[at + 2 * i] == 0 && bytes_[at + 2 * i + 1] == 0) return false;
        }
        return true;
    }

    // The bytes a text or data object's payload takes once read (UTF-16 counted as the
    // UTF-8 it may become); none when it runs past the objects.
    std::optional<std::uint64_t> payloadOf(std::uint64_t at) const {
        const std::uint8_t type = bytes_[at] & 0xF0;
        // Here `at` is this method's own copy, so length moves it past the marker while the
        // caller's position still points at the marker.
        auto n = length(at);
        const std::uint64_t unit = type == 0x60 ? 2 : 1;
        if (!n || *n > (table_ - at) / unit) return std::nullopt;
        // One UTF-16 unit becomes at most three UTF-8 bytes, and a surrogate pair takes four for
        // its two units, so three per unit is an upper bound.
        return type == 0x60 ? *n * 3 : *n;
    }

    // Asked after each child as well as for the finished object, so a container that expands too
    // far stops early, before its sums can grow anywhere near overflow.
    bool withinBudgets(std::uint64_t nodes, std::uint64_t payload) {
        if (nodes > budget_ || payload > payloadBudget_) return fail("Property list too large when expanded");
        return true;
    }

    // Measures an object on the first arrival and reuses the result on later ones, so the work
    // follows the references in the file and not the size of the expanded tree. If an array names
    // one three-item array twice, the inner one is measured once as 4 nodes and added twice, which
    // makes the outer one 1 + 4 + 4 = 9.
    bool visit(std::uint64_t index, int depth) {
        Visit& v = visits_[index];
        // An object still in progress is an ancestor on the current path, so this reference would
        // close a loop.
        if (v.state == Visit::State::inProgress) return fail("Binary property list with a cycle");
        if (v.state == Visit::State::unseen) {
            v.state = Visit::State::inProgress;
            if (!measure(index, depth)) return false;
            visits_[index].state = Visit::State::done;
        }
        const Visit& done = visits_[index];
        // Checked on every arrival, since an object measured near the top may be referred to again
        // from deeper down. A leaf of height 1 at depth 512 gives 513 and just passes, which
        // matches the depth the reader accepts.
        if (depth + done.height > kMaxDepth + 1) return fail("Property list nested too deeply");
        // Added for repeated references too, because libplist makes a copy for each of them.
        total_ += done.nodes;
        totalPayload_ += done.payload;
        return true;
    }

    // Fills in the node count and height of the object `index`, whose children are
    // visited once each; `depth` only bounds the recursion.
    bool measure(std::uint64_t index, int depth) {
        auto offset = offsetOf(index);
        if (!offset) return fail("Binary property list object outside the file");
        // The test in visit needs the height, which is known only after the children return. This
        // one stops the descent itself.
        if (depth > kMaxDepth) return fail("Property list nested too deeply");
        std::uint64_t at = *offset;
        const std::uint8_t type = bytes_[at] & 0xF0;
        std::uint64_t nodes = 1;
        std::uint64_t payload = 0;
        std::uint16_t height = 1;
        // Texts are checked before their payload is taken, so the message for a bad text differs
        // from the one for data that is cut short.
        if ((type == 0x50 || type == 0x60) && !isTextWithoutNul(at))
            return fail("Binary property list text that is cut short or holds NUL");
        if (type == 0x40 || type == 0x50 || type == 0x60) {
            auto bytes = payloadOf(at);
            if (!bytes) return fail("Binary property list data that is cut short");
            payload = *bytes;
        }
        // Arrays, sets and dictionaries: the kinds whose body is a list of references.
        if (type == 0xA0 || type == 0xC0 || type == 0xD0) {
            auto n = length(at);
            const std::uint64_t refs = type == 0xD0 ? 2 : 1;
            // A dictionary has two references per entry. Once this passes, every position computed
            // in the loop lies before the offset table.
            if (!n || *n > (table_ - at) / refSize_ / refs) return fail("Binary property list container too long");
            // The totals are running sums shared by the whole recursion. Remembering where they
            // stood lets the difference give this container's share.
            const std::uint64_t before = total_;
            const std::uint64_t payloadBefore = totalPayload_;
            for (std::uint64_t i = 0; i < *n; ++i) {
                // A dictionary stores all its key references first and then all its values. With
                // three entries and one-byte references, the first value's reference is at `at` +
                // 3.
                auto child = reference(at + (i + (type == 0xD0 ? *n : 0)) * refSize_);
                if (!child) return fail("Binary property list reference outside the file");
                if (type == 0xD0) {
                    auto key = reference(at + i * refSize_);
                    if (!key || !isKeyText(*key)) return fail("Binary property list key that is no text or holds NUL");
                    // A key expands into a node and a text of its own for each entry, so it is
                    // counted here although visit is not called for it.
                    ++total_;
                    totalPayload_ += visits_[*key].payload;
                }
                if (!visit(*child, depth + 1)) return false;
                if (!withinBudgets(total_ - before, totalPayload_ - payloadBefore)) return false;
                height = std::max<std::uint16_t>(height, static_cast<std::uint16_t>(visits_[*child].height + 1));
            }
            nodes += total_ - before;
            payload += totalPayload_ - payloadBefore;
            // Put back to where they stood, because visit adds this object's full count, itself
            // included, once measure returns. Without this the children would count twice.
            total_ = before;
            totalPayload_ = payloadBefore;
        }
        visits_[index].nodes = nodes;
        visits_[index].payload = payload;
        visits_[index].height = height;
        return withinBudgets(nodes, payload);
    }

    const std::uint8_t* bytes_;
    std::size_t count_;
    // The fields from here to payloadBudget_ are filled by run from the trailer and the file size,
    // and must be set before the first visit.
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t table_ = 0;
    std::uint64_t objects_ = 0;
    std::uint64_t budget_ = 0;
    std::uint64_t payloadBudget_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t totalPayload_ = 0;
    std::vector<Visit> visits_;
    std::string failure_;
};

// Turns a Value into a libplist tree that the caller then owns. A null result means failure, with
// the reason in `failure`, or with none there when libplist itself gave no node. `format` affects
// only the range of dates accepted.
struct Writer {
    bool uids = false;
    PropertyListFormat format = PropertyListFormat::binary;
    std::string failure;

    plist_t node(const Value& v, int depth) {
        // The root has depth 0, so 513 levels can be written, as many as can be read.
        if (depth > kMaxDepth) {
            failure = "Property list nested too deeply";
            return nullptr;
        }
        switch (v.kind()) {
            case Value::Kind::null:
                failure = "Property lists cannot hold null values";
                return nullptr;
            case Value::Kind::object:
                failure = "Property lists cannot hold objects";
                return nullptr;
            case Value::Kind::boolean:
                return plist_new_bool(*v.asBool() ? 1 : 0);
            case Value::Kind::integer:
                // A negative number goes in as its two's complement: -1 becomes 2^64 - 1 in an
                // ordinary integer node. The reader tells it from the unsigned value by the width
                // it is written with.
                return plist_new_uint(static_cast<std::uint64_t>(*v.asInt64()));
            case Value::Kind::unsignedInteger:
                return newUnsigned(*v.asUInt64());
            case Value::Kind::real:
                return plist_new_real(*v.asDouble());
            case Value::Kind::string: {
                const std::string& s = *v.asString();
                if (!isPropertyListText(s)) {
                    failure = "Property list strings must be UTF-8 without NUL characters";
                    return nullptr;
                }
                return plist_new_string(s.c_str());
            }
            case Value::Kind::data: {
                const Data& d = *v.asData();
                return plist_new_data(d.chars(), d.count());
            }
            case Value::Kind::date: {
                double t = v.asDate()->timeIntervalSinceReferenceDate;
                // Refused here because the reader refuses such dates too; one written out would
                // make the whole document unreadable.
                if (!std::isfinite(t)) {
                    failure = "Property list dates must be finite";
                    return nullptr;
                }
                if (format == PropertyListFormat::xml && (t < kEarliestXMLDate || t >= kLatestXMLDate + 1)) {
                    failure = "XML property list dates must lie in the years 1 to 9999";
                    return nullptr;
                }
                plist_t n = newExactDate(t);
                if (!n) failure = "Date could not be written";
                return n;
            }
            case Value::Kind::array: {
                plist_t array = plist_new_array();
                for (const Value& e : *v.asArray()) {
                    plist_t child = node(e, depth + 1);
                    if (!child) {
                        // The array owns the children appended so far, so freeing it releases the
                        // whole partial tree.
                        plist_free(array);
                        return nullptr;
                    }
                    plist_array_append_item(array, child);
                }
                return array;
            }
            case Value::Kind::dictionary: {
                const auto& dict = *v.asDictionary();
                // Only a dictionary with this one key and an integer that fits an unsigned value
                // becomes a UID. Otherwise control falls through and it is written as an ordinary
                // dictionary.
                if (uids && dict.size() == 1 && dict.begin()->key == kUIDKey && dict.begin()->value.isInteger()) {
                    if (auto u = dict.begin()->value.asUInt64()) return plist_new_uid(*u);
                }
                plist_t out = plist_new_dict();
                for (const auto& e : dict) {
                    if (!isPropertyListText(e.key)) {
                        failure = "Property list keys must be UTF-8 without NUL characters";
                        // As with arrays, freeing the dictionary also frees the entries already
                        // set in it.
                        plist_free(out);
                        return nullptr;
                    }
                    plist_t child = node(e.value, depth + 1);
                    if (!child) {
                        plist_free(out);
                        return nullptr;
                    }
                    plist_dict_set_item(out, e.key.c_str(), child);
                }
                return out;
            }
        }
        return nullptr;
    }
};

// Every date node under `root`.
std::vector<plist_t> dateNodesUnder(plist_t root) {
    // Walks with a stack of its own instead of recursing. The last child is taken first, so the
    // result is not in document order; callers must pair dates with nodes by position in this
    // list.
    std::vector<plist_t> dates;
    std::vector<std::pair<plist_t, int>> pending{{root, 0}};
    while (!pending.empty()) {
        auto [n, depth] = pending.back();
        pending.pop_back();
        // Nodes this deep are passed over, as the reader fails on them before it could ask for
        // their dates.
        if (depth > kMaxDepth) continue;
        switch (plist_get_node_type(n)) {
            case PLIST_DATE: dates.push_back(n); break;
            case PLIST_ARRAY: {
                plist_array_iter it = nullptr;
                plist_array_new_iter(n, &it);
                for (plist_t child = nullptr;;) {
                    // A null child marks the end of the array.
                    plist_array_next_item(n, it, &child);
                    if (!child) break;
                    pending.emplace_back(child, depth + 1);
                }
                std::free(it);
                break;
            }
            case PLIST_DICT: {
                plist_dict_iter it = nullptr;
                plist_dict_new_iter(n, &it);
                for (;;) {
                    char* key = nullptr;
                    plist_t child = nullptr;
                    plist_dict_next_item(n, it, &key, &child);
                    // The key is a copy made for the caller and has to be freed for each entry,
                    // though only the child is wanted here.
                    std::free(key);
                    if (!child) break;
                    pending.emplace_back(child, depth + 1);
                }
                std::free(it);
                break;
            }
            default: break;
        }
    }
    return dates;
}

// The dates of a binary property list whose top object is an array of `count` dates, as written;
// nothing when it is not one.
std::optional<std::vector<double>> datesOfBinaryArray(const char* bin, std::uint64_t length, std::size_t count) {
    constexpr std::uint64_t kTrailer = 32;
    if (!bin || length < 8 + kTrailer || std::memcmp(bin, "bplist00", 8) != 0) return std::nullopt;
    // Reads a big-endian number of 1 to 8 bytes and gives none when it would run past the end.
    // Comparing size with length - at avoids the overflow that at + size could have.
    auto number = [&](std::uint64_t at, std::uint64_t size) -> std::optional<std::uint64_t> {
        if (size == 0 || size > 8 || at > length || size > length - at) return std::nullopt;
        std::uint64_t v = 0;
        for (std::uint64_t i = 0; i < size; ++i) v = (v << 8) | static_cast<std::uint8_t>(bin[at + i]);
        return v;
    };
    const std::uint64_t trailer = length - kTrailer;
    const std::uint64_t offsetSize = static_cast<std::uint8_t>(bin[trailer + 6]);
    const std::uint64_t refSize = static_cast<std::uint8_t>(bin[trailer + 7]);
    const auto objects = number(trailer + 8, 8), top = number(trailer + 16, 8), table = number(trailer + 24, 8);
    // The zero test on offsetSize has to come before the division.
    if (!objects || !top || !table || *top >= *objects || *table >= length || offsetSize == 0 ||
        *objects > (length - *table) / offsetSize) {
        return std::nullopt;
    }
    // Accepts only offsets before the trailer, so the marker byte at a returned offset is within
    // the buffer.
    auto offsetOf = [&](std::uint64_t index) -> std::optional<std::uint64_t> {
        if (index >= *objects) return std::nullopt;
        auto at = number(*table + index * offsetSize, offsetSize);
        if (!at || *at >= trailer) return std::nullopt;
        return at;
    };
    const auto arrayAt = offsetOf(*top);
    if (!arrayAt || (static_cast<std::uint8_t>(bin[*arrayAt]) & 0xF0) != 0xA0) return std::nullopt;
    std::uint64_t items = static_cast<std::uint8_t>(bin[*arrayAt]) & 0x0F;
    std::uint64_t refs = *arrayAt + 1;
    if (items == 0x0F) {
        // The array's marker lies before the trailer, so the byte after it is still inside the
        // buffer.
        const auto marker = static_cast<std::uint8_t>(bin[refs]);
        // A low nibble above 3 would mean a count of more than 8 bytes.
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) return std::nullopt;
        const std::uint64_t size = std::uint64_t{1} << (marker & 0x0F);
        const auto n = number(refs + 1, size);
        if (!n) return std::nullopt;
        items = *n;
        // Skips the marker and the count. For 20 dates the array starts 0xAF 0x10 0x14, so the
        // references begin three bytes after the array's offset.
        refs += 1 + size;
    }
    // A different number of items would break the pairing of dates with nodes, so the whole result
    // is given up.
    if (items != count || refSize == 0 || refs > trailer || items > (trailer - refs) / refSize) return std::nullopt;
    std::vector<double> dates;
    dates.reserve(count);
    // Goes by reference and not by the order of objects in the file, so dates that share one
    // object still give one result each.
    for (std::uint64_t i = 0; i < items; ++i) {
        const auto ref = number(refs + i * refSize, refSize);
        const auto at = ref ? offsetOf(*ref) : std::nullopt;
        if (!at || static_cast<std::uint8_t>(bin[*at]) != kDateMarker) return std::nullopt;
        const auto bits = number(*at + 1, 8);
        if (!bits) return std::nullopt;
        double seconds;
        // number has already put the bytes together as a host integer, so its bits can be copied
        // straight into the double.
        std::memcpy(&seconds, &*bits, sizeof seconds);
        dates.push_back(seconds);
    }
    return dates;
}

// The exact seconds of each date node under `root`, written as one binary array: libplist hands
// out a date only to the microsecond, and writing each date alone sets up its writer's tables
// every time (tens of thousands of instructions a date, in documents that keep a date per entry).
std::unordered_map<plist_t, double> exactDatesUnder(plist_t root) {
    std::unordered_map<plist_t, double> exact;
    const auto nodes = dateNodesUnder(root);
    if (nodes.empty()) return exact;
    PlistPtr array(plist_new_array());
    // Copies are appended because the array takes ownership of its items, while the originals must
    // stay in the document's tree.
    for (plist_t n : nodes) plist_array_append_item(static_cast<plist_t>(array.get()), plist_copy(n));
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(static_cast<plist_t>(array.get()), &bin, &length);
    const auto dates = datesOfBinaryArray(bin, length, nodes.size());
    if (bin) plist_to_bin_free(bin);
    // An empty map is no error: exactDateOf then asks for each date alone.
    if (!dates) return exact;
    // Keyed by the original nodes, so the map is good only as long as the document's tree lives.
    for (std::size_t i = 0; i < nodes.size(); ++i) exact.emplace(nodes[i], (*dates)[i]);
    return exact;
}

// Turns a libplist tree into a Value. `root` must be set before the first call of value, and the
// tree stays the caller's. When value gives none, `failure` holds the reason.
struct PlistNodeReader {
    std::string failure;
    plist_t root = nullptr;  // the document's, whose dates are found together at the first one read
    // None until the first date is read. It is set even when the joint reading fails, so that
    // attempt is made once per document.
    std::optional<std::unordered_map<plist_t, double>> exactDates;

    std::optional<double> exactDateOf(plist_t n) {
        // Put off until a date turns up, so a document without dates does not pay for the walk.
        if (!exactDates) exactDates = exactDatesUnder(root);
        if (auto it = exactDates->find(n); it != exactDates->end()) return it->second;
        return exactDate(n);
    }

    std::optional<Value> value(plist_t n, int depth) {
        if (depth > kMaxDepth) {
            failure = "Property list nested too deeply";
            return std::nullopt;
        }
        switch (plist_get_node_type(n)) {
            case PLIST_BOOLEAN: {
                std::uint8_t b = 0;
                plist_get_bool_val(n, &b);
                return Value(b != 0);
            }
            case PLIST_UINT: {
                std::uint64_t u = 0;
                plist_get_uint_val(n, &u);
                // Numbers that fit are returned as signed integers, whichever kind they were
                // written from.
                if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return Value(static_cast<std::int64_t>(u));
                // Above INT64_MAX the same bits may be a negative number or a large unsigned one:
                // 2^64 - 1 could also be -1. Written out alone, the unsigned one takes the 16-byte
                // form, and all else is read as signed.
                std::string object = binaryObjectOf(n);
                if (!object.empty() && static_cast<std::uint8_t>(object[0]) == kInt16Marker) return Value(u);
                return Value(static_cast<std::int64_t>(u));
            }
            case PLIST_REAL: {
                double d = 0;
                plist_get_real_val(n, &d);
                return Value(d);
            }
            case PLIST_STRING:
            case PLIST_KEY: {
                std::uint64_t length = 0;
                const char* s = plist_get_string_ptr(n, &length);
                std::string text(s ? s : "", s ? length : 0);
                if (!isPropertyListText(text)) {
                    failure = "Property list string that is not UTF-8 or holds NUL";
                    return std::nullopt;
                }
                return Value(std::move(text));
            }
            case PLIST_DATA: {
                std::uint64_t length = 0;
                const char* d = plist_get_data_ptr(n, &length);
                return Value(Data(d, d ? length : 0));
            }
            case PLIST_DATE: {
                auto t = exactDateOf(n);
                // Last resort when neither the joint nor the single reading gave the date: whole
                // seconds plus microseconds, so 10 and 500000 give 10.5.
                if (!t) {
                    std::int32_t sec = 0, usec = 0;
                    plist_get_date_val(n, &sec, &usec);
                    t = sec + usec / 1e6;
                }
                // A date that cannot be written back would make every later save of its document fail.
                if (!std::isfinite(*t)) {
                    failure = "Property list date that is not finite";
                    return std::nullopt;
                }
                return Value(Date(*t));
            }
            case PLIST_UID: {
                std::uint64_t uid = 0;
                plist_get_uid_val(n, &uid);
                // Keeps the UID apart from a plain integer, so that encoding with UIDs can restore
                // the node.
                return Value(Value::Dictionary{{std::string(kUIDKey), Value(uid)}});
            }
            case PLIST_ARRAY: {
                Value::Array array;
                array.reserve(plist_array_get_size(n));
                // An iterator, since libplist finds an element by index by walking the list.
                plist_array_iter it = nullptr;
                plist_array_new_iter(n, &it);
                for (;;) {
                    plist_t child = nullptr;
                    plist_array_next_item(n, it, &child);
                    if (!child) break;
                    auto v = value(child, depth + 1);
                    if (!v) {
                        // The iterator is plain allocated memory with no owner object, so each way
                        // out of the loop has to free it.
                        std::free(it);
                        return std::nullopt;
                    }
                    array.push_back(std::move(*v));
                }
                std::free(it);
                return Value(std::move(array));
            }
            case PLIST_DICT: {
                Value::Dictionary dict;
                dict.reserve(plist_dict_get_size(n));
                // Later duplicates replace earlier ones in place, found through an index
                // rather than the dictionary's own linear search.
                std::unordered_map<std::string, std::size_t> positions;
                plist_dict_iter it = nullptr;
                plist_dict_new_iter(n, &it);
                for (;;) {
                    char* key = nullptr;
                    plist_t child = nullptr;
                    plist_dict_next_item(n, it, &key, &child);
                    if (!child) {
                        std::free(key);
                        break;
                    }
                    auto v = value(child, depth + 1);
                    // Copied before the buffer is freed, as the key is needed again below.
                    std::string k = key ? key : "";
                    std::free(key);
                    // Tested only when the value was read, so a reason set deeper down is not
                    // overwritten by this one.
                    if (v && !isPropertyListText(k)) {
                        failure = "Property list key that is not UTF-8";
                        v.reset();
                    }
                    if (!v) {
                        std::free(it);
                        return std::nullopt;
                    }
                    // dict.size() is the place the next append will take. For the keys a, b, a the
                    // index holds 0 and 1; the third finds 0 and replaces that value, and the size
                    // stays 2. The map has its own copy of the key, which leaves k free to be
                    // moved into the dictionary.
                    auto [at, added] = positions.try_emplace(k, dict.size());
                    if (added)
                        dict.appendUnchecked(std::move(k), std::move(*v));
                    else
                        (dict.begin() + static_cast<std::ptrdiff_t>(at->second))->value = std::move(*v);
                }
                std::free(it);
                return Value(std::move(dict));
            }
            default:
                failure = "Unsupported property list node";
                return std::nullopt;
        }
    }
};

// The common path for writing, with or without UIDs. Format problems are settled before any node
// is built, and `root` frees the tree on every return after that.
Result<Data> encodePropertyList(const Value& value, PropertyListFormat format, bool uids) {
    if (format == PropertyListFormat::openStep)
        return plistWriteError("Property list format kCFPropertyListOpenStepFormat not supported for writing");
    Writer writer;
    writer.uids = uids;
    writer.format = format;
    PlistPtr root(writer.node(value, 0));
    // The writer leaves `failure` empty when libplist made no node without a reason, hence the
    // general message.
    if (!root) return plistWriteError(writer.failure.empty() ? "Invalid property list" : writer.failure);
    char* out = nullptr;
    std::uint32_t length = 0;
    if (format == PropertyListFormat::xml) {
        plist_to_xml(static_cast<plist_t>(root.get()), &out, &length);
        if (!out) return plistWriteError("Property list could not be written as XML");
        Data data(out, length);
        plist_to_xml_free(out);
        return data;
    }
    plist_to_bin(static_cast<plist_t>(root.get()), &out, &length);
    if (!out) return plistWriteError("Property list could not be written as binary");
    Data data(out, length);
    plist_to_bin_free(out);
    return data;
}

}  // namespace

Result<Value> PropertyListSerialization::propertyList(const Data& data, PropertyListFormat* format) {
    if (data.isEmpty()) return plistReadError("Cannot parse a NULL or zero-length data");
    // libplist takes 32-bit lengths. Without this test the cast below would cut 2^32 + 10 bytes
    // down to 10.
    if (data.count() > std::numeric_limits<std::uint32_t>::max()) return plistReadError("Property list too large");
    const auto length = static_cast<std::uint32_t>(data.count());
    plist_t node = nullptr;
    const bool binary = plist_is_binary(data.chars(), length) != 0;
    if (binary) {
        // Has to come before plist_from_bin, which expands shared objects and can abort on a key
        // with NUL.
        if (auto fault = BinaryPropertyListCheck(data.bytes(), data.count()).run()) return plistReadError(*fault);
        plist_from_bin(data.chars(), length, &node);
    } else {
        plist_from_xml(data.chars(), length, &node);
    }
    if (!node) return plistReadError(binary ? "Corrupt binary property list" : "Malformed XML property list");
    // Owns the tree from here on. The reader holds bare pointers into it and is declared later, so
    // it is destroyed first.
    PlistPtr root(node);
    PlistNodeReader reader;
    reader.root = node;
    auto value = reader.value(node, 0);
    if (!value) return plistReadError(reader.failure);
    // Written only on success; after an error the caller's variable is unchanged.
    if (format) *format = binary ? PropertyListFormat::binary : PropertyListFormat::xml;
    return std::move(*value);
}

// Without UIDs: a dictionary that looks like one stays a dictionary.
Result<Data> PropertyListSerialization::data(const Value& value, PropertyListFormat format) {
    return encodePropertyList(value, format, false);
}

// Builds the full node tree and throws it away, so it applies the very rules of writing, at nearly
// the cost of a conversion. Only the final step to bytes is left out.
bool PropertyListSerialization::isValidPropertyList(const Value& value, PropertyListFormat format) {
    if (format == PropertyListFormat::openStep) return false;
    Writer writer;
    writer.format = format;
    PlistPtr root(writer.node(value, 0));
    return root != nullptr;
}

bool PropertyListSerialization::isValidString(std::string_view text) { return isPropertyListText(text); }

Result<Value> PropertyListSerialization::propertyListWithContentsOfFile(const std::string& path,
                                                                        PropertyListFormat* format) {
    auto data = Data::contentsOfFile(path);
    // A file that cannot be read gives the file's own error, not a parse error.
    if (!data) return data.error();
    return propertyList(data.value(), format);
}

Result<void> PropertyListSerialization::writePropertyList(const Value& value, const std::string& path,
                                                          PropertyListFormat format) {
    // Encoded in full before the path is touched, so a value that cannot be written leaves an
    // existing file as it was.
    auto data = PropertyListSerialization::data(value, format);
    if (!data) return data.error();
    return data.value().writeToFile(path, true);
}

namespace plist_internal {

// The same encoding as data, except that one-entry dictionaries under the UID key become UID
// nodes.
Result<Data> dataWithUIDs(const Value& value, PropertyListFormat format) {
    return encodePropertyList(value, format, true);
}

}  // namespace plist_internal

}  // namespace foundation
