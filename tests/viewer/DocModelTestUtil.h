// Helpers of the document-model tests: attribute lists, a recording host
// and a document with the fixed-metric measurer.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "DocModel.h"
#include "HtmlParser.h"

// One attribute for a test: the three arguments of TAttribute in their order. Value and Text are
// given separately and neither is derived from the other, so a case such as {atWidth, 100, ""}
// sets a number without its text.
struct AttrSpec {
    uint8_t Which;
    int32_t Value;
    std::string Text;
};

inline std::unique_ptr<TAttributeList> Attrs(std::initializer_list<AttrSpec> specs)
{
    auto list = std::make_unique<TAttributeList>();
    for (const AttrSpec& s : specs)
        list->Add(new TAttribute(s.Which, s.Value, s.Text));
    return list;
}

// A host that records what the document asks of it.
class RecordingHost : public TDocumentHost {
public:
    std::string ExpandLinkName(const std::string& name) override
    {
        // The name comes back unchanged, so a test can expect cache keys and file names to follow
        // from the reference it passed in.
        Expanded.push_back(name);
        return name;
    }
    bool RequestBitmap(const std::string& src, TBitmap*& bitmap, TColor& color) override
    {
        // Three outcomes: without a handler the result is false and nothing is recorded; with
        // Supply off it is true but bitmap stays as the caller set it, which stands for a picture
        // that could not be had; otherwise a new bitmap is handed out.
        if (!HasHandler)
            return false;
        Requested.push_back(src);
        if (Supply) {
            bitmap = new TBitmap;
            bitmap->SetSize(4, 3);
            bitmap->Canvas().Brush().SetColor(clRed);
            bitmap->Canvas().FillRect(Rect(0, 0, 4, 3));
            // One white pixel at the bottom left of a red 4x3 picture, so a mask made from the
            // corner colour and one made from red come out as opposites.
            bitmap->Canvas().SetPixel(0, 2, clWhite);
            color = SupplyColor;
        }
        return true;
    }
    bool CanSubmit() const override { return false; }
    void SubmitForm(const std::string&, const std::string&, std::unique_ptr<TStringList>) override {}
    void BackgroundChanged(TSectionList& doc) override { Backgrounds.push_back(doc.BackColor); }
    void LayoutError(const std::string& message) override { Errors.push_back(message); }
    void PassKeyDown(uint16_t key) override { Keys.push_back(key); }
    void BlockRemoved(TSectionBase& block) override { Removed.push_back(&block); }

    bool HasHandler = true;
    bool Supply = true;
    TColor SupplyColor = -1;
    std::vector<std::string> Expanded;
    std::vector<std::string> Requested;
    std::vector<TColor> Backgrounds;
    std::vector<std::string> Errors;
    std::vector<uint16_t> Keys;
    std::vector<TSectionBase*> Removed;
};

// A document at the default size 12 with exact, machine-independent metrics.
class DocFixture : public ::testing::Test {
protected:
    // The members are built in the order of their declaration below: Doc takes the address of
    // Host, so Host must stand before it. Destruction runs in reverse, and Doc goes while Host,
    // Scope and Measurer still exist.
    DocFixture() : Scope(Measurer), Doc(&Host, nullptr)
    {
        Doc.SetDefaultStyle("Times New Roman", "Courier New", 12, clBlack, clBlue, clWhite);
        Base.SetName("Times New Roman");
        Base.SetNominalSize(&Doc, 12);
    }

    TSection* NewSection(int16_t level = 0, TParaAlign align = paLeft, const TUrlTarget* url = nullptr)
    {
        return new TSection(Shared, level, Base, url, align);
    }
    std::string Text(const TSection& s) const
    {
        // The length comes from CharCount, not from a terminator. A block without a buffer must
        // have a count of 0.
        return std::string(s.TextBuffer ? s.TextBuffer.get() : "", static_cast<size_t>(s.CharCount));
    }

    TFixedMeasurer Measurer;
    TMeasurerScope Scope;
    RecordingHost Host;
    TSectionList Doc;
    TParserShared Shared;
    TMyFont Base;
};
