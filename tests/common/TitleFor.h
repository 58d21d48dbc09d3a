// Test helper: the application's title set for one test.
#pragma once

#include <string>

#include "Forms.h"

// Sets the application's title for one test.
class TitleFor {
public:
    explicit TitleFor(const std::string& title) : FBefore(Application->Title())
    {
        Application->SetTitle(title);
    }
    ~TitleFor() { Application->SetTitle(FBefore); }

private:
    std::string FBefore;
};
