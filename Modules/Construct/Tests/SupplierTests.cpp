#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Modules/Construct/Sources/Construct/Scheme.hpp"

using namespace construct;

namespace constructtest {

using Log = std::vector<std::string>;

struct Service {
    explicit Service(std::string name) : name(std::move(name)) {}
    std::string name;
    std::shared_ptr<Service> left, right, extra;
    int configurations = 0;
};

/// The log every node of the scheme writes to.
struct LogParameters {
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

struct ServiceScheme;
using ServiceNode = SchemeNode<ServiceScheme, Service>;
ServiceNode leafNode(std::string name);
ServiceNode topNode();
ServiceNode configuringNode();
ServiceNode pairNode();

struct ServiceScheme : Scheme<ServiceScheme, LogParameters> {
    LogParameters values;
    LogParameters parameters() const { return values; }

    ServiceNode leaf = leafNode("leaf");
    ServiceNode left = leafNode("left");
    ServiceNode right = leafNode("right");
    /// Resolves left and right while it makes itself.
    ServiceNode top = topNode();
    /// Resolves right from its configuration step.
    ServiceNode eager = configuringNode();
    /// Resolves eager and left.
    ServiceNode pair = pairNode();
};

void logEntry(Supplier<ServiceScheme>& supplier, std::string entry) {
    supplier.parameters().log->push_back(std::move(entry));
}

ServiceNode leafNode(std::string name) {
    return ServiceNode(
        [name](Supplier<ServiceScheme>& supplier) {
            logEntry(supplier, "make " + name);
            return std::make_shared<Service>(name);
        },
        [name](const std::shared_ptr<Service>& service, Supplier<ServiceScheme>& supplier) {
            ++service->configurations;
            logEntry(supplier, "configure " + name);
        });
}

ServiceNode topNode() {
    return ServiceNode(
        [](Supplier<ServiceScheme>& supplier) {
            auto top = std::make_shared<Service>("top");
            top->left = supplier.object(&ServiceScheme::left);
            top->right = supplier[&ServiceScheme::right];
            logEntry(supplier, "make top");
            return top;
        },
        [](const std::shared_ptr<Service>& service, Supplier<ServiceScheme>& supplier) {
            ++service->configurations;
            logEntry(supplier, "configure top");
        });
}

ServiceNode configuringNode() {
    return ServiceNode(
        [](Supplier<ServiceScheme>& supplier) {
            logEntry(supplier, "make eager");
            return std::make_shared<Service>("eager");
        },
        [](const std::shared_ptr<Service>& service, Supplier<ServiceScheme>& supplier) {
            logEntry(supplier, "configure eager");
            service->extra = supplier.object(&ServiceScheme::right);
        });
}

ServiceNode pairNode() {
    return ServiceNode(
        [](Supplier<ServiceScheme>& supplier) {
            auto pair = std::make_shared<Service>("pair");
            pair->left = supplier.object(&ServiceScheme::eager);
            pair->right = supplier.object(&ServiceScheme::left);
            logEntry(supplier, "make pair");
            return pair;
        },
        [](const std::shared_ptr<Service>&, Supplier<ServiceScheme>& supplier) {
            logEntry(supplier, "configure pair");
        });
}

/// A scheme whose one member resolves itself again until `depth` resolutions are nested.
struct ChainParameters {
    int depth = 0;
    std::shared_ptr<int> made = std::make_shared<int>(0);
    std::shared_ptr<int> deepest = std::make_shared<int>(0);
    std::shared_ptr<int> configured = std::make_shared<int>(0);
};

struct ChainScheme : Scheme<ChainScheme, ChainParameters> {
    ChainParameters values;
    ChainParameters parameters() const { return values; }

    SchemeNode<ChainScheme, int> chain{
        [](Supplier<ChainScheme>& supplier) {
            const auto& p = supplier.scheme().values;
            *p.deepest = std::max(*p.deepest, supplier.stackHeight());
            if (++*p.made < p.depth) supplier.object(&ChainScheme::chain);
            return std::make_shared<int>(*p.made);
        },
        [](const std::shared_ptr<int>&, Supplier<ChainScheme>& supplier) { ++*supplier.scheme().values.configured; }};
};

/// Two members that need each other.
struct CycleScheme : Scheme<CycleScheme> {
    SchemeNode<CycleScheme, int> first{[](Supplier<CycleScheme>& supplier) {
        supplier.object(&CycleScheme::second);
        return std::make_shared<int>(1);
    }};
    SchemeNode<CycleScheme, int> second{[](Supplier<CycleScheme>& supplier) {
        supplier.object(&CycleScheme::first);
        return std::make_shared<int>(2);
    }};
};

}  // namespace constructtest

using namespace constructtest;

TEST(Supplier, AMemberResolvedTwiceWhileHeldIsOneInstanceConfiguredOnce) {
    ServiceScheme scheme;
    auto supplier = Supplier<ServiceScheme>::create(scheme);
    auto first = supplier->object(&ServiceScheme::leaf);
    auto second = (*supplier)[&ServiceScheme::leaf];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->configurations, 1);
    EXPECT_EQ(*scheme.values.log, (Log{"make leaf", "configure leaf"}));
    EXPECT_EQ(supplier->pendingConfigurationCount(), 0u);
}

