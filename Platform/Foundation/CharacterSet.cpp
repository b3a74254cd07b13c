#include "Platform/Foundation/CharacterSet.hpp"

#include <unicode/uniset.h>

namespace foundation {

// A frozen UnicodeSet answers contains() from any thread.
struct CharacterSet::Impl {
    explicit Impl(icu::UnicodeSet* unfrozen) : set(unfrozen) {}
    std::unique_ptr<icu::UnicodeSet> set;
};

CharacterSet CharacterSet::fromPattern(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto impl = std::make_shared<Impl>(new icu::UnicodeSet(icu::UnicodeString(pattern, -1, US_INV), status));
    impl->set->freeze();
    return CharacterSet(std::move(impl));
}

CharacterSet CharacterSet::whitespaces() {
    static const auto* set = new CharacterSet(fromPattern("[\\p{Zs}\\u0009]"));
    return *set;
}

CharacterSet CharacterSet::whitespacesAndNewlines() {
    static const auto* set = new CharacterSet(fromPattern("[\\p{Z}\\u0009-\\u000D\\u0085]"));
    return *set;
}

CharacterSet CharacterSet::newlines() {
    static const auto* set = new CharacterSet(fromPattern("[\\u000A-\\u000D\\u0085\\u2028\\u2029]"));
    return *set;
}

CharacterSet CharacterSet::decimalDigits() {
    static const auto* set = new CharacterSet(fromPattern("[\\p{Nd}]"));
    return *set;
}

CharacterSet CharacterSet::letters() {
    static const auto* set = new CharacterSet(fromPattern("[\\p{L}\\p{M}]"));
    return *set;
}

CharacterSet CharacterSet::alphanumerics() {
    static const auto* set = new CharacterSet(fromPattern("[\\p{L}\\p{M}\\p{N}]"));
    return *set;
}

CharacterSet CharacterSet::punctuationCharacters() {
    static const auto* set = new CharacterSet(fromPattern("[\\p{P}]"));
    return *set;
}

CharacterSet CharacterSet::controlCharacters() {
    static const auto* set = new CharacterSet(fromPattern("[\\p{Cc}\\p{Cf}]"));
    return *set;
}

CharacterSet::CharacterSet(std::string_view charactersIn) {
    auto impl = std::make_shared<Impl>(new icu::UnicodeSet());
    impl->set->addAll(
        icu::UnicodeString::fromUTF8(icu::StringPiece(charactersIn.data(), static_cast<int32_t>(charactersIn.size()))));
    impl->set->freeze();
    impl_ = std::move(impl);
}

bool CharacterSet::contains(char32_t scalar) const { return impl_->set->contains(static_cast<UChar32>(scalar)); }

CharacterSet CharacterSet::inverted() const {
    auto impl = std::make_shared<Impl>(impl_->set->cloneAsThawed());
    impl->set->complement();
    impl->set->freeze();
    return CharacterSet(std::move(impl));
}

CharacterSet CharacterSet::unioned(const CharacterSet& other) const {
    auto impl = std::make_shared<Impl>(impl_->set->cloneAsThawed());
    impl->set->addAll(*other.impl_->set);
    impl->set->freeze();
    return CharacterSet(std::move(impl));
}

}  // namespace foundation
