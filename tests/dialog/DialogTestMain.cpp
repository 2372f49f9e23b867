// Runs the About box tests; --screenshot=PATH saves a picture of the open dialog as a BMP file.
#include <gtest/gtest.h>

#include <string>

#include "dialog/Screenshot.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const std::string option = "--screenshot=";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.compare(0, option.size(), option) == 0)
            dialog_test::screenshotPath = argument.substr(option.size());
    }
    return RUN_ALL_TESTS();
}
