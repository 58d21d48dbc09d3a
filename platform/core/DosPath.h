// DOS-form paths over the host file system.
//
// Inside the system a path is in DOS form: drive C: is the host's root
// folder, components are separated by backslashes and compared without
// regard to case, and expansion answers in upper case. Every file operation
// turns a DOS-form path into a host path here.
#pragma once

#include <string>

// The host path of an existing file or folder named by a DOS-form (or
// relative) path, resolving each component without regard to case and by
// the 8.3 alias rule; empty when nothing matches or the name cannot be
// represented on the host.
std::string HostPathOf(const std::string& dosPath);

// The host path at which a new file of that name is created: the folders
// must exist (resolved as above); the last component keeps its given case,
// or takes the name of an existing match. Empty when the folder is missing.
std::string HostPathForCreate(const std::string& dosPath);

// File mode for a newly created file: executable for the extension .EXE.
unsigned CreateModeFor(const std::string& hostPath);

// A host path (from a dialog or the command line, UTF-8) in DOS form;
// empty when the name cannot be represented in Windows-1252.
std::string HostToDosPath(const std::string& hostPath);
