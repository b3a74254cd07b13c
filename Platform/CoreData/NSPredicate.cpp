/*
 * Builds predicates as trees of nodes, and can print such a tree, check it against an entity or
 * test it on an object in memory. Each factory function fills one Node, and the operators of Key
 * and CountExpression, like the free &&, || and !, only forward to the factories. The node's kind
 * decides which of its fields count, so printing, checking and testing each switch on it. Testing
 * returns a plain bool and has no way to report a bad key, so validateForEntity is the step that
 * turns one into an error.
 */
#include "Platform/CoreData/NSPredicate.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "Platform/CoreData/CoreDataErrors.hpp"
#include "Platform/CoreData/NSManagedObject.hpp"
#include "Platform/CoreData/NSManagedObjectModel.hpp"
#include "Platform/CoreData/SQLiteStore.hpp"

namespace coredata {

using foundation::Result;
using foundation::Value;

// The fields in use depend on kind: constant reads only the flag; comparison and count read key,
// op and value; in reads key, values and sortedTexts; the compound kinds read children. A node
// left at its defaults is the true predicate.
struct NSPredicate::Node {
    Kind kind = Kind::constant;
    bool constant = true;
    std::string key;
    NSPredicateOperatorType op = NSPredicateOperatorType::equalTo;
    Value value;
    std::vector<Value> values;
    // A membership's text values, sorted, for a text attribute to be looked up in rather than
    // compared with each in turn; they point into `values`, which never changes after.
    std::vector<std::string_view> sortedTexts;
    // Any number for AND and OR, none included, but exactly one for NOT, whose readers call
    // front() unchecked.
    std::vector<NSPredicate> children;
};

namespace {

const char* operatorText(NSPredicateOperatorType op) {
    switch (op) {
        case NSPredicateOperatorType::equalTo:
            return "==";
        case NSPredicateOperatorType::notEqualTo:
            return "!=";
        case NSPredicateOperatorType::lessThan:
            return "<";
        case NSPredicateOperatorType::lessThanOrEqualTo:
            return "<=";
        case NSPredicateOperatorType::greaterThan:
            return ">";
        case NSPredicateOperatorType::greaterThanOrEqualTo:
            return ">=";
    }
    return "==";
}

// Only the sign of comparison matters, with the object's value on the left. An object's 3 against
// an operand of 5 gives a negative number, so <, <= and != hold.
bool holds(NSPredicateOperatorType op, int comparison) {
    switch (op) {
        case NSPredicateOperatorType::equalTo:
            return comparison == 0;
        case NSPredicateOperatorType::notEqualTo:
            return comparison != 0;
        case NSPredicateOperatorType::lessThan:
            return comparison < 0;
        case NSPredicateOperatorType::lessThanOrEqualTo:
            return comparison <= 0;
        case NSPredicateOperatorType::greaterThan:
            return comparison > 0;
        case NSPredicateOperatorType::greaterThanOrEqualTo:
            return comparison >= 0;
    }
    return false;
}

// Null, URLs and dates are picked out first because predicate text spells them specially: nil, a
// quoted address, and a CAST of the seconds since the reference date. Other values use their own
// description.
std::string valueText(const Value& value) {
    if (value.isNull()) return "nil";
    if (auto url = value.objectAs<foundation::URL>()) return "\"" + url->absoluteString() + "\"";
    if (auto date = value.asDate())
        return "CAST(" + std::to_string(date->timeIntervalSinceReferenceDate) + ", \"NSDate\")";
    return value.description();
}

foundation::ErrorPtr keyError(const NSEntityDescription& entity, const std::string& what) {
    return coreDataError(NSCoreDataError, "Predicate on " + entity.name() + ": " + what);
}

}  // namespace

NSPredicate NSPredicate::truePredicate() {
    auto node = std::make_shared<Node>();
    node->constant = true;
    return NSPredicate(std::move(node));
}

NSPredicate NSPredicate::falsePredicate() {
    auto node = std::make_shared<Node>();
    node->constant = false;
    return NSPredicate(std::move(node));
}

// Nothing is checked here. The key stays a plain name until validateForEntity or
// evaluateWithObject looks it up in an entity.
NSPredicate NSPredicate::comparison(std::string key, NSPredicateOperatorType op, Value value) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::comparison;
    node->key = std::move(key);
    node->op = op;
    node->value = std::move(value);
    return NSPredicate(std::move(node));
}

