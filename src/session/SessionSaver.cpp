/*
 * Save-dialog name checks plus the save protocols built on TSessionSaver. CheckSessionFileName and
 * SaveDialogCaption are standalone dialog helpers. TSessionSaver asks about and saves one session
 * through callbacks the caller injects, and TSessionManager and TConvertSessionSaveLoadAgent wrap
 * it. The agent keeps form mapper and session in step: forms are copied into the options (SaveAll)
 * before a change check or save, and refilled (LoadAll) after a load.
 */
#include "session/SessionSaver.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/Folders.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
#include "session/ConvertSession.h"
#include "session/Messages.h"

namespace qm {

std::string CheckSessionFileName(std::string& name, const std::string& defaultExt) {
  if (Trim(name).empty()) return msg::kChooseSessionFile;
  std::filesystem::path p(name);
  // A name equal to its own file-name part has no folder. For example, "my run" becomes the
  // documents folder + "/my_run", and then, lacking an extension, "/my_run." + defaultExt.
  if (p.filename().string() == name) {
    std::string typed = ReplaceAll(name, " ", "_");
    name = GetProductDocumentsFolder() + "/" + typed;
    p = name;
  }
  if (!p.has_extension()) {
    name += "." + defaultExt;
    p = name;
  }
  std::error_code ec;
  // An existing file is accepted untouched, and the error_code overload keeps a failed check from
  // throwing.
  if (std::filesystem::exists(p, ec)) return {};
  // Writing a line break and checking the stream after close as well as after open reports a file
  // that opens but cannot be written, together with the system's error text.
  std::ofstream out(name, std::ios::binary);
  if (!out) return msg::CannotCreateSessionFile(name, std::strerror(errno));
  out << "\r\n";
  out.close();
  if (!out) return msg::CannotCreateSessionFile(name, std::strerror(errno));
  return {};
}

std::string SaveDialogCaption(const TConvertSession& session) {
  std::string d = ReplaceAll(session.GetCaption(), "\r\n", "  ");
  d = ReplaceAll(d, "\n", "  ");
  return msg::SaveSessionCaption(d);
}

bool TSessionSaver::AskSave(const TConfirm& confirm) const {
  if (session_.IsEmpty() || !session_.IsChanged()) return false;
  return confirm(std::string(msg::kSaveChangedSession) + "\r\n" + session_.GetCaption());
}

bool TSessionSaver::SaveAs(const TChooseFile& choose, bool* makeBatch) {
  bool batch = false;
  std::string fileName = choose(session_, &batch);
  // makeBatch is reported even when the dialog was cancelled.
  if (makeBatch) *makeBatch = batch;
  if (fileName.empty()) return false;
  session_.Save(fileName);
  std::error_code ec;
  // Success is judged by the file existing, not by any result of Save.
  return std::filesystem::exists(fileName, ec);
}

bool TSessionManager::SaveAs(TConvertSession& session, const TSessionSaver::TChooseFile& choose) const {
  bool batch = false;
  const bool saved = TSessionSaver(session).SaveAs(choose, &batch);
  // The batch file creator opens only after a successful save made with the batch button, and only
  // when the application has set it.
  if (saved && batch && OpenBatchFileCreator) OpenBatchFileCreator(session.FileName);
  return saved;
}

bool TConvertSessionSaveLoadAgent::SaveIfChanged(const TSessionSaver::TConfirm& confirm,
                                                 const TSessionSaver::TChooseFile& choose,
                                                 const std::function<void(const std::string&)>& showError) {
  TSessionSaver saver(session_);
  try {
    // Forms are copied into the options first so the change check sees edits still held in the
    // controllers.
    mapper_.SaveAll();
    if (!saver.AskSave(confirm)) return true;
    // Only a session the user agreed to save must pass validation, and an invalid form keeps the
    // wizard open.
    if (!mapper_.ValidateAll()) return false;
    saver.SaveAs(choose);
    return true;
  } catch (const std::exception& e) {
    GlobalLogger().Error(std::string(msg::kCanNotSaveSession) + ": " + e.what());
    if (showError) showError(std::string(msg::kCanNotSaveSession) + "\r\n" + e.what());
    return false;
  }
}

bool TConvertSessionSaveLoadAgent::SaveSession(const TSessionSaver::TChooseFile& choose) {
  // Validation runs before SaveAll, so invalid form contents are never copied into the options.
  if (!mapper_.ValidateAll()) return false;
  mapper_.SaveAll();
  return TSessionSaver(session_).SaveAs(choose);
}

void TConvertSessionSaveLoadAgent::LoadSession(const std::string& fileName) {
  session_.Load(fileName);
  // LoadAll runs after Load so every controller shows the freshly loaded options.
  mapper_.LoadAll();
}

}  // namespace qm
