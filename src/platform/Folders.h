#pragma once
// Per-user folders. Paths returned for folders end in "/".
#include <string>

namespace qm {

// ${XDG_DATA_HOME:-~/.local/share}/<name>/, created when missing; raises
// "Cannot create \"<folder>\"" when it cannot be created.
std::string GetAppDataDir(const std::string& name);
// GetAppDataDir(name) + "exception.log"; a name that is the product name in
// another letter case (the lower-case program file) uses the product folder.
std::string GetExceptionLogPath(const std::string& name);
// XDG_DOCUMENTS_DIR (environment, then ~/.config/user-dirs.dirs), else
// ~/Documents; no trailing "/". Not created.
std::string GetUserDocumentsFolder();
// The documents folder + "/Quernmill", created when missing (no error when
// that fails).
std::string GetProductDocumentsFolder();
// Absolute path of the running executable.
std::string GetProgramPath();
// The program file name without folder; a ".exe" in it is dropped, so a
// copy named "quernmill.exe" shares the settings of "quernmill".
std::string GetAppName();
// Test hook: the program file name that GetAppName reports ("" restores
// the real one).
void SetAppNameForTesting(const std::string& name);
// The user's home folder (HOME, else the password database), no trailing "/".
std::string GetHomeFolder();
// ${XDG_CONFIG_HOME:-~/.config} and ${XDG_DATA_HOME:-~/.local/share}, no
// trailing "/" (relative XDG values are ignored, as the XDG rules say).
std::string GetConfigHome();
std::string GetDataHome();
// The product folder name, "Quernmill".
inline constexpr const char* kProductName = "Quernmill";

}  // namespace qm