NSPredicate NSPredicate::in(std::string key, std::vector<Value> values) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::in;
    node->key = std::move(key);
    // The list moves into the node before the views are taken, so they refer to strings the node
    // itself owns.
    node->values = std::move(values);
    for (const auto& value : node->values) {
        // Duplicates are kept, so sortedTexts is as long as values exactly when each value is a
        // text. evaluateWithObject relies on that equality to end a lookup early.
        if (const std::string* text = value.asString()) node->sortedTexts.emplace_back(*text);
    }
    // The binary search in evaluateWithObject needs this order.
    std::sort(node->sortedTexts.begin(), node->sortedTexts.end());
    return NSPredicate(std::move(node));
}

NSPredicate NSPredicate::countComparison(std::string key, NSPredicateOperatorType op, std::int64_t count) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::count;
    node->key = std::move(key);
    node->op = op;
    // Stored as an integer because evaluateWithObject dereferences asInt64() on a count node
    // without a test.
    node->value = Value(count);
    return NSPredicate(std::move(node));
}

NSPredicate NSPredicate::andPredicateWithSubpredicates(std::vector<NSPredicate> subpredicates) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::andPredicate;
    node->children = std::move(subpredicates);
    return NSPredicate(std::move(node));
}

NSPredicate NSPredicate::orPredicateWithSubpredicates(std::vector<NSPredicate> subpredicates) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::orPredicate;
    node->children = std::move(subpredicates);
    return NSPredicate(std::move(node));
}

NSPredicate NSPredicate::notPredicateWithSubpredicate(NSPredicate subpredicate) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::notPredicate;
    node->children.push_back(std::move(subpredicate));
    return NSPredicate(std::move(node));
}

// These accessors return the field as it stands, whatever the kind. constantValue() is true on a
// comparison, for instance, simply because that is the default, so read kind() first.
NSPredicate::Kind NSPredicate::kind() const { return node_->kind; }
bool NSPredicate::constantValue() const { return node_->constant; }
const std::string& NSPredicate::key() const { return node_->key; }
NSPredicateOperatorType NSPredicate::operatorType() const { return node_->op; }
const Value& NSPredicate::value() const { return node_->value; }
const std::vector<Value>& NSPredicate::values() const { return node_->values; }
const std::vector<NSPredicate>& NSPredicate::subpredicates() const { return node_->children; }

std::string NSPredicate::predicateFormat() const {
    const Node& n = *node_;
    switch (n.kind) {
        case Kind::constant:
            return n.constant ? "TRUEPREDICATE" : "FALSEPREDICATE";
        case Kind::comparison:
            return n.key + " " + operatorText(n.op) + " " + valueText(n.value);
        case Kind::count:
            return n.key + ".@count " + operatorText(n.op) + " " + valueText(n.value);
        case Kind::in: {
            std::string text = n.key + " IN {";
            for (std::size_t i = 0; i < n.values.size(); ++i) {
                if (i) text += ", ";
                text += valueText(n.values[i]);
            }
            return text + "}";
        }
        case Kind::andPredicate:
        case Kind::orPredicate: {
            // Agrees with evaluateWithObject, where an AND without children meets no false one and
            // an OR without children meets no true one.
            if (n.children.empty()) return n.kind == Kind::andPredicate ? "TRUEPREDICATE" : "FALSEPREDICATE";
            std::string text;
            for (std::size_t i = 0; i < n.children.size(); ++i) {
                if (i) text += n.kind == Kind::andPredicate ? " AND " : " OR ";
                // Nested AND and OR get parentheses even inside their own kind, so the text shows
                // the tree: x OR y, joined by AND with z, prints as (x OR y) AND z. NOT brings its
                // own parentheses.
                const bool group =
                    n.children[i].kind() == Kind::andPredicate || n.children[i].kind() == Kind::orPredicate;
                if (group) text += '(';
                text += n.children[i].predicateFormat();
                if (group) text += ')';
            }
            return text;
        }
        case Kind::notPredicate:
            return "NOT (" + n.children.front().predicateFormat() + ")";
    }
    return {};
}

