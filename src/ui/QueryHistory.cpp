/*
 * Keeps, per connection, the SQL statements run so far in a JSON file and serves them back newest
 * first. The constructor derives the file path from a digest of the connection key. Load replaces
 * the in-memory list with the file's entries. Add rereads the file, moves the statement to the
 * end, trims the list and rewrites the whole file. Because the file is the state shared between
 * windows, Add must reload before writing.
 */
#include "ui/QueryHistory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "wizard/QtText.h"

namespace qm {

TQueryHistory::TQueryHistory(const QString& connectionKey) : key_(connectionKey) {
  // The SHA-256 hex digest has 64 characters; only the first 32 become the file name.
  const QByteArray digest = QCryptographicHash::hash(key_.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
  const QString folder = ToQString(GetAppDataDir("Quernmill")) + QStringLiteral("history");
  QDir().mkpath(folder);
  // Runs on every construction, so the folder stays owner-only even if it already existed.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  path_ = folder + QStringLiteral("/") + QString::fromLatin1(digest) + QStringLiteral(".json");
}

void TQueryHistory::Load() {
  entries_.clear();
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return;
  // Malformed JSON gives an empty object, so the loop below runs zero times and the list stays
  // empty.
  const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
  for (const QJsonValue& v : root.value(QStringLiteral("entries")).toArray()) {
    const QJsonObject o = v.toObject();
    const QString sql = o.value(QStringLiteral("sql")).toString();
    if (sql.trimmed().isEmpty()) continue;
    // An "at" that does not parse as ISO date gives an invalid QDateTime; the entry is still kept.
    entries_.push_back({sql, QDateTime::fromString(o.value(QStringLiteral("at")).toString(), Qt::ISODate)});
  }
  // Keeps the newest kMaxEntries: with 250 entries read, the 50 oldest at the front are erased.
  if (entries_.size() > static_cast<size_t>(kMaxEntries))
    entries_.erase(entries_.begin(), entries_.end() - kMaxEntries);
}

void TQueryHistory::Add(const QString& sql, const QDateTime& at) {
  if (sql.trimmed().isEmpty()) return;
  // Another window of the same connection may have added meanwhile.
  Load();
  // Drops every exact, case-sensitive earlier copy; erase returns the next iterator, so the loop
  // only advances when nothing was erased.
  for (auto it = entries_.begin(); it != entries_.end();) it = it->Sql == sql ? entries_.erase(it) : it + 1;
  entries_.push_back({sql, at});
  if (entries_.size() > static_cast<size_t>(kMaxEntries))
    entries_.erase(entries_.begin(), entries_.end() - kMaxEntries);
  QJsonArray list;
  for (const TEntry& e : entries_)
    list.append(QJsonObject{{QStringLiteral("sql"), e.Sql}, {QStringLiteral("at"), e.At.toString(Qt::ISODate)}});
  const QJsonObject root{{QStringLiteral("connection"), key_}, {QStringLiteral("entries"), list}};
  const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
  // The full document is written with mode 0600, replacing the file as a whole.
  AtomicWriteFile(ToStdString(path_), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), 0600,
                  true);
}

std::vector<TQueryHistory::TEntry> TQueryHistory::Entries(const QString& filter) const {
  std::vector<TEntry> out;
  // Walks backwards because entries_ is oldest first; an empty filter keeps every entry.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (filter.isEmpty() || it->Sql.contains(filter, Qt::CaseInsensitive)) out.push_back(*it);
  return out;
}

}  // namespace qm
