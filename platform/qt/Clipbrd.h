// The clipboard; text crosses as Windows-1252.
#pragma once

#include <string>

class TClipboard {
public:
    // Characters outside the code page become '?'.
    std::string AsText() const;
    void SetAsText(const std::string& text);
    bool HasText() const;
    void Clear();
};

TClipboard& Clipboard();
