/*
 * Holds a byte buffer whose tail beyond the count stays zeroed, and moves such buffers to and from
 * files through POSIX calls. Constructors and edits go through append or resize, which keep one
 * rule: non-empty storage_ is at least count_ + paddingSize long, with zeros past count_. A Data
 * without storage reads from a static zero block instead. File reads append chunk by chunk, writes
 * hand the whole buffer to the atomic_write helpers, and an errno from either side becomes an
 * NSError.
 */
#include "Platform/Foundation/Data.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Platform/Foundation/AtomicWriteInternal.hpp"

namespace foundation {

namespace {

// Turns an errno into a Cocoa code that can depend on the direction: EACCES gives 257 for a read
// and 513 for a write. The errno comes in as a parameter because a later call could overwrite it.
ErrorPtr dataFileError(int error, const std::string& path, bool writing) {
    long code;
    std::string description;
    if (error == ENOENT || error == ENOTDIR) {
        code = writing ? 4 : 260;
        description = "The file \u201c" + path + "\u201d couldn\u2019t be opened because there is no such file.";
    } else if (error == EACCES || error == EPERM || error == EROFS) {
        code = writing ? 513 : 257;
        description = "You don\u2019t have permission to access \u201c" + path + "\u201d.";
    } else if (error == ENOSPC) {
        code = 640;
        description = "The file \u201c" + path + "\u201d couldn\u2019t be saved because there isn\u2019t enough space.";
    } else {
        code = writing ? 512 : 256;
        description = "The file \u201c" + path + "\u201d couldn\u2019t be " + (writing ? "saved." : "opened.");
    }
    return NSError::make("NSCocoaErrorDomain", code,
                         {{NSLocalizedDescriptionKey, description},
                          {"NSFilePath", path},
                          {"NSUnderlyingError", std::string("POSIX ") + std::strerror(error)}});
}

}  // namespace

Data::Data(const void* bytes, std::size_t count) { append(bytes, count); }
Data::Data(std::string_view bytes) { append(bytes.data(), bytes.size()); }
Data::Data(const std::vector<std::uint8_t>& bytes) { append(bytes.data(), bytes.size()); }
Data::Data(std::initializer_list<std::uint8_t> bytes) { append(bytes.begin(), bytes.size()); }

Data Data::zeros(std::size_t count) {
    Data d;
    d.resize(count);
    return d;
}

const std::uint8_t* Data::emptyBytes() {
    static const std::uint8_t zeros[paddingSize] = {};
    return zeros;
}

// Gives even an empty Data storage of its own, since the shared zero block is const. The pointer
// goes stale once the vector reallocates.
std::uint8_t* Data::mutableBytes() {
    ensureCapacity(count_);
    return storage_.data();
}

std::size_t Data::readablePadding() const { return storage_.empty() ? paddingSize : storage_.size() - count_; }

// Grows the vector's size, not just its capacity, so the padding consists of real zeroed elements:
// a count of 100 needs a size of 164. It never shrinks, and count_ is left to the caller.
void Data::ensureCapacity(std::size_t count) {
    if (storage_.size() < count + paddingSize) storage_.resize(count + paddingSize, 0);
}

void Data::append(const void* bytes, std::size_t count) {
    if (count == 0) return;
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    if (from >= storage_.data() && from < storage_.data() + storage_.size()) {
        // Bytes of this buffer are found again by their offset once it may have moved.
        const auto offset = static_cast<std::size_t>(from - storage_.data());
        ensureCapacity(count_ + count);
        std::memmove(storage_.data() + count_, storage_.data() + offset, count);
    } else if (storage_.size() < count_ + count + paddingSize) {
        // The new bytes are copied in as the buffer grows and only the padding is zeroed:
        // zeroing room that is written at once would touch every byte of a body twice.
        storage_.resize(count_);
        // With the old padding cut off first, the insert lands exactly at count_.
        storage_.insert(storage_.end(), from, from + count);
        storage_.resize(count_ + count + paddingSize, 0);
    } else {
        // The room past count_ was already zero, so at least paddingSize zeros remain after the
        // copy.
        std::memmove(storage_.data() + count_, from, count);
    }
    count_ += count;
}

void Data::resize(std::size_t count) {
    ensureCapacity(count);
    // Shrinking from 10 to 4 clears bytes 4 to 9, which now belong to the padding.
    if (count < count_)
        std::fill(storage_.begin() + static_cast<std::ptrdiff_t>(count),
                  storage_.begin() + static_cast<std::ptrdiff_t>(count_), 0);
    count_ = count;
}

// Only capacity changes here, so a Data without storage still reads from the static block.
void Data::reserve(std::size_t capacity) { storage_.reserve(capacity + paddingSize); }

Data Data::subdata(std::size_t offset, std::size_t length) const {
    // This test also keeps count_ - offset from wrapping. With 10 bytes held, offset 8 and length
    // 5 give the last 2.
    if (offset >= count_) return Data();
    return Data(bytes() + offset, std::min(length, count_ - offset));
}

std::string Data::hexString() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count_ * 2);
    for (std::uint8_t b : *this) {
        // The high half comes first: 0x2f becomes "2f".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

Result<Data> Data::contentsOfFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return dataFileError(errno, path, false);
    struct stat st {};
    // A directory can be opened read-only, so it is turned away here before any read.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return dataFileError(EISDIR, path, false);
    }
    Data data;
    // The size is only a hint; the loop reads until end of file, even when the size is reported as
    // 0.
    if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first because close may change errno.
            int e = errno;
            ::close(fd);
            return dataFileError(e, path, false);
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

Result<void> Data::writeToFile(const std::string& path, bool atomically) const {
    if (!atomically) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return dataFileError(errno, path, true);
        bool ok = atomic_write::writeAllBytes(fd, std::string_view(reinterpret_cast<const char*>(bytes()), count_));
        int e = errno;
        // A failed close counts as a failed write, but an earlier write error keeps precedence.
        if (::close(fd) != 0 && ok) {
            ok = false;
            e = errno;
        }
        if (!ok) return dataFileError(e, path, true);
        return {};
    }
    const auto slash = path.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/", and "dir/a.txt" gives "dir".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (int error = atomic_write::replaceThroughTemporary(
            path, folder, 0644, std::string_view(reinterpret_cast<const char*>(bytes()), count_));
        error != 0)
        return dataFileError(error, path, true);
    return {};
}

}  // namespace foundation
