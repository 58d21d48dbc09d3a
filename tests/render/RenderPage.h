// Renders a page through the viewer into a picture: the viewer at the given
// size, the file loaded as HTML (as text for .txt), scrolled to a document
// row and a horizontal position, then painted. Shared by the render program
// and the visual tests, which also look at the viewer's layout.
#pragma once

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QString>
#include <string>

#include "C_html.h"
#include "DosPath.h"

struct TRenderRequest {
    std::string HostFile; // the page, a host path
    int Width = 640;
    int Height = 480;
    int ScrollY = 0; // document row at the top of the view
    int ScrollX = 0; // horizontal position in pixels
};

// The viewer with the page and its picture; a page that cannot be loaded
// leaves the picture null and says why in Error.
class TPageRender {
public:
    explicit TPageRender(const TRenderRequest& request)
    {
        // Shown as on a screen, but painted only once, into the picture: the
        // events before it lay the viewer out without painting it.
        Viewer.setAttribute(Qt::WA_DontShowOnScreen);
        Viewer.setUpdatesEnabled(false);
        Viewer.resize(request.Width, request.Height);
        Viewer.show();
        QApplication::processEvents();
        const std::string dosName = HostToDosPath(request.HostFile);
        try {
            if (QString::fromStdString(request.HostFile).endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
                Viewer.OpenTextFile(dosName);
            else
                Viewer.OpenHtmlFile(dosName);
        } catch (const std::exception& e) {
            Error = e.what();
            return;
        }
        Viewer.SetViewTop(request.ScrollY);
        Viewer.HScrollBar->setValue(request.ScrollX);
        QApplication::processEvents();
        Viewer.setUpdatesEnabled(true);
        Picture = Viewer.grab().toImage();
    }

    TqrvHTML Viewer;
    QImage Picture;
    std::string Error;
};
