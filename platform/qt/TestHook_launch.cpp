// Program starts reported through the test hook instead of carried out,
// when KVX_TEST_HOOK_LAUNCH is "report": a test sees the exact program and
// arguments the shell would start and starts the program itself, through
// the hook, as a child it can drive.
#include <cstdlib>
#include <cstring>

#include "SysUtils.h"
#include "TestHook.h"
#include "WinApi.h"

namespace {

std::string CodePageText(const std::string& utf8)
{
    std::string cp;
    return Utf8ToCp1252(utf8, cp) ? cp : utf8;
}

class THookLauncher : public TLauncher {
public:
    int Launch(const TLaunchRequest& request) override
    {
        std::vector<std::string> fields{"launch", CodePageText(request.Program)};
        for (const std::string& a : request.Arguments)
            fields.push_back(CodePageText(a));
        HookEvent(fields);
        return 33;
    }
};

} // namespace

void StartHookLaunchReports()
{
    const char* mode = std::getenv("KVX_TEST_HOOK_LAUNCH");
    if (!TestHookOn() || !mode || std::strcmp(mode, "report") != 0)
        return;
    static THookLauncher launcher;
    SetLauncher(&launcher);
}
