#include <gtest/gtest.h>

#include <cctype>

#include "Platform/Foundation/CallStack.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"

using namespace foundation;

namespace stacktest {
// Not inlined and not tail calls, so each has its own frame.
__attribute__((noinline)) void innerFrame(void* out) {
    *static_cast<std::vector<std::string>*>(out) = callStackSymbols();
    asm volatile("" ::: "memory");
}
__attribute__((noinline)) void outerFrame(int depth, void* out) {
    innerFrame(out);
    asm volatile("" ::: "memory");
    static_cast<std::vector<std::string>*>(out)->push_back(std::to_string(depth));
}

class Probe : public NSObject {
public:
    std::vector<std::string> lines = callStackSymbols();
};
}  // namespace stacktest

TEST(CallStackSymbols, FirstLineIsTheCallerInThePlatformShape) {
    std::vector<std::string> lines;
    stacktest::outerFrame(1, &lines);
    ASSERT_GE(lines.size(), 4u);
    // "0   FoundationTests<blanks to column 40>0x<16 hex digits> stacktest::innerFrame(void*) + <offset>"
    const std::string& line = lines[0];
    ASSERT_GT(line.size(), 60u) << line;
    EXPECT_EQ(line.substr(0, 40), "0   FoundationTests                     ") << line;
    EXPECT_EQ(line.substr(40, 2), "0x") << line;
    for (char c : line.substr(42, 16)) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << line;
    const std::string tail = " stacktest::innerFrame(void*) + ";
    ASSERT_EQ(line.substr(58, tail.size()), tail) << line;
    auto offset = line.substr(58 + tail.size());
    EXPECT_FALSE(offset.empty());
    for (char c : offset) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << line;
    EXPECT_NE(lines[1].find("stacktest::outerFrame(int, void*)"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].rfind("1   FoundationTests", 0), 0u) << lines[1];
    for (const auto& line : lines) EXPECT_EQ(line.find("_Z"), std::string::npos) << "not demangled: " << line;
}

TEST(CallStackSymbols, NamesFramesInsideSharedLibraries) {
    auto& registry = ClassRegistry::shared();
    ASSERT_TRUE(registry.registerClass<stacktest::Probe>("Probe"));
    auto probe = registry.create<stacktest::Probe>("Probe");
    ASSERT_NE(probe, nullptr);
    bool found = false;
    for (const auto& line : probe->lines) {
        if (line.find("foundation::ClassRegistry::create(") != std::string::npos) {
            EXPECT_NE(line.find("libFoundation.so"), std::string::npos) << line;
            found = true;
        }
    }
    EXPECT_TRUE(found);
}
