#pragma once
// Test stand-in for the desktop's dialogs: records every message and question
// and answers them from queues (Yes, and empty file names, when none queued).
// Installed for its lifetime.
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "wizard/Dialogs.h"

namespace qm::test {

class TDialogRecorder final : public TDialogs {
 public:
  TDialogRecorder() { InstallDialogs(this); }
  ~TDialogRecorder() override { InstallDialogs(nullptr); }
  TDialogRecorder(const TDialogRecorder&) = delete;
  TDialogRecorder& operator=(const TDialogRecorder&) = delete;

  void Message(QWidget*, const QString& text, TMessageKind kind) override {
    messages.push_back(text);
    kinds.push_back(kind);
  }
  bool Confirm(QWidget*, const QString& text) override {
    questions.push_back(text);
    return Next(answers, true);
  }
  QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override {
    fileDialogs.push_back("open");
    return Next(files, QString());
  }
  QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override {
    fileDialogs.push_back("save");
    return Next(files, QString());
  }
  bool AskValue(QWidget*, const QString&, const QString& prompt, QString& value) override {
    questions.push_back(prompt);
    if (values.empty()) return false;
    value = values.front();
    values.pop_front();
    return true;
  }

  bool OpenDocument(QWidget*, const QString& fileName) override {
    documents.push_back(fileName);
    return true;
  }

  QStringList messages;           // every Message text, in order
  QStringList documents;          // every file OpenDocument was asked to open, in order
  std::vector<TMessageKind> kinds;  // and its kind
  QStringList questions;          // every Confirm and AskValue text, in order
  std::deque<bool> answers;       // answers to Confirm
  std::deque<QString> files;      // answers to OpenFile and SaveFile
  QStringList fileDialogs;        // "open" or "save" per file dialog, in order
  std::deque<QString> values;     // answers to AskValue

 private:
  template <typename T>
  static T Next(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = queue.front();
    queue.pop_front();
    return value;
  }
};

}  // namespace qm::test
