#pragma once
// A type-erased encodable value: lists and maps of values of different types.

#include <memory>
#include <type_traits>
#include <utility>

#include "Platform/Foundation/Coder.hpp"

namespace groundwork {

class AnyEncodable {
public:
    template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, AnyEncodable>) &&
        foundation::Encodable<std::remove_cvref_t<T>> explicit AnyEncodable(T&& value)
        : box_(std::make_shared<const Holder<std::remove_cvref_t<T>>>(std::forward<T>(value))) {}

    /// The wrapped value with its type.
    foundation::EncodableRef encodable() const { return box_->ref(); }

    /// The wrapped value's own encoding, straight into `encoder`: no extra level or key.
    void encode(foundation::Encoder& encoder) const { box_->ref().encode(encoder); }

private:
    struct Box {
        virtual ~Box() = default;
        virtual foundation::EncodableRef ref() const = 0;
    };
    template <class T>
    struct Holder final : Box {
        template <class U>
        explicit Holder(U&& v) : value(std::forward<U>(v)) {}
        foundation::EncodableRef ref() const override { return foundation::EncodableRef(value); }
        T value;
    };
    std::shared_ptr<const Box> box_;
};

template <foundation::Encodable T>
AnyEncodable eraseToAnyEncodable(T value) {
    return AnyEncodable(std::move(value));
}

}  // namespace groundwork
