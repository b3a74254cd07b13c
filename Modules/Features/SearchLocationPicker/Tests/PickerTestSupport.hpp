#pragma once
// A location service for the picker's tests that records every call with the
// clock's time and its stop token, and answers from a table or holds the
// answer until the test releases it.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/ViewModel.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Error.hpp"

namespace pickertest {

using searchlocationpicker::GeoLocation;
using Locations = std::vector<GeoLocation>;

inline GeoLocation location(const std::string& id, const std::string& name,
                            GeoLocation::GeoLocationType type = GeoLocation::GeoLocationType::place) {
    GeoLocation l;
    l.id = id;
    l.type = type;
    l.names = {{name}, {name}, {name}, {name}};
    l.qm5 = {name, name, name, name};
    l.urlNames = {id, id, id, id};
    return l;
}

inline std::vector<std::string> idsOf(const Locations& locations) {
    std::vector<std::string> ids;
    for (const auto& l : locations) ids.push_back(l.id);
    return ids;
}

class RecordingLocationService {
public:
    struct Call {
        std::string term;
        double at = 0;
        std::stop_token token;
    };
    /// What a term gets: a list or an error; an empty optional holds the answer; an
    /// unlisted term gets an empty list.
    void answer(const std::string& term, std::optional<foundation::Result<Locations>> result) {
        std::lock_guard lock(state_->mutex);
        state_->answers[term] = std::move(result);
    }

    searchlocationpicker::LocationService service() {
        auto self = state_;
        return std::make_shared<groundwork::Service<std::string, Locations>>(
            [self](std::string term, std::stop_token token, foundation::Completion<Locations> done) {
                std::optional<foundation::Result<Locations>> now;
                {
                    std::lock_guard lock(self->mutex);
                    self->calls.push_back({term, foundation::Clock::current().uptime(), token});
                    auto answer = self->answers.find(term);
                    if (answer == self->answers.end()) {
                        now = Locations{};
                    } else if (answer->second) {
                        now = *answer->second;
                    } else {
                        self->held.emplace_back(term, std::move(done));
                        return;
                    }
                }
                done(std::move(*now));
            });
    }
    RecordingLocationService() : state_(std::make_shared<State>()) {}
    ~RecordingLocationService() {
        // Held answers end as cancelled, so no completion is dropped uncalled.
        std::vector<std::pair<std::string, foundation::Completion<Locations>>> held;
        {
            std::lock_guard lock(state_->mutex);
            held.swap(state_->held);
        }
        for (auto& [term, done] : held) done(foundation::cancellationError());
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(state_->mutex);
        return state_->calls;
    }
    std::vector<std::string> terms() const {
        std::vector<std::string> out;
        for (const auto& c : calls()) out.push_back(c.term);
        return out;
    }
    /// Answers the held call of `term` (the first one) with `result`.
    bool release(const std::string& term, foundation::Result<Locations> result) {
        foundation::Completion<Locations> done;
        {
            std::lock_guard lock(state_->mutex);
            for (auto it = state_->held.begin(); it != state_->held.end(); ++it) {
                if (it->first != term) continue;
                done = std::move(it->second);
                state_->held.erase(it);
                break;
            }
        }
        if (!done) return false;
        done(std::move(result));
        return true;
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::map<std::string, std::optional<foundation::Result<Locations>>> answers;
        std::vector<Call> calls;
        std::vector<std::pair<std::string, foundation::Completion<Locations>>> held;
    };
    std::shared_ptr<State> state_;
};

}  // namespace pickertest
