// ParseBufferAsHtml over any bytes: the page is parsed or ends in the
// open-comment error, the parser keeps nothing afterwards, and every anchor
// names a block that still lives.
#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "Dialogs.h"
#include "DocModel.h"
#include "HtmlParser.h"
#include "TextMeasure.h"

namespace {

TFixedMeasurer Measurer;

volatile int32_t Sink;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(*argc, *argv);
    SetCurrentMeasurer(&Measurer);
    static TDefaultAnswers answers;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSectionList doc(nullptr, nullptr);
    doc.SetDefaultStyle("Times New Roman", "Courier New", 12, clBlack, clBlue, clWhite);
    TStringList anchors;
    THtmlParser parser;
    try {
        parser.ParseBufferAsHtml(&doc, &anchors, reinterpret_cast<const char*>(data),
                                 int32_t(size));
    } catch (const EParseError&) {
    }
    if (parser.FontDepth != 0 || parser.CurrentSection || parser.LinkTarget)
        std::abort();
    // An anchor's block must still live (the address sanitizer checks).
    for (int i = 0; i < anchors.Count(); ++i)
        if (const auto* block = static_cast<const TSectionBase*>(anchors.Objects(i)))
            Sink = block->CharCount;
    if (parser.ParsedTitle.size() > 255 || parser.ParsedBase.size() > 255)
        std::abort();
    return 0;
}
