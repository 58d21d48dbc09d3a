// Pictures in the end-to-end tests: the red sample picture their sites show,
// a count of its pixels in a grab, and a grab of a hook child's active window
// (kept for the visual check).
#pragma once

#include <QBuffer>
#include <QImage>
#include <string>

#include "HookChild.h"
#include "VisualCheck.h"

// A 60 x 40 PNG of one strong red.
inline std::string RedPicture()
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(qRgb(230, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// How many pixels of the picture are that red.
inline int RedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 200 && qGreen(p) < 40 && qBlue(p) < 40;
        }
    return n;
}

// The child's active window, written to the host file Path and saved under
// Name for the visual check.
inline QImage GrabWindow(THookChild& child, const std::string& path, const std::string& name)
{
    child.Send("grab " + path);
    EXPECT_TRUE(child.WaitFor("grab")) << child.Transcript();
    QImage image(QString::fromStdString(path));
    SaveVisual(image, name);
    return image;
}
