/*
 * Holds the windows' fixed English texts as inline constexpr pointers, so each source and test
 * that includes the header shares one definition. Many are fragments: Head and Tail pairs go
 * around a name, and the side-failure lines end in ": " so that an exception text can follow, as
 * StartTaskDlg.cpp does with e.what().
 */
#pragma once
// Captions and messages of the main window, the object trees, the logon
// windows, the start dialog and the about box, shared by code and tests.
namespace qm::uimsg {

// Application and main window
inline constexpr const char* kAppTitle = "Quernmill";
inline constexpr const char* kTitleNotLoggedOn = "Quernmill -- Not Logged On";
// Ends with a space, and kTitleTargetPart starts with two, so the names placed between them need
// no padding of their own.
inline constexpr const char* kTitleLoggedOnHead = "Quernmill -- Source ";
inline constexpr const char* kTitleTargetPart = "  Target ";
// Both suffixes start with a space, so they can follow a name directly.
inline constexpr const char* kSourcePageSuffix = " (Source)";
inline constexpr const char* kTargetPageSuffix = " (Target)";
inline constexpr const char* kSourcePage = "Source DB";
inline constexpr const char* kTargetPage = "Target DB";
inline constexpr const char* kAboutCaption = "About Quernmill";
// The licences of the window libraries, as the about box names them.
inline constexpr const char* kQtLicence = "LGPL-3.0-only";
inline constexpr const char* kQScintillaLicence = "GPL-3.0-only";
inline constexpr const char* kSourcePrefix = "Source ";
inline constexpr const char* kTargetPrefix = "Target ";
inline constexpr const char* kQueryTitleTail = " Query";
inline constexpr const char* kPleaseSelectTable = "Please select a table.";
// The head ends and the tail begins with a space, so the word placed between them is written bare:
// with "source" the result is "Please select a source table or view."
inline constexpr const char* kPleaseSelectTableOrViewHead = "Please select a ";
inline constexpr const char* kPleaseSelectTableOrViewTail = " table or view.";
inline constexpr const char* kDropTableHead = "Drop table ";
// A lone question mark closes both the drop-table and the drop-view questions.
inline constexpr const char* kDropTableTail = "?";
inline constexpr const char* kSystemErrorTitle = "System Error";
// Ends with a colon and a space, so kSupportAddress can follow it directly.
inline constexpr const char* kSystemErrorText =
    "Can not create the window. Please report this failure to the support address: ";
inline constexpr const char* kSupportAddress = "support@quernmill.invalid";
inline constexpr const char* kRenameTabTitle = "Rename Tab Name";
inline constexpr const char* kRenameTabPrompt = "New name:";
inline constexpr const char* kTabClose = "Close";
inline constexpr const char* kTabRename = "Rename";
inline constexpr const char* kNotAvailable = "This command is not available in this version.";
inline constexpr const char* kDBInfoCaption = "Database Information";
inline constexpr const char* kDBInfoSource = "[Source DB]";
inline constexpr const char* kDBInfoTarget = "[Target DB]";
inline constexpr const char* kHelpFile = "README.md";
// Help found no manual: + where it is installed.
inline constexpr const char* kNoManualHead = "The manual was not found. The package installs it as ";

// Object tree
inline constexpr const char* kTablesNode = "Tables";
inline constexpr const char* kViewsNode = "Views";
// Under a table: its indexes ("name (col, col)" + kUniqueMark) and foreign
// keys ("(col) → table (col)").
inline constexpr const char* kIndexesNode = "Indexes";
inline constexpr const char* kForeignKeysNode = "Foreign Keys";
// Starts with a space, so it follows the closing parenthesis of the column list, as in "name (a,
// b) unique".
inline constexpr const char* kUniqueMark = " unique";
inline constexpr const char* kSchemaLabel = "Schema";
inline constexpr const char* kRefresh = "Refresh";
inline constexpr const char* kRefreshHint = "Refresh Object Tree";
inline constexpr const char* kCreateTable = "Create Table";
inline constexpr const char* kCreateTableHint = "Create New Table";
inline constexpr const char* kDropTable = "Drop Table";
inline constexpr const char* kViewTableStruct = "View Table Struct";
inline constexpr const char* kViewTableData = "View Table Data";
// The tree's name filter and a view's own statement.
inline constexpr const char* kFilterHint = "Filter tables and views";
inline constexpr const char* kViewSql = "View SQL";
// Ends with a space; the view name follows it in the title.
inline constexpr const char* kViewSqlTitleHead = "View SQL - ";
// Together with kNoViewSqlTail it encloses the view name and closes the sentence with a full stop.
inline constexpr const char* kNoViewSqlHead = "The database keeps no SQL text for view ";
inline constexpr const char* kNoViewSqlTail = ".";
inline constexpr const char* kCountRows = "Count Rows";
inline constexpr const char* kDropView = "Drop View";
// kDropViewHead + view + kDropTableTail
inline constexpr const char* kDropViewHead = "Drop view ";

// Session and SQL file choices: default extension and filter (Qt form).
inline constexpr const char* kTableSessionFilter = "Import Table Session File (*.uld)";
inline constexpr const char* kQuerySessionFilter = "Import Qeury Session File (*.ulq)";
inline constexpr const char* kSimilarSessionFilter = "Import Similar Tables Session File (*.uls)";
inline constexpr const char* kAllSessionFilter = "Import All Tables Session File (*.ula)";
inline constexpr const char* kSqlFileFilter = "Sql File (*.sql)";

// Start dialog
inline constexpr const char* kStartTitle = "Start a task - Quernmill";
inline constexpr const char* kStartWizardGroup = "Wizard";
inline constexpr const char* kStartSessionGroup = "Open Saved Session";
inline constexpr const char* kImportFromTable = "Import From Table";
inline constexpr const char* kImportFromQuery = "Import From Query";
inline constexpr const char* kImportAllTables = "Import All Tables";
inline constexpr const char* kImportSimilarTables = "Import Similar Tables";
inline constexpr const char* kDoNotShowOnStart = "Do not show on start";
// Never shown to the user: StartTaskDlg.cpp uses it as the value name under kAppRegKey for the
// check box's choice.
inline constexpr const char* kNotShowLaunchValue = "NotShowLaunch";

// Logon windows
inline constexpr const char* kLogonCaption = "Quernmill Logon";
inline constexpr const char* kSingleLogonCaption = "Logon - Quernmill";
inline constexpr const char* kConnect = "Connect";
inline constexpr const char* kTestConnection = "Test Connection";
inline constexpr const char* kConnecting = "Connecting ...";
inline constexpr const char* kConnected = "Connected.";
inline constexpr const char* kSuccessful = "Successful!";
inline constexpr const char* kCannotConnect = "Cannot Connect.";
inline constexpr const char* kNotConnected = "Not Connected.";
// The log line of a connect the user stopped
// (the status shows "Not Connected.", no message box).
inline constexpr const char* kConnectStoppedLog = "Connect stopped by the user: ";
// The variant of kConnectStoppedLog for a stop that came after a connection was already opened, as
// its text says; both end in ": " for the detail that follows.
inline constexpr const char* kConnectStoppedOpenLog = "Connect stopped by the user; closed the connection it opened: ";
inline constexpr const char* kLogOnToSource = "Please log on to source ";
inline constexpr const char* kLogOnToTarget = "Please log on to target ";
inline constexpr const char* kRoleSource = "Source";
inline constexpr const char* kRoleDest = "Dest";
// A target SQLite file that does not exist: head + file + tail.
inline constexpr const char* kCreateSqliteHead = "The file \"";
// Starts with a closing quote that matches the opening quote at the end of kCreateSqliteHead, so
// the file name appears quoted.
inline constexpr const char* kCreateSqliteTail = "\" does not exist. Create a new SQLite database there?";
// Where the last target kind of the logon window is kept.
inline constexpr const char* kLastTargetKindValue = "LastTargetKind";
inline constexpr const char* kTargetKind = "Target kind";
// Starts with an underscore and ends with the page extension, so it is appended to a name to form
// a help topic's file name.
inline constexpr const char* kHelpTopicTail = "_logon.html";

// One description covers three patterns, so the dialog lists files with any of the three
// extensions together.
inline constexpr const char* kSqliteFileFilter = "SQLite DB Files (*.db *.db3 *.sqlite)";
inline constexpr const char* kInputSqliteFile = "Please input Sqlite file name.";
// Starts with two spaces so it can be appended to an error text, with the file name after it.
inline constexpr const char* kSqliteErrorHint = "  Sqlite file: ";

inline constexpr const char* kOciConnect = "OCI Connect";
inline constexpr const char* kTcpConnect = "TCP/IP Connect";
inline constexpr const char* kProtocolHint =
    "\"OCI Connect\" need Oracle client.\n\"TCP/IP Connect\" not need.";
inline constexpr const char* kInputUsername = "Please input Username";
inline constexpr const char* kInputPassword = "Please input Password";
inline constexpr const char* kInputServer = "Please input Server IP";
inline constexpr const char* kInputPort = "Please input Port";
inline constexpr const char* kInputDatabase = "Please input Database";
inline constexpr const char* kSelectDatabase = "Please select or input Database";
// Starts with a line break so it can be appended to an existing error text as a new line.
inline constexpr const char* kOciHint =
    "\r\nCan not connect with protocol \"OCI Connect\", please try with protocol \"TCP/IP Connect\".";
inline constexpr const char* kInputSSHHost = "Please input SSH host";
inline constexpr const char* kInputSSHUser = "Please input SSH user name";

// Side failures of the windows: an error line each in the exception log.
inline constexpr const char* kTargetKindNotRemembered = "The target kind could not be remembered for the next start: ";
inline constexpr const char* kStopRequestFailed = "Cannot ask the running work to stop: ";
inline constexpr const char* kRecentLogonsUnreadable = "Cannot list the recent logons: ";
inline constexpr const char* kExceptionLogNotOpened = "Cannot open the exception log: ";
inline constexpr const char* kLaunchChoiceNotStored = "Cannot store whether to show the start window: ";
inline constexpr const char* kRecentSessionsUnreadable = "Cannot list the recent sessions: ";

}  // namespace qm::uimsg
