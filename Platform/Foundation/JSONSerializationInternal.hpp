#pragma once
// The JSON reader's own document, for the JSON decoder, which reads records
// from it without building a Value tree first.

#include <cstddef>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/Value.hpp"

namespace simdjson::dom {
class element;
}  // namespace simdjson::dom

namespace foundation::json_reading {

using DocumentVisitor = void (*)(void* context, const simdjson::dom::element& root);

/// Reads JSON text as JSONSerialization::jsonObject does and calls `visit` with the root
/// while the document lives; a text jsonObject refuses gives its error, without a call.
/// The visitor may read other JSON texts meanwhile.
Result<void> readDocument(const char* bytes, std::size_t count, bool padded, JSONReadingOptions options,
                          DocumentVisitor visit, void* context);

/// The Value jsonObject gives for the element.
Value valueOfElement(const simdjson::dom::element& element);

}  // namespace foundation::json_reading
