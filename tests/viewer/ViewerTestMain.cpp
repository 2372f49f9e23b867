// Runs the viewer tests; --artifacts=FOLDER keeps the screenshots they take there.
#include <gtest/gtest.h>

#include <string>

#include "viewer/ViewerSupport.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const std::string option = "--artifacts=";
    // GoogleTest has already taken its own flags out of argv, so this loop meets what is left.
    // Unrelated arguments are passed over, and the last --artifacts= given wins.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.compare(0, option.size(), option) == 0)
            viewer_test::artifacts = argument.substr(option.size());
    }
    if (!viewer_test::artifacts.empty())
        CreateDirectoryA(viewer_test::artifacts.c_str(), nullptr);
    return RUN_ALL_TESTS();
}
