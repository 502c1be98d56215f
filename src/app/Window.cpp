#include "app/Window.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/DBConvertApp.h"
#include "app/CmdLineMessages.h"
#include "app/SessionPlan.h"
#include "app/help/HelpText.h"
#include "db/DBLogon.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
#include "factory/DBObjectFactory.h"
#include "ui/DesktopHandlers.h"
#include "ui/LogonForms.h"
#include "session/SessionSides.h"
#include "ui/MainForm.h"
#include "ui/UiMessages.h"
#include "wizard/ConvertWizard.h"

namespace qm {

namespace {

// Window events run through here: an error that escapes a handler goes to
// the application's handler (logged, shown, exception.log) and the run goes on.
class TQuernmillApplication : public QApplication {
 public:
  TQuernmillApplication(int& argc, char** argv, TApp& app) : QApplication(argc, argv), app_(app) {}
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      app_.HandleApplicationException(e);
    }
    return false;
  }

 private:
  TApp& app_;
};

}  // namespace

bool HaveWindowRun() { return true; }

// True when the window has somewhere to open: a platform chosen by
// QT_QPA_PLATFORM other than the display-bound ones, or an X11 or Wayland
// display. (Without one Qt aborts the process.)
bool HaveDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (set("QT_QPA_PLATFORM")) {
    const std::string platform = LowerCase(std::getenv("QT_QPA_PLATFORM"));
    if (platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0) return true;
  }
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int RunWindow(TDBConvertApp& app) {
  if (!HaveDisplay()) {
    GlobalLogger().Error(cmdmsg::kNoDisplay);
    std::fprintf(stderr, "quernmill: %s\n%s", cmdmsg::kNoDisplay, ShortUsageText());
    return 2;
  }
  static char name[] = "quernmill";
  static char* argv[] = {name, nullptr};
  static int argc = 1;
  TQuernmillApplication qapp(argc, argv, app);
  QApplication::setApplicationName(uimsg::kAppTitle);
  // No display name: the platform would append a dash and "Quernmill" to every
  // title that does not end with it, repeating the name the titles carry.
  RegisterLogonForms();
  InstallDesktopHandlers(app.Kinds().SharedConfig());
  QApplication::setWindowIcon(ProgramIcon());
  // The wizards' Plan shows the plan of the run, as "plan" writes it; a
  // run with StrictSchema on is checked against its schema report.
  TConvertWizard::OnDescribePlan = &SessionPlanText;
  TConvertWizard::OnSchemaReport = &SessionSchemaReport;

  // The target tab offers SQLite besides the program's own target kind.
  std::unique_ptr<TDBObjectFactory> sqliteTarget;
  std::vector<TDBObjectFactory*> targets;
  if (app.DestDBFactory) targets.push_back(app.DestDBFactory);
  if (!app.DestDBFactory || !SameText(app.DestDBFactory->GetDBType(), "Sqlite")) {
    sqliteTarget = std::make_unique<TDBObjectFactory>(app.Kinds().Sqlite());
    targets.push_back(sqliteTarget.get());
  }
  int status = 0;
  {
    TMainForm form(app.SourceDBFactory, targets);
    form.NotShowLaunch = app.NotShowLaunch;
    form.OnTargetChanged = [&app](TDBObjectFactory* target) { app.UseDestDBFactory(target); };
    form.OnSessionSides = [&app, &form] {
      if (app.SourceConvertFactory && form.Source())
        app.SourceConvertFactory->SetConnection(form.Source()->GetConnection());
      app.UseDestDBFactory(form.Target());
      return TSessionSides{form.Source(), app.SourceConvertFactory, form.Target(), app.DestConvertFactory};
    };
    form.show();
    if (const char* ms = std::getenv("QM_WINDOW_CLOSE_AFTER_MS")) {
      QTimer::singleShot(std::atoi(ms), &qapp, [] {
        // Every open event loop ends (modal dialogs included), then the run.
        QCoreApplication::exit(0);
      });
    }
    QTimer::singleShot(0, &form, [&form] { form.FirstShow(); });
    status = qapp.exec();
    app.UseDestDBFactory(app.DestDBFactory);
  }
  // The kinds' logon dialogs are windows: they go before the application.
  for (TDBObjectFactory* f : {app.SourceDBFactory, app.DestDBFactory, sqliteTarget.get()})
    if (f && f->GetLogon()) f->GetLogon()->LogonForm.reset();
  sqliteTarget.reset();
  RemoveDesktopHandlers();
  TConvertWizard::OnDescribePlan = nullptr;
  TConvertWizard::OnSchemaReport = nullptr;
  return status;
}

}  // namespace qm
