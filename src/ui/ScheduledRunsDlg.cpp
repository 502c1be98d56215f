/*
 * Implements the window that lists the scheduled runs kept in the user's crontab, and the dialog
 * that edits one run. The list window's state is its TScheduleTable. Reload reads the table and
 * Fill rebuilds both grids from it. New, edit, delete and enable each change the table first and
 * then call Save, which writes the table and rereads it when the write fails. The edit dialog
 * converts between a TScheduledRun and its controls: SetRun fills them, Run reads them back into a
 * copy of the stored run, and UpdateFields enables only what the chosen kind uses.
 */
#include "ui/ScheduledRunsDlg.h"

#include <QDateTime>

#include <QDate>
#include <QHeaderView>
#include <QTime>
#include <QTimer>
#include <exception>

#include "schedule/ScheduledRun.h"
#include "ui/ScheduleMessages.h"
#include "ui_ScheduledRunEditDlg.h"
#include "ui_ScheduledRunsDlg.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

namespace {

// day must lie in 0..6; it picks chkDay0..chkDay6, matching bit day of TSchedule::WeekDays.
QCheckBox* WeekDayBox(Ui::TScheduledRunEditDlg& ui, int day) {
  QCheckBox* boxes[] = {ui.chkDay0, ui.chkDay1, ui.chkDay2, ui.chkDay3, ui.chkDay4, ui.chkDay5, ui.chkDay6};
  return boxes[day];
}

void ShowError(QWidget* parent, const std::exception& e) {
  // The exception's text is shown as it is, in an error box.
  Dialogs().Message(parent, ToQString(e.what()), TMessageKind::Error);
}

}  // namespace

// ---- the edit dialog ----

TScheduledRunEditDlg::TScheduledRunEditDlg(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TScheduledRunEditDlg>()) {
  ui_->setupUi(this);
  // Items are added in kKinds order so that a combo index equals the TScheduleKind value; SetRun,
  // Run and UpdateFields all cast between the two.
  for (const char* kind : schedui::kKinds) ui_->cbbKind->addItem(kind);
  connect(ui_->cbbKind, &QComboBox::currentIndexChanged, this, [this] { UpdateFields(); });
  connect(ui_->btnSessionFile, &QToolButton::clicked, this, [this] {
    // The picker starts from the current text; an empty result, such as a cancelled pick, leaves
    // the field unchanged.
    const QString file = Dialogs().OpenFile(this, schedui::kChooseSession, schedui::kSessionFilter,
                                            ui_->edtSessionFile->text());
    if (!file.isEmpty()) ui_->edtSessionFile->setText(file);
  });
  connect(ui_->btnWorkingFolder, &QToolButton::clicked, this, [this] {
    QString folder = ui_->edtWorkingFolder->text();
    // AskValue edits folder in place; the field changes only when it returns true.
    if (Dialogs().AskValue(this, schedui::kChooseFolder, schedui::kFolderPrompt, folder))
      ui_->edtWorkingFolder->setText(folder);
  });
  connect(ui_->btnOK, &QPushButton::clicked, this, [this] {
    const TScheduledRun run = Run();
    // A non-empty result from Validate is shown as a warning and the dialog stays open for
    // correction.
    const std::string problem = run.Validate();
    if (!problem.empty()) {
      Dialogs().Message(this, ToQString(problem), TMessageKind::Warning);
      return;
    }
    // An enabled run "once" must lie ahead (a past one is kept only disabled).
    if (run.Enabled && run.Schedule.Kind == TScheduleKind::Once &&
        QDateTime(ui_->dteDate->date(), QTime(run.Schedule.Hour, run.Schedule.Minute)) <=
            QDateTime::currentDateTime()) {
      // Focus moves to the date so the user can move it later; the dialog stays open.
      Dialogs().Message(this, schedui::kOnceInThePast, TMessageKind::Warning);
      ui_->dteDate->setFocus();
      return;
    }
    accept();
  });
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Makes the controls match the first kind even before any SetRun.
  UpdateFields();
}

TScheduledRunEditDlg::~TScheduledRunEditDlg() = default;

