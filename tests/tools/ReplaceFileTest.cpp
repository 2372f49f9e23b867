// Writing a file in place of another: under a temporary name renamed into place, and with
// --no-clobber's keepExisting never over a file that appeared after the converter looked.
#include <gtest/gtest.h>

#include "common/Platform.h"
#include "tools/TempFolder.h"

namespace {

using tooltest::TempFolder;

const std::vector<std::uint8_t> kNew = {'n', 'e', 'w'};

TEST(ReplaceFile, ReplacesAnOlderFileAndLeavesNoTemporaryOne) {
    TempFolder t;
    t.write("out.png", "older");
    std::string problem;
    EXPECT_TRUE(host::replaceFile(t / "out.png", kNew, problem)) << problem;
    EXPECT_EQ(t.read("out.png"), "new");
    EXPECT_EQ(t.names(), std::vector<std::string>{"out.png"});
}

TEST(ReplaceFile, KeepsAFileThatAppearedBeforeTheRename) {
    TempFolder t;
    std::string problem;
    ASSERT_TRUE(host::replaceFile(t / "first.png", kNew, problem, true)) << problem;
    // The file was missing when the converter looked; another program made it since.
    t.write("late.png", "theirs");
    EXPECT_FALSE(host::replaceFile(t / "late.png", kNew, problem, true));
    EXPECT_EQ(problem, host::kExists);
    EXPECT_EQ(t.read("late.png"), "theirs");
    EXPECT_EQ(t.read("first.png"), "new");
    EXPECT_EQ(t.names(), (std::vector<std::string>{"first.png", "late.png"}));
}

} // namespace
