// Renders a page through the viewer into a picture: the viewer at the given
// size, the file loaded as HTML (as text for .txt), scrolled to a document
// row, then painted. Shared by the render program and the visual tests.
#pragma once

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QString>
#include <string>

#include "C_html.h"
#include "DosPath.h"

struct TRenderRequest {
    std::string HostFile;   // the page, a host path
    int Width = 640;
    int Height = 480;
    int ScrollY = 0;        // document row at the top of the view
    int ScrollX = 0;        // horizontal position in pixels
};

// Nullptr for the picture when the page cannot be loaded; Error then says why.
inline QImage RenderPage(const TRenderRequest& request, std::string* error = nullptr)
{
    TqrvHTML viewer;
    viewer.resize(request.Width, request.Height);
    viewer.show();
    QApplication::processEvents();
    const std::string dosName = HostToDosPath(request.HostFile);
    try {
        const QString host = QString::fromStdString(request.HostFile);
        if (host.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            viewer.OpenTextFile(dosName);
        else
            viewer.OpenHtmlFile(dosName);
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return QImage();
    }
    viewer.SetViewTop(request.ScrollY);
    viewer.HScrollBar->setValue(request.ScrollX);
    QApplication::processEvents();
    return viewer.grab().toImage();
}
