// The DDE client conversation of the class library. The one server it knows
// is Program Manager (service and topic "PROGMAN"), stood in for by desktop
// entries in the user's XDG folders; every other conversation opens no link.
#pragma once

#include <string>
#include <vector>

enum TDataMode { ddeAutomatic, ddeManual };

class TDdeClientConv {
public:
    TDdeClientConv() = default;
    TDdeClientConv(const TDdeClientConv&) = delete;
    TDdeClientConv& operator=(const TDdeClientConv&) = delete;

    TDataMode ConnectMode = ddeAutomatic;
    // The program started when no server answers: never started here.
    std::string ServiceApplication;

    const std::string& DdeService() const { return FService; }
    const std::string& DdeTopic() const { return FTopic; }
    // Names the server; a link that is open is closed first.
    bool SetLink(const std::string& service, const std::string& topic);
    // True when a server answers the service and topic.
    bool OpenLink();
    void CloseLink();
    bool LinkOpen() const { return FOpen; }

    // Program Manager's commands, [CreateGroup("G")] and [AddItem("P","N")]:
    // the group's directory entry and menu file, the item's application
    // entry. P is a DOS-form path of an existing file. True when the
    // command was carried out; without a link, or for any other command,
    // false and nothing happens. Wait is accepted as Windows takes it.
    bool ExecuteMacro(const std::string& cmd, bool waitFlg);

private:
    bool CreateGroup(const std::string& group);
    bool AddItem(const std::string& dosPath, const std::string& name);
    bool WriteMenu();

    std::string FService;
    std::string FTopic;
    bool FOpen = false;
    // The group that AddItem adds to, and the entries made in it.
    std::string FGroup;
    std::vector<std::string> FItems;
};

// The text of an Exec key that starts HostPath with no arguments: the path
// quoted and escaped as the Desktop Entry rules require, '%' doubled.
std::string DesktopExecValue(const std::string& hostPath);
