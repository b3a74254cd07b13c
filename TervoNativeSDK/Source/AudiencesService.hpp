#pragma once
// The audience segments of one group for the installation's client reference,
// fetched from the settings' "audience" endpoint and kept on disk for a day per
// client reference and group, so repeated questions within that time need no
// network. No state in memory: the cache folder is the state.
//
// Completions run on the calling thread only when the question is answered at
// once (empty group, no endpoint); a cached answer arrives on a background
// queue, a fetched one on the shared URL session's queue.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/Value.hpp"

namespace tervonativesdk {

/// How long a cached answer stays fresh, in seconds.
inline constexpr double AudiencesCacheLifetime = 86400;

class AudiencesService {
public:
    /// Receives the answer's "audiences" value as the server sent it, or nothing.
    using Completion = foundation::UniqueFunction<void(std::optional<foundation::Value> audiences)>;

    /// Answers from a fresh cache file, else asks "<endpoint>/<group>/<clientRef>" with a plain
    /// GET of the shared session; only a 2xx answer that decodes to a JSON object is cached.
    static void getAudiencesForGroup(const std::optional<std::string>& group, const std::string& clientRef,
                                     const std::optional<std::string>& endpoint, Completion completion);
    /// In the background: forcing removes the whole cache folder, otherwise every stale item in it.
    static void cleanOutdatedCachedResponsesForcing(bool forcing);
    /// "<caches>/TervoNativeSDK/audiences"; the caches folder itself is created when missing.
    static std::string audiencesCacheDir();
    /// Exists, has a readable modification date, and that date is less than a day before now.
    static bool wasFileModifiedLessThanDayAgo(const std::string& path);
    /// The cache file's name, "<clientRef>_<group>". Each part keeps letters, digits and "-" and
    /// has every other byte written as %XX, so no name can hold "/", "..", NUL or an ambiguous "_".
    static std::string cacheFileName(std::string_view clientRef, std::string_view group);
    /// Hands `completion` the "audiences" value of a JSON object body; says whether it did.
    static bool handleResponse(const std::optional<foundation::Data>& data, const foundation::ErrorPtr& error,
                               Completion& completion);
};

}  // namespace tervonativesdk
