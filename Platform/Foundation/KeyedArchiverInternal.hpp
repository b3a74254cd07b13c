#pragma once
// The process-wide class tables shared by the keyed archiver and unarchiver.

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "Platform/Foundation/KeyedArchiver.hpp"

namespace foundation::keyed_archive {

inline constexpr std::string_view kUIDKey = "CF$UID";

/// The registered class of a type, or null.
std::shared_ptr<const ArchivableClass> classForType(const std::type_info& type);
/// The registered class an archive's class name stands for (the unarchiver's name map
/// first), or null.
std::shared_ptr<const ArchivableClass> classForName(const std::string& name);
/// The name the archiver writes for a class (its override, else its registered name).
std::string writtenName(const ArchivableClass& info);
void setClassForName(const std::type_info& type, std::string name);

Value uid(std::uint64_t index);
std::optional<std::uint64_t> uidOf(const Value& value);

ErrorPtr archiveError(long code, const std::string& debug);

}  // namespace foundation::keyed_archive
