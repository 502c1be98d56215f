/*
 * Inline builders of the user-facing error texts, kept in one header so that code and tests
 * compare the same strings. Each wraps the path or name in double quotes. Builders that take a
 * reason append it after ". " as its own sentence, so CannotOpenFile("a.ini", "No such file.")
 * gives Cannot open file "a.ini". No such file.
 */
#pragma once
// Message texts of the application core, shared by the code and its tests.
#include <string>

namespace qm::msg {

// "Cannot create \"<folder>\"" (folder without the trailing "/").
inline std::string CannotCreateFolder(const std::string& folder) {
  return "Cannot create \"" + folder + "\"";
}
inline std::string CannotCreateFile(const std::string& path, const std::string& reason) {
  return "Cannot create file \"" + path + "\". " + reason;
}
inline std::string CannotOpenFile(const std::string& path, const std::string& reason) {
  return "Cannot open file \"" + path + "\". " + reason;
}
inline std::string CannotWriteFile(const std::string& path, const std::string& reason) {
  return "Cannot write file \"" + path + "\". " + reason;
}
inline std::string CannotRunProgram(const std::string& program, const std::string& reason) {
  return "Cannot run \"" + program + "\". " + reason;
}
inline std::string LineBreakInIni(const std::string& section, const std::string& key) {
  return "Line break in INI entry [" + section + "] " + key + " is not allowed";
}
inline std::string InvalidIniName(const std::string& name) {
  return "Invalid INI section or key name: \"" + name + "\"";
}
inline std::string DamagedRegistryFile(const std::string& path, const std::string& reason) {
  return "Settings file \"" + path + "\" is damaged (" + reason + "); using defaults";
}
// Names the path twice, the second time with ".damaged" appended, which is the name under which
// the store keeps its one copy of an unreadable file.
inline std::string RegistryNotSaved(const std::string& path, const std::string& reason) {
  return "Settings file \"" + path + "\" is damaged (" + reason +
         "); the change was not saved. Repair or remove the file; a copy is kept as \"" + path + ".damaged\"";
}
inline std::string InvalidFolderName(const std::string& name) {
  return "Invalid folder name \"" + name + "\"";
}

// Fixed texts, used as they stand.
inline constexpr const char* kTAppNotCreate = "TApp not create.";
inline constexpr const char* kTConvertAppNotCreate = "TConvertApp not create.";
inline constexpr const char* kTDBConvertAppNotCreate = "TDBConvertApp not create.";

}  // namespace qm::msg
