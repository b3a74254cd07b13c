#pragma once
// Value transformers: how transformable attributes become bytes in the store.
// The forward direction (transformedValue) turns an attribute's value into Data
// to store; the reverse direction turns stored Data back into the value. A
// value that does not transform gives a null Value, which the store treats as
// a failure to save (forward) or as an absent value (reverse), never a crash.
//
// Transformers are found by name: one registered with setValueTransformer, else
// an object of the class registered under that name in the platform's class
// registry (so a model can name a transformer class that nothing registers as
// a transformer), created once and kept. "NSSecureUnarchiveFromData" is built
// in: a secure-unarchiving transformer for the platform's plain classes.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/Value.hpp"

namespace coredata {

inline constexpr std::string_view NSSecureUnarchiveFromDataTransformerName = "NSSecureUnarchiveFromData";

class NSValueTransformer : public foundation::NSObject {
public:
    /// The value in stored form: Data, or null when it cannot be transformed.
    virtual foundation::Value transformedValue(const foundation::Value& value) const = 0;
    /// The value of stored Data, or null when the data does not give one.
    virtual foundation::Value reverseTransformedValue(const foundation::Value& value) const = 0;
    virtual bool allowsReverseTransformation() const { return true; }

    /// Registers `transformer` under `name`, replacing an earlier one; null removes it.
    static void setValueTransformer(std::shared_ptr<NSValueTransformer> transformer, const std::string& name);
    /// The transformer of `name` (see top), or null.
    static std::shared_ptr<NSValueTransformer> valueTransformerForName(const std::string& name);
    /// The names registered with setValueTransformer or found so far.
    static std::vector<std::string> valueTransformerNames();
};

/// Stores a value as a keyed archive (secure coding required) and reads it back with
/// secure decoding restricted to allowedTopLevelClasses(); what an archive holds beyond
/// them, or an archive that does not read, gives a null value.
class NSSecureUnarchiveFromDataTransformer : public NSValueTransformer {
public:
    /// The platform's plain classes: array, dictionary, string, number, date, data and URL.
    virtual std::vector<foundation::ArchiveClass> allowedTopLevelClasses() const;

    foundation::Value transformedValue(const foundation::Value& value) const override;
    foundation::Value reverseTransformedValue(const foundation::Value& value) const override;
};

}  // namespace coredata
