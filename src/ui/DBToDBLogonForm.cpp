/*
 * Builds the two-tab logon window by borrowing each side's logon dialog from its factory and
 * placing it in the source tab or in the target tab's layout. Only the chosen target's dialog is
 * visible; ChooseTarget switches it, renames the tabs and emits targetChanged on a real change.
 * Every embedded dialog reports connectingChanged into the one connecting_ flag, which locks the
 * tabs and buttons and turns Cancel into stopping the connect. The destructor unparents the
 * borrowed dialogs so they are not destroyed with the window. Execute shows each dialog's state,
 * runs modally and answers from BothConnected.
 */
#include "ui/DBToDBLogonForm.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "db/DBLogon.h"
#include "log/Log.h"
#include "platform/AsciiText.h"
#include "platform/TextUtil.h"
#include "platform/RegistryStore.h"
#include "factory/DBObjectFactory.h"
#include "ui/LogonForms.h"
#include "ui/UiMessages.h"
#include "ui_DBToDBLogonForm.h"
#include "access/UniConnection.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

namespace {
// The dialog held by the factory's logon, as the common base; null when there is no factory, no
// logon, or the dialog is not a TLogonFormBase, so callers must check it.
TLogonFormBase* FormOf(TDBObjectFactory* factory) {
  if (!factory || !factory->GetLogon()) return nullptr;
  return dynamic_cast<TLogonFormBase*>(factory->GetLogon()->GetLogonForm());
}

// Null-safe: a null factory, such as Target() with no targets, counts as not connected.
bool IsConnected(TDBObjectFactory* factory) {
  // A side whose stopped connect still winds down is not connected (its
  // worker owns the connection until then).
  const TLogonFormBase* form = FormOf(factory);
  if (form && form->ConnectWorkerRunning()) return false;
  return factory && factory->GetLogon() && factory->GetLogon()->IsConnected();
}

// The provider name for tab captions and warnings; empty when there is no factory or no
// connection.
QString Provider(TDBObjectFactory* factory) {
  return factory && factory->GetConnection() ? ToQString(factory->GetConnection()->ProviderName) : QString();
}
}  // namespace

