/*
 * Copies a picture from the Qt resources through a memory stream into a bitmap.
 */
#include "SharedResources.h"

#include <QFile>

#include "Graphics.h"

static void InitSharedResources()
{
    // The macro must be used outside any namespace, hence this global function.
    Q_INIT_RESOURCE(shared);
}

void LoadSharedBitmap(TBitmap& bitmap, const char* name)
{
    InitSharedResources();
    QFile file(QStringLiteral(":/shared/bitmaps/%1.bmp").arg(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(std::string("Bitmap resource ") + name + " not found");
    const QByteArray data = file.readAll();
    TMemoryStream stream;
    stream.Write(data.constData(), static_cast<int32_t>(data.size()));
    // Writing left the position at the end; loading has to start at the first byte.
    stream.SetPosition(0);
    bitmap.LoadFromStream(stream);
}
