#pragma once
// The classes the object model and the archives name: the entity classes bound
// to their entities, the value transformers the model names and the archived
// value objects. Registered once per process, before the object store first
// loads its model.

namespace quelmodal {

/// Safe to call any number of times from any thread.
void registerRuntimeClasses();

}  // namespace quelmodal
