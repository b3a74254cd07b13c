#include <gtest/gtest.h>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Uname.hpp"

using namespace foundation;

namespace {
UnameInfo unameWithRelease(std::string release) {
    return {"Linux", "builder-7", std::move(release), "#1 SMP", "x86_64"};
}
}  // namespace

TEST(OperatingSystemVersion, DefaultsToTheLeadingNumbersOfTheKernelRelease) {
    struct Case {
        const char* release;
        OperatingSystemVersion expected;
        const char* text;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", {6, 1, 0}, "Version 6.1 (6.1.0-18-amd64)"},
        {"5.15.90.1-microsoft-standard-WSL2", {5, 15, 90}, "Version 5.15.90 (5.15.90.1-microsoft-standard-WSL2)"},
        {"4.19", {4, 19, 0}, "Version 4.19 (4.19)"},
        {"10.3.x", {10, 3, 0}, "Version 10.3 (10.3.x)"},
        {"7.", {7, 0, 0}, "Version 7.0 (7.)"},
        {"unknown", {0, 0, 0}, "Version 0.0 (unknown)"},
        {"", {0, 0, 0}, "Version 0.0 ()"},
    };
    auto& info = ProcessInfo::processInfo();
    for (const auto& c : cases) {
        UnameInfo::setOverride(unameWithRelease(c.release));
        EXPECT_EQ(info.operatingSystemVersion(), c.expected) << c.release;
        EXPECT_EQ(info.operatingSystemVersionString(), c.text) << c.release;
    }
    UnameInfo::setOverride(std::nullopt);
}

TEST(OperatingSystemVersion, SetValuesWinAndTheTextFollowsTheVersion) {
    auto& info = ProcessInfo::processInfo();
    UnameInfo::setOverride(unameWithRelease("6.1.0"));
    info.setOperatingSystemVersion(OperatingSystemVersion{14, 4, 1});
    EXPECT_EQ(info.operatingSystemVersion(), (OperatingSystemVersion{14, 4, 1}));
    EXPECT_EQ(info.operatingSystemVersionString(), "Version 14.4.1");
    info.setOperatingSystemVersionString("Version 14.4.1 (Build 18E212)");
    EXPECT_EQ(info.operatingSystemVersionString(), "Version 14.4.1 (Build 18E212)");

    info.setOperatingSystemVersion(std::nullopt);
    info.setOperatingSystemVersionString(std::nullopt);
    EXPECT_EQ(info.operatingSystemVersion(), (OperatingSystemVersion{6, 1, 0}));
    UnameInfo::setOverride(std::nullopt);
}

TEST(OperatingSystemVersion, AtLeastComparesMajorThenMinorThenPatch) {
    auto& info = ProcessInfo::processInfo();
    info.setOperatingSystemVersion(OperatingSystemVersion{14, 4, 1});
    const std::pair<OperatingSystemVersion, bool> cases[] = {
        {{14, 4, 1}, true},  {{14, 4, 0}, true},  {{14, 0, 9}, true},  {{13, 9, 9}, true},
        {{14, 4, 2}, false}, {{14, 5, 0}, false}, {{15, 0, 0}, false},
    };
    for (const auto& [version, expected] : cases) {
        EXPECT_EQ(info.isOperatingSystemAtLeastVersion(version), expected)
            << version.majorVersion << "." << version.minorVersion << "." << version.patchVersion;
    }
}

TEST(Uname, OverrideReplacesTheSystemRecordUntilRestored) {
    auto system = UnameInfo::system();
    EXPECT_EQ(system.sysname, "Linux");
    EXPECT_FALSE(system.machine.empty());
    EXPECT_FALSE(system.release.empty());
    EXPECT_EQ(UnameInfo::current(), system);
    EXPECT_EQ(ProcessInfo::processInfo().hostName(), system.nodename);

    UnameInfo::setOverride(UnameInfo{"Darwin", "phone", "20.4.0", "Darwin Kernel", "iPhone10,3"});
    EXPECT_EQ(UnameInfo::current().machine, "iPhone10,3");
    EXPECT_EQ(ProcessInfo::processInfo().hostName(), "phone");
    UnameInfo::setOverride(std::nullopt);
    EXPECT_EQ(UnameInfo::current(), system);
}

TEST(ProcessInfoHardware, ReportsProcessorsAndMemory) {
    auto& info = ProcessInfo::processInfo();
    EXPECT_GE(info.processorCount(), 1u);
    EXPECT_GE(info.physicalMemory(), std::uint64_t{64} << 20);
}
