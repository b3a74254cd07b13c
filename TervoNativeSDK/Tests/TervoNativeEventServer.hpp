#pragma once
// A small HTTP server on 127.0.0.1 (port chosen by the system) for the
// tracker, settings and core tests: it records every post to "/events/<topic>"
// with its decoded JSON body, answers posts with a settable status, and serves
// settings documents set per path.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Value.hpp"
#include "TestSupport/LoopbackListener.hpp"

namespace tervotest {

class EventServer {
public:
    struct Post {
        std::string path;
        foundation::Value body;
        std::string appId;
    };
    struct Document {
        int status = 200;
        std::string body;
    };

    EventServer() {
        auto& routes = listener_;
        routes.post(R"(/events/.*)",
                    [this](const quelmo::test::LoopbackRequest& request, quelmo::test::LoopbackResponse& response) {
                        int status;
                        {
                            std::lock_guard lock(mutex_);
                            auto decoded = foundation::JSONSerialization::jsonObject(std::string_view(request.body));
                            posts_.push_back({request.path, decoded ? decoded.value() : foundation::Value(),
                                              request.header("appId")});
                            status = postStatus_;
                        }
                        response.status = status;
                        response.setContent("{}", "application/json");
                        foundation::RunLoop::main().wakeUp();
                    });
        routes.get(R"(/.*)",
                   [this](const quelmo::test::LoopbackRequest& request, quelmo::test::LoopbackResponse& response) {
                       std::lock_guard lock(mutex_);
                       fetched_.push_back(request.path);
                       auto it = documents_.find(request.path);
                       if (it == documents_.end()) {
                           response.status = 404;
                           return;
                       }
                       response.status = it->second.status;
                       response.setContent(it->second.body, "application/json");
                   });
        listener_.start();
    }
    EventServer(const EventServer&) = delete;
    EventServer& operator=(const EventServer&) = delete;

    std::string url(const std::string& path) const { return listener_.url(path); }
    /// The template every test endpoint uses.
    std::string eventsTemplate() const { return url("/events/{topic}"); }

    void setPostStatus(int status) {
        std::lock_guard lock(mutex_);
        postStatus_ = status;
    }
    void setDocument(const std::string& path, int status, std::string body) {
        std::lock_guard lock(mutex_);
        documents_[path] = {status, std::move(body)};
    }
    std::vector<Post> posts() const {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    std::size_t postCount() const {
        std::lock_guard lock(mutex_);
        return posts_.size();
    }
    std::vector<std::string> fetched() const {
        std::lock_guard lock(mutex_);
        return fetched_;
    }

private:
    mutable std::mutex mutex_;
    int postStatus_ = 200;
    std::vector<Post> posts_;
    std::map<std::string, Document> documents_;
    std::vector<std::string> fetched_;
    quelmo::test::LoopbackListener listener_;
};

}  // namespace tervotest
