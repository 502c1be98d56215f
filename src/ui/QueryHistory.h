#pragma once
// TQueryHistory: the statements run in SQL windows of one connection, the
// last kMaxEntries of them, kept in a file of the application data folder
// ("history/<digest of the connection>.json", private to the user, written
// whole through a temporary file so a crash never leaves half of it).
//
// A connection is named by its kind and its logon (user, server, port,
// database); the file name is a digest of that, so no name of the logon
// ever shapes a path. Running a statement again moves it to the end.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace qm {

class TQueryHistory {
 public:
  static constexpr int kMaxEntries = 200;
  struct TEntry {
    QString Sql;
    QDateTime At;
  };

  // connectionKey: who the statements belong to (see TSqlForm).
  explicit TQueryHistory(const QString& connectionKey);

  // Reads the file (nothing when missing); an unreadable file gives an
  // empty history (it is replaced at the next Add).
  void Load();
  // Adds a statement (blank ones are ignored) and writes the file; raises
  // qm::Exception when the file cannot be written.
  void Add(const QString& sql, const QDateTime& at = QDateTime::currentDateTime());
  // Newest first; with a filter only those containing it (any case).
  std::vector<TEntry> Entries(const QString& filter = QString()) const;
  QString FilePath() const { return path_; }

 private:
  QString key_;
  QString path_;
  std::vector<TEntry> entries_;  // oldest first
};

}  // namespace qm
