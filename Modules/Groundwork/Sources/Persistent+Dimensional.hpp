#pragma once
// The dimensional creation of Persistent: the stored form under the key is the
// JSON (shared coders) of the dimensional value's space; its initial value and
// projector always come from the code.

#include "Modules/Groundwork/Sources/JSONDecoder+Extensions.hpp"
#include "Modules/Groundwork/Sources/JSONEncoder+Extensions.hpp"
#include "Modules/Groundwork/Sources/Persistent.hpp"

namespace groundwork {

template <class T>
Persistent<T>::Persistent(T wrappedValue, std::string key,
                          std::shared_ptr<foundation::UserDefaults> storage) requires(detail::IsDimensional<T>::value)
    : Persistent(
          std::move(wrappedValue),
          [key, storage](T& value) {
              using Space = typename T::Space;
              auto data = storage->dataForKey(key);
              if (!data) return;
              // An entry of another shape counts as none; it stays until the first save.
              auto space = sharedJSONDecoder().template decode<Space>(*data);
              if (space) value.setSpace(std::move(space).value());
          },
          [key, storage](const T& value) {
              auto data = sharedJSONEncoder().encode(value.space());
              // A space that cannot be encoded removes the entry.
              storage->setObject(data ? foundation::Value(std::move(data).value()) : foundation::Value(), key);
          }) {}

}  // namespace groundwork
