#include "Platform/Foundation/LogDestination.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace foundation {

namespace {

struct LogDestinationState {
    std::mutex mutex;
    LogDestination destination;
    int fileDescriptor = -1;
};

LogDestinationState& logDestinationState() {
    static auto* state = new LogDestinationState();
    return *state;
}

void writeWholeLogLine(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        auto count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        written += static_cast<std::size_t>(count);
    }
}

/// The open log file, opened (with its folders made) on first use; -1 when it cannot be.
int openLogFile(LogDestinationState& state) {
    if (state.fileDescriptor >= 0 || !state.destination.filePath) return state.fileDescriptor;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(*state.destination.filePath).parent_path(), ignored);
    state.fileDescriptor = ::open(state.destination.filePath->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return state.fileDescriptor;
}

}  // namespace

void setLogDestination(LogDestination destination) {
    auto& state = logDestinationState();
    std::lock_guard lock(state.mutex);
    if (state.fileDescriptor >= 0) ::close(state.fileDescriptor);
    state.fileDescriptor = -1;
    state.destination = std::move(destination);
}

LogDestination logDestination() {
    auto& state = logDestinationState();
    std::lock_guard lock(state.mutex);
    return state.destination;
}

void writeLogLine(std::string_view line) {
    std::string text(line);
    text += '\n';
    auto& state = logDestinationState();
    std::lock_guard lock(state.mutex);
    if (auto descriptor = openLogFile(state); descriptor >= 0) writeWholeLogLine(descriptor, text);
    if (state.destination.standardError) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace foundation
