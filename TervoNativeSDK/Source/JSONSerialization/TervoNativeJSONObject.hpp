#pragma once
// Anything that can hand over a JSON object. Dictionaries conform by being
// their own JSON object.

#include "Platform/Foundation/Value.hpp"

namespace tervonativesdk {

class TervoNativeJSONObject {
public:
    virtual ~TervoNativeJSONObject() = default;
    virtual foundation::Value::Dictionary zba_jsonDictionary() const = 0;
};

/// A dictionary's JSON object: the dictionary itself.
inline const foundation::Value::Dictionary& zba_jsonDictionary(const foundation::Value::Dictionary& dictionary) {
    return dictionary;
}

}  // namespace tervonativesdk