void TScheduledRunEditDlg::SetRun(const TScheduledRun& run) {
  // Keeps the whole run so that fields without controls survive into Run.
  run_ = run;
  const TSchedule& s = run.Schedule;
  ui_->edtName->setText(ToQString(run.Name));
  ui_->edtSessionFile->setText(ToQString(run.SessionFile));
  ui_->edtWorkingFolder->setText(ToQString(run.WorkingFolder));
  ui_->cbbKind->setCurrentIndex(static_cast<int>(s.Kind));
  // Only Once has a date; other kinds show today's date, so switching to Once starts from today.
  ui_->dteDate->setDate(s.Kind == TScheduleKind::Once ? QDate(s.Year, s.Month, s.Day) : QDate::currentDate());
  ui_->tmeTime->setTime(QTime(s.Hour, s.Minute));
  // Box d is checked when bit d of WeekDays is set, e.g. WeekDays 5 checks boxes 0 and 2.
  for (int d = 0; d < 7; ++d) WeekDayBox(*ui_, d)->setChecked((s.WeekDays >> d) & 1u);
  // Day means day of the month only for Monthly; other kinds start the spin box at 1.
  ui_->spnDay->setValue(s.Kind == TScheduleKind::Monthly ? s.Day : 1);
  ui_->spnInterval->setValue(s.Interval);
  ui_->chkEnabled->setChecked(run.Enabled);
  UpdateFields();
}

TScheduledRun TScheduledRunEditDlg::Run() const {
  // Starts from the stored run so fields without controls are carried over unchanged.
  TScheduledRun run = run_;
  run.Name = ToStdString(ui_->edtName->text().trimmed());
  run.SessionFile = ToStdString(ui_->edtSessionFile->text().trimmed());
  run.WorkingFolder = ToStdString(ui_->edtWorkingFolder->text().trimmed());
  run.Enabled = ui_->chkEnabled->isChecked();
  // A default TSchedule, so only the fields the chosen kind uses come from the controls; values
  // left in controls of other kinds are dropped.
  TSchedule s;
  s.Kind = static_cast<TScheduleKind>(ui_->cbbKind->currentIndex());
  const QDate date = ui_->dteDate->date();
  const QTime time = ui_->tmeTime->time();
  s.Hour = time.hour();
  s.Minute = time.minute();
  switch (s.Kind) {
    case TScheduleKind::Once:
      s.Year = date.year(), s.Month = date.month(), s.Day = date.day();
      break;
    case TScheduleKind::Weekly:
      for (int d = 0; d < 7; ++d)
        if (WeekDayBox(*ui_, d)->isChecked()) s.WeekDays |= 1u << d;
      break;
    case TScheduleKind::Monthly:
      s.Day = ui_->spnDay->value();
      break;
    case TScheduleKind::EveryMinutes:
      // Every N minutes has no time of day, so hour and minute are stored as zero.
      s.Hour = s.Minute = 0;
      s.Interval = ui_->spnInterval->value();
      break;
    case TScheduleKind::EveryHours:
      // Every N hours keeps only the minute past the hour, matching the "mm" display set in
      // UpdateFields.
      s.Hour = 0;
      s.Interval = ui_->spnInterval->value();
      break;
    case TScheduleKind::Daily:
      break;
  }
  run.Schedule = s;
  return run;
}

void TScheduledRunEditDlg::UpdateFields() {
  const auto kind = static_cast<TScheduleKind>(ui_->cbbKind->currentIndex());
  const bool interval = kind == TScheduleKind::EveryMinutes || kind == TScheduleKind::EveryHours;
  ui_->dteDate->setEnabled(kind == TScheduleKind::Once);
  ui_->tmeTime->setEnabled(kind != TScheduleKind::EveryMinutes);
  // Every N hours: only the minute past the hour counts.
  ui_->tmeTime->setDisplayFormat(kind == TScheduleKind::EveryHours ? "mm" : "HH:mm");
  for (int d = 0; d < 7; ++d) WeekDayBox(*ui_, d)->setEnabled(kind == TScheduleKind::Weekly);
  ui_->spnDay->setEnabled(kind == TScheduleKind::Monthly);
  ui_->spnInterval->setEnabled(interval);
  // Intervals run up to 23 hours or 59 minutes; lowering the maximum also pulls a larger current
  // value down, e.g. 45 becomes 23 when switching to hours.
  ui_->spnInterval->setMaximum(kind == TScheduleKind::EveryHours ? 23 : 59);
}

// ---- the list window ----