// Walks the tree and returns the first error found. Comparisons and memberships leave the switch
// for the shared key check below it, where attributes are tried before relationships.
Result<void> NSPredicate::validateForEntity(const NSEntityDescription& entity) const {
    const Node& n = *node_;
    switch (n.kind) {
        case Kind::constant:
            return {};
        case Kind::andPredicate:
        case Kind::orPredicate:
        case Kind::notPredicate:
            for (const auto& child : n.children) {
                if (auto valid = child.validateForEntity(entity); !valid) return valid;
            }
            return {};
        case Kind::count: {
            // Only the existence of the relationship matters here; whether it is to-many is not
            // asked.
            const NSRelationshipDescription* relationship = entity.relationshipNamed(n.key);
            if (!relationship) return keyError(entity, "no relationship " + n.key + " to count");
            return {};
        }
        case Kind::comparison:
        case Kind::in:
            break;
    }
    // Any operator is accepted on an attribute, and the operand's type is not examined. A value
    // that does not suit the attribute passes here and is settled during evaluation.
    if (const NSAttributeDescription* attribute = entity.attributeNamed(n.key)) {
        if (attribute->attributeType == NSAttributeType::transformable) {
            return keyError(entity, "the transformable attribute " + n.key + " cannot be compared");
        }
        return {};
    }
    const NSRelationshipDescription* relationship = entity.relationshipNamed(n.key);
    if (!relationship) return keyError(entity, "no key " + n.key);
    // A to-one relationship can only be tested for presence: owner == nil passes, while owner <
    // nil, owner == 5 and any IN list are errors.
    if (n.kind == Kind::comparison && !relationship->isToMany && n.value.isNull() &&
        (n.op == NSPredicateOperatorType::equalTo || n.op == NSPredicateOperatorType::notEqualTo)) {
        return {};
    }
    return keyError(entity, "the relationship " + n.key + " is only tested with == nil, != nil or @count");
}

// Decides in memory whether the object matches. AND and OR stop at the first child that settles
// the answer; comparisons and memberships leave the switch and are resolved through the object's
// entity.
bool NSPredicate::evaluateWithObject(const NSManagedObject& object) const {
    const Node& n = *node_;
    switch (n.kind) {
        case Kind::constant:
            return n.constant;
        case Kind::andPredicate:
            for (const auto& child : n.children) {
                if (!child.evaluateWithObject(object)) return false;
            }
            return true;
        case Kind::orPredicate:
            for (const auto& child : n.children) {
                if (child.evaluateWithObject(object)) return true;
            }
            return false;
        case Kind::notPredicate:
            // Plain two-valued negation, unlike SQL's handling of NULL. For an object without an
            // age, age < 5 is false, so NOT (age < 5) is true.
            return !n.children.front().evaluateWithObject(object);
        case Kind::count: {
            // Both sides are signed 64-bit integers, so a negative wanted count orders correctly:
            // 0 against -1 gives 1.
            const auto count = static_cast<std::int64_t>(object.countForKey(n.key));
            const std::int64_t wanted = *n.value.asInt64();
            // Reduced to a sign by comparing; a subtraction could overflow or lose bits when
            // narrowed to int.
            return holds(n.op, count < wanted ? -1 : (count > wanted ? 1 : 0));
        }
        case Kind::comparison:
        case Kind::in:
            break;
    }
    const auto& entity = object.entity();
    // Without an entity the key cannot be resolved, so even a != comparison is false.
    if (!entity) return false;
    const NSAttributeDescription* attribute = entity->attributeNamed(n.key);
    if (!attribute) {
        const NSRelationshipDescription* relationship = entity->relationshipNamed(n.key);
        // An unknown key, a to-many relationship or an operand other than nil matches nothing;
        // validateForEntity reports these as errors.
        if (!relationship || relationship->isToMany || !n.value.isNull()) return false;
        const bool isEmpty = object.objectForKey(n.key) == nullptr;
        // validateForEntity admits only == and != here, so whatever is not equalTo is treated as
        // != nil.
        return n.op == NSPredicateOperatorType::equalTo ? isEmpty : !isEmpty;
    }
    // The object's value and, further down, each operand are converted according to the
    // attribute's type before compareScalars sees them.
    const Value scalar = detail::comparableScalar(attribute->attributeType, object.valueForKey(n.key));
    if (n.kind == Kind::in) {
        // A missing value belongs to no list, even one that contains nil.
        if (scalar.isNull()) return false;
        // Texts against texts compare as they are, without a comparable copy of each operand.
        const std::string* text =
            attribute->attributeType == NSAttributeType::string || attribute->attributeType == NSAttributeType::URI
                ? scalar.asString()
                : nullptr;
        // Take the list {"a", "b", 3} and the text "c". The search over the two texts misses, and
        // since 2 differs from 3 the loop below still runs, but only for the 3.
        if (text) {
            if (std::binary_search(n.sortedTexts.begin(), n.sortedTexts.end(), std::string_view(*text))) return true;
            if (n.sortedTexts.size() == n.values.size()) return false;  // no value of another kind
        }
        for (const Value& value : n.values) {
            // The binary search has already ruled out all the text values.
            if (text && value.isString()) continue;
            auto operand = detail::comparisonOperand(attribute->attributeType, value);
            // A value that yields no operand for this attribute type is skipped and cannot match.
            if (operand && detail::compareScalars(scalar, *operand) == 0) return true;
        }
        return false;
    }
    const bool equality = n.op == NSPredicateOperatorType::equalTo || n.op == NSPredicateOperatorType::notEqualTo;
    if (n.value.isNull()) {
        if (!equality) return false;
        // With == the result is whether the value is null, with != the opposite: for a null value
        // and !=, false == true gives false. Ordering against nil was answered with false just
        // above.
        return (n.op == NSPredicateOperatorType::equalTo) == scalar.isNull();
    }
    auto operand = detail::comparisonOperand(attribute->attributeType, n.value);
    // An operand that cannot be converted for this attribute equals no value, so only != holds.
    if (!operand) return n.op == NSPredicateOperatorType::notEqualTo;
    // A missing value differs from any operand that is not nil: age != 5 is true for an object
    // without an age, where SQL's NULL <> 5 would not be. Ordering operators and == are false.
    if (scalar.isNull()) return n.op == NSPredicateOperatorType::notEqualTo;
    return holds(n.op, detail::compareScalars(scalar, *operand));
}

