#pragma once
// TDBLogonForm: what a logon dialog of a kind receives from its TDBLogon.
// The dialogs themselves belong to the desktop layer, which registers them
// as "U<Kind>LogonForm.T<Kind>LogonForm" components.
#include "registry/RttiUtil.h"

namespace qm {

class TUniConnection;
class TSSHConnection;
class TDBLogonOption;

class TDBLogonForm : public TComponent {
 public:
  using TComponent::TComponent;
  // None of these is owned by the dialog.
  virtual void SetConnection(TUniConnection* connection) { Connection = connection; }
  virtual void SetSSHConnection(TSSHConnection* ssh) { SSHConnection = ssh; }
  virtual void SetLogonOption(TDBLogonOption* option) { LogonOption = option; }

  TUniConnection* Connection = nullptr;
  TSSHConnection* SSHConnection = nullptr;
  TDBLogonOption* LogonOption = nullptr;
};

}  // namespace qm
