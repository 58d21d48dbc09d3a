// The parser-wide record, its set-up and clean-up, and the entry points.
#include "HtmlParser.h"

#include "DocModel.h"
#include "DosPath.h"
#include "ScopeExit.h"

namespace {

// The file of a file entry; a failure to open is the input/output error.
std::unique_ptr<TFileStream> OpenForReading(const std::string& fileName)
{
    if (HostPathOf(fileName).empty())
        throw EInOutError("File not found", 2);
    try {
        return std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
        throw EInOutError("File access denied", 5);
    }
}

} // namespace

THtmlParser::THtmlParser() : FShared(std::make_unique<TParserShared>())
{
}

THtmlParser::~THtmlParser() = default;

void THtmlParser::InitParser(TSectionList* document, TStringList* anchors)
{
    Document = document;
    CurrentCell = document;
    Anchors = anchors;
    FAnchors.clear();
    InPre = false;
    NestingDepth = 0;
    for (auto& font : FontStack)
        font.reset();
    FontDepth = 1;
    FontStack[0] = std::make_unique<TMyFont>();
    FontStack[0]->SetName(document->FontName);
    FontStack[0]->SetColor(document->FontColor);
    FontStack[0]->SetNominalSize(document, 12);
    LinkTarget = std::make_unique<TUrlTarget>();
    InLink = false;
    BaseFontSize = 3;
    ParsedTitle.clear();
    ParsedBase.clear();
    ParsedOpenComment = false;
    ParaAlign = paLeft;
    Shared().InlineStyle = 0;
    Shared().CurrentForm = nullptr;
    CurrentSection = std::make_unique<TSection>(Shared(), 0, *FontStack[0], nullptr, ParaAlign);
    AttributeList = std::make_unique<TAttributeList>();
    ResetScanner();
}

// The parser keeps nothing of the document: the open block goes to its
// cell, fonts, link target and attributes are freed.
void THtmlParser::CleanUp()
{
    // After a failed parse the anchors so far still go to the list, as far
    // as the memory allows: the exception under way is the one to report.
    try {
        FlushAnchors();
    } catch (...) {
        FAnchors.clear();
    }
    AttributeList->Clear();
    if (CurrentSection && CurrentCell)
        CurrentCell->AppendSection(CurrentSection.release());
    CurrentSection.reset();
    while (FontDepth > 0)
        FontStack[--FontDepth].reset();
    LinkTarget.reset();
    InLink = false;
    ReleaseSource();
    InPre = false;
}

template <class Prepare>
void THtmlParser::ParseSelectedAsHtml(TSectionList* document, TStringList* anchors, Prepare prepare,
                                      bool dropOpenComment)
{
    InitParser(document, anchors);
    TScopeExit cleanUp([this] { CleanUp(); });
    try {
        prepare();
        ReadChar();
        ReadToken();
        ParseBody(TSymbolSet());
    } catch (const EParseError&) {
        if (!dropOpenComment)
            throw;
        // The page keeps what was built before the open comment.
        ParsedOpenComment = true;
    }
    FlushAnchors();
}

void THtmlParser::ParseBufferAsHtml(TSectionList* document, TStringList* anchors, const char* buffer,
                                    int32_t length)
{
    SelectBuffer(buffer, length);
    ParseSelectedAsHtml(
        document, anchors, [] {}, false);
}

void THtmlParser::ParseStream(TSectionList* document, TStringList* anchors, TStream& stream)
{
    SelectStream(stream);
    ParseSelectedAsHtml(
        document, anchors, [&stream] { stream.Seek(0, soFromBeginning); }, true);
}

void THtmlParser::ParseFile(TSectionList* document, TStringList* anchors, const std::string& fileName,
                            bool asText)
{
    InitParser(document, anchors);
    std::unique_ptr<TFileStream> file;
    // Runs before the file closes: the scanner lets go of it first.
    TScopeExit cleanUp([this] { CleanUp(); });
    try {
        file = OpenForReading(fileName);
        SelectFile(*file);
        ReadChar();
        if (asText) {
            ParseTextBody();
        } else {
            ReadToken();
            ParseBody(TSymbolSet());
        }
    } catch (const EParseError&) {
        // The page keeps what was built before the open comment.
        ParsedOpenComment = true;
    }
    FlushAnchors();
}

void THtmlParser::ParseFileAsHtml(TSectionList* document, TStringList* anchors, const std::string& fileName)
{
    ParseFile(document, anchors, fileName, false);
}

void THtmlParser::ParseFileAsText(TSectionList* document, TStringList* anchors, const std::string& fileName)
{
    ParseFile(document, anchors, fileName, true);
}

// ---- Plain text ----------------------------------------------------------------

void THtmlParser::NewTextLine(std::string& line)
{
    CurrentSection->AppendText(line);
    line.clear();
    CloseBlock();
    CurrentSection = std::make_unique<TPreFormated>(Shared(), 0, TopFont(), LinkTarget.get(), paLeft);
}

// Every line of the file is one preformatted block; nothing but comments
// and the end character is interpreted.
void THtmlParser::ParseTextBody()
{
    CloseBlock();
    PushFont();
    TopFont().SetName(Document->PreFontName);
    TopFont().SetNominalSize(Document, 10);
    TopFont().FixedPitch = true;
    CurrentSection = std::make_unique<TPreFormated>(Shared(), 0, TopFont(), LinkTarget.get(), paLeft);
    std::string line;
    line.reserve(ShortStringMax + 1);
    InPre = true;
    while (CurrentChar != EofChar) {
        if (CurrentChar == 13) {
            NewTextLine(line);
        } else {
            line.push_back(CurrentChar);
            if (line.size() > 200) {
                CurrentSection->AppendText(line);
                line.clear();
            }
        }
        ReadChar();
    }
    CurrentSection->AppendText(line);
    CloseBlock();
    InPre = false;
    PopFont();
    ReadToken();
}
