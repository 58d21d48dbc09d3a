// The viewer's own pictures, built in with the resource system.
#include <QFile>

#include "ViewerBase.h"

// Loads a bitmap by number from the Qt resources through a memory stream; the caller owns the
// result, and a missing picture throws.
static void InitViewerResources()
{
    Q_INIT_RESOURCE(viewer);
}

TBitmap* LoadBitmapResource(int id)
{
    InitViewerResources();
    QFile file(QStringLiteral(":/bitmaps/%1.bmp").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("Bitmap resource " + IntToStr(id) + " not found");
    QByteArray data = file.readAll();
    TMemoryStream stream;
    stream.Write(data.constData(), static_cast<int32_t>(data.size()));
    // Writing left the position at the end, so loading needs a rewind.
    stream.SetPosition(0);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromStream(stream);
    return bitmap.release();
}