TEST(Supplier, TwoConstructionsOfOneSchemeShareNothing) {
    ServiceScheme scheme;
    auto first = scheme.construct(&ServiceScheme::top);
    auto second = scheme.construct(&ServiceScheme::top);
    EXPECT_NE(first, second);
    EXPECT_NE(first->left, second->left);
    EXPECT_EQ(first->configurations, 1);
    EXPECT_EQ(second->configurations, 1);
}

TEST(Supplier, DependenciesAreMadeFirstAndEveryStepRunsAfterTheOutermostResolutionDependenciesFirst) {
    ServiceScheme scheme;
    auto top = scheme.construct(&ServiceScheme::top);
    ASSERT_NE(top->left, nullptr);
    ASSERT_NE(top->right, nullptr);
    EXPECT_EQ(top->left->name, "left");
    EXPECT_EQ(top->right->name, "right");
    EXPECT_EQ(*scheme.values.log,
              (Log{"make left", "make right", "make top", "configure left", "configure right", "configure top"}));
}

TEST(Supplier, AReleasedInstanceIsMadeAndConfiguredAgainOnTheNextRequest) {
    ServiceScheme scheme;
    auto supplier = Supplier<ServiceScheme>::create(scheme);
    auto first = supplier->object(&ServiceScheme::leaf);
    std::weak_ptr<Service> watched = first;
    first.reset();
    EXPECT_TRUE(watched.expired()) << "the registry holds instances weakly";
    auto second = supplier->object(&ServiceScheme::leaf);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->configurations, 1);
    EXPECT_EQ(*scheme.values.log, (Log{"make leaf", "configure leaf", "make leaf", "configure leaf"}));
}

TEST(Supplier, AResolutionFromAConfigurationStepRunsItsOwnStepsAndTheOuterOnesStillRunOnce) {
    ServiceScheme scheme;
    auto pair = scheme.construct(&ServiceScheme::pair);
    ASSERT_NE(pair->left->extra, nullptr);
    EXPECT_EQ(pair->left->extra->name, "right");
    EXPECT_EQ(*scheme.values.log, (Log{"make eager", "make left", "make pair", "configure eager", "make right",
                                       "configure right", "configure left", "configure pair"}));
}

TEST(Supplier, NineHundredNinetyNineNestedResolutionsSucceed) {
    ChainScheme scheme;
    scheme.values.depth = 999;
    auto supplier = Supplier<ChainScheme>::create(scheme);
    auto instance = supplier->object(&ChainScheme::chain);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(*scheme.values.made, 999);
    EXPECT_EQ(*scheme.values.deepest, 999) << "resolutions in progress at the deepest point";
    EXPECT_EQ(*scheme.values.configured, 999);
    EXPECT_EQ(supplier->stackHeight(), 0);
}

TEST(SupplierDeathTest, TheThousandthNestedResolutionStopsTheProgram) {
    ChainScheme scheme;
    scheme.values.depth = 1000;
    EXPECT_DEATH(scheme.construct(&ChainScheme::chain), "more than 999 nested resolutions");
}

TEST(SupplierDeathTest, ACycleBetweenTwoMembersStopsTheProgram) {
    EXPECT_DEATH(CycleScheme().construct(&CycleScheme::first), "cycle");
}

TEST(Scheme, ASchemeWithoutParametersGivesTheEmptyValue) {
    static_assert(std::is_same_v<CycleScheme::Parameters, construct::Void>);
    auto supplier = Supplier<CycleScheme>::create(CycleScheme());
    EXPECT_EQ(supplier->parameters(), construct::Void());
}

TEST(KeyPath, KeyPathsCompareByTheMemberTheyName) {
    const AnyKeyPath left(&ServiceScheme::left);
    EXPECT_EQ(left, AnyKeyPath(&ServiceScheme::left));
    EXPECT_EQ(left.hash(), AnyKeyPath(&ServiceScheme::left).hash());
    EXPECT_NE(left, AnyKeyPath(&ServiceScheme::right));
    EXPECT_NE(AnyKeyPath(&CycleScheme::first), AnyKeyPath(&ChainScheme::chain)) << "other scheme, other member type";
    EXPECT_NE(AnyKeyPath(&CycleScheme::first), AnyKeyPath(&CycleScheme::second));
}
