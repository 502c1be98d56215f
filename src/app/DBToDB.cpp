/*
 * Supplies the concrete database-to-database application: it creates its session object factory
 * only once, turns the window run's result into the exit code, and asks for ISO date-time text.
 */
#include "app/DBToDB.h"

#include <cstdio>

#include "app/Window.h"
#include "log/Log.h"
#include "session/SessionObjectFactory.h"

namespace qm {

void TDBToDB::CreateSessionObjectFactory() {
  if (!SessionObjectFactory) SessionObjectFactory = std::make_unique<TDBToDBSessionObjectFactory>();
}

void TDBToDB::RunGui() { ExitCode = RunWindow(*this); }

bool TDBToDB::UseIsoDateTimeText() { return true; }

}  // namespace qm
