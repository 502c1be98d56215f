#pragma once
// Captions and messages of the scheduled runs window and its edit dialog,
// shared by code and tests.
namespace qm::schedui {

inline constexpr const char* kWindowTitle = "Scheduled Runs - Quernmill";
inline constexpr const char* kNewTitle = "New Scheduled Run";
inline constexpr const char* kEditTitle = "Edit Scheduled Run";
inline constexpr const char* kEnable = "Enable";
inline constexpr const char* kDisable = "Disable";
inline constexpr const char* kYes = "Yes";
inline constexpr const char* kNo = "No";
inline constexpr const char* kNeverRan = "never ran";
inline constexpr const char* kSelectRun = "Please select a scheduled run.";
inline constexpr const char* kDeleteHead = "Delete the scheduled run \"";
inline constexpr const char* kDeleteTail = "\"?";
inline constexpr const char* kSessionFilter =
    "Sessions (*.uld *.ulq *.uls *.ula);;All files (*)";
inline constexpr const char* kChooseSession = "Session File";
inline constexpr const char* kChooseFolder = "Working Folder";
inline constexpr const char* kFolderPrompt = "Folder:";
inline constexpr const char* kOnceInThePast =
    "A run set \"Once\" at a time already past would never run: choose a later date and time, or clear "
    "\"Enabled\".";

// The schedule kinds in the order of the kind box (TScheduleKind order).
inline constexpr const char* kKinds[] = {"Once", "Daily", "Weekly", "Monthly", "Every N minutes",
                                         "Every N hours"};

// Columns of the runs list and of the other crontab lines.
enum TRunColumn { clmName, clmSession, clmSchedule, clmEnabled, clmLastRun, clmLogFile, clmCount };
inline constexpr const char* kRunColumns[] = {"Name", "Session", "Schedule", "Enabled", "Last Run", "Log File"};
inline constexpr const char* kOtherColumns[] = {"When", "Command"};

}  // namespace qm::schedui
