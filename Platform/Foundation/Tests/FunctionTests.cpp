#include <gtest/gtest.h>

#include <functional>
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
    void (*none)() = nullptr;
    EXPECT_FALSE(UniqueFunction<void()>(none));
    EXPECT_DEATH(UniqueFunction<void()>()(), "called an empty function");
}
