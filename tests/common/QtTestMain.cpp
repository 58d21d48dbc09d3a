// Test entry point: the platform's application on the offscreen platform,
// then GoogleTest. Every modal box or dialog that a test did not script
// fails that test at once and is answered with cancel.
#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "Forms.h"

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
    return RUN_ALL_TESTS();
}
