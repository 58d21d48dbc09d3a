// Visual tests: when a test fails, the picture it checked is saved as a PNG
// in the test program's output folder (the working folder, or
// $KVX_TEST_OUTPUT), under visual/<suite>.<test>[-<name>].png.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <string>

inline QString VisualOutputPath(const std::string& name)
{
    const char* env = std::getenv("KVX_TEST_OUTPUT");
    QDir dir(env && *env ? QString::fromLocal8Bit(env) : QDir::currentPath());
    dir.mkpath(QStringLiteral("visual"));
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file = info ? std::string(info->test_suite_name()) + "." + info->name() : "picture";
    if (!name.empty())
        file += "-" + name;
    for (char& c : file)
        if (c == '/' || c == '\\')
            c = '_';
    return dir.filePath(QStringLiteral("visual/") + QString::fromStdString(file) + QStringLiteral(".png"));
}

// Saves the picture now; the path it was written to.
inline QString SaveVisual(const QImage& image, const std::string& name = {})
{
    const QString path = VisualOutputPath(name);
    image.save(path, "PNG");
    return path;
}

// Saves the picture the getter gives when the test has failed by the end of
// the guard's scope.
class TVisualGuard {
public:
    explicit TVisualGuard(std::function<QImage()> picture, std::string name = {})
        : FPicture(std::move(picture)), FName(std::move(name))
    {
    }
    ~TVisualGuard()
    {
        if (::testing::Test::HasFailure()) {
            const QString path = SaveVisual(FPicture(), FName);
            std::fprintf(stderr, "picture saved: %s\n", path.toLocal8Bit().constData());
        }
    }
    TVisualGuard(const TVisualGuard&) = delete;
    TVisualGuard& operator=(const TVisualGuard&) = delete;

private:
    std::function<QImage()> FPicture;
    std::string FName;
};