// Both operands are built before the call, since an overloaded && does not short-circuit; only
// evaluation stops early. Chaining nests: a && b && c becomes an AND whose first child is the AND
// of a and b.
NSPredicate operator&&(NSPredicate lhs, NSPredicate rhs) {
    return NSPredicate::andPredicateWithSubpredicates({std::move(lhs), std::move(rhs)});
}

NSPredicate operator||(NSPredicate lhs, NSPredicate rhs) {
    return NSPredicate::orPredicateWithSubpredicates({std::move(lhs), std::move(rhs)});
}

NSPredicate operator!(NSPredicate predicate) { return NSPredicate::notPredicateWithSubpredicate(std::move(predicate)); }

// This and the operators below return a predicate to evaluate later, not a bool. Nothing is
// counted until evaluateWithObject asks the object.
NSPredicate CountExpression::operator==(std::int64_t count) const {
    return NSPredicate::countComparison(key_, NSPredicateOperatorType::equalTo, count);
}
NSPredicate CountExpression::operator!=(std::int64_t count) const {
    return NSPredicate::countComparison(key_, NSPredicateOperatorType::notEqualTo, count);
}
NSPredicate CountExpression::operator<(std::int64_t count) const {
    return NSPredicate::countComparison(key_, NSPredicateOperatorType::lessThan, count);
}
NSPredicate CountExpression::operator<=(std::int64_t count) const {
    return NSPredicate::countComparison(key_, NSPredicateOperatorType::lessThanOrEqualTo, count);
}
NSPredicate CountExpression::operator>(std::int64_t count) const {
    return NSPredicate::countComparison(key_, NSPredicateOperatorType::greaterThan, count);
}
NSPredicate CountExpression::operator>=(std::int64_t count) const {
    return NSPredicate::countComparison(key_, NSPredicateOperatorType::greaterThanOrEqualTo, count);
}

// Passing a null Value to == or != makes the nil test, the only comparison validateForEntity
// accepts on a to-one relationship.
NSPredicate Key::operator==(Value value) const {
    return NSPredicate::comparison(name_, NSPredicateOperatorType::equalTo, std::move(value));
}
NSPredicate Key::operator!=(Value value) const {
    return NSPredicate::comparison(name_, NSPredicateOperatorType::notEqualTo, std::move(value));
}
// With a null Value, this and the other ordering operators build a predicate that is false for
// every attribute value.
NSPredicate Key::operator<(Value value) const {
    return NSPredicate::comparison(name_, NSPredicateOperatorType::lessThan, std::move(value));
}
NSPredicate Key::operator<=(Value value) const {
    return NSPredicate::comparison(name_, NSPredicateOperatorType::lessThanOrEqualTo, std::move(value));
}
NSPredicate Key::operator>(Value value) const {
    return NSPredicate::comparison(name_, NSPredicateOperatorType::greaterThan, std::move(value));
}
NSPredicate Key::operator>=(Value value) const {
    return NSPredicate::comparison(name_, NSPredicateOperatorType::greaterThanOrEqualTo, std::move(value));
}
// An empty list is allowed and matches no attribute value.
NSPredicate Key::in(std::vector<Value> values) const { return NSPredicate::in(name_, std::move(values)); }

}  // namespace coredata
