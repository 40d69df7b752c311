#pragma once

#include "console/forms/controlarray.h"
#include "console/forms/controls.h"

#include <QList>

class Form;
class MenuItem;
class QTimer;

// The controls and menus of the console's main window, named as in its design. Lefts and
// Tops are twips relative to the container; the window is built at the ten-row root size with
// rows 0 to 9. Widgets only: what the controls do is wired by the window.
struct CuebirdDesign {
    // Upper and lower panels with their image twins; the lower one lies over the upper.
    PictureBox *ScreenTop = nullptr;
    ImageControl *ScreenTopImage = nullptr;
    PictureBox *ScreenBottom = nullptr;
    ImageControl *ScreenBottomImage = nullptr;
    ImageControl *LowCover = nullptr;

    // Row controls: element i makes row i.
    ControlArray<PictureBox> DataRow;
    ControlArray<ImageControl> DataRowImage;
    ControlArray<Label> LineNumb;
    ControlArray<Label> LineStatus;
    ControlArray<Label> LineTime;
    ControlArray<Label> LineName;
    ControlArray<Label> LineStreetAdd;
    ControlArray<Label> LineCity;
    ControlArray<Label> LineState;
    ControlArray<Label> LineZipCode;
    ControlArray<Label> LinePhoneNumber;
    ControlArray<Label> LineStation;
    ControlArray<Label> LineBand;
    ControlArray<Label> LineComments;
    ControlArray<Label> LineUser;
    ControlArray<ImageControl> OnKappa1;
    ControlArray<ImageControl> OnKappa2;
    ControlArray<ImageControl> CIcon1;
    ControlArray<ImageControl> CIcon2;
    ControlArray<ImageControl> MyMark;

    // Header labels of the upper panel.
    ControlArray<Label> CaptionLabel;
    Label *Label9 = nullptr;
    Label *Label10 = nullptr;

    // Picture buttons of the lower panel, their captions and image twins.
    PictureBox *NextButton = nullptr;
    Label *CenterLabel1 = nullptr;
    ImageControl *NextButtonImage = nullptr;
    PictureBox *NextToConfButton = nullptr;
    Label *CenterLabel2 = nullptr;
    ImageControl *NextToConfButtonImage = nullptr;
    PictureBox *Dial = nullptr;
    Label *CenterLabel3 = nullptr;
    ImageControl *DialImage = nullptr;
    PictureBox *OptionsButton = nullptr;
    Label *SetupLabel = nullptr;
    ImageControl *OptionsButtonImage = nullptr;
    PictureBox *Hold1 = nullptr;
    ImageControl *Hold1Label = nullptr;
    ImageControl *Hold1Image = nullptr;
    PictureBox *Drop1 = nullptr;
    ImageControl *Drop1Label = nullptr;
    ImageControl *Drop1Image = nullptr;
    PictureBox *Hold2 = nullptr;
    ImageControl *Hold2Label = nullptr;
    ImageControl *Hold2Image = nullptr;
    PictureBox *Drop2 = nullptr;
    ImageControl *Drop2Label = nullptr;
    ImageControl *Drop2Image = nullptr;

    // Message line, message typing box, sender name, link lamp.
    TextBox *Text1 = nullptr;
    TextBox *Text2 = nullptr;
    Label *Label1 = nullptr;
    Shape *Shape1 = nullptr;

    // Clocks.
    PictureBox *picShowTimeClock = nullptr;
    PictureBox *RedClock = nullptr;
    ImageControl *RedClockImage = nullptr;
    Label *StatusText = nullptr;
    Label *CountDownTime = nullptr;
    ImageControl *imgShowClock = nullptr;
    PictureBox *picRealTimeClock = nullptr;
    Label *lblTime = nullptr;
    Label *RealTime = nullptr;
    ImageControl *imgTimeClock = nullptr;
    TextBox *RealTime2 = nullptr;
    TextBox *StatusText2 = nullptr;
    TextBox *CountDownTime2 = nullptr;

    // Picture holders: hidden images outside the panels, each holding one picture that code
    // copies into the controls.
    ImageControl *Center1Up = nullptr;
    ImageControl *Center1Down = nullptr;
    ImageControl *CenterDisabled = nullptr;
    ImageControl *ButtonRightUp = nullptr;
    ImageControl *ButtonRightDown = nullptr;
    ImageControl *ButtonRightDisabled = nullptr;
    ImageControl *SetupUp = nullptr;
    ImageControl *SetupDown = nullptr;
    ImageControl *DropSmallUp = nullptr;
    ImageControl *DropSmallDown = nullptr;
    ImageControl *DropSmallDisabled = nullptr;
    ImageControl *DropLargeUp = nullptr;
    ImageControl *DropLargeDown = nullptr;
    ImageControl *DropLargeDisabled = nullptr;
    ImageControl *KappaNormUp = nullptr;
    ImageControl *KappaNormDown = nullptr;
    ImageControl *KappaDisabledNorm = nullptr;
    ImageControl *DataRowWhite = nullptr;
    ImageControl *DataRowGreen = nullptr;
    ImageControl *DataRowRed = nullptr;
    ImageControl *DataRowWhiteShort = nullptr;
    ImageControl *DataRowGreenShort = nullptr;
    ImageControl *DataRowRedShort = nullptr;
    ImageControl *DataRowWhiteLong = nullptr;
    ImageControl *DataRowGreenLong = nullptr;
    ImageControl *DataRowRedLong = nullptr;
    ImageControl *MarkWhite = nullptr;
    ImageControl *MarkRed = nullptr;
    ImageControl *MarkGreen = nullptr;
    ImageControl *BlueIcon = nullptr;
    ImageControl *GreenIcon = nullptr;
    ImageControl *RedIcon = nullptr;
    ImageControl *YellowIcon = nullptr;
    ImageControl *BlackScreenTop = nullptr;
    ImageControl *GreyScreenTop = nullptr;
    ImageControl *BlackScreenBottom = nullptr;
    ImageControl *GreyScreenBottom = nullptr;
    ImageControl *LowCoverMetal = nullptr;
    ImageControl *LowCoverGrey = nullptr;

