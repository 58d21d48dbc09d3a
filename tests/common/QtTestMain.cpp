// Test entry point: the platform's application on the offscreen platform,
// then GoogleTest. Every modal box or dialog that a test did not script
// fails that test at once and is answered with cancel; so does every program
// start or desktop open that no test launcher takes, which never reaches
// the real desktop.
#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "Forms.h"
#include "WinApi.h"

namespace {

QtMessageHandler QtDefaultMessages = nullptr;

// The offscreen platform's notices about what it cannot do are noise here.
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (QtDefaultMessages)
        QtDefaultMessages(type, context, text);
}

// The launcher in place while no test installs its own.
class TUnscriptedLauncher : public TLauncher {
public:
    int Launch(const TLaunchRequest& request) override
    {
        ADD_FAILURE() << "unscripted start of " << request.Program;
        return SE_ERR_NOASSOC;
    }
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QtDefaultMessages = qInstallMessageHandler(FilterQtMessages);
    TApplication app(argc, argv);
    InitApplicationStyle();
    ::testing::InitGoogleTest(&argc, argv);
    TDialogScript::SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    TDialogScript unscripted;
    TUnscriptedLauncher launcher;
    SetLauncher(&launcher);
    const int result = RUN_ALL_TESTS();
    SetLauncher(nullptr);
    return result;
}
