// Test entry point: the platform's application on the offscreen platform,
// then GoogleTest. Every modal box or dialog that a test did not script
// fails that test at once and is answered with cancel.
#include <cstdlib>
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "Forms.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication app(argc, argv);
    InitApplicationStyle();
    ::testing::InitGoogleTest(&argc, argv);
    TDialogScript::SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    TDialogScript unscripted;
    return RUN_ALL_TESTS();
}
