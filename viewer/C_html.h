// The viewer both programs place on their main window, and the one the
// compile run creates hidden to parse pages.
#pragma once

#include "PageViewer.h"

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
