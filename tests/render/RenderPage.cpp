// RenderPage FILE OUT.PNG [WIDTH HEIGHT [SCROLLY [SCROLLX]]]: the page as the
// viewer shows it, offscreen, into a PNG.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DocModel.h"
#include "Forms.h"
#include "RenderPage.h"
#include "TextMeasure.h"
#include "ViewerBase.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc < 3) {
        std::fprintf(stderr, "usage: RenderPage FILE OUT.PNG [WIDTH HEIGHT [SCROLLY [SCROLLX]]]\n");
        return 2;
    }
    TApplication app(argc, argv);
    InitApplicationStyle();
    RegisterFontSubstitutes();
    InitViewerBase();
    InitDocModel();
    TRenderRequest request;
    request.HostFile = argv[1];
    if (argc >= 5) {
        request.Width = std::atoi(argv[3]);
        request.Height = std::atoi(argv[4]);
    }
    if (argc >= 6)
        request.ScrollY = std::atoi(argv[5]);
    if (argc >= 7)
        request.ScrollX = std::atoi(argv[6]);
    if (request.Width < 20 || request.Height < 20) {
        std::fprintf(stderr, "RenderPage: the size must be at least 20 x 20\n");
        return 2;
    }
    TPageRender render(request);
    if (render.Picture.isNull()) {
        std::fprintf(stderr, "RenderPage: %s\n", render.Error.c_str());
        return 1;
    }
    if (!render.Picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "RenderPage: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
