#pragma once
// Localized string tables. Our text format is the simple one:
//
//     /* A comment */
//     "key" = "value";   // another comment
//
// Keys and values are double-quoted UTF-8 with the escapes \" \\ \n \t and
// \UXXXX (a UTF-16 unit in hex; surrogate pairs combine; never NUL, neither
// raw nor escaped). Nothing else is
// accepted: the reader is strict and names the line and column of the first
// fault. A table may also be an XML or binary property list whose root is a
// dictionary of texts.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.hpp"

namespace foundation {

class StringsTableError : public Error {
public:
    StringsTableError(std::string source, std::size_t line, std::size_t column, std::string reason)
        : source_(std::move(source)), line_(line), column_(column), reason_(std::move(reason)) {}
    std::string domain() const override { return "StringsTableError"; }
    long code() const override { return 1; }
    /// "<source>:<line>:<column>: <reason>" (line and column count from 1; 0 when unknown).
    std::string localizedDescription() const override;
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }
    const std::string& reason() const { return reason_; }

private:
    std::string source_;
    std::size_t line_;
    std::size_t column_;
    std::string reason_;
};

class StringsTable {
public:
    using Entries = std::map<std::string, std::string>;

    /// Parses the text format; a later entry for the same key wins.
    /// `source` names the text in error messages.
    static Result<Entries> parse(std::string_view text, const std::string& source = "<text>");
    /// Reads a table file in the text format or as a property list.
    static Result<Entries> read(const std::string& path);
    /// The text format of `entries`, one entry a line, which `parse` reads back unchanged.
    static std::string serialize(const Entries& entries);
};

}  // namespace foundation
