#pragma once
// A type-erased identifier: shared pointers compare (and hash) by address,
// values by == and std::hash. Identifiers of different types never match.

#include <cstddef>
#include <functional>
#include <memory>
#include <typeindex>
#include <type_traits>

namespace foundation {

class AnyHashable {
public:
    AnyHashable() = default;
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, AnyHashable>>>
    AnyHashable(T value)  // NOLINT: implicit, as identifiers are written inline
        : box_(std::make_shared<Box<std::decay_t<T>>>(std::move(value))) {}

    bool operator==(const AnyHashable& other) const {
        if (!box_ || !other.box_) return !box_ && !other.box_;
        return box_->type() == other.box_->type() && box_->equals(*other.box_);
    }
    std::size_t hash() const { return box_ ? box_->hash() : 0; }
    /// The value when it is a T, else null.
    template <class T>
    const T* as() const {
        auto* box = dynamic_cast<const Box<T>*>(box_.get());
        return box ? &box->value : nullptr;
    }

private:
    struct BoxBase {
        virtual ~BoxBase() = default;
        virtual std::type_index type() const = 0;
        virtual bool equals(const BoxBase& other) const = 0;
        virtual std::size_t hash() const = 0;
    };
    template <class T>
    struct Box final : BoxBase {
        explicit Box(T v) : value(std::move(v)) {}
        std::type_index type() const override { return typeid(T); }
        bool equals(const BoxBase& other) const override {
            const auto& o = static_cast<const Box&>(other).value;
            if constexpr (requires { value.get(); typename T::element_type; })
                return value.get() == o.get();
            else
                return value == o;
        }
        std::size_t hash() const override {
            if constexpr (requires { value.get(); typename T::element_type; })
                return std::hash<const void*>{}(value.get());
            else
                return std::hash<T>{}(value);
        }
        T value;
    };
    std::shared_ptr<const BoxBase> box_;
};

struct AnyHashableHasher {
    std::size_t operator()(const AnyHashable& value) const { return value.hash(); }
};

}  // namespace foundation