TDBToDBLogonForm::TDBToDBLogonForm(TDBObjectFactory* source, std::vector<TDBObjectFactory*> targets,
                                   QWidget* parent)
    : QDialog(parent), ui_(new Ui::TDBToDBLogonForm), source_(source), targets_(std::move(targets)) {
  ui_->setupUi(this);
  setWindowTitle(uimsg::kLogonCaption);
  sourceForm_ = FormOf(source_);
  if (sourceForm_) {
    sourceForm_->SetRole(uimsg::kRoleSource);
    sourceForm_->ApplyUseMode(TFormUseMode::fumMultiLogon);
    ui_->laySource->addWidget(sourceForm_);
    sourceForm_->setVisible(true);
    connect(sourceForm_, &TLogonFormBase::connectingChanged, this, &TDBToDBLogonForm::ConnectingChanged);
  }
  for (TDBObjectFactory* t : targets_) {
    TLogonFormBase* form = FormOf(t);
    // A null form is still pushed so that targetForms_, targets_ and the kind box share one index;
    // ChooseTarget and TargetForm rely on that.
    targetForms_.push_back(form);
    ui_->cbbTargetKind->addItem(ToQString(t->GetDBType()));
    if (!form) continue;
    form->SetRole(uimsg::kRoleDest);
    form->ApplyUseMode(TFormUseMode::fumMultiLogon);
    ui_->layDest->addWidget(form);
    form->setVisible(false);
    connect(form, &TLogonFormBase::connectingChanged, this, &TDBToDBLogonForm::ConnectingChanged);
  }
  // The roles are read when the dialogs fill their recent logons: again now
  // that they are set.
  if (sourceForm_) sourceForm_->SetConnection(source_->GetConnection());
  for (size_t i = 0; i < targets_.size(); ++i)
    if (targetForms_[i]) targetForms_[i]->SetConnection(targets_[i]->GetConnection());
  // With a single target, index 0 is the only choice, so the kind box and its label are hidden.
  ui_->lblTargetKind->setVisible(targets_.size() > 1);
  ui_->cbbTargetKind->setVisible(targets_.size() > 1);
  connect(ui_->cbbTargetKind, &QComboBox::activated, this, [this](int index) { ChooseTarget(index); });
  connect(ui_->btConnect, &QPushButton::clicked, this, [this] { OkClicked(); });
  // While a side connects, Cancel stops that connect; otherwise it closes.
  connect(ui_->btCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(ui_->btnHelp, &QPushButton::clicked, this, [this] {
    const QString caption = ui_->pgcDB->tabText(ui_->pgcDB->currentIndex());
    OpenHelpTopic(caption.toLower() + uimsg::kHelpTopicTail);
  });
  // The target kind of the last logon.
  int last = 0;
  // Each target's type is compared with the stored kind; when several match, the last one wins,
  // and with no match or nothing stored index 0 stays.
  if (const auto kind = TRegistryStore::User().ReadString(kAppRegKey, uimsg::kLastTargetKindValue))
    for (size_t i = 0; i < targets_.size(); ++i)
      if (SameText(targets_[i]->GetDBType(), *kind)) last = static_cast<int>(i);
  // Also makes the chosen target's dialog visible, since all were hidden above; targetIndex_
  // starts at 0, so choosing 0 here emits no targetChanged.
  ChooseTarget(last);
}

TDBToDBLogonForm::~TDBToDBLogonForm() {
  // The kind dialogs belong to their logons: take them out before the tabs
  // go.
  if (sourceForm_) sourceForm_->setParent(nullptr);
  for (TLogonFormBase* f : targetForms_)
    if (f) f->setParent(nullptr);
}

TDBObjectFactory* TDBToDBLogonForm::Target() const {
  // ChooseTarget only stores indices within targets_, so the lookup stays in range whenever
  // targets_ is not empty.
  return targets_.empty() ? nullptr : targets_[static_cast<size_t>(targetIndex_)];
}

TLogonFormBase* TDBToDBLogonForm::TargetForm() const {
  return targetForms_.empty() ? nullptr : targetForms_[static_cast<size_t>(targetIndex_)];
}

void TDBToDBLogonForm::ChooseTarget(int index) {
  // Out-of-range indices are ignored, and so is any switch while a side connects, so the visible
  // target dialog is never swapped during a connect.
  if (index < 0 || index >= static_cast<int>(targets_.size()) || connecting_) return;
  const bool changed = index != targetIndex_;
  targetIndex_ = index;
  ui_->cbbTargetKind->setCurrentIndex(index);
  for (size_t i = 0; i < targetForms_.size(); ++i)
    if (targetForms_[i]) targetForms_[i]->setVisible(static_cast<int>(i) == index);
  UpdateTabCaptions();
  if (changed) emit targetChanged(Target());
}

void TDBToDBLogonForm::UpdateTabCaptions() {
  // Tab 0 is the source and tab 1 the target; with no connection the caption is the suffix alone.
  ui_->pgcDB->setTabText(0, Provider(source_) + uimsg::kSourcePageSuffix);
  ui_->pgcDB->setTabText(1, Provider(Target()) + uimsg::kTargetPageSuffix);
}

void TDBToDBLogonForm::ShowStates() {
  if (sourceForm_) sourceForm_->ShowState();
  for (TLogonFormBase* f : targetForms_)
    if (f) f->ShowState();
}

// Only the currently chosen target counts; the other targets' connections are not consulted.
bool TDBToDBLogonForm::BothConnected() const { return IsConnected(source_) && IsConnected(Target()); }

bool TDBToDBLogonForm::Execute() {
  ShowStates();
  exec();
  // exec's result is ignored: a window closed by Cancel still answers true when both sides are
  // connected.
  return BothConnected();
}

void TDBToDBLogonForm::OkClicked() {
  if (connecting_) return;
  // The source is checked first; the first side that is not connected has its tab brought forward
  // with a warning, and the window stays open.
  if (!IsConnected(source_)) {
    ui_->pgcDB->setCurrentWidget(ui_->tsSource);
    Dialogs().Message(this, uimsg::kLogOnToSource + Provider(source_), TMessageKind::Warning);
    return;
  }
  if (!IsConnected(Target())) {
    ui_->pgcDB->setCurrentWidget(ui_->tsDest);
    Dialogs().Message(this, uimsg::kLogOnToTarget + Provider(Target()), TMessageKind::Warning);
    return;
  }
  // Remembering the kind is best effort: a failed write is logged and the window is still
  // accepted.
  try {
    TRegistryStore::User().WriteString(kAppRegKey, uimsg::kLastTargetKindValue, Target()->GetDBType());
  } catch (const std::exception& e) {
    // Only the next start's choice is lost.
    GlobalLogger().Error(uimsg::kTargetKindNotRemembered + std::string(e.what()));
  }
  accept();
}

void TDBToDBLogonForm::reject() {
  // CancelConnect is sent to every embedded dialog, not only to the one that is connecting.
  if (connecting_) {
    // Cancel (or Esc) while a side connects stops that connect; the window
    // stays, and a second Cancel closes it.
    if (sourceForm_) sourceForm_->CancelConnect();
    for (TLogonFormBase* f : targetForms_)
      if (f) f->CancelConnect();
    return;
  }
  QDialog::reject();
}

void TDBToDBLogonForm::closeEvent(QCloseEvent* event) {
  // Closing from the title bar is refused while connecting; unlike Cancel it does not stop the
  // connect.
  if (connecting_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TDBToDBLogonForm::ConnectingChanged(bool connecting) {
  // This flag gates ChooseTarget, OkClicked, reject and closeEvent.
  connecting_ = connecting;
  // Nothing else is touched while a side connects; Cancel stops it.
  ui_->pgcDB->setEnabled(!connecting);
  ui_->btConnect->setEnabled(!connecting);
  ui_->btnHelp->setEnabled(!connecting);
}

}  // namespace qm
