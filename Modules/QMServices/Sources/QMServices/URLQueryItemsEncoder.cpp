/*
 * Flattens an encodable value into a list of URL query items by acting as the encoder that the
 * value writes itself to. Each encode call makes its own ItemsEncoder, and the containers handed
 * to the value write into that encoder's item list. A keyed field first appends an item with a
 * bare name, then a single-value container fills in the text of the last item, so the order of
 * these two steps matters. Encoding calls return no error, so the first failure is stored in the
 * encoder and checked once the value has finished.
 */
#include "Modules/QMServices/Sources/QMServices/URLQueryItemsEncoder.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "Modules/Groundwork/Sources/SimpleError.hpp"

namespace qmservices {

namespace {

// The platform's default number text: the shortest digits that read back as
// the same value, written as a plain decimal with a decimal point and zero for
// whole values ("100000.0"). Only magnitudes beyond the float's exact integers
// or below 1e-4 take the exponent form ("1e-05").
template <class F>
std::string numberText(F value) {
    constexpr F largestPlain = std::is_same_v<F, float> ? F(16777216) : F(9007199254740992.0);
    const F magnitude = std::fabs(value);
    // Zero needs its own test because it lies below 1e-4. NaN fails every comparison and infinity
    // fails the upper bound, so both take the overload without a format, which picks the shorter
    // notation: 1e16 becomes "1e+16".
    const bool plain = magnitude == 0 || (magnitude >= F(1e-4) && magnitude < largestPlain);
    // In the plain range the longest text is a sign, "0.000" and up to 17 digits, about 23
    // characters, so the buffer is ample.
    char buffer[64];
    auto [end, ec] = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                           : std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // The letters n and a are searched for so that "nan" and "inf" get no suffix, and e keeps
    // "1e-05" as it is. A whole value such as "100000" has none of these characters and becomes
    // "100000.0".
    if (text.find_first_of(".eEna") == std::string::npos) text += ".0";
    return text;
}

// One per encode call: the items so far and the key being encoded.
class ItemsEncoder final : public foundation::Encoder {
public:
    std::vector<foundation::URLQueryItem> items;

    const foundation::CodingPath& codingPath() const override { return codingPath_; }
    foundation::KeyedEncodingContainer container() override;
    foundation::UnkeyedEncodingContainer unkeyedContainer() override {
        refuse(unkeyedEncodingNotSupported);
        // The value still expects a container to write to, so it gets one that drops its input,
        // and its encoding can run to the end.
        return foundation::UnkeyedEncodingContainer::discarding(codingPath_);
    }
    foundation::SingleValueEncodingContainer singleValueContainer() override;
    void fail(foundation::ErrorPtr error) override {
        // Later failures are ignored, so the caller sees the one that came first.
        if (!error_) error_ = std::move(error);
    }
    bool failed() const override { return error_ != nullptr; }
    const foundation::ErrorPtr& error() const { return error_; }

    void refuse(std::string_view message) { fail(groundwork::SimpleError::make(std::string(message))); }

    // A field starts as a bare name; its value lands in it when it comes.
    void beginField(std::string_view key) {
        // The path is replaced, not extended, so it holds just the key of the field that started
        // last.
        codingPath_ = {foundation::CodingKey(key)};
        items.emplace_back(std::string(key), std::nullopt);
    }
    void endField() {
        // After a failure the path is left standing, so it still names the field in progress until
        // another field begins.
        if (!failed()) codingPath_.clear();
    }
    void setLastValue(std::optional<std::string> value) {
        // The list is empty when a value asks for a single-value container at the top level,
        // before any key; back() would be undefined there.
        if (items.empty()) return refuse(singleValueWithoutKey);
        items.back().value = std::move(value);
    }

private:
    foundation::CodingPath codingPath_;
    foundation::ErrorPtr error_;
};

class SingleValueContainer final : public foundation::SingleValueEncodingContainerProtocol {
public:
    explicit SingleValueContainer(ItemsEncoder& encoder) : encoder_(encoder) {}

    const foundation::CodingPath& codingPath() const override { return encoder_.codingPath(); }
    void encodeNil() override { encoder_.setLastValue(std::nullopt); }
    void encodeBool(bool value) override { encoder_.setLastValue(value ? "1" : "0"); }
    void encodeString(std::string_view value) override { encoder_.setLastValue(std::string(value)); }
    void encodeDouble(double value) override { encoder_.setLastValue(numberText(value)); }
    // The float is not widened to double, which would expose extra digits: 0.1f gives "0.1", but
    // as a double it would give "0.10000000149011612".
    void encodeFloat(float value) override { encoder_.setLastValue(numberText(value)); }
    // The integer type is ignored because the decimal text is the same for every width.
    void encodeInt(std::int64_t value, foundation::IntegerType) override {
        encoder_.setLastValue(std::to_string(value));
    }
    void encodeUInt(std::uint64_t value, foundation::IntegerType) override {
        encoder_.setLastValue(std::to_string(value));
    }
    // Wrappers of one inner value end in the same item.
    void encodeEncodable(const foundation::EncodableRef& value) override { value.encode(encoder_); }

private:
    ItemsEncoder& encoder_;
};

class KeyedContainer final : public foundation::KeyedEncodingContainerProtocol {
public:
    explicit KeyedContainer(ItemsEncoder& encoder) : encoder_(encoder) {}

