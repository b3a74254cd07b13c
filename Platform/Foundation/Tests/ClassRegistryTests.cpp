#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"

using namespace foundation;

namespace registrytest {
class Delegate : public NSObject {
public:
    int launches = 0;
};
class TestDelegate : public Delegate {};
class Unrelated : public NSObject {};
class Unregistered : public NSObject {};
}  // namespace registrytest

using namespace registrytest;

TEST(ClassRegistry, CreatesAFreshObjectOfTheRegisteredClassByName) {
    auto& registry = ClassRegistry::shared();
    EXPECT_TRUE(registry.registerClass<Delegate>("QMAAppDelegate"));
    EXPECT_TRUE(registry.isRegistered("QMAAppDelegate"));

    auto first = registry.create<Delegate>("QMAAppDelegate");
    auto second = registry.create<Delegate>("QMAAppDelegate");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->className(), "QMAAppDelegate");
    EXPECT_EQ(registry.nameOfClass(typeid(Delegate)), "QMAAppDelegate");
}

TEST(ClassRegistry, UnknownNamesAndWrongKindsGiveNothing) {
    auto& registry = ClassRegistry::shared();
    ASSERT_TRUE(registry.registerClass<Unrelated>("UnrelatedThing"));
    ASSERT_TRUE(registry.registerClass<TestDelegate>("QMATestAppDelegate"));

    EXPECT_FALSE(registry.isRegistered("NoSuchClass"));
    EXPECT_EQ(registry.create("NoSuchClass"), nullptr);
    EXPECT_EQ(registry.create<Delegate>("NoSuchClass"), nullptr);
    EXPECT_EQ(registry.create("QMATestappdelegate"), nullptr) << "names compare exactly";
    // The object exists but is not a Delegate: refused, not mis-cast.
    EXPECT_EQ(registry.create<Delegate>("UnrelatedThing"), nullptr);
    EXPECT_NE(registry.create<NSObject>("UnrelatedThing"), nullptr);
    // A subclass is a Delegate.
    EXPECT_NE(registry.create<Delegate>("QMATestAppDelegate"), nullptr);
}

TEST(ClassRegistry, KeepsTheFirstRegistrationOfAName) {
    auto& registry = ClassRegistry::shared();
    ASSERT_TRUE(registry.registerClass<Delegate>("Shared"));
    EXPECT_FALSE(registry.registerClass<Unrelated>("Shared"));
    EXPECT_NE(registry.create<Delegate>("Shared"), nullptr);
    EXPECT_FALSE(registry.registerClass("", typeid(Delegate), [] { return std::make_shared<Delegate>(); }));
    EXPECT_FALSE(registry.registerClass("NoFactory", typeid(Delegate), nullptr));
    EXPECT_FALSE(registry.isRegistered("NoFactory"));
}

TEST(ClassRegistry, FactoryGivingNothingAndFactoriesThatCreateByName) {
    auto& registry = ClassRegistry::shared();
    ASSERT_TRUE(registry.registerClass("Nothing", typeid(Delegate), [] { return std::shared_ptr<NSObject>(); }));
    EXPECT_EQ(registry.create("Nothing"), nullptr);

    ASSERT_TRUE(registry.registerClass<Delegate>("Inner"));
    // A factory may itself create by name (a container building its children).
    ASSERT_TRUE(registry.registerClass("Outer", typeid(TestDelegate), [&registry] {
        auto inner = registry.create<Delegate>("Inner");
        auto outer = std::make_shared<TestDelegate>();
        outer->launches = inner ? 1 : 0;
        return std::static_pointer_cast<NSObject>(outer);
    }));
    auto outer = registry.create<TestDelegate>("Outer");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->launches, 1);
}

TEST(ClassRegistry, UnregisteredClassesAreNamedByTheirType) {
    EXPECT_EQ(Unregistered().className(), "registrytest::Unregistered");
}

TEST(ClassRegistry, RegistersAndCreatesFromManyThreadsAtOnce) {
    auto& registry = ClassRegistry::shared();
    std::atomic<int> created{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&registry, &created, t] {
            for (int i = 0; i < 50; ++i) {
                auto name = "Class" + std::to_string(t) + "_" + std::to_string(i);
                EXPECT_TRUE(registry.registerClass<Delegate>(name));
                auto other = "Class" + std::to_string((t + 1) % 4) + "_" + std::to_string(i);
                if (registry.create<Delegate>(name)) created.fetch_add(1);
                (void)registry.create(other);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(created.load(), 200);
    EXPECT_TRUE(registry.isRegistered("Class3_49"));
}
