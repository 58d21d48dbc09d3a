// Sample pictures the tests write: one colour at a size, as an image, as the
// bytes of a file in a format Qt writes, or saved to a host file; and the red
// picture of the end-to-end tests' sites with a count of its pixels.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <string>

inline QImage SolidImage(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The picture as a file in Format ("PNG", "BMP", "JPG", ...).
inline std::string EncodedPicture(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

inline std::string SolidPicture(int width, int height, QRgb color, const char* format)
{
    return EncodedPicture(SolidImage(width, height, color), format);
}

// Writes a picture of one colour to the host file Path; whether it could.
inline bool SaveSolidPicture(const QString& path, int width, int height, QRgb color,
                             const char* format = "BMP")
{
    return SolidImage(width, height, color).save(path, format);
}

// A 60 x 40 PNG of one strong red.
inline std::string RedPicture()
{
    return SolidPicture(60, 40, qRgb(230, 0, 0), "PNG");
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
