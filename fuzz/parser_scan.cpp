// The HTML scanner over any bytes: every token stream ends, the memory and
// stream sources agree, and nothing but the open-comment error leaves it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes.h"
#include "HtmlParser.h"
#include "ViewerBase.h"

namespace {

// The tokens as text; false when the open comment ended the scan.
bool ScanAll(THtmlScanner& s, std::size_t size, std::string& out)
{
    try {
        s.ReadChar();
        // Every token but the end consumes a character.
        for (std::size_t n = 0; n <= size + 1; ++n) {
            s.ReadToken();
            if (s.Symbol == syEof)
                return true;
            if (s.TokenText.size() > 150)
                std::abort();
            out += char(s.Symbol);
            out += s.TokenText;
            out += char(s.HeadingLevel);
            if (IsKeptSymbol(s.Symbol)) {
                for (int i = 0; i < s.AttributeList->Count(); ++i) {
                    const TAttribute* a = s.AttributeList->Item(i);
                    if (a->Text.size() > 255)
                        std::abort();
                    out += char(a->Which);
                    out += std::to_string(a->Value);
                    out += a->Text;
                }
            }
            out += '\n';
        }
    } catch (const EParseError&) {
        return false;
    }
    std::abort(); // more tokens than characters: the scanner hangs
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool inPre = size > 0 && (data[0] & 1);
    const char* text = reinterpret_cast<const char*>(data);

    THtmlScanner memory;
    memory.SelectBuffer(text, int32_t(size));
    memory.InPre = inPre;
    std::string fromMemory;
    const bool memoryEnded = ScanAll(memory, size, fromMemory);

    TMemoryStream stream;
    stream.WriteBuffer(text, int32_t(size));
    stream.SetPosition(0);
    THtmlScanner piecewise;
    piecewise.SelectStream(stream);
    piecewise.InPre = inPre;
    std::string fromStream;
    const bool streamEnded = ScanAll(piecewise, size, fromStream);
    if (memoryEnded != streamEnded || fromMemory != fromStream)
        std::abort();

    stream.SetPosition(0);
    THtmlScanner file;
    file.SelectFile(stream);
    std::string fromFile;
    ScanAll(file, size, fromFile);

    int32_t color = 0;
    ColorFromString(std::string(text, size < 16 ? size : 16), color);
    return 0;
}
