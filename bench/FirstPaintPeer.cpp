// The peer of the browser's first-paint benchmark: a small Qt program that
// opens an HTML page from disk in a QTextBrowser and prints "painted" and
// the page's path on its first paint; it ends when its input ends.
//   FirstPaintPeer <page.htm>
#include <QApplication>
#include <QSocketNotifier>
#include <QTextBrowser>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

namespace {

class TPeerBrowser : public QTextBrowser {
public:
    explicit TPeerBrowser(QString path) : FPath(std::move(path)) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QTextBrowser::paintEvent(e);
        if (FPainted)
            return;
        FPainted = true;
        std::printf("painted\t%s\n", FPath.toLocal8Bit().constData());
        std::fflush(stdout);
    }

private:
    QString FPath;
    bool FPainted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: FirstPaintPeer <page.htm>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    TPeerBrowser browser(path);
    browser.setSource(QUrl::fromLocalFile(path));
    browser.setWindowState(Qt::WindowMaximized);
    browser.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
