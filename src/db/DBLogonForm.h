#pragma once
// TDBLogonForm: what a logon dialog of a kind receives from its TDBLogon.
// The dialogs themselves belong to the desktop layer, which hands TDBLogon
// the factory that makes them.
#include "base/ClassName.h"

namespace qm {

class TUniConnection;
class TSSHConnection;
class TDBLogonOption;
class TDBLogon;

class TDBLogonForm {
 public:
  virtual ~TDBLogonForm() = default;
  // The class's own name, as logs and messages show it.
  virtual std::string ClassName() const = 0;
  // None of these is owned by the dialog.
  virtual void SetConnection(TUniConnection* connection) { Connection = connection; }
  virtual void SetSSHConnection(TSSHConnection* ssh) { SSHConnection = ssh; }
  virtual void SetLogonOption(TDBLogonOption* option) { LogonOption = option; }
  // The logon that owns the dialog; the dialog connects through it.
  virtual void SetLogon(TDBLogon* logon) { Logon = logon; }

  TUniConnection* Connection = nullptr;
  TSSHConnection* SSHConnection = nullptr;
  TDBLogonOption* LogonOption = nullptr;
  TDBLogon* Logon = nullptr;
};

}  // namespace qm
