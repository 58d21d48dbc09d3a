// The viewer both programs place on their main window, and the one the
// compile run creates hidden to parse pages.
#pragma once

#include <string>

#include "PageViewer.h"

// ---- Link names of the main windows ---------------------------------------------

// True for a link of the form scheme:rest with a scheme of two or more
// characters (an ASCII letter first, then ASCII letters, digits, '+', '-'
// or '.'), other than file:. A drive letter is no scheme.
bool HasWebScheme(const std::string& link);
// The name of the site file a link (no web address) names: its DOS form
// (LinkToDosName) in upper case, less a leading "FILE:".
std::string LinkToSiteName(const std::string& link);

class TqrvHTML : public TPageViewer {
public:
    explicit TqrvHTML(QWidget* parent = nullptr);

    // The parsed document, which the compile run walks.
    TSectionList* GetDocument() const { return Document.get(); }
    // Names the shown file without loading anything or recording history.
    void SetCurrentFile(const std::string& value) { CurrentFile = value; }

    // For the browser's stream loader and history helpers.
    using TPageViewer::AgeImageCache;
    using TPageViewer::FinishLoad;
    using TPageViewer::MoveToHistory;
    using TPageViewer::PushHistory;
    using TPageViewer::SetProcessing;
    using TPageViewer::SetViewTop;

protected:
    void FollowLink() override;
};
