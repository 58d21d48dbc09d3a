// Strings, exceptions and the file-name routines of the class library.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

// ---- Exceptions -----------------------------------------------------------

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// The silent exception: the error box never shows it.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    explicit EAbort(std::string message) : Exception(std::move(message)) {}
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
};

class EInOutError : public Exception {
public:
    explicit EInOutError(std::string message, int errorCode = 0)
        : Exception(std::move(message)), ErrorCode(errorCode)
    {
    }
    int ErrorCode;
};

class EIntError : public Exception {
public:
    using Exception::Exception;
};

class EIntOverflow : public EIntError {
public:
    EIntOverflow() : EIntError("Integer overflow") {}
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EListError : public Exception {
public:
    EListError() : Exception("List index out of bounds") {}
    explicit EListError(std::string message) : Exception(std::move(message)) {}
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& fileName) : EStreamError("Cannot open file " + fileName) {}
};

class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& fileName) : EStreamError("Cannot create file " + fileName) {}
};

class EFilerError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EReadError : public EFilerError {
public:
    EReadError() : EFilerError("Stream read error") {}
    explicit EReadError(std::string message) : EFilerError(std::move(message)) {}
};

class EWriteError : public EFilerError {
public:
    EWriteError() : EFilerError("Stream write error") {}
    explicit EWriteError(std::string message) : EFilerError(std::move(message)) {}
};

// ---- Strings (8-bit, Windows-1252) ---------------------------------------

constexpr std::size_t ShortStringMax = 255;

// The value cut to a short string's 255 characters.
std::string ShortStr(std::string s);

// Only the letters A to Z (a to z) change, as in the class library.
std::string UpperCase(std::string s);
std::string LowerCase(std::string s);
char UpCase(char c);

// 1-based position of Sub in S, 0 when absent.
int Pos(const std::string& sub, const std::string& s);
// Count characters from 1-based Index; out-of-range parts are clipped.
std::string Copy(const std::string& s, int index, int count);
void Delete(std::string& s, int index, int count);
void Insert(const std::string& sub, std::string& s, int index);

std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
// S as markup text or a quoted attribute value: & < > and " written as
// character references.
std::string MarkupText(const std::string& s);

std::string IntToStr(int64_t value);
std::string IntToHex(uint64_t value, int digits);
// Decimal, or hexadecimal after '$' or "0x"; raises EConvertError.
int32_t StrToInt(const std::string& s);
int32_t StrToIntDef(const std::string& s, int32_t def);
bool TryStrToInt(const std::string& s, int32_t& value);

// Compare without regard to the case of A to Z: <0, 0, >0.
int CompareText(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);
int CompareStr(const std::string& a, const std::string& b);

// ---- Windows-1252 <-> UTF-8 (the host boundary) ---------------------------

// Unicode code point of a Windows-1252 byte; the five undefined bytes map to U+0081 etc.
char32_t Cp1252ToUnicode(unsigned char c);
// The byte for a code point; false when Windows-1252 cannot represent it.
bool UnicodeToCp1252(char32_t u, unsigned char& out);
std::string Cp1252ToUtf8(const std::string& s);
// False when the text is not valid UTF-8 or holds a character outside the code page.
bool Utf8ToCp1252(const std::string& s, std::string& out);

// ---- Integers ------------------------------------------------------------

// a * b / c with a 64-bit intermediate, rounded half away from zero;
// -1 when c is 0 or the result leaves 32 bits, as on Windows.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// Raises EIntOverflow when v is outside the signed 32-bit range.
int32_t CheckedInt32(int64_t v);

// ---- Exit work -------------------------------------------------------------

#include <functional>

// Units register the work to do when the program ends; RunExitProcs runs
// each routine once, the last registered first (a routine that raises is
// reported on the standard error and the rest still run). The application
// runs them before the Qt application is destroyed.
using TExitProc = std::function<void()>;
void AddExitProc(TExitProc proc);
void RunExitProcs();
// Ends the process at once with the exit code. Only what must not be left
// behind is done first: the private temporary folders go (RemoveTempFolders)
// and the standard streams are flushed. The registered exit work, static
// destructors and atexit handlers do not run.
[[noreturn]] void Halt(int exitCode = 0);

// The file-name routines and file functions of the class library.
#include "DosPath.h"
