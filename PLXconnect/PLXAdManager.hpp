#pragma once
// What the application reads of the SDK: the targeting keywords for its
// banner requests, the token and the session id. Holds nothing; any number of
// managers read the same shared state.

#include <optional>
#include <string>
#include <vector>

namespace plxconnect {

class PLXAdManager {
public:
    PLXAdManager() = default;

    /// The stored keywords; always a list, empty until the first keywords answer.
    std::optional<std::vector<std::string>> keywords() const;
    /// The token given to setup; none before.
    std::optional<std::string> apiToken() const;
    /// The session id of this process.
    std::string sessionId() const;
};

}  // namespace plxconnect
