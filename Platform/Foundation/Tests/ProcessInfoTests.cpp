/*
 * Checks the system version, host name and hardware figures that ProcessInfo reports, and the
 * uname record that the host name comes from. The ProcessInfo object and the uname override belong
 * to the whole process, so a value set here stays in force until it is replaced or cleared with
 * nullopt. The version is independent of uname: it is either the one set or a fixed default.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Uname.hpp"

using namespace foundation;

namespace {
// Only the release is of interest; the other fields just complete the record.
UnameInfo unameWithRelease(std::string release) {
    return {"Linux", "builder-7", std::move(release), "#1 SMP", "x86_64"};
}
}  // namespace

TEST(OperatingSystemVersion, IsTheSimulatedDevicesNotTheKernelsRelease) {
    auto& info = ProcessInfo::processInfo();
    // A kernel release that differs from the expected version in every number: if it leaked
    // through, the result would be 6.1.0.
    UnameInfo::setOverride(unameWithRelease("6.1.0-18-amd64"));
    EXPECT_EQ(info.operatingSystemVersion(), (OperatingSystemVersion{17, 0, 0}));
    // A patch number of 0 is left out of the text, whereas 14.4.1 below shows all three.
    EXPECT_EQ(info.operatingSystemVersionString(), "Version 17.0");
    UnameInfo::setOverride(std::nullopt);
}

TEST(OperatingSystemVersion, SetValuesWinAndTheTextFollowsTheVersion) {
    auto& info = ProcessInfo::processInfo();
    info.setOperatingSystemVersion(OperatingSystemVersion{14, 4, 1});
    EXPECT_EQ(info.operatingSystemVersion(), (OperatingSystemVersion{14, 4, 1}));
    EXPECT_EQ(info.operatingSystemVersionString(), "Version 14.4.1");
    info.setOperatingSystemVersionString("Version 14.4.1 (Build 18E212)");
    EXPECT_EQ(info.operatingSystemVersionString(), "Version 14.4.1 (Build 18E212)");

    // Version and text are set separately, so both have to be cleared to get back to the defaults.
    info.setOperatingSystemVersion(std::nullopt);
    info.setOperatingSystemVersionString(std::nullopt);
    EXPECT_EQ(info.operatingSystemVersion(), defaultOperatingSystemVersion);
    EXPECT_EQ(info.operatingSystemVersionString(), "Version 17.0");
}

TEST(OperatingSystemVersion, ParsesOneToThreeNumbersAndNothingElse) {
    // Absent parts become 0, so "15.4" is 15.4.0. An empty part, a fourth number, a sign, a space
    // or trailing text refuses the whole string, and so does a number too large to hold, which
    // must not wrap around.
    const std::pair<const char*, std::optional<OperatingSystemVersion>> cases[] = {
        {"17", OperatingSystemVersion{17, 0, 0}},
        {"15.4", OperatingSystemVersion{15, 4, 0}},
        {"16.7.10", OperatingSystemVersion{16, 7, 10}},
        {"", std::nullopt},
        {"17.", std::nullopt},
        {".4", std::nullopt},
        {"17.4.1.2", std::nullopt},
        {"-17", std::nullopt},
        {"+17", std::nullopt},
        {"17 .0", std::nullopt},
        {"17.0-beta", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(operatingSystemVersionFromString(text), expected) << text;
}

TEST(OperatingSystemVersion, AtLeastComparesMajorThenMinorThenPatch) {
    auto& info = ProcessInfo::processInfo();
    info.setOperatingSystemVersion(OperatingSystemVersion{14, 4, 1});
    // The first differing part decides: 14.0.9 is met by 14.4.1 because its minor number is lower,
    // whatever the patch, and 14.5.0 is not met although its patch is lower.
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

    // Taken before the override to show that a later one installs a new record and does not edit
    // the one already handed out.
    auto before = UnameInfo::currentRecord();
    UnameInfo::setOverride(UnameInfo{"Darwin", "phone", "20.4.0", "Darwin Kernel", "iPhone10,3"});
    EXPECT_EQ(UnameInfo::current().machine, "iPhone10,3");
    EXPECT_EQ(UnameInfo::currentRecord()->release, "20.4.0");
    EXPECT_EQ(ProcessInfo::processInfo().hostName(), "phone");
    auto overridden = UnameInfo::currentRecord();
    UnameInfo::setOverride(std::nullopt);
    EXPECT_EQ(UnameInfo::current(), system);
    // A record read earlier keeps what it was read as.
    EXPECT_EQ(*before, system);
    EXPECT_EQ(overridden->machine, "iPhone10,3");
}

TEST(ProcessInfoHardware, ReportsProcessorsAndMemory) {
    auto& info = ProcessInfo::processInfo();
    EXPECT_GE(info.processorCount(), 1u);
    // 64 shifted by 20 bits is 64 MiB, a floor for plausibility and not an expected size.
    EXPECT_GE(info.physicalMemory(), std::uint64_t{64} << 20);
}
