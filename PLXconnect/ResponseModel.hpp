#pragma once
// The one shape of every answer of the partner's event service. Both members
// may be missing (or null); a member of the wrong type, or any fault inside a
// present configuration, fails the whole document. Unknown members are ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Foundation/Coder.hpp"

namespace plxconnect {

struct GPSModel {
    bool enabled = false;

    static constexpr auto codingFields() { return std::make_tuple(foundation::field("enabled", &GPSModel::enabled)); }
    friend bool operator==(const GPSModel&, const GPSModel&) = default;
};

struct KeywordModel {
    std::vector<std::int64_t> delays;

    static constexpr auto codingFields() { return std::make_tuple(foundation::field("delays", &KeywordModel::delays)); }
    friend bool operator==(const KeywordModel&, const KeywordModel&) = default;
};

/// Decoded and so validated with every answer; nothing acts on it.
struct ConfigurationModel {
    GPSModel gps;
    KeywordModel keyword;

    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("gps", &ConfigurationModel::gps),
                               foundation::field("keyword", &ConfigurationModel::keyword));
    }
    friend bool operator==(const ConfigurationModel&, const ConfigurationModel&) = default;
};

struct ResponseModel {
    std::optional<ConfigurationModel> configuration;
    std::optional<std::vector<std::string>> keywords;

    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("configuration", &ResponseModel::configuration),
                               foundation::field("keywords", &ResponseModel::keywords));
    }
    friend bool operator==(const ResponseModel&, const ResponseModel&) = default;
};

}  // namespace plxconnect
