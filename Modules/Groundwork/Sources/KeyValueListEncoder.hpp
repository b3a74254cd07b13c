#pragma once
// Encoding the members of a value as a flat list: each member becomes one item
// made by an item type of the caller's choice from the member's value and key,
// appended in order to a list container of any underlying encoder.
//
//   jsonEncoder.encode(KeyValueListEncoding<Query, QueryItem>(query));
//
// Only the top level becomes a list: a member's value reaches the item whole,
// in its own type, and the item encodes itself as it likes. A value that
// encodes itself as a list or a single value passes through untouched. Nested
// containers and super-encoders of the keyed container are refused: the
// encoding fails with "Nested query items are not supported".

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Modules/Groundwork/Sources/SimpleError.hpp"
#include "Platform/Foundation/Coder.hpp"

namespace groundwork {

inline constexpr std::string_view nestedQueryItemsMessage = "Nested query items are not supported";

/// An item of the list, encodable, with two creations:
///   Item(const foundation::EncodableRef& value, const foundation::CodingKey& forKey)
///       from a member value (its type is in the reference) and its key; always succeeds;
///   static std::optional<Item> create(const foundation::CodingKey& nilForKey)
///       for an absent value, or none when the item type has no item for it.
template <class Item>
concept KeyValueEncodableItem = foundation::Encodable<Item> &&
    std::constructible_from<Item, const foundation::EncodableRef&, const foundation::CodingKey&> &&
    requires(const foundation::CodingKey& key) {
    { Item::create(key) } -> std::same_as<std::optional<Item>>;
};

namespace detail {

template <class T>
foundation::EncodableRef referenceTo(const T& value) {
    return foundation::EncodableRef(value);
}

}  // namespace detail

/// An encoder over `encoder` whose keyed container appends items to a list.
template <KeyValueEncodableItem Item>
class KeyValueListEncoder final : public foundation::Encoder {
public:
    explicit KeyValueListEncoder(foundation::Encoder& encoder) : encoder_(encoder) {}

    const foundation::CodingPath& codingPath() const override { return encoder_.codingPath(); }
    const foundation::CodingUserInfo& userInfo() const override { return encoder_.userInfo(); }
    /// A keyed container over one new list container of the underlying encoder.
    foundation::KeyedEncodingContainer container() override {
        return foundation::KeyedEncodingContainer(
            std::make_shared<KeyedToUnkeyedEncodingContainer>(encoder_.unkeyedContainer(), encoder_));
    }
    foundation::UnkeyedEncodingContainer unkeyedContainer() override { return encoder_.unkeyedContainer(); }
    foundation::SingleValueEncodingContainer singleValueContainer() override { return encoder_.singleValueContainer(); }
    void fail(foundation::ErrorPtr error) override { encoder_.fail(std::move(error)); }
    bool failed() const override { return encoder_.failed(); }

private:
    class KeyedToUnkeyedEncodingContainer final : public foundation::KeyedEncodingContainerProtocol {
    public:
        KeyedToUnkeyedEncodingContainer(foundation::UnkeyedEncodingContainer unkeyedContainer,
                                        foundation::Encoder& encoder)
            : unkeyedContainer_(std::move(unkeyedContainer)), encoder_(encoder) {}

        const foundation::CodingPath& codingPath() const override { return unkeyedContainer_.codingPath(); }

        void encodeNil(std::string_view key) override {
            if (auto item = Item::create(foundation::CodingKey(key)))
                unkeyedContainer_.encode(*item);
            else
                unkeyedContainer_.encodeNil();
        }
        void encodeBool(bool value, std::string_view key) override { append(value, key); }
        void encodeString(std::string_view value, std::string_view key) override { append(std::string(value), key); }
        void encodeDouble(double value, std::string_view key) override { append(value, key); }
        void encodeFloat(float value, std::string_view key) override { append(value, key); }
        void encodeInt(std::int64_t value, foundation::IntegerType type, std::string_view key) override {
            switch (type) {
                case foundation::IntegerType::int8:
                    return append(static_cast<std::int8_t>(value), key);
                case foundation::IntegerType::int16:
                    return append(static_cast<std::int16_t>(value), key);
                case foundation::IntegerType::int32:
                    return append(static_cast<std::int32_t>(value), key);
                default:
                    return append(value, key);
            }
        }
        void encodeUInt(std::uint64_t value, foundation::IntegerType type, std::string_view key) override {
            switch (type) {
                case foundation::IntegerType::uint8:
                    return append(static_cast<std::uint8_t>(value), key);
                case foundation::IntegerType::uint16:
                    return append(static_cast<std::uint16_t>(value), key);
                case foundation::IntegerType::uint32:
                    return append(static_cast<std::uint32_t>(value), key);
                default:
                    return append(value, key);
            }
        }
        void encodeEncodable(const foundation::EncodableRef& value, std::string_view key) override {
            unkeyedContainer_.encode(Item(value, foundation::CodingKey(key)));
        }

        foundation::KeyedEncodingContainer nestedContainer(std::string_view key) override {
            refuse();
            return foundation::KeyedEncodingContainer::discarding(foundation::appending(codingPath(), key));
        }
        foundation::UnkeyedEncodingContainer nestedUnkeyedContainer(std::string_view key) override {
            refuse();
            return foundation::UnkeyedEncodingContainer::discarding(foundation::appending(codingPath(), key));
        }
        std::shared_ptr<foundation::Encoder> superEncoder() override {
            refuse();
            return foundation::makeDiscardingEncoder(codingPath(), nullptr);
        }
        std::shared_ptr<foundation::Encoder> superEncoder(std::string_view /*key*/) override {
            refuse();
            return foundation::makeDiscardingEncoder(codingPath(), nullptr);
        }

    private:
        template <class T>
        void append(const T& value, std::string_view key) {
            unkeyedContainer_.encode(Item(detail::referenceTo(value), foundation::CodingKey(key)));
        }
        void refuse() { encoder_.fail(SimpleError::make(std::string(nestedQueryItemsMessage))); }

        foundation::UnkeyedEncodingContainer unkeyedContainer_;
        foundation::Encoder& encoder_;
    };

    foundation::Encoder& encoder_;
};

/// A value to encode as a list of items.
template <foundation::Encodable V, KeyValueEncodableItem Item>
struct KeyValueListEncoding {
    const V value;

    explicit KeyValueListEncoding(V value) : value(std::move(value)) {}

    /// Errors of the value's own encoding reach the caller unchanged.
    void encode(foundation::Encoder& encoder) const {
        KeyValueListEncoder<Item> listEncoder(encoder);
        foundation::CodingTraits<V>::encode(value, listEncoder);
    }
};

}  // namespace groundwork
