// A page parsed, laid out at two widths, drawn into a memory bitmap at a few
// scroll positions and hit-tested: no input may crash, overflow or run long.
// Pictures come from a handler that makes a small bitmap for any reference,
// so image layout runs without reading files.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzPage.h"
#include "Graphics.h"

namespace {

volatile int32_t Sink;

// Supplies a bitmap whose size and transparency follow the reference text.
class TFuzzHost : public TDocumentHost {
public:
    std::string ExpandLinkName(const std::string& name) override { return name; }
    bool RequestBitmap(const std::string& src, TBitmap*& bitmap, TColor& color) override
    {
        if (src.empty() || src[0] == 'x')
            return true; // a picture that cannot be had
        const uint32_t h = static_cast<uint32_t>(std::hash<std::string>{}(src));
        bitmap = new TBitmap;
        bitmap->SetSize(1 + int(h % 40), 1 + int((h >> 8) % 40));
        bitmap->Canvas().Brush().SetColor(TColor(h & 0xFFFFFF));
        bitmap->Canvas().FillRect(Rect(0, 0, bitmap->Width(), bitmap->Height()));
        color = (h & 0x10000000) ? TColor(h & 0xFFFFFF) : -1;
        return true;
    }
    bool CanSubmit() const override { return false; }
    void SubmitForm(const std::string&, const std::string&, std::unique_ptr<TStringList>) override {}
    void BackgroundChanged(TSectionList&) override {}
    void LayoutError(const std::string&) override {}
    void PassKeyDown(uint16_t) override {}
    void BlockRemoved(TSectionBase&) override {}
};

void LayOutDrawAndHit(TSectionList& doc, TCanvas& measure, int32_t width)
{
    int32_t maxWidth = 0, cursor = 0;
    const int32_t height = doc.Layout(measure, 0, width, maxWidth, cursor);
    if (height < 0 || maxWidth < 0)
        std::abort();
    constexpr int ViewW = 160, ViewH = 120;
    TBitmap view;
    view.SetSize(ViewW, ViewH);
    const int32_t tops[] = {0, height / 2, std::max<int32_t>(0, height - ViewH / 2)};
    for (int32_t top : tops) {
        doc.SetScrollY(top);
        view.Canvas().Brush().SetColor(clWhite);
        view.Canvas().FillRect(Rect(0, 0, ViewW, ViewH));
        doc.Draw(view.Canvas(), Rect(0, 0, ViewW, ViewH), 1300, 0, 0);
        for (int y = 5; y < ViewH; y += 31)
            for (int x = 3; x < ViewW; x += 41) {
                std::unique_ptr<TUrlTarget> url;
                if (doc.UrlAt(measure, int16_t(x), top + y, url) && url)
                    Sink = int32_t(url->Href.size());
                int16_t charX = 0, lineHeight = 0;
                int32_t lineY = 0;
                TCell* cell = nullptr;
                const int32_t pos = doc.CharAtPoint(measure, int16_t(x), top + y, charX, lineY, lineHeight,
                                                    cell);
                int16_t px = 0;
                int32_t py = 0;
                if (pos >= 0 && doc.CharToPoint(measure, pos, px, py))
                    Sink = py;
            }
    }
    doc.SetScrollY(0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // A table too wide asks a box: it is answered at once.
    InitPageFuzz(argc, argv);
    InitDocModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzHost host;
    TSectionList doc(&host, nullptr);
    doc.ViewImages = true;
    TStringList anchors;
    THtmlParser parser;
    ParseFuzzPage(parser, doc, anchors, data, size);
    TCanvas measure;
    doc.FetchBackground();
    LayOutDrawAndHit(doc, measure, 620);
    LayOutDrawAndHit(doc, measure, 90);
    Sink = doc.SearchText(0, "a", false);
    return 0;
}
