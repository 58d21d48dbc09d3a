// The Windows folder of every test here is a temporary one, never the
// user's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "TempFolder.h"

namespace {

class WindowsFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        FFolder = std::make_unique<TempFolder>();
        setenv("QRV_WINDOWS_DIR", FFolder->Host("WINDOWS").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("QRV_WINDOWS_DIR");
        FFolder.reset();
    }

private:
    std::unique_ptr<TempFolder> FFolder;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new WindowsFolderEnvironment);

} // namespace
