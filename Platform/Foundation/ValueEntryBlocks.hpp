#pragma once
// Shared storage for dictionaries' entries, for readers that build whole trees: a
// document's dictionaries take their room side by side from a few blocks instead of
// one allocation each (a page of listings holds thousands of small objects), which
// also keeps a tree's entries together in memory. A block is freed when the last
// dictionary holding room in it lets go of it; a dictionary that outgrows its room
// moves to storage of its own.

#include <atomic>
#include <cstddef>

#include "Platform/Foundation/Value.hpp"

namespace foundation::detail {

struct EntryBlock {
    // Dictionaries with room here, and the arena while it hands out room from it.
    std::atomic<std::size_t> holders;
    std::size_t capacity;  // in entries

    static constexpr std::size_t headerSize =
        (sizeof(std::atomic<std::size_t>) + sizeof(std::size_t) + alignof(ValueDictionary::Entry) - 1) /
        alignof(ValueDictionary::Entry) * alignof(ValueDictionary::Entry);

    ValueDictionary::Entry* entries() {
        return reinterpret_cast<ValueDictionary::Entry*>(reinterpret_cast<char*>(this) + headerSize);
    }
    static EntryBlock* make(std::size_t capacity, std::size_t holders);
    // Lets go of one hold; the last frees the block.
    void release() noexcept;
};

// Hands out room for entries from shared blocks, on one thread, while a tree is built.
class EntryArena {
public:
    /// `expectedEntries` bounds the first block's size, so a small tree takes a small block.
    explicit EntryArena(std::size_t expectedEntries) : expected_(expectedEntries) {}
    EntryArena(const EntryArena&) = delete;
    EntryArena& operator=(const EntryArena&) = delete;
    ~EntryArena() {
        if (block_) leave();
    }

    /// Gives the empty `dictionary`, which holds no storage, room for `count` (> 0) entries,
    /// none constructed yet; their start.
    ValueDictionary::Entry* place(ValueDictionary& dictionary, std::size_t count);

private:
    // Gives up the current block, counting the dictionaries placed in it as its holders.
    void leave() noexcept;

    EntryBlock* block_ = nullptr;
    std::size_t used_ = 0;    // entries of the current block handed out
    std::size_t taken_ = 0;   // dictionaries placed in the current block
    std::size_t placed_ = 0;  // entries handed out in all
    std::size_t expected_;
};

}  // namespace foundation::detail
