#pragma once
// Predicates of fetch and batch-delete requests, built as typed values (there
// are no predicate strings), and the sort descriptors of fetch requests.
//
//   Key("advID") == "4711"                         comparison with a value
//   Key("advID").in({"1", "2"})                    membership in a list
//   Key("subscription").count() == 0               size of a to-many relationship
//   Key("history") == nullptr                      a to-one relationship is empty
//   Key("isFavourited") == false && Key("timestamp") < date      AND, OR (||), NOT (!)
//
// Semantics, the same in memory and in the store file: a comparison with an
// absent value is false (so `timestamp < date` is false for a record without a
// time stamp, and its negation true), except that "== nullptr" and "!= nullptr"
// test for absence and "!=" with a value is true for an absent one. Numbers
// compare by value whatever their kind (booleans as 0 and 1), texts and binary
// data byte by byte, dates by time, URIs by their text. A value that cannot be
// compared with the attribute (a text against a number attribute) matches
// nothing with ==, <, <=, >, >= and IN, and everything with !=. Values always
// reach the store as bound parameters, never as SQL text.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Value.hpp"

namespace coredata {

class NSEntityDescription;
class NSManagedObject;

enum class NSPredicateOperatorType {
    equalTo,
    notEqualTo,
    lessThan,
    lessThanOrEqualTo,
    greaterThan,
    greaterThanOrEqualTo
};

class NSPredicate {
public:
    enum class Kind { constant, comparison, in, count, andPredicate, orPredicate, notPredicate };

    static NSPredicate truePredicate();
    static NSPredicate falsePredicate();
    /// `key op value`; `key` names an attribute, or a to-one relationship compared with null.
    static NSPredicate comparison(std::string key, NSPredicateOperatorType op, foundation::Value value);
    /// `key` IN `values`; an empty list matches nothing.
    static NSPredicate in(std::string key, std::vector<foundation::Value> values);
    /// The number of objects of the to-many relationship `key`, compared with `count`.
    static NSPredicate countComparison(std::string key, NSPredicateOperatorType op, std::int64_t count);
    /// An empty AND is true, an empty OR false.
    static NSPredicate andPredicateWithSubpredicates(std::vector<NSPredicate> subpredicates);
    static NSPredicate orPredicateWithSubpredicates(std::vector<NSPredicate> subpredicates);
    static NSPredicate notPredicateWithSubpredicate(NSPredicate subpredicate);

    Kind kind() const;
    /// Of a constant.
    bool constantValue() const;
    /// Of a comparison, IN and count.
    const std::string& key() const;
    /// Of a comparison and count.
    NSPredicateOperatorType operatorType() const;
    /// Of a comparison (the count of a count comparison as an integer).
    const foundation::Value& value() const;
    /// Of IN.
    const std::vector<foundation::Value>& values() const;
    /// Of AND, OR (several) and NOT (one).
    const std::vector<NSPredicate>& subpredicates() const;

    /// A readable form, e.g. `advID == "4711" AND subscription.@count == 0`, for logs.
    std::string predicateFormat() const;

    /// Whether every key exists on `entity` with a kind the predicate can test; an
    /// NSCocoaErrorDomain 134060 error names the first one that does not.
    foundation::Result<void> validateForEntity(const NSEntityDescription& entity) const;
    /// The predicate evaluated on the object's current values (validate first: an unknown
    /// key evaluates as false).
    bool evaluateWithObject(const NSManagedObject& object) const;

private:
    struct Node;
    explicit NSPredicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    std::shared_ptr<const Node> node_;
};

NSPredicate operator&&(NSPredicate lhs, NSPredicate rhs);
NSPredicate operator||(NSPredicate lhs, NSPredicate rhs);
NSPredicate operator!(NSPredicate predicate);

/// The count of a to-many relationship in a predicate: Key("items").count() > 0.
class CountExpression {
public:
    explicit CountExpression(std::string key) : key_(std::move(key)) {}
    NSPredicate operator==(std::int64_t count) const;
    NSPredicate operator!=(std::int64_t count) const;
    NSPredicate operator<(std::int64_t count) const;
    NSPredicate operator<=(std::int64_t count) const;
    NSPredicate operator>(std::int64_t count) const;
    NSPredicate operator>=(std::int64_t count) const;

private:
    std::string key_;
};

/// A key of the fetched entity, the left side of a predicate.
class Key {
public:
    explicit Key(std::string name) : name_(std::move(name)) {}
    NSPredicate operator==(foundation::Value value) const;
    NSPredicate operator!=(foundation::Value value) const;
    NSPredicate operator<(foundation::Value value) const;
    NSPredicate operator<=(foundation::Value value) const;
    NSPredicate operator>(foundation::Value value) const;
    NSPredicate operator>=(foundation::Value value) const;
    NSPredicate in(std::vector<foundation::Value> values) const;
    CountExpression count() const { return CountExpression(name_); }

private:
    std::string name_;
};

/// Sorting by an attribute; ties keep the order of insertion into the store.
struct NSSortDescriptor {
    std::string key;
    bool ascending = true;
};

}  // namespace coredata