    const foundation::CodingPath& codingPath() const override { return codingPath_; }
    void encodeNil(std::string_view key) override { encoder_.items.emplace_back(std::string(key), std::nullopt); }
    void encodeBool(bool value, std::string_view key) override {
        field(key, [&](auto& c) { c.encodeBool(value); });
    }
    void encodeString(std::string_view value, std::string_view key) override {
        field(key, [&](auto& c) { c.encodeString(value); });
    }
    void encodeDouble(double value, std::string_view key) override {
        field(key, [&](auto& c) { c.encodeDouble(value); });
    }
    void encodeFloat(float value, std::string_view key) override {
        field(key, [&](auto& c) { c.encodeFloat(value); });
    }
    void encodeInt(std::int64_t value, foundation::IntegerType type, std::string_view key) override {
        field(key, [&](auto& c) { c.encodeInt(value, type); });
    }
    void encodeUInt(std::uint64_t value, foundation::IntegerType type, std::string_view key) override {
        field(key, [&](auto& c) { c.encodeUInt(value, type); });
    }
    void encodeEncodable(const foundation::EncodableRef& value, std::string_view key) override {
        encoder_.beginField(key);
        // The check comes before the general route so that a URL gives its absolute text however
        // its own encoding is written.
        if (const auto* url = value.as<foundation::URL>())
            encoder_.setLastValue(url->absoluteString());
        else
            value.encode(encoder_);
        encoder_.endField();
    }

    foundation::KeyedEncodingContainer nestedContainer(std::string_view key) override {
        encoder_.refuse(nestedQueryItemsNotSupported);
        return foundation::KeyedEncodingContainer::discarding(foundation::appending(codingPath_, key));
    }
    foundation::UnkeyedEncodingContainer nestedUnkeyedContainer(std::string_view key) override {
        encoder_.refuse(nestedQueryItemsNotSupported);
        return foundation::UnkeyedEncodingContainer::discarding(foundation::appending(codingPath_, key));
    }
    std::shared_ptr<foundation::Encoder> superEncoder() override {
        encoder_.refuse(nestedQueryItemsNotSupported);
        return foundation::makeDiscardingEncoder(codingPath_, nullptr);
    }
    std::shared_ptr<foundation::Encoder> superEncoder(std::string_view /*key*/) override {
        encoder_.refuse(nestedQueryItemsNotSupported);
        return foundation::makeDiscardingEncoder(codingPath_, nullptr);
    }

private:
    // Runs one scalar through the same steps as a wrapped value, so both get the same text.
    // Encoding 20 under "limit" appends a bare "limit" and then sets its value to "20".
    template <class F>
    void field(std::string_view key, F&& setValue) {
        encoder_.beginField(key);
        SingleValueContainer value(encoder_);
        setValue(value);
        encoder_.endField();
    }

    // The encoder is a local of URLQueryItemsEncoder::encode, so a container must not be used
    // after that call has returned.
    ItemsEncoder& encoder_;
    // Never set, so it stays empty, and the path given to a discarding container holds at most the
    // refused key.
    const foundation::CodingPath codingPath_;
};

foundation::KeyedEncodingContainer ItemsEncoder::container() {
    return foundation::KeyedEncodingContainer(std::make_shared<KeyedContainer>(*this));
}

foundation::SingleValueEncodingContainer ItemsEncoder::singleValueContainer() {
    return foundation::SingleValueEncodingContainer(std::make_shared<SingleValueContainer>(*this));
}

}  // namespace

std::shared_ptr<const URLQueryItemsEncoding> URLQueryItemsEncoding::default_() {
    return URLQueryItemsEncoder::shared();
}

const std::shared_ptr<const URLQueryItemsEncoder>& URLQueryItemsEncoder::shared() {
    // The static is a raw pointer, so no destructor runs at exit and code running during shutdown
    // can still use the instance. Its initialization is thread-safe by the language rules.
    static const auto* instance =
        new std::shared_ptr<const URLQueryItemsEncoder>(std::make_shared<URLQueryItemsEncoder>());
    return *instance;
}

foundation::Result<std::vector<foundation::URLQueryItem>> URLQueryItemsEncoder::encode(
    const foundation::EncodableRef& value) const {
    ItemsEncoder encoder;
    value.encode(encoder);
    // Items gathered before or after a failure are dropped with the encoder. A value that encodes
    // no keys is no failure and gives an empty list.
    if (encoder.failed()) return encoder.error();
    // A member of a local is not moved implicitly on return, so without the explicit move the list
    // would be copied.
    return std::move(encoder.items);
}

}  // namespace qmservices
