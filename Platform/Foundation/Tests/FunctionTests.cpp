/*
 * Checks a move-only function wrapper: when it counts as empty, how it hands its callable on, and
 * that the callable is destroyed exactly once. A counting callable reports its constructions and
 * destructions to a shared counter, and one template runs the same chain of moves for a small and
 * a large version of it. Further tests cover callables with special alignment or a throwing move,
 * and arguments that cannot be copied.
 */
#include <gtest/gtest.h>

#include <functional>
#include <cstdint>
#include <memory>

#include "Platform/Foundation/Function.hpp"

using namespace foundation;

TEST(UniqueFunction, HoldsMoveOnlyCallablesAndTestsEmpty) {
    auto owned = std::make_unique<int>(41);
    UniqueFunction<int(int)> add([p = std::move(owned)](int n) { return *p + n; });
    ASSERT_TRUE(add);
    EXPECT_EQ(add(1), 42);
    UniqueFunction<int(int)> moved = std::move(add);
    EXPECT_EQ(moved(2), 43);
    EXPECT_FALSE(add);  // NOLINT(bugprone-use-after-move): moved-from is empty

    EXPECT_FALSE(UniqueFunction<void()>());
    EXPECT_FALSE(UniqueFunction<void()>(nullptr));
    EXPECT_FALSE(UniqueFunction<void()>(std::function<void()>()));
    // A null function pointer or an empty std::function must give an empty wrapper, not a full one
    // that fails only when called.
    void (*none)() = nullptr;
    EXPECT_FALSE(UniqueFunction<void()>(none));
    // Calling an empty wrapper ends the process, so the call runs as a death test.
    EXPECT_DEATH(UniqueFunction<void()>()(), "called an empty function");
}

namespace {

// Counts the live copies of a callable, to show each is ended exactly once.
struct Lives {
    int alive = 0;
    int calls = 0;
};

template <std::size_t Size>
struct Counted {
    explicit Counted(Lives& l) : lives(&l) { ++lives->alive; }
    // The moved-from object still runs its destructor, so a move has to count one more live object
    // to keep the sum right.
    Counted(Counted&& other) noexcept : lives(other.lives) { ++lives->alive; }
    Counted(const Counted&) = delete;
    ~Counted() { --lives->alive; }
    int operator()(int n) {
        ++lives->calls;
        return n + static_cast<int>(sizeof(padding));
    }
    Lives* lives;
    // Sets the object's size, and so whether the wrapper can keep it in place; its size is also
    // added to the call's result, which shows that the right object was reached.
    char padding[Size] = {};
};

template <class F>
void expectHeldAndEndedOnce() {
    // Declared outside the block because the destructors of the callables still write to it when
    // the block ends.
    Lives lives;
    {
        UniqueFunction<int(int)> first(F{lives});
        // The temporary F and the copy moved from it were both alive for a moment (2); with the
        // temporary gone, 1 is left.
        EXPECT_EQ(lives.alive, 1);
        UniqueFunction<int(int)> second = std::move(first);
        EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(lives.alive, 1);
        UniqueFunction<int(int)> third;
        third = std::move(second);
        third = std::move(third);  // NOLINT: moving into itself keeps the callable
        ASSERT_TRUE(third);
        EXPECT_EQ(third(1), 1 + static_cast<int>(sizeof(F::padding)));
        EXPECT_EQ(lives.calls, 1);
        EXPECT_EQ(lives.alive, 1);

        Lives other;
        UniqueFunction<int(int)> replaced(F{other});
        replaced = std::move(third);  // the callable held before ends now
        EXPECT_EQ(other.alive, 0);
        EXPECT_EQ(lives.alive, 1);
        replaced = nullptr;
        EXPECT_EQ(lives.alive, 0);
        // Fills the wrapper again after it was emptied, so that the end of the block must destroy
        // a held callable and bring the count back to 0.
        replaced = F{lives};
    }
    EXPECT_EQ(lives.alive, 0);
}

}  // namespace

TEST(UniqueFunction, SmallAndLargeCallablesMoveAndEndExactlyOnce) {
    expectHeldAndEndedOnce<Counted<8>>();                                         // in place
    expectHeldAndEndedOnce<Counted<UniqueFunction<void()>::inlineSize * 2>>();  // on the heap

    // A trivially copyable callable moves as its bytes.
    int seen = 0;
    UniqueFunction<int()> plain([&seen, a = 40, b = 2] { return seen = a + b; });
    UniqueFunction<int()> moved = std::move(plain);
    UniqueFunction<int()> again;
    again = std::move(moved);
    EXPECT_FALSE(plain);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(again(), 42);
    EXPECT_EQ(seen, 42);
}

TEST(UniqueFunction, HoldsOverAlignedAndThrowingMoveCallables) {
    struct alignas(64) Wide {
        // Gives 64 only if the object really sits on a 64-byte boundary, so a misplaced object
        // shows up as 0.
        int operator()() const { return reinterpret_cast<std::uintptr_t>(this) % 64 == 0 ? 64 : 0; }
        char bytes[8] = {};
    };
    UniqueFunction<int()> wide(Wide{});
    UniqueFunction<int()> movedWide = std::move(wide);
    EXPECT_EQ(movedWide(), 64);  // called at its own alignment

    struct ThrowingMove {
        ThrowingMove() = default;
        // Declared as able to throw, so the wrapper cannot count on a noexcept move for this type.
        ThrowingMove(ThrowingMove&& other) noexcept(false) : value(other.value) {}
        int operator()() const { return value; }
        int value = 7;
    };
    UniqueFunction<int()> throwing(ThrowingMove{});
    UniqueFunction<int()> movedThrowing = std::move(throwing);
    EXPECT_EQ(movedThrowing(), 7);
}

TEST(UniqueFunction, ForwardsArgumentsAndResultsWithoutCopies) {
    // The unique_ptr goes in and comes back by value, and the int& must reach the caller's own
    // variable.
    UniqueFunction<std::unique_ptr<int>(std::unique_ptr<int>, int&)> pass([](std::unique_ptr<int> p, int& out) {
        out = *p;
        return p;
    });
    int seen = 0;
    auto back = pass(std::make_unique<int>(5), seen);
    EXPECT_EQ(seen, 5);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, 5);

    // A callable that owns move-only state and is called as mutable through a const function.
    const UniqueFunction<int()> counter([n = std::make_unique<int>(0)]() mutable { return ++*n; });
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(counter(), 2);
}
