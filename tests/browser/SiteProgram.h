// Fixture site programs for the browser's tests, written the way a build
// writes them: a program image (any bytes, or a copy of the real browser),
// the built image library as an LH5 stream, the archive of the site's files,
// the index, the record stream and its offset twice; or the program with a
// separate data file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Compress.h"
#include "SiteFormat.h"
#include "TempFolder.h"

struct TSiteFile {
    std::string Rel; // relative to the site's root folder, '/' between folders
    std::string Bytes;
};

struct TSiteContents {
    std::string Front = std::string(64, 'P'); // the program image
    std::vector<TSiteFile> Files;             // the first is the start page
    TBrowserConfig Options;                   // its nine flags are used
    bool Separate = false;
    TCompressionMethod Method = coLZH5;
    // Library bytes packed as cfDLL packs them; empty: the built PIXLOADR.DLL.
    std::string Library;
};

// What was written.
struct TSiteProgram {
    std::string ExeHost;   // host path of the site program
    std::string Folder;    // host folder of the program (and of its DB)
    TBrowserConfig Config; // the record written
    std::vector<std::string> StoredNames;
    int32_t ConfigOffset = 0;
};

// Writes <Dir>/<Out>/<ExeName> (and its .DB) from the site's files, which go
// to <Dir>/<SiteFolder>/ first.
TSiteProgram WriteSiteProgram(const TempFolder& dir, const std::string& exeName,
                              const TSiteContents& contents, const std::string& out = "out",
                              const std::string& siteFolder = "site");

// Host paths of the built programs the tests run.
std::string BuiltBrowserPath();
std::string BuiltLibraryPath();
std::string ReadHostFile(const std::string& hostPath);
// A copy of the built browser without its symbols (strip -o) at HostPath,
// which it answers; the unstripped file when strip is not there.
std::string StripBrowserTo(const std::string& hostPath);
// StripBrowserTo beside the test program, made once per test program.
const std::string& StrippedBrowser();

// Every flag of the record on.
TBrowserConfig AllOptions();
