#include "Platform/UIKit/UIDevice.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"

namespace uikit {

namespace {
std::optional<foundation::UUID> readStoredIdentifier(const std::string& path) {
    auto text = foundation::FileManager::defaultManager().stringContentsOfFile(path);
    if (!text) return std::nullopt;
    auto content = text.value();
    while (!content.empty() && (content.back() == '\n' || content.back() == ' ')) content.pop_back();
    return foundation::UUID::create(content);
}

bool writeFlushed(const std::string& path, const std::string& bytes) {
    const int fd = foundation::openPrivateFile(path, O_WRONLY | O_TRUNC);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool flushed = written == bytes.size() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && flushed;
}

// Reads the stored identifier or stores a new one. A new one is published with
// link(), which never replaces, so when two processes race both answer the one
// that landed first. A file that holds no identifier is replaced.
std::optional<foundation::UUID> storedIdentifier() {
    auto& fm = foundation::FileManager::defaultManager();
    auto path = UIDevice::identifierForVendorPath();
    if (auto stored = readStoredIdentifier(path)) return stored;

    foundation::UUID fresh;
    auto temporary = path + "." + std::to_string(::getpid()) + ".new";
    // The temporary is this process's own and only ever linked, never renamed over: it is written
    // and flushed in place, not through a second temporary of its own.
    if (!writeFlushed(temporary, fresh.uuidString() + "\n")) {
        (void)fm.removeItem(temporary);
        return std::nullopt;
    }
    if (::link(temporary.c_str(), path.c_str()) == 0) {
        (void)fm.removeItem(temporary);
        return fresh;
    }
    if (auto stored = readStoredIdentifier(path)) {
        (void)fm.removeItem(temporary);
        return stored;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        (void)fm.removeItem(temporary);
        return std::nullopt;
    }
    return readStoredIdentifier(path);
}
}  // namespace

long rawValue(UIUserInterfaceIdiom idiom) { return static_cast<long>(idiom); }

std::optional<UIUserInterfaceIdiom> userInterfaceIdiomFromRawValue(long raw) {
    for (auto idiom : {UIUserInterfaceIdiom::unspecified, UIUserInterfaceIdiom::phone, UIUserInterfaceIdiom::pad,
                       UIUserInterfaceIdiom::tv, UIUserInterfaceIdiom::carPlay, UIUserInterfaceIdiom::mac}) {
        if (rawValue(idiom) == raw) return idiom;
    }
    return std::nullopt;
}

long rawValue(UIDeviceOrientation orientation) { return static_cast<long>(orientation); }

std::optional<UIDeviceOrientation> deviceOrientationFromRawValue(long raw) {
    if (raw < rawValue(UIDeviceOrientation::unknown) || raw > rawValue(UIDeviceOrientation::faceDown))
        return std::nullopt;
    return static_cast<UIDeviceOrientation>(raw);
}

UIDeviceOrientation deviceOrientationShowingInterfaceOrientation(long interfaceOrientation) {
    // The interface turns against the device: its landscapeLeft (4) is the device's landscapeRight (4).
    switch (interfaceOrientation) {
        case 1:
            return UIDeviceOrientation::portrait;
        case 2:
            return UIDeviceOrientation::portraitUpsideDown;
        case 3:
            return UIDeviceOrientation::landscapeLeft;
        case 4:
            return UIDeviceOrientation::landscapeRight;
        default:
            return UIDeviceOrientation::unknown;
    }
}

UIDeviceOrientation UIDevice::orientation() const {
    std::lock_guard lock(mutex_);
    return orientation_;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
    std::lock_guard lock(mutex_);
    orientation_ = orientation;
}

UIDevice& UIDevice::currentDevice() {
    static auto* device = new UIDevice();
    return *device;
}

std::string UIDevice::identifierForVendorPath() {
    return foundation::Sandbox::libraryDirectory() + "/identifierForVendor";
}

UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const {
    std::lock_guard lock(mutex_);
    return idiom_;
}

std::string UIDevice::systemName() const {
    std::lock_guard lock(mutex_);
    return systemName_.value_or("iOS");
}

std::string UIDevice::systemVersion() const {
    {
        std::lock_guard lock(mutex_);
        if (systemVersion_) return *systemVersion_;
    }
    auto version = foundation::ProcessInfo::processInfo().operatingSystemVersion();
    auto text = std::to_string(version.majorVersion) + "." + std::to_string(version.minorVersion);
    if (version.patchVersion != 0) text += "." + std::to_string(version.patchVersion);
    return text;
}

std::string UIDevice::model() const {
    std::lock_guard lock(mutex_);
    if (model_) return *model_;
    return idiom_ == UIUserInterfaceIdiom::pad ? "iPad" : "iPhone";
}

std::string UIDevice::name() const {
    {
        std::lock_guard lock(mutex_);
        if (name_) return *name_;
    }
    return foundation::ProcessInfo::processInfo().hostName();
}

std::optional<foundation::UUID> UIDevice::identifierForVendor() const {
    // The lock also keeps two threads of this process from creating two identifiers.
    std::lock_guard lock(mutex_);
    if (identifierOverride_) return *identifierOverride_;
    return storedIdentifier();
}

void UIDevice::setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) {
    std::lock_guard lock(mutex_);
    idiom_ = idiom;
}

void UIDevice::setSystemName(std::optional<std::string> systemName) {
    std::lock_guard lock(mutex_);
    systemName_ = std::move(systemName);
}

void UIDevice::setSystemVersion(std::optional<std::string> systemVersion) {
    std::lock_guard lock(mutex_);
    systemVersion_ = std::move(systemVersion);
}

void UIDevice::setModel(std::optional<std::string> model) {
    std::lock_guard lock(mutex_);
    model_ = std::move(model);
}

void UIDevice::setName(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

void UIDevice::setIdentifierForVendor(std::optional<foundation::UUID> identifier) {
    std::lock_guard lock(mutex_);
    identifierOverride_ = identifier;
}

void UIDevice::resetIdentifierForVendor() {
    std::lock_guard lock(mutex_);
    identifierOverride_.reset();
}

}  // namespace uikit
