// What the page fuzz targets share: a Qt application with fixed-metric text
// and boxes answered at once, and the fuzz input parsed as a page.
#pragma once

#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Classes.h"
#include "Dialogs.h"
#include "DocModel.h"
#include "HtmlParser.h"
#include "TextMeasure.h"

// Called once from LLVMFuzzerInitialize.
inline void InitPageFuzz(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(*argc, *argv);
    static TFixedMeasurer measurer;
    SetCurrentMeasurer(&measurer);
    static TDefaultAnswers answers;
}

// Parses the input into doc in the default style; the open-comment error
// ends the page where it stands.
inline void ParseFuzzPage(THtmlParser& parser, TSectionList& doc, TStringList& anchors, const uint8_t* data,
                          size_t size)
{
    doc.SetDefaultStyle("Times New Roman", "Courier New", 12, clBlack, clBlue, clWhite);
    try {
        parser.ParseBufferAsHtml(&doc, &anchors, reinterpret_cast<const char*>(data), int32_t(size));
    } catch (const EParseError&) {
    }
}
