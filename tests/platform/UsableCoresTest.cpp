/*
 * Builds a small cgroup tree in a temporary folder, writes cpu.max texts into some of its levels
 * and checks the core count that platform::cgroupCoreLimit derives from the group and the root it
 * is given. Each case names the text for each level, null meaning no file there, and the count
 * expected, where 0 stands for no limit found.
 */
#include "platform/system/UsableCores.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// A cgroup's quota, and those of the groups above it, up to the hierarchy's root and no further.
TEST(UsableCores, CgroupQuotasOfTheGroupAndItsParentsLimitTheCores)
{
    struct Case
    {
        const char* label;
        const char* above; // the cpu.max texts: above the hierarchy's root, at its root, in between, in the group
        const char* root;
        const char* parent;
        const char* group;
        // Quota over period, rounded up: 150000 over 100000 is 1.5 and gives 2, and 20000 over
        // 100000 gives 1 rather than 0.
        int expected;
    };
    const Case cases[] = {
        {"no quota anywhere", nullptr, nullptr, nullptr, nullptr, 0},
        {"no quota set", nullptr, nullptr, "max 100000", "max 100000\n", 0},
        {"a quota of one and a half periods", nullptr, nullptr, nullptr, "150000 100000\n", 2},
        {"less than a period", nullptr, nullptr, nullptr, "20000 100000", 1},
        {"the parent's quota, the group setting none", nullptr, nullptr, "300000 100000", "max 100000", 3},
        {"the smaller of two", nullptr, "200000 100000", nullptr, "400000 100000", 2},
        {"the smaller of two, the other way", nullptr, "400000 100000", nullptr, "200000 100000", 2},
        {"outside the hierarchy", "100000 100000", nullptr, nullptr, nullptr, 0},
        {"texts that are no quota", nullptr, "-5 100000", "abc", "100000 0", 0},
    };
    for (const auto& c : cases)
    {
        testsupport::TemporaryFolder folder;
        const auto root = folder.file("cgroup");
        const auto parent = root.getChildFile("user.slice");
        const auto group = parent.getChildFile("session.scope");
        // Creating the deepest folder creates cgroup and user.slice along with it.
        ASSERT_TRUE(group.createDirectory());
        // folder.get() is the root's parent, so the case outside the hierarchy puts a quota where
        // the limit must not look.
        const std::pair<juce::File, const char*> texts[] = {
            {folder.get(), c.above}, {root, c.root}, {parent, c.parent}, {group, c.group}};
        for (const auto& [at, text] : texts)
            if (text != nullptr)
                ASSERT_TRUE(at.getChildFile("cpu.max").replaceWithText(text));
        EXPECT_EQ(platform::cgroupCoreLimit(group, root), c.expected) << c.label;
    }
}
