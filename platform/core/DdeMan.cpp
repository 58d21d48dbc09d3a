/*
 * Carries out Program Manager macro commands by writing freedesktop files below the user's XDG
 * folders. SetLink names the conversation, OpenLink opens it, and ExecuteMacro then cuts a command
 * into its parts and hands them to CreateGroup or AddItem. Each of these writes its own entry file
 * and then has WriteMenu rebuild the group's menu from FGroup and FItems. CreateGroup has to come
 * before AddItem, since it sets the group that items go to. Group and item names arrive as
 * Windows-1252 and are converted to UTF-8 before they reach a file.
 */
#include "DdeMan.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "DosPath.h"
#include "SysUtils.h"

namespace fs = std::filesystem;

namespace {

// A value that does not start with '/' counts as unset. With HOME=/home/u and XDG_DATA_HOME unset,
// the data folder becomes /home/u/.local/share; without HOME the fallback hangs from the root.
fs::path XdgHome(const char* variable, const char* fallback)
{
    const char* v = std::getenv(variable);
    if (v && *v == '/')
        return fs::path(v);
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / fallback;
}

fs::path DataHome()
{
    return XdgHome("XDG_DATA_HOME", ".local/share");
}

fs::path ConfigHome()
{
    return XdgHome("XDG_CONFIG_HOME", ".config");
}

// A name that can stand in a file name and a desktop entry's value.
bool PlainName(const std::string& s)
{
    if (s.empty() || s == "." || s == ".." || s.size() > 200)
        return false;
    // Read as unsigned, so that accented letters above 0x7F do not turn negative and fail the
    // control character test.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}

// Written in full beside the target, then put in its place.
bool WriteFile(const fs::path& target, const std::string& text)
{
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec)
        return false;
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and replaces the target in one step. The process id keeps two running programs off
    // the same temporary name.
    const fs::path temp = target.string() + ".new" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Closed before the test, because a failed write of buffered text may show only when the
        // buffer is flushed.
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// A string value of a desktop entry: the escapes of its rules.
std::string EntryString(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        // clang-format off
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
            // clang-format on
        }
    }
    return out;
}

// The host path of a DOS-form path of an existing file. A name the DOS view
// cannot hold (a double quote, say) is still found when the path is the
// host path as ParamStr gives it: drive C: at the root, its case kept.
std::string HostFileOf(const std::string& dosPath)
{
    std::string host = HostPathOf(dosPath);
    if (!host.empty())
        return host;
    // The fallback needs a full path on drive C:. Dropping the first two characters keeps the
    // leading backslash, which becomes the host's root slash.
    if (dosPath.size() < 3 || UpCase(dosPath[0]) != 'C' || dosPath[1] != ':' || dosPath[2] != '\\')
        return {};
    std::string direct = dosPath.substr(2);
    for (char& c : direct)
        if (c == '\\')
            c = '/';
    direct = Cp1252ToUtf8(direct);
    std::error_code ec;
    return fs::is_regular_file(direct, ec) ? direct : std::string();
}

bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix)
{
    // The size is tested first, as the subtraction would wrap around for a string shorter than the
    // suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::string DesktopExecValue(const std::string& hostPath)
{
    // Inside the quotes: ", `, $ and \ take a backslash.
    std::string quoted = "\"";
    for (char c : hostPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        // A single '%' would start a field code in an Exec key.
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // Then the key's value is a string: its backslashes are escaped again.
    return EntryString(quoted);
}

bool TDdeClientConv::SetLink(const std::string& service, const std::string& topic)
{
    CloseLink();
    FService = service;
    FTopic = topic;
    return true;
}

bool TDdeClientConv::OpenLink()
{
    FOpen = SameText(FService, "PROGMAN") && SameText(FTopic, "PROGMAN");
    return FOpen;
}

void TDdeClientConv::CloseLink()
{
    FOpen = false;
}

bool TDdeClientConv::ExecuteMacro(const std::string& cmd, bool /*waitFlg*/)
{
    if (!FOpen)
        return false;
    // Each command by its fixed ends; what lies between is taken whole.
    const std::string createGroup = "[CreateGroup(\"", addItem = "[AddItem(\"", end = "\")]";
    // The length test keeps the two fixed ends from sharing a quote: [CreateGroup(")] matches both
    // ends but has 16 characters where 17 are needed.
    if (StartsWith(cmd, createGroup) && EndsWith(cmd, end) && cmd.size() >= createGroup.size() + end.size())
        return CreateGroup(cmd.substr(createGroup.size(), cmd.size() - createGroup.size() - end.size()));
    if (StartsWith(cmd, addItem) && EndsWith(cmd, end) && cmd.size() >= addItem.size() + end.size()) {
        const std::string body = cmd.substr(addItem.size(), cmd.size() - addItem.size() - end.size());
        // Split at the last separator, so a path that itself contains "," stays whole and the name
        // is what follows.
        const std::size_t sep = body.rfind("\",\"");
        if (sep == std::string::npos)
            return false;
        return AddItem(body.substr(0, sep), body.substr(sep + 3));
    }
    return false;
}

bool TDdeClientConv::CreateGroup(const std::string& group)
{
    if (!PlainName(group))
        return false;
    const std::string utf8 = Cp1252ToUtf8(group);
    // The new group becomes current, with an empty item list, before anything is written; a failed
    // write does not bring the old group back.
    FGroup = group;
    FItems.clear();
    const std::string entry = "[Desktop Entry]\nType=Directory\nName=" + EntryString(utf8) + "\n";
    if (!WriteFile(DataHome() / "desktop-directories" / (utf8 + ".directory"), entry))
        return false;
    return WriteMenu();
}

bool TDdeClientConv::AddItem(const std::string& dosPath, const std::string& name)
{
    if (FGroup.empty() || !PlainName(name))
        return false;
    const std::string host = HostFileOf(dosPath);
    if (host.empty())
        return false;
    for (unsigned char c : host)
        if (c < 0x20 || c == 0x7F)
            return false;
    // The group's name leads the file name, so "Editor" in the group "Tools" becomes
    // Tools-Editor.desktop and stays apart from an "Editor" in "Games".
    const std::string file = Cp1252ToUtf8(FGroup) + "-" + Cp1252ToUtf8(name) + ".desktop";
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + EntryString(Cp1252ToUtf8(name)) +
        "\nExec=" + DesktopExecValue(host) + "\nTerminal=false\n";
    if (!WriteFile(DataHome() / "applications" / file, entry))
        return false;
    bool listed = false;
    // Adding an item again rewrites its entry file but must not list it twice in the menu.
    for (const std::string& item : FItems)
        listed = listed || item == file;
    if (!listed)
        FItems.push_back(file);
    return WriteMenu();
}

bool TDdeClientConv::WriteMenu()
{
    const std::string group = Cp1252ToUtf8(FGroup);
    // The menu is written whole each time. Its outer name, Applications, lets the desktop merge
    // the group into its main menu, and the Directory element names the file that CreateGroup
    // wrote.
    std::string menu = "<Menu>\n"
                       "  <Name>Applications</Name>\n"
                       "  <Menu>\n"
                       "    <Name>" +
        MarkupText(group) +
        "</Name>\n"
        "    <Directory>" +
        MarkupText(group) +
        ".directory</Directory>\n"
        "    <Include>\n";
    for (const std::string& item : FItems)
        menu += "      <Filename>" + MarkupText(item) + "</Filename>\n";
    menu += "    </Include>\n  </Menu>\n</Menu>\n";
    return WriteFile(ConfigHome() / "menus" / "applications-merged" / (group + ".menu"), menu);
}
