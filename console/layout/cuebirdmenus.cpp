/*
 * Builds the console's five top-level menus and leaves a pointer to each named entry in the
 * CuebirdDesign it is given. BuildCuebirdMenus runs one builder per menu; each adds its top menu
 * to the form and fills it through the item helper. Check marks and hidden entries set here are
 * the starting state, and no handlers are connected. The last loop hides the top menus through the
 * pointers the builders stored, so it has to follow them.
 */
#include "console/forms/form.h"
#include "console/forms/menuitem.h"
#include "console/layout/cuebirddesign.h"

namespace {

// Adds one entry under the given menu, sets its mark and returns it for the caller to store. Name
// and caption are read as Latin-1, so text beyond that set needs another conversion. Entries
// without an index of their own pass -1 by default; those kept in a list pass their position from
// 0.
MenuItem *item(Form &form, MenuItem *menu, const char *name, const char *caption,
               bool checked = false, int index = -1)
{
    MenuItem *m =
        form.addMenuItem(QString::fromLatin1(name), QString::fromLatin1(caption), menu, index);
    // Set for false as well, so the starting mark does not depend on what addMenuItem leaves.
    m->setChecked(checked);
    return m;
}

void buildOptions(Form &form, CuebirdDesign &d)
{
    d.Options = form.addMenu(QStringLiteral("Options"), QStringLiteral("&Options"));
    d.AboutCuebird = item(form, d.Options, "AboutCuebird", "&About Cuebird");
    d.SaveSettingsMenu = item(form, d.Options, "SaveSettingsMenu", "&Save Settings");
    d.DatabasePathMenuItem = item(form, d.Options, "DatabasePathMenuItem", "&Database Path");
    d.ShowData = item(form, d.Options, "ShowData", "Sho&wData");
    d.ServerShowData = item(form, d.Options, "ServerShowData", "&Server Based Show Data");
    // Shown only for a studio on the phone system's own server.
    d.ServerShowData->setVisible(false);
    d.ShowDatabaseMenuItem = item(form, d.Options, "ShowDatabaseMenuItem", "Database &Viewer");
    d.GreyScreenOption = item(form, d.Options, "GreyScreenOption", "&Grey Screen");
    // The entry is made although it is hidden, so code using the pointer finds a real item.
    d.GreyScreenOption->setVisible(false);
    d.FontMenuItem = item(form, d.Options, "FontMenuItem", "&Font");
    d.ResetCuebirdSize = item(form, d.Options, "ResetCuebirdSize", "&Reset Cuebird Size (F5)");
    d.TextGrowToggle = item(form, d.Options, "TextGrowToggle", "&Text Grow Toggle");
    d.ExitMenu = item(form, d.Options, "ExitMenu", "E&xit");
}

void buildPort(Form &form, CuebirdDesign &d)
{
    d.Port = form.addMenu(QStringLiteral("Port"), QStringLiteral("&Port"));
    // Com 1 and, below the separator, On start marked; the other entries start clear.
    d.Com1 = item(form, d.Port, "Com1", "Com &1", true);
    d.Com2 = item(form, d.Port, "Com2", "Com &2");
    d.Com3 = item(form, d.Port, "Com3", "Com &3");
    d.Com4 = item(form, d.Port, "Com4", "Com &4");
    d.NetworkConnectionOption = item(form, d.Port, "NetworkConnectionOption", "&Network");
    d.WinsockMenu = item(form, d.Port, "WinsockMenu", "&TCP/IP Winsock");
    form.addSeparator(d.Port);
    d.PortOn = item(form, d.Port, "PortOn", "&On", true);
    d.Off = item(form, d.Port, "Off", "O&ff");
}

void buildRemotePort(Form &form, CuebirdDesign &d)
{
    d.RemotePort = form.addMenu(QStringLiteral("RemotePort"), QStringLiteral("S&witchCons Port"));
    // Unlike in the Port menu, no port and neither On nor Off starts marked here, because item
    // leaves the mark off by default.
    d.RemoteCom1 = item(form, d.RemotePort, "RemoteCom1", "Com &1");
    d.RemoteCom2 = item(form, d.RemotePort, "RemoteCom2", "Com &2");
    d.RemoteCom3 = item(form, d.RemotePort, "RemoteCom3", "Com &3");
    d.RemoteCom4 = item(form, d.RemotePort, "RemoteCom4", "Com &4");
    form.addSeparator(d.RemotePort);
    d.RemoteOn = item(form, d.RemotePort, "RemoteOn", "&On");
    d.RemoteOff = item(form, d.RemotePort, "RemoteOff", "O&ff");
    d.Line20Mode = item(form, d.RemotePort, "Line20Mode", "&20 Line Mode");
}

void buildConfiguration(Form &form, CuebirdDesign &d)
{
    d.ConfigurationMenuItem =
        form.addMenu(QStringLiteral("ConfigurationMenuItem"), QStringLiteral("&Configuration"));
    // Passed as the parent to the entries and submenus below; addMenu without a parent, as just
    // above, makes a top-level menu.
    MenuItem *menu = d.ConfigurationMenuItem;
    d.LogDataOptionsMenu = item(form, menu, "LogDataOptionsMenu", "&Log Data Option");
    d.DisplayDataOptionsMenu = item(form, menu, "DisplayDataOptionsMenu", "&Display Data Option");
    d.AutoDataEntry = item(form, menu, "AutoDataEntry", "&Automatic Data Entry On Answer", true);
    d.PassiveMode = item(form, menu, "PassiveMode", "&Passive");
    d.ModeMenuItem = form.addMenu(QStringLiteral("ModeMenuItem"), QStringLiteral("&Mode"), menu);
    // These marks serve as state: DisplayOptionForm::KappaCheck_Click reads StudioMode and
    // PassiveMode to decide whether a hybrid's keys change at once. With Talent marked and Passive
    // clear, as here, they do.
    d.StudioMode = item(form, d.ModeMenuItem, "StudioMode", "&Talent", true);
    d.ScreenerMode = item(form, d.ModeMenuItem, "ScreenerMode", "&Producer");
    d.MitelOption = form.addMenu(QStringLiteral("MitelOption"), QStringLiteral("Mi&tel"), menu);
    d.MitelPhone1 = item(form, d.MitelOption, "MitelPhone1", "Phone &1", true);
    d.MitelPhone2 = item(form, d.MitelOption, "MitelPhone2", "Phone &2");
    d.OrbitPhoneMenu =
        form.addMenu(QStringLiteral("OrbitPhoneMenu"), QStringLiteral("&Orbit Phones"), menu);
    // Both entries are named OrbitPhone and differ by index. Position in the list equals the
    // index, 0 for Phone 1, only while the list is empty beforehand and these two calls keep their
    // order.
    d.OrbitPhone.append(item(form, d.OrbitPhoneMenu, "OrbitPhone", "Phone &1", false, 0));
    d.OrbitPhone.append(item(form, d.OrbitPhoneMenu, "OrbitPhone", "Phone &2", false, 1));
    // Shown only for a studio on the phone system's own server.
    d.OrbitPhoneMenu->setVisible(false);
    d.RemoteNext = item(form, menu, "RemoteNext", "&Enable Remote Next");
    d.NextBarDisable = item(form, menu, "NextBarDisable", "Disable &Next Bar");
    d.PodLineNumMenu = item(form, menu, "PodLineNumMenu", "&Line Names", true);
    d.StudioLinNumMenu = item(form, menu, "StudioLinNumMenu", "&Line Numbers");
    form.addSeparator(menu);
    // The server names the studio groups; the design has the first one.
    d.StudioGr.append(item(form, menu, "StudioGr", "Studio A", false, 0));
}

void buildTimeClocks(Form &form, CuebirdDesign &d)
{
    // Not to be confused with TimeClockMenuItem, which is a markable entry inside this top menu.
    d.TimeClockMenu2 =
        form.addMenu(QStringLiteral("TimeClockMenu2"), QStringLiteral("&Time Clocks"));
    MenuItem *menu = d.TimeClockMenu2;
    d.Clock = item(form, menu, "Clock", "&Set Time");
    d.SyncTimeMenu = item(form, menu, "SyncTimeMenu", "Syn&chronize Time");
    d.TimeOffsetMenu = item(form, menu, "TimeOffsetMenu", "Time &Offset");
    // A named entry whose pointer is kept in the design, where the other menus call addSeparator
    // and store nothing.
    d.agreatspacer = item(form, menu, "agreatspacer", "-");
    d.EventClockMenu = item(form, menu, "EventClockMenu", "&Event Clock", true);
    d.TimeClockMenuItem = item(form, menu, "TimeClockMenuItem", "&Time Clock", true);
    d.DigiClock = item(form, menu, "DigiClock", "&Digital Clock");
    d.WarningTime1Menu = item(form, menu, "WarningTime1Menu", "Warning Time &1");
    d.WarningTime2Menu = item(form, menu, "WarningTime2Menu", "Warning Time &2");
}

} // namespace

// Call this once for a design: the single pointers would be overwritten by a second run, but
// OrbitPhone and StudioGr grow by append and would hold their entries twice.
void BuildCuebirdMenus(Form &form, CuebirdDesign &d)
{
    buildOptions(form, d);
    buildPort(form, d);
    buildRemotePort(form, d);
    buildConfiguration(form, d);
    buildTimeClocks(form, d);
    // The console starts without a menu bar; SETUP shows the menus.
    for (MenuItem *top :
         {d.Options, d.Port, d.RemotePort, d.ConfigurationMenuItem, d.TimeClockMenu2})
        top->setVisible(false);
}
