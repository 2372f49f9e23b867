// An interrupt while -r gathers the pictures stops the walk: the plan ends interrupted before
// any job. Each signal in a child process of its own, as the flag it sets stays set.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "common/Platform.h"
#include "iffconvert/Batch.h"
#include "tools/TempFolder.h"

namespace {

// 0 when the walk and the plan stop at the interrupt, else which step did not.
int gatherAfter(int signalNumber, const tooltest::TempFolder& t) {
    host::catchInterrupts();
    if (::raise(signalNumber) != 0 || !host::interrupted())
        return 1;
    std::vector<std::string> files;
    std::string problem;
    if (host::filesUnder(t / "pics", files, problem) || problem != host::kInterrupted)
        return 2;
    convert::Options o;
    o.pictures = {t / "pics"};
    o.folder = t / "out";
    o.recursive = true;
    const convert::Plan p = convert::plan(o);
    return p.status == convert::kInterrupted && p.jobs.empty() ? 0 : 3;
}

TEST(GatherInterruptDeathTest, EachSignalStopsTheWalk) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    tooltest::TempFolder t;
    for (int i = 0; i < 3; ++i)
        t.write("pics/sub" + std::to_string(i) + "/pic.iff", "FORM");
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        EXPECT_EXIT(::_exit(gatherAfter(number, t)), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
