// Folders of the running program, the Windows-3.1 flag, starting another
// program through the shell, and the file types a compiled site holds.
#pragma once

#include <cstdint>
#include <string>

// Set once at start (ComputeProgramPaths), read-only afterwards.
extern bool IsWin31;
extern std::string WindowsDir;        // ends with a backslash
extern std::string ProgramDir;        // ends with a backslash
extern std::string CustomBrowserPath; // ProgramDir + "BROWSER\BROWSER.EXE"
extern std::string IniFileName;       // the program file with the extension ".INI"

// ComputeProgramPaths, then ChDirToProgramFolder.
void InitPathsUnit();
// The globals for the running program (ParamStr(0)).
void ComputeProgramPaths();
// The globals for the program file ProgramFile.
void ComputeProgramPaths(const std::string& ProgramFile);
// Makes ProgramDir the working folder; raises EInOutError when it cannot.
void ChDirToProgramFolder();

// Starts a program or opens a document through the shell, after making the
// program folder the working folder. A command line that names an existing
// file is started whole, without parameters; otherwise the program part
// ends at the first blank and the rest (at most 250 characters) are its
// parameters. True when the shell reports success.
bool RunCommand(const std::string& CmdLine, int16_t ShowCmd);

// True for the extensions .HTM, .BMP, .GIF, .JPG, .JPE and .PNG, compared
// in upper case after cutting the extension to four characters (so .HTML,
// .JPEG and .HTM#TOP count too).
bool IsSiteFileType(const std::string& Name);
