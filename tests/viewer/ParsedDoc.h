// Pages parsed as a load parses them, into a document measured with the
// fixed-metric font, and tables of pages with the dump each must give.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "DocDump.h"
#include "DocModel.h"
#include "HtmlParser.h"

constexpr TColor LinkBlue = clBlue; // the default link colour of the test documents

class TParsedDoc {
public:
    TParsedDoc() : Scope(Measurer), Doc(nullptr, nullptr)
    {
        Doc.SetDefaultStyle("Times New Roman", "Courier New", 12, clBlack, LinkBlue, clWhite);
    }
    void Parse(const std::string& html)
    {
        Parser.ParseBufferAsHtml(&Doc, &Anchors, html.data(), int32_t(html.size()));
    }
    // The document's dump with its anchors.
    std::string Dump() const { return DocDump(Doc, &Anchors); }

    TFixedMeasurer Measurer;
    TMeasurerScope Scope;
    TSectionList Doc;
    TStringList Anchors;
    THtmlParser Parser;
};

// The dump (with anchors) of the page parsed into a new document.
inline std::string ParsedDump(const std::string& html)
{
    TParsedDoc t;
    t.Parse(html);
    return t.Dump();
}

struct TParseCase {
    const char* Html;
    const char* Dump;
};

// Each case's page must give its dump.
template <std::size_t N>
void RunCases(const TParseCase (&cases)[N])
{
    for (const TParseCase& c : cases)
        EXPECT_EQ(ParsedDump(c.Html), c.Dump) << "input: " << c.Html;
}

inline std::string Repeat(const std::string& s, int n)
{
    std::string out;
    out.reserve(s.size() * std::size_t(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}
