#pragma once
// The base URLs of the two back-end environments of the asynchronous API.

#include <utility>

#include "Platform/Foundation/URL.hpp"

namespace qmservices {

class QuelmoAPIConfiguration;

namespace detail {
/// A configuration of other base URLs, for this library and its tests (a local server).
QuelmoAPIConfiguration makeConfiguration(foundation::URL api, foundation::URL account);
}  // namespace detail

/// QuelmoAPI::Configuration. Outside this library a configuration comes only
/// from production() or sandbox().
class QuelmoAPIConfiguration {
public:
    struct BaseURLs {
        /// The root of the listing service's REST API.
        foundation::URL api;
        /// The root of the accounts service (sign-in and account calls).
        foundation::URL account;
    };

    BaseURLs baseURLs;

    /// The production API and accounts hosts (https, no path); made once, kept for the process.
    static const QuelmoAPIConfiguration& production();
    /// The test API and accounts hosts (https, no path); made once, kept for the process.
    static const QuelmoAPIConfiguration& sandbox();

private:
    explicit QuelmoAPIConfiguration(BaseURLs urls) : baseURLs(std::move(urls)) {}
    friend QuelmoAPIConfiguration detail::makeConfiguration(foundation::URL api, foundation::URL account);
};

}  // namespace qmservices
