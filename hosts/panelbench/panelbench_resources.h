#pragma once
// The program's resources: dialog 102 with its buttons, the about box
// (dialog 100), the about item of the system menu, the icon. Positions are
// dialog units. Plain data, shared with the benchmark's bare dialog.
namespace quarn::panelbench {

inline constexpr char kProgramName[] = "panelbench";

inline constexpr int kIconId = 128;

// Dialog 102.
inline constexpr int kDialogId = 102;
inline constexpr char kDialogCaption[] = "Panelbench";
inline constexpr int kDialogWidthDu = 376;
inline constexpr int kDialogHeightDu = 220;

enum ControlId : int {
  kIdExitTest = 1,  // IDOK
  kIdControl = 1000,
  kIdStartEngine = 1001,
  kIdAddReset = 1002,
  kIdAddDro = 1003,
  kIdSaveLayout = 1004,
  kIdLoadLayout = 1005,
  kIdSetEncoder1 = 1006,
  kIdSetEncoder2 = 1007,
  kIdDeleteLayout = 1008,
};

struct DuRectTemplate {
  int x, y, width, height;
};

struct ButtonTemplate {
  int id;
  const char* text;
  DuRectTemplate rect;
  bool isDefault;
};

// In template order; the control sits between ExitTest and Start Engine.
inline constexpr ButtonTemplate kExitTestButton = {kIdExitTest, "ExitTest", {313, 193, 50, 14}, true};
inline constexpr DuRectTemplate kControlRect = {161, 7, 16, 15};
inline constexpr ButtonTemplate kCommandButtons[] = {
    {kIdStartEngine, "Start Engine", {7, 199, 50, 14}, false},
    {kIdAddReset, "Add Reset", {61, 199, 50, 14}, false},
    {kIdAddDro, "Add DRO", {117, 199, 50, 14}, false},
    {kIdSaveLayout, "Save Layout", {172, 199, 50, 14}, false},
    {kIdLoadLayout, "Load Layout", {227, 199, 50, 14}, false},
    {kIdSetEncoder1, "Set 1 to 999.9", {307, 7, 50, 14}, false},
    {kIdSetEncoder2, "Set 2 to 888.8", {307, 23, 50, 14}, false},
    {kIdDeleteLayout, "Delete Layout", {201, 182, 50, 14}, false},
};

// The system menu's about item (string 101, command 16).
inline constexpr int kAboutStringId = 101;
inline constexpr char kAboutMenuText[] = "&About Panelbench...";
inline constexpr int kIdmAboutBox = 0x0010;

// Dialog 100.
inline constexpr int kAboutDialogId = 100;
inline constexpr char kAboutCaption[] = "About Panelbench";
inline constexpr int kAboutWidthDu = 235;
inline constexpr int kAboutHeightDu = 55;
inline constexpr DuRectTemplate kAboutIconRect = {11, 17, 20, 20};
inline constexpr char kAboutTitle[] = "Panelbench Version 1.0";
inline constexpr DuRectTemplate kAboutTitleRect = {40, 10, 119, 8};
inline constexpr char kAboutSecondLine[] = "Quarnocx test host";
inline constexpr DuRectTemplate kAboutSecondRect = {40, 25, 119, 8};
inline constexpr DuRectTemplate kAboutOkRect = {178, 7, 50, 14};

// The two messages of Start Engine.
inline constexpr char kInitFailed[] = "Problem initializing engine";
inline constexpr char kStartFailed[] = "Problem starting engine";

}  // namespace quarn::panelbench
