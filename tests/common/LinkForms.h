// A site whose pages write their links in the forms real sites use: "."
// steps, ".." steps (also several, and after a folder that another ".."
// removed), and letters of either case; each with the name the compile run
// stores for its target. Compiler and browser tests both read this table:
// what the compile run gathers, the browser must reach.
#pragma once

#include <string>
#include <vector>

struct TLinkForm {
    const char* Page;   // stored name of the page holding the link
    const char* Link;   // as written in the page
    const char* Stored; // stored name of the target
};

// clang-format off
inline const std::vector<TLinkForm>& LinkForms()
{
    static const std::vector<TLinkForm> forms = {
        {"INDEX.HTM", "./page.html", "PAGE.HTM"},
        {"INDEX.HTM", "sub/./inner.htm", "SUB\\INNER.HTM"},
        {"INDEX.HTM", "sub/../page.htm", "PAGE.HTM"},
        {"INDEX.HTM", "a/b/../../page.htm", "PAGE.HTM"},
        {"INDEX.HTM", "a/../b/../page.htm", "PAGE.HTM"},
        {"INDEX.HTM", "SUB/./Inner.HTM", "SUB\\INNER.HTM"},
        {"INDEX.HTM", "./sub/./deep/./x.htm", "SUB\\DEEP\\X.HTM"},
        {"SUB\\INNER.HTM", "./sib.htm", "SUB\\SIB.HTM"},
        {"SUB\\INNER.HTM", "./Sib.Htm", "SUB\\SIB.HTM"},
        {"SUB\\INNER.HTM", "../index.htm", "INDEX.HTM"},
        {"SUB\\INNER.HTM", "./../page.htm", "PAGE.HTM"},
        {"SUB\\INNER.HTM", "deep/../sib.htm", "SUB\\SIB.HTM"},
        {"SUB\\INNER.HTM", "deep/./../../page.htm", "PAGE.HTM"},
        {"SUB\\INNER.HTM", "./DEEP/X.HTM", "SUB\\DEEP\\X.HTM"},
        {"SUB\\DEEP\\X.HTM", "../../page.htm", "PAGE.HTM"},
        {"SUB\\DEEP\\X.HTM", ".././sib.htm", "SUB\\SIB.HTM"},
        {"SUB\\DEEP\\X.HTM", "./../../sub/./inner.htm", "SUB\\INNER.HTM"},
        {"SUB\\DEEP\\X.HTM", "../../A/../Index.htm", "INDEX.HTM"},
    };
    return forms;
}
// clang-format on

struct TLinkFormPage {
    std::string Rel;  // the file below the site's root, '/' between folders
    std::string Html; // titled with its stored name; one link a paragraph
};

// The site's files: every page of the table, the start page first.
inline std::vector<TLinkFormPage> LinkFormPages()
{
    std::vector<TLinkFormPage> pages;
    for (const char* stored :
         {"INDEX.HTM", "PAGE.HTM", "SUB\\INNER.HTM", "SUB\\SIB.HTM", "SUB\\DEEP\\X.HTM"}) {
        std::string body;
        for (const TLinkForm& f : LinkForms())
            if (std::string(f.Page) == stored)
                body += std::string("<p><a href=\"") + f.Link + "\">" + f.Link + "</a>";
        std::string rel = stored;
        for (char& c : rel)
            if (c == '\\')
                c = '/';
        pages.push_back({rel,
                         std::string("<html><head><title>") + stored + "</title></head><body>" +
                             (body.empty() ? "<p>No links here." : body) + "</body></html>"});
    }
    return pages;
}
