#pragma once
// Area suggestions for the location field of the search: a typed name, a
// placemark's postal code or a list of postal codes give the matching
// geographic areas, converted into the caller's entities by a mapper; a stored
// area identifier resolves to its location.
//
// A newer suggestion request cancels the earlier ones, and the newest always
// wins: every request takes a ticket when it is called, and a request whose
// ticket is older than one already started is never sent and cancels nothing.
// A superseded request still completes, with an empty list and its own text.
// Every failure (transport, status, decoding, mapper) is one line to `logger`
// and an empty list: a caller cannot tell a failure from an empty answer.
//
// A service exists only behind a std::shared_ptr (`create`): running requests
// hold it weakly, and once it is gone they still complete, empty, and log nothing.
//
// Completion threads:
//   by name, completion form             main queue, always
//   by placemark, completion form        a background thread, never the main queue
//   by postal codes, empty list          the caller's thread, before the call returns
//   by postal codes, success             main queue
//   by postal codes, failure             the thread that delivered the load result
//   by identifier, empty identifier      the caller's thread, before the call returns
//   by identifier, otherwise             the thread the session delivers on

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/HttpResource.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/CoreLocation/CLPlacemark.hpp"
#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/URL.hpp"

namespace qmservices {

/// Turns a decoded answer into the caller's entities; may fail.
template <class M>
concept DataMapper = requires {
    typename M::JSONResponseType;
    typename M::EntityType;
}
&&foundation::Decodable<typename M::JSONResponseType>&& requires(const M& mapper,
                                                                 std::optional<typename M::JSONResponseType> response,
                                                                 std::optional<foundation::URL> url) {
    {
        mapper.convert(std::move(response), std::move(url))
        } -> std::same_as<foundation::Result<std::vector<typename M::EntityType>>>;
};

/// A client of the API made from a mapper and a session, held by a shared pointer.
template <class S>
concept RemoteApiService = requires {
    typename S::DataMapperType;
}
&&DataMapper<typename S::DataMapperType>&& requires(typename S::DataMapperType mapper,
                                                    std::shared_ptr<qmnetwork::QMSession> session) {
    { S::create(std::move(mapper), std::move(session)) } -> std::same_as<std::shared_ptr<S>>;
}
&&requires(const S& service) {
    { service.mapper() } -> std::convertible_to<const typename S::DataMapperType&>;
    { service.session() } -> std::convertible_to<std::shared_ptr<qmnetwork::QMSession>>;
};

namespace detail {
/// "Failed to load geo location data: " and the error's text.
std::string geoLocationFailureLine(const foundation::Error& error);
/// Runs `block` on the main queue, later.
void onMainQueue(foundation::UniqueFunction<void()> block);
/// Runs `block` off the main queue: at once when the caller is not on it, else on a global queue.
void offMainQueue(foundation::UniqueFunction<void()> block);
/// Runs `block` as a new background task (a global queue of default quality).
void inBackground(foundation::UniqueFunction<void()> block);
}  // namespace detail

/// Reaches a service's request steps with an explicit ticket (tests).
template <class Service>
struct GeoAreaServiceInspector;

template <DataMapper Mapper>
class GeoAreaService : public std::enable_shared_from_this<GeoAreaService<Mapper>> {
public:
    using DataMapperType = Mapper;
    using Entity = typename Mapper::EntityType;
    using JSONResponse = typename Mapper::JSONResponseType;
    using Logger = std::function<void(const std::string& line)>;
    /// The entities and the text that was asked for, exactly as given.
    using NameSuggestions = std::pair<std::vector<Entity>, std::string>;
    /// The entities (present and empty without a postal code) and the postal code used.
    using PlacemarkSuggestions = std::pair<std::optional<std::vector<Entity>>, std::optional<std::string>>;

private:
    // Only `create` can name it, so no service exists outside a shared pointer.
    struct CreationKey {
        explicit CreationKey() = default;
    };

public:
    /// The only way to make a service: without a shared owner its requests could never
    /// reach it and every call would answer an empty list.
    static std::shared_ptr<GeoAreaService> create(Mapper mapper, std::shared_ptr<qmnetwork::QMSession> session) {
        return std::make_shared<GeoAreaService>(CreationKey{}, std::move(mapper), std::move(session));
    }
    GeoAreaService(CreationKey, Mapper mapper, std::shared_ptr<qmnetwork::QMSession> session)
        : mapper_(std::move(mapper)), session_(std::move(session)) {}
    GeoAreaService(const GeoAreaService&) = delete;
    GeoAreaService& operator=(const GeoAreaService&) = delete;

    const Mapper& mapper() const { return mapper_; }
    const std::shared_ptr<qmnetwork::QMSession>& session() const { return session_; }
    /// The only way failures are reported; none at start.
    std::optional<Logger> logger() const {
        std::lock_guard lock(mutex_);
        return logger_;
    }
    void setLogger(std::optional<Logger> logger) {
        std::lock_guard lock(mutex_);
        logger_ = std::move(logger);
    }

