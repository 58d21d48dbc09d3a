// ParseBufferAsHtml over any bytes: the page is parsed or ends in the
// open-comment error, the parser keeps nothing afterwards, and every anchor
// names a block that still lives.
#include <cstdint>
#include <cstdlib>

#include "FuzzPage.h"

namespace {

volatile int32_t Sink;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitPageFuzz(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSectionList doc(nullptr, nullptr);
    TStringList anchors;
    THtmlParser parser;
    ParseFuzzPage(parser, doc, anchors, data, size);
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