    // The menu bar: five top-level menus, all hidden at start.
    MenuItem *Options = nullptr;
    MenuItem *AboutCuebird = nullptr;
    MenuItem *SaveSettingsMenu = nullptr;
    MenuItem *DatabasePathMenuItem = nullptr;
    MenuItem *ShowData = nullptr;
    MenuItem *ServerShowData = nullptr;
    MenuItem *ShowDatabaseMenuItem = nullptr;
    MenuItem *GreyScreenOption = nullptr;
    MenuItem *FontMenuItem = nullptr;
    MenuItem *ResetCuebirdSize = nullptr;
    MenuItem *TextGrowToggle = nullptr;
    MenuItem *ExitMenu = nullptr;

    MenuItem *Port = nullptr;
    MenuItem *Com1 = nullptr;
    MenuItem *Com2 = nullptr;
    MenuItem *Com3 = nullptr;
    MenuItem *Com4 = nullptr;
    MenuItem *NetworkConnectionOption = nullptr;
    MenuItem *WinsockMenu = nullptr;
    MenuItem *PortOn = nullptr;
    MenuItem *Off = nullptr;

    MenuItem *RemotePort = nullptr;
    MenuItem *RemoteCom1 = nullptr;
    MenuItem *RemoteCom2 = nullptr;
    MenuItem *RemoteCom3 = nullptr;
    MenuItem *RemoteCom4 = nullptr;
    MenuItem *RemoteOn = nullptr;
    MenuItem *RemoteOff = nullptr;
    MenuItem *Line20Mode = nullptr;

    MenuItem *ConfigurationMenuItem = nullptr;
    MenuItem *LogDataOptionsMenu = nullptr;
    MenuItem *DisplayDataOptionsMenu = nullptr;
    MenuItem *AutoDataEntry = nullptr;
    MenuItem *PassiveMode = nullptr;
    MenuItem *ModeMenuItem = nullptr;
    MenuItem *StudioMode = nullptr;
    MenuItem *ScreenerMode = nullptr;
    MenuItem *MitelOption = nullptr;
    MenuItem *MitelPhone1 = nullptr;
    MenuItem *MitelPhone2 = nullptr;
    MenuItem *OrbitPhoneMenu = nullptr;
    // Item k is phone set k; items 0 and 1 belong to the design.
    QList<MenuItem *> OrbitPhone;
    MenuItem *RemoteNext = nullptr;
    MenuItem *NextBarDisable = nullptr;
    MenuItem *PodLineNumMenu = nullptr;
    MenuItem *StudioLinNumMenu = nullptr;
    // Item k is studio group k + 1; item 0 belongs to the design.
    QList<MenuItem *> StudioGr;

    MenuItem *TimeClockMenu2 = nullptr;
    MenuItem *Clock = nullptr;
    MenuItem *SyncTimeMenu = nullptr;
    MenuItem *TimeOffsetMenu = nullptr;
    MenuItem *agreatspacer = nullptr;
    MenuItem *EventClockMenu = nullptr;
    MenuItem *TimeClockMenuItem = nullptr;
    MenuItem *DigiClock = nullptr;
    MenuItem *WarningTime1Menu = nullptr;
    MenuItem *WarningTime2Menu = nullptr;

    // Timers of the design.
    QTimer *ZorderTimer = nullptr;
    QTimer *SetStateTimer = nullptr;
    QTimer *LabelMoveTimer = nullptr;
};

// The design's outer window size (the ten-row root size, menus hidden), in twips.
inline constexpr double CuebirdDesignWidth = 9420;
inline constexpr double CuebirdDesignHeight = 6970;

// Creates every control and menu of the design on `form` into `d`, with its place, size,
// caption, font, colours and picture, and gives the window its design size. Connects nothing.
void BuildCuebirdDesign(Form &form, CuebirdDesign &d);
// The menu bar's part of the design: the five top-level menus with their items (marks as
// designed), every top-level menu hidden.
void BuildCuebirdMenus(Form &form, CuebirdDesign &d);