    // MARK: By name

    /// The asynchronous form: `resume` gets (entities, name). Under two characters as
    /// the user sees them, (empty, name) at once: nothing is sent, nothing cancelled.
    /// Otherwise earlier requests are cancelled and the name is sent as typed; `resume`
    /// then runs on the main queue with the entities, or on the delivering thread with
    /// an empty list after a failure.
    void loadAreaSuggestionsWithName(std::string name, foundation::UniqueFunction<void(NameSuggestions)> resume) {
        requestWithName(takeTicket(), std::move(name), std::move(resume));
    }
    /// The completion form: returns at once; the length test, the cancellation and the
    /// request run in a background task; the completion always runs on the main queue.
    void loadAreaSuggestionsWithName(std::string name,
                                     foundation::UniqueFunction<void(std::vector<Entity>, std::string)> completion) {
        auto ticket = takeTicket();
        detail::inBackground([weak = this->weak_from_this(), ticket, name = std::move(name),
                              completion = std::move(completion)]() mutable {
            auto deliver = [completion = std::move(completion)](NameSuggestions suggestions) mutable {
                detail::onMainQueue(
                    [completion = std::move(completion), suggestions = std::move(suggestions)]() mutable {
                        completion(std::move(suggestions.first), std::move(suggestions.second));
                    });
            };
            if (auto service = weak.lock())
                service->requestWithName(ticket, std::move(name), std::move(deliver));
            else
                deliver({{}, std::move(name)});
        });
    }

    // MARK: By placemark

    /// Without a postal code (empty list, no text) at once; otherwise as by name with the postal code.
    void loadAreaSuggestionsWithPlacemark(const corelocation::CLPlacemark& placemark,
                                          foundation::UniqueFunction<void(PlacemarkSuggestions)> resume) {
        requestWithPlacemark(takeTicket(), placemark, std::move(resume));
    }
    /// Returns at once; the completion runs on a background thread, never on the main queue.
    void loadAreaSuggestionsWithPlacemark(
        const corelocation::CLPlacemark& placemark,
        foundation::UniqueFunction<void(std::optional<std::vector<Entity>>, std::optional<std::string>)> completion) {
        auto ticket = takeTicket();
        detail::inBackground(
            [weak = this->weak_from_this(), ticket, placemark, completion = std::move(completion)]() mutable {
                auto deliver = [completion = std::move(completion)](PlacemarkSuggestions suggestions) mutable {
                    detail::offMainQueue(
                        [completion = std::move(completion), suggestions = std::move(suggestions)]() mutable {
                            completion(std::move(suggestions.first), std::move(suggestions.second));
                        });
                };
                if (auto service = weak.lock())
                    service->requestWithPlacemark(ticket, placemark, std::move(deliver));
                else
                    deliver({std::vector<Entity>{}, placemark.postalCode});
            });
    }

    // MARK: By postal codes

    /// An empty list completes empty at once and cancels nothing. Otherwise earlier
    /// requests are cancelled and every code is sent as given (no length test); the
    /// entities of the codes that answered come in the order the answers arrived.
    void loadAreaSuggestionsWithPostalCodes(std::vector<std::string> postalCodes,
                                            foundation::UniqueFunction<void(std::vector<Entity>)> completion) {
        if (postalCodes.empty()) return completion({});
        auto ticket = takeTicket();
        // A request started meanwhile from a background task is newer: this one is superseded.
        if (!begin(ticket)) return completion({});
        std::vector<qmnetwork::HttpResource<JSONResponse>> resources;
        resources.reserve(postalCodes.size());
        for (const auto& code : postalCodes) resources.push_back(suggestionsResource(code));
        loadAreaSuggestions(ticket, std::move(resources), std::move(completion));
    }

    // MARK: By identifier

    /// The location of a stored area identifier, as T, or none on any failure (not
    /// logged). Neither recorded nor ever cancelled by the service.
    template <foundation::Decodable T>
    void locationById(const std::string& identifier, foundation::UniqueFunction<void(std::optional<T>)> completion) {
        if (identifier.empty()) return completion(std::nullopt);
        using Answer = std::map<std::string, T>;
        auto resource =
            qmnetwork::HttpResource<Answer>::get(qmnetwork::HttpEndpoint::location(identifier), std::nullopt);
        session_->load<Answer>(resource,
                               [completion = std::move(completion)](foundation::Result<Answer> answer) mutable {
                                   if (!answer || answer.value().empty()) return completion(std::nullopt);
                                   completion(std::move(answer.value().begin()->second));
                               });
    }

private:
    template <class>
    friend struct GeoAreaServiceInspector;

    static constexpr std::size_t minQueryCharacters = 2;

