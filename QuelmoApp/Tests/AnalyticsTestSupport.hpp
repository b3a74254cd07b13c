#pragma once
// Comparing built events whole: their parameters as texts, and a table of
// expected events checked in one loop.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"

namespace quelmoapp::test {

using EventTexts = std::map<std::string, std::string>;

/// Each parameter as its text; a value that is no text shows as "<not text>".
inline EventTexts dictionaryTexts(const foundation::Value::Dictionary& dictionary) {
    EventTexts result;
    for (const auto& entry : dictionary) result.emplace(entry.key, entry.value.stringOr("<not text>"));
    return result;
}

inline EventTexts eventTexts(const AnalyticsEvent& event) { return dictionaryTexts(event.metadata()); }

struct ExpectedEvent {
    const char* what;
    AnalyticsEvent event;
    std::string name;
    EventTexts parameters;
};

/// Each event has its name and exactly its parameters.
inline void expectEvents(const std::vector<ExpectedEvent>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(c.event.name(), c.name) << c.what;
        EXPECT_EQ(eventTexts(c.event), c.parameters) << c.what;
    }
}

}  // namespace quelmoapp::test