TScheduledRunsDlg::TScheduledRunsDlg(QWidget* parent, TCrontab crontab)
    : QDialog(parent), table_(std::move(crontab)), ui_(std::make_unique<Ui::TScheduledRunsDlg>()) {
  ui_->setupUi(this);
  // Columns follow the TRunColumn order, and their headers come from kRunColumns at the same
  // index.
  ui_->grdRuns->setColumnCount(schedui::clmCount);
  for (int c = 0; c < schedui::clmCount; ++c)
    ui_->grdRuns->setHorizontalHeaderItem(c, new QTableWidgetItem(schedui::kRunColumns[c]));
  ui_->grdRuns->horizontalHeader()->setStretchLastSection(true);
  // Long file names keep their start and their name.
  ui_->grdRuns->setTextElideMode(Qt::ElideMiddle);
  ui_->grdRuns->setWordWrap(false);
  ui_->grdRuns->verticalHeader()->hide();
  ui_->grdOther->verticalHeader()->hide();
  // The other crontab lines get two columns, When and Command.
  ui_->grdOther->setColumnCount(2);
  for (int c = 0; c < 2; ++c)
    ui_->grdOther->setHorizontalHeaderItem(c, new QTableWidgetItem(schedui::kOtherColumns[c]));
  ui_->grdOther->horizontalHeader()->setStretchLastSection(true);
  // A new run starts from a default-constructed TScheduledRun.
  connect(ui_->btnNew, &QPushButton::clicked, this, [this] { NewRun(TScheduledRun()); });
  connect(ui_->btnEdit, &QPushButton::clicked, this, [this] { EditSelected(); });
  connect(ui_->grdRuns, &QTableWidget::cellDoubleClicked, this, [this] { EditSelected(); });
  connect(ui_->btnDelete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(ui_->btnEnable, &QPushButton::clicked, this, [this] { ToggleSelected(); });
  connect(ui_->btnRefresh, &QPushButton::clicked, this, [this] { Reload(); });
  connect(ui_->grdRuns, &QTableWidget::itemSelectionChanged, this, [this] {
    // Reads the selection silently; the button says Enable only when the selected run is disabled,
    // and Disable otherwise, including when nothing is selected.
    const TScheduledRun* run = table_.Find(SelectedId(false));
    ui_->btnEnable->setText(run && !run->Enabled ? schedui::kEnable : schedui::kDisable);
  });
  // Close accepts the dialog; changes have already been saved by each action.
  connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TScheduledRunsDlg::~TScheduledRunsDlg() = default;

bool TScheduledRunsDlg::Reload() {
  bool ok = true;
  try {
    table_.Load();
  } catch (const std::exception& e) {
    ShowError(this, e);
    // After a failed read the table is parsed from an empty text, so the grids show that instead
    // of what was loaded earlier.
    table_.Parse(std::string());
    ok = false;
  }
  Fill();
  return ok;
}

void TScheduledRunsDlg::Fill() {
  // The selection is remembered by run Id before the rows are rebuilt, so it follows the run even
  // when its row moves.
  const std::string selected = SelectedId(false);
  auto item = [](const std::string& text) {
    auto* it = new QTableWidgetItem(ToQString(text));
    // The tooltip carries the full text, since the grid elides long cells in the middle.
    it->setToolTip(it->text());
    return it;
  };
  const auto& runs = table_.Runs();
  ui_->grdRuns->setRowCount(static_cast<int>(runs.size()));
  for (int r = 0; r < static_cast<int>(runs.size()); ++r) {
    const TScheduledRun& run = runs[r];
    const TLastRun last = ReadLastRun(run.Id);
    QTableWidgetItem* name = item(run.Name);
    // The run's Id is stored in the name cell's user data; SelectedId reads it back from there.
    name->setData(Qt::UserRole, ToQString(run.Id));
    ui_->grdRuns->setItem(r, schedui::clmName, name);
    ui_->grdRuns->setItem(r, schedui::clmSession, item(run.SessionFile));
    ui_->grdRuns->setItem(r, schedui::clmSchedule, item(run.Schedule.ToText()));
    ui_->grdRuns->setItem(r, schedui::clmEnabled, item(run.Enabled ? schedui::kYes : schedui::kNo));
    ui_->grdRuns->setItem(r, schedui::clmLastRun,
                          item(last.Known ? last.FinishedAt + " (exit status " + std::to_string(last.ExitStatus) + ")"
                                          : schedui::kNeverRan));
    // Prefers the log file recorded by the last run; otherwise shows the log the run is set to
    // write.
    ui_->grdRuns->setItem(r, schedui::clmLogFile, item(last.Known && !last.LogFile.empty()
                                                           ? last.LogFile
                                                           : EffectiveLogFile(run)));
    if (run.Id == selected) ui_->grdRuns->selectRow(r);
  }
  ui_->grdRuns->resizeColumnsToContents();
  std::vector<TForeignCronLine> jobs;
  // Only crontab lines marked as jobs are listed.
  for (auto& line : table_.ForeignLines())
    if (line.IsJob) jobs.push_back(std::move(line));
  ui_->grdOther->setRowCount(static_cast<int>(jobs.size()));
  for (int r = 0; r < static_cast<int>(jobs.size()); ++r) {
    ui_->grdOther->setItem(r, 0, item(jobs[r].When));
    ui_->grdOther->setItem(r, 1, item(jobs[r].Command));
  }
  // Only the When column is sized; Command stretches as the last section.
  ui_->grdOther->resizeColumnToContents(0);
}

std::string TScheduledRunsDlg::SelectedId(bool tell) {
  const int row = ui_->grdRuns->currentRow();
  // The current row counts only while it is selected, since a current row can remain after the
  // selection is cleared.
  QTableWidgetItem* name = row >= 0 && ui_->grdRuns->selectionModel()->isRowSelected(row, QModelIndex())
                               ? ui_->grdRuns->item(row, schedui::clmName)
                               : nullptr;
  if (!name) {
    if (tell) Dialogs().Message(this, schedui::kSelectRun, TMessageKind::Information);
    return {};
  }
  return ToStdString(name->data(Qt::UserRole).toString());
}

bool TScheduledRunsDlg::Save() {
  try {
    // On success the grids are refilled from the saved table; on failure Reload rereads the
    // crontab so the table matches what is stored.
    table_.Save();
    Fill();
    return true;
  } catch (const std::exception& e) {
    ShowError(this, e);
    Reload();
    return false;
  }
}

void TScheduledRunsDlg::NewRun(const TScheduledRun& proposal) {
  TScheduledRunEditDlg edit(this);
  edit.setWindowTitle(schedui::kNewTitle);
  edit.SetRun(proposal);
  // Cancelling leaves the table untouched.
  if (edit.exec() != QDialog::Accepted) return;
  try {
    // An exception from Add is shown and nothing is saved.
    table_.Add(edit.Run());
  } catch (const std::exception& e) {
    ShowError(this, e);
    return;
  }
  Save();
}

void TScheduledRunsDlg::EditSelected() {
  // With tell set, the user is told when nothing is selected; a missing run ends the action.
  const TScheduledRun* run = table_.Find(SelectedId(true));
  if (!run) return;
  TScheduledRunEditDlg edit(this);
  edit.setWindowTitle(schedui::kEditTitle);
  edit.SetRun(*run);
  if (edit.exec() != QDialog::Accepted) return;
  try {
    // Update gets the edited run, which still carries the Id given to SetRun.
    table_.Update(edit.Run());
  } catch (const std::exception& e) {
    ShowError(this, e);
    return;
  }
  Save();
}

void TScheduledRunsDlg::DeleteSelected() {
  const TScheduledRun* run = table_.Find(SelectedId(true));
  if (!run) return;
  // The question quotes the run's name between kDeleteHead and kDeleteTail.
  if (!Dialogs().Confirm(this, ToQString(schedui::kDeleteHead + run->Name + schedui::kDeleteTail))) return;
  table_.Remove(run->Id);
  Save();
}

void TScheduledRunsDlg::ToggleSelected() {
  const TScheduledRun* found = table_.Find(SelectedId(true));
  if (!found) return;
  // A copy is flipped, so the table's run changes only through Update.
  TScheduledRun run = *found;
  run.Enabled = !run.Enabled;
  try {
    table_.Update(run);
  } catch (const std::exception& e) {
    ShowError(this, e);
    return;
  }
  // The button text changes only after a successful save; after a failure Save has already
  // reloaded.
  if (Save()) ui_->btnEnable->setText(run.Enabled ? schedui::kDisable : schedui::kEnable);
}

void ShowScheduledRuns(QWidget* parent) {
  TScheduledRunsDlg dlg(parent);
  dlg.Reload();
  dlg.exec();
}

void ScheduleBatchFile(QWidget* parent, const std::string& sessionFile, const std::string& logFile,
                       const std::string& batchFile) {
  TScheduledRunsDlg dlg(parent);
  // When the crontab cannot be read the window is not shown at all; the error has already been
  // reported.
  if (!dlg.Reload()) return;
  // The edit dialog of the new run opens over the shown window.
  const TScheduledRun proposal = ProposeScheduledRun(sessionFile, logFile, batchFile);
  // A zero-delay single shot fires from the event loop that exec starts; dlg is captured by
  // reference, which holds because dlg lives until exec returns, and dlg is also the timer's
  // context.
  QTimer::singleShot(0, &dlg, [&dlg, proposal] { dlg.NewRun(proposal); });
  dlg.exec();
}

}  // namespace qm
