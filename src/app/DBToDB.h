#pragma once
// TDBToDB: the concrete session object factory and the window run.
#include "app/DBConvertApp.h"

namespace qm {

class TDBToDB : public TDBConvertApp {
 public:
  // Creates the TDBToDBSessionObjectFactory unless one exists.
  void CreateSessionObjectFactory() override;
  // Initialises the window layer, titles the application "Quernmill", shows
  // the main window and runs its message loop until it closes.
  void RunGui() override;
  bool UseIsoDateTimeText() override;
};

}  // namespace qm
