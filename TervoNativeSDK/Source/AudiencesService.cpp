/*
 * Answers a question for one group from a cache file while that file is fresh, and otherwise over
 * the network, storing the reply for the next question. Both routes pass through the same decoding
 * step, because the file holds the raw server reply and is parsed again at each read. The file's
 * modification date is the only record of its age: a write renews it, the freshness check reads it
 * and the cleanup deletes by it.
 */
#include "TervoNativeSDK/Source/AudiencesService.hpp"

#include <memory>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/PercentEncoding.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeSDKInternal.hpp"

namespace tervonativesdk {

namespace {

std::string audiencesErrorText(const foundation::ErrorPtr& error) {
    return error ? error->localizedDescription() : std::string("(null)");
}

/// Letters, digits and "-" as they are: no "/", "..", NUL or separator "_" survives into a file name.
std::string encodedFileNamePart(std::string_view text) {
    return foundation::addingPercentEncoding(text, foundation::URLCharacterSet::alphanumerics().adding("-"));
}

/// One path segment: "/" and "." are escaped, so a value can neither add segments nor climb.
std::string encodedPathSegment(std::string_view text) {
    return foundation::addingPercentEncoding(text, foundation::URLCharacterSet::alphanumerics().adding("-_~"));
}

// The cast gives null for a missing response or one that is not HTTP, and both count as failure.
bool isSuccessStatus(const std::shared_ptr<const foundation::URLResponse>& response) {
    auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response);
    return http && http->statusCode() >= 200 && http->statusCode() <= 299;
}

// A stale folder goes with all it holds, while a fresh one is entered and its items judged one by
// one. A folder that cannot be listed ends the walk quietly.
void removeStaleItems(const std::string& folder) {
    auto& files = foundation::FileManager::defaultManager();
    auto entries = files.contentsOfDirectoryWithAttributes(folder);
    if (!entries) return;
    for (const auto& entry : entries.value()) {
        if (!AudiencesService::wasFileModifiedLessThanDayAgo(entry.path)) {
            (void)files.removeItem(entry.path);
        } else if (entry.attributes.type == foundation::FileAttributeType::typeDirectory) {
            removeStaleItems(entry.path);
        }
    }
}

}  // namespace

std::string AudiencesService::audiencesCacheDir() {
    const std::string caches = foundation::Sandbox::cachesDirectory();
    return caches + "/TervoNativeSDK/audiences";
}

// The interval to a past date is negative, so the minus sign turns it into an age: a file written
// 3600 seconds ago gives 3600 < 86400 and is fresh, one of exactly 86400 is stale. A missing file
// counts as stale, which sends a question on to the network.
bool AudiencesService::wasFileModifiedLessThanDayAgo(const std::string& path) {
    auto attributes = foundation::FileManager::defaultManager().attributesOfItem(path);
    if (!attributes) return false;
    return -attributes.value().modificationDate.timeIntervalSinceNow() < AudiencesCacheLifetime;
}

// The separator is the one bare "_", so different pairs get different names: "a_b" with "c" gives
// "a%5Fb_c", while "a" with "b_c" gives "a_b%5Fc".
std::string AudiencesService::cacheFileName(std::string_view clientRef, std::string_view group) {
    return encodedFileNamePart(clientRef) + "_" + encodedFileNamePart(group);
}

// Calls the completion once on each path. The result tells whether the body was a JSON object, not
// whether it held audiences: an object without that key hands over nothing yet returns true, so
// the reply can still be cached.
bool AudiencesService::handleResponse(const std::optional<foundation::Data>& data, const foundation::ErrorPtr& error,
                                      Completion& completion) {
    if (!data) {
        logger()->logMessage("getAudiences failed: %@", audiencesErrorText(error));
        completion(std::nullopt);
        return false;
    }
    auto json = foundation::JSONSerialization::jsonObject(*data);
    if (!json) {
        logger()->logMessage("getAudiences JSON decoding failed: %@", audiencesErrorText(json.error()));
        completion(std::nullopt);
        return false;
    }
    const auto* object = json.value().asDictionary();
    if (!object) {
        completion(std::nullopt);
        return false;
    }
    const auto* audiences = object->find("audiences");
    completion(audiences ? std::optional<foundation::Value>(*audiences) : std::nullopt);
    return true;
}

void AudiencesService::getAudiencesForGroup(const std::optional<std::string>& group, const std::string& clientRef,
                                            const std::optional<std::string>& endpoint, Completion completion) {
    if (!group || group->empty()) {
        completion(std::nullopt);
        return;
    }
    const std::string folder = audiencesCacheDir();
    (void)foundation::createPrivateDirectory(folder);
    const std::string cacheFile = folder + "/" + cacheFileName(clientRef, *group);

    // Freshness is tested ahead of the endpoint, so a cached answer is given even when no endpoint
    // is set.
    if (wasFileModifiedLessThanDayAgo(cacheFile)) {
        foundation::DispatchQueue::global(foundation::QualityOfService::default_)
            ->async([cacheFile, completion = std::move(completion)]() mutable {
                auto contents = foundation::FileManager::defaultManager().contentsOfFile(cacheFile);
                if (contents)
                    handleResponse(std::move(contents).value(), nullptr, completion);
                else
                    handleResponse(std::nullopt, contents.error(), completion);
            });
        return;
    }
    if (!endpoint || endpoint->empty()) {
        completion(std::nullopt);
        return;
    }
    // Two more path components; a query or fragment of the endpoint stays after them.
    auto components = foundation::URLComponents::create(*endpoint);
    std::optional<foundation::URL> url;
    if (components) {
        // With path "/v1", group "g 1" and reference "u" the result is "/v1/g%201/u". The segments
        // are already encoded, hence the setter for encoded paths: encoding again would turn "%"
        // into "%25".
        std::string path = components->percentEncodedPath();
        if (path.empty() || path.back() != '/') path += '/';
        path += encodedPathSegment(*group) + "/" + encodedPathSegment(clientRef);
        components->setPercentEncodedPath(std::move(path));
        url = components->url();
    }
    if (!url) {
        completion(std::nullopt);
        return;
    }
    auto task = foundation::URLSession::shared()->dataTask(
        *url, [cacheFile, completion = std::move(completion)](std::optional<foundation::Data> data,
                                                              std::shared_ptr<const foundation::URLResponse> response,
                                                              foundation::ErrorPtr error) mutable {
            // The file is written before the caller hears back, so a question asked in the
            // completion already finds it. Only a successful answer stands in for the server.
            std::optional<foundation::Value> audiences;
            // The capture refers to a local variable, which works because handleResponse calls it
            // before returning.
            Completion capture = [&audiences](std::optional<foundation::Value> value) { audiences = std::move(value); };
            // Decoding comes first: it fills the answer even for a non-2xx reply, which is then
            // passed on but not stored. A true result also means that data has a value, so it can
            // be dereferenced.
            if (handleResponse(data, error, capture) && isSuccessStatus(response))
                (void)foundation::writePrivateFile(cacheFile, data->view());
            completion(std::move(audiences));
        });
    task->resume();
}

void AudiencesService::cleanOutdatedCachedResponsesForcing(bool forcing) {
    foundation::DispatchQueue::global(foundation::QualityOfService::utility)->async([forcing] {
        const std::string folder = audiencesCacheDir();
        // The folder need not be restored after a forced removal, as the next question for a named
        // group creates it again.
        if (forcing)
            (void)foundation::FileManager::defaultManager().removeItem(folder);
        else
            removeStaleItems(folder);
    });
}

}  // namespace tervonativesdk
