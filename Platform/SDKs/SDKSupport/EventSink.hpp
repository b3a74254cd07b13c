#pragma once
// What an SDK stand-in reports, as JSON lines in a file of the sandbox
// ("<Library>/SDKSinks/<name>.jsonl"), so tests and a person running the
// application can read what each SDK was told. Records carry no secrets: the
// SDKs write what they were asked to do, never tokens or keys.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Value.hpp"

namespace sdksupport {

class EventSink {
public:
    /// The sink of one SDK, one object per name for the process.
    static std::shared_ptr<EventSink> named(const std::string& name);

    /// The file's path (in the sandbox of the moment the sink was first used).
    const std::string& path() const { return path_; }

    /// Appends `record` as one line, with "time" (seconds since 1970 on the
    /// process clock) put first. Failures to write are reported once to stderr.
    void append(const foundation::Value::Dictionary& record);

    /// Every record written so far (by any process), oldest first; a line that
    /// does not parse is an error.
    foundation::Result<std::vector<foundation::Value>> records() const;

    explicit EventSink(std::string path);

private:
    std::string path_;
    mutable std::mutex mutex_;
    bool reportedFailure_ = false;
};

/// The root R ("http://127.0.0.1:<port>", no trailing "/") of a loopback
/// "apiBaseUrl" in the process environment, read at each call; nothing when
/// the variable is missing or names another host. The SDK stand-ins that talk
/// to a service reach it at R + "/<their path>".
std::optional<std::string> loopbackServiceRoot();

/// The folder of the SDKs' own stored state, "<Library>/SDKs", created on request.
foundation::Result<std::string> sdkStateDirectory();

}  // namespace sdksupport
