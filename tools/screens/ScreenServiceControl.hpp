#pragma once
// The listing service's control route, reached with one blocking request over
// a plain socket: the catalogue's parent process installs the faults its
// entries need before it forks them, and stays free of the threads a URL
// session would start (a process that forks must not have any).

#include <string>

#include "Platform/Foundation/Error.hpp"

namespace quelmoscreens {

/// POSTs `json` to "<apiBaseUrl>/_control/<path>"; an error unless the service answers 2xx.
foundation::Result<void> postListingServiceControl(const std::string& apiBaseUrl, const std::string& path,
                                                   const std::string& json);

}  // namespace quelmoscreens
