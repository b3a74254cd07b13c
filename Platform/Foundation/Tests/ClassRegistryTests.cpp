#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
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

namespace associatedtest {
constexpr char kTitleKey = 0;
constexpr char kOwnerKey = 1;
class Thing : public NSObject {};
}  // namespace associatedtest

using namespace associatedtest;

TEST(AssociatedValues, ReadsBackByKeyAsTheTypeStoredAndNothingAsAnotherType) {
    Thing thing;
    EXPECT_FALSE(thing.hasAssociatedValue(&kTitleKey));
    EXPECT_EQ(thing.associatedValue<std::string>(&kTitleKey), std::nullopt);

    thing.setAssociatedValue(&kTitleKey, std::string("search"));
    thing.setAssociatedValue(&kOwnerKey, 42);
    EXPECT_EQ(thing.associatedValue<std::string>(&kTitleKey), "search");
    EXPECT_EQ(thing.associatedValue<int>(&kOwnerKey), 42);
    // The two keys are distinct objects even with equal contents.
    EXPECT_EQ(thing.associatedValue<int>(&kTitleKey), std::nullopt) << "a string read as an int";
    EXPECT_EQ(thing.associatedValue<long>(&kOwnerKey), std::nullopt) << "no conversion between types";

    thing.setAssociatedValue(&kTitleKey, std::string("alerts"));
    EXPECT_EQ(thing.associatedValue<std::string>(&kTitleKey), "alerts");
    thing.removeAssociatedValue(&kTitleKey);
    EXPECT_FALSE(thing.hasAssociatedValue(&kTitleKey));
    EXPECT_EQ(thing.associatedValue<int>(&kOwnerKey), 42) << "removing one key keeps the others";
}

TEST(AssociatedValues, TheObjectOwnsWhatIsAttachedAndReleasesItWithItselfOrOnReplacement) {
    auto payload = std::make_shared<std::string>("subject");
    std::weak_ptr<std::string> watched = payload;
    auto replaced = std::make_shared<std::string>("first");
    std::weak_ptr<std::string> watchedReplaced = replaced;
    {
        auto thing = std::make_shared<Thing>();
        thing->setAssociatedValue(&kOwnerKey, std::move(replaced));
        thing->setAssociatedValue(&kOwnerKey, std::move(payload));
        EXPECT_TRUE(watchedReplaced.expired()) << "a replaced value is released at once";
        ASSERT_FALSE(watched.expired()) << "the object keeps what it carries";
        EXPECT_EQ(**thing->associatedValue<std::shared_ptr<std::string>>(&kOwnerKey), "subject");
    }
    EXPECT_TRUE(watched.expired()) << "values go with their object";
}

TEST(AssociatedValues, ACopyOfAnObjectStartsWithNothingAttached) {
    Thing original;
    original.setAssociatedValue(&kTitleKey, std::string("kept"));
    Thing copy = original;
    EXPECT_FALSE(copy.hasAssociatedValue(&kTitleKey));
    copy.setAssociatedValue(&kTitleKey, std::string("own"));
    original = copy;
    EXPECT_EQ(original.associatedValue<std::string>(&kTitleKey), "kept") << "assignment keeps the target's values";
}

TEST(AssociatedValues, SettingAndReadingFromSeveralThreadsSeesWholeValues) {
    Thing thing;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&thing, t] {
            for (int i = 0; i < 500; ++i) {
                thing.setAssociatedValue(&kOwnerKey, std::make_shared<int>(t));
                auto value = thing.associatedValue<std::shared_ptr<int>>(&kOwnerKey);
                ASSERT_TRUE(value.has_value());
                ASSERT_GE(**value, 0);
                ASSERT_LT(**value, 4);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    auto last = thing.associatedValue<std::shared_ptr<int>>(&kOwnerKey);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->use_count(), 2) << "one reference in the object, one here";
}
