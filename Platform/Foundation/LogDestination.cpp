#include "Platform/Foundation/LogDestination.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"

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
    // Log lines name what the user did: the folders made here and the file are the user's alone.
    const auto folder = std::filesystem::path(*state.destination.filePath).parent_path();
    if (!folder.empty()) (void)createPrivateDirectory(folder.string(), false);
    state.fileDescriptor = openPrivateFile(*state.destination.filePath, O_WRONLY | O_APPEND);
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
