// The peer of RenderPage's start-up: a QTextDocument program that renders a
// page into a PNG of the same size.
//   QtRenderBench FILE OUT.PNG WIDTH HEIGHT
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: QtRenderBench FILE OUT.PNG WIDTH HEIGHT\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "QtRenderBench: cannot read %s\n", argv[1]);
        return 1;
    }
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(file.readAll()));
    doc.setTextWidth(width);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        doc.drawContents(&painter, QRectF(0, 0, width, height));
    }
    return image.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