    static qmnetwork::HttpResource<JSONResponse> suggestionsResource(const std::string& name) {
        return qmnetwork::HttpResource<JSONResponse>::get(qmnetwork::HttpEndpoint::geoLocation(name, std::nullopt),
                                                          std::nullopt);
    }

    std::uint64_t takeTicket() {
        std::lock_guard lock(mutex_);
        return ++lastTicket_;
    }

    // Makes `ticket` the newest request and cancels the tasks of older ones; false
    // (and nothing cancelled) when a newer request has started already.
    bool begin(std::uint64_t ticket) {
        std::vector<qmnetwork::DataTask> older;
        {
            std::lock_guard lock(mutex_);
            if (ticket < newestStarted_) return false;
            newestStarted_ = ticket;
            for (const auto& [owner, tasks] : dataTasks_) {
                if (owner < ticket) older.insert(older.end(), tasks.begin(), tasks.end());
            }
        }
        cancel(older);
        return true;
    }

    // The tasks of a started request; cancelled at once when a newer one began meanwhile.
    void record(std::uint64_t ticket, std::vector<qmnetwork::DataTask> tasks) {
        bool superseded = false;
        {
            std::lock_guard lock(mutex_);
            if (finishedBeforeRecorded_.erase(ticket) != 0) return;
            superseded = ticket < newestStarted_;
            dataTasks_[ticket] = tasks;
        }
        if (superseded) cancel(tasks);
    }

    void finish(std::uint64_t ticket) {
        std::lock_guard lock(mutex_);
        if (dataTasks_.erase(ticket) == 0) finishedBeforeRecorded_.insert(ticket);
    }

    static void cancel(const std::vector<qmnetwork::DataTask>& tasks) {
        for (const auto& task : tasks) {
            if (task) task->cancel();
        }
    }

    void log(const foundation::Error& error) const {
        auto current = logger();
        if (current && *current) (*current)(detail::geoLocationFailureLine(error));
    }

    void requestWithName(std::uint64_t ticket, std::string name,
                         foundation::UniqueFunction<void(NameSuggestions)> resume) {
        if (foundation::characterCount(name) < minQueryCharacters) return resume({{}, std::move(name)});
        if (!begin(ticket)) return resume({{}, std::move(name)});
        std::vector<qmnetwork::HttpResource<JSONResponse>> resources{suggestionsResource(name)};
        loadAreaSuggestions(ticket, std::move(resources),
                            [resume = std::move(resume), name](std::vector<Entity> entities) mutable {
                                resume({std::move(entities), std::move(name)});
                            });
    }

    void requestWithPlacemark(std::uint64_t ticket, const corelocation::CLPlacemark& placemark,
                              foundation::UniqueFunction<void(PlacemarkSuggestions)> resume) {
        if (!placemark.postalCode) return resume({std::vector<Entity>{}, std::nullopt});
        requestWithName(ticket, *placemark.postalCode, [resume = std::move(resume)](NameSuggestions found) mutable {
            resume({std::move(found.first), std::move(found.second)});
        });
    }

    // Where every suggestion request ends.
    void loadAreaSuggestions(std::uint64_t ticket, std::vector<qmnetwork::HttpResource<JSONResponse>> resources,
                             foundation::UniqueFunction<void(std::vector<Entity>)> completion) {
        auto tasks = session_->load<JSONResponse>(
            resources, [weak = this->weak_from_this(), ticket, completion = std::move(completion)](
                           foundation::Result<std::vector<JSONResponse>> outcome) mutable {
                auto service = weak.lock();
                if (service) service->finish(ticket);
                if (!outcome) {
                    if (service) service->log(*outcome.error());
                    return completion({});
                }
                std::vector<Entity> entities;
                if (service) {
                    for (auto& answer : outcome.value()) {
                        auto converted = service->mapper_.convert(std::optional<JSONResponse>(std::move(answer)),
                                                                  std::optional<foundation::URL>());
                        // One failed answer drops the entities of all of them.
                        if (!converted) {
                            service->log(*converted.error());
                            return completion({});
                        }
                        for (auto& entity : converted.value()) entities.push_back(std::move(entity));
                    }
                }
                detail::onMainQueue([completion = std::move(completion), entities = std::move(entities)]() mutable {
                    completion(std::move(entities));
                });
            });
        record(ticket, std::move(tasks));
    }

    const Mapper mapper_;
    const std::shared_ptr<qmnetwork::QMSession> session_;
    mutable std::mutex mutex_;
    std::optional<Logger> logger_;
    std::uint64_t lastTicket_ = 0;
    std::uint64_t newestStarted_ = 0;
    // The tasks of each running suggestion request, by ticket; removed when it finishes.
    std::map<std::uint64_t, std::vector<qmnetwork::DataTask>> dataTasks_;
    std::set<std::uint64_t> finishedBeforeRecorded_;
};

}  // namespace qmservices
