// NewAccountDialog: adds an account to a server business's chart of accounts (opened by the
// chart's "New account" button, for users who may manage accounts).
//
// Shows, 400 units wide under the title "New account": "Parent group" (a drop-down of the
// business's group accounts from accountsProvider, "code · name", none chosen at the start; key
// "newAccount.parent"), "Name" (key "newAccount.name"), "Code (optional)" (typed left to right;
// key "newAccount.code"), the check box "Group account (holds other accounts)" (key
// "newAccount.group"), "Cancel" ("newAccount.cancel") and "Save" ("newAccount.save", the default
// button: Enter in a field saves; Escape closes). The focus starts in the drop-down.
// Calls: AccountingRepository::createAccount, then invalidates accountsProvider of the business.
// Refuses: a save without a parent group or without a name ("This field is required" under the
// field, nothing sent); a second save while one runs. On success "Changes saved" shows and the
// dialog closes; a refusal of the server shows its described error and keeps what was typed.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "ui/navigation/dialog_frame.h"

#include <string>

class QCheckBox;
class QComboBox;

namespace quenvar {

class BusyActionBinding;

class NewAccountDialog final : public DialogFrame {
  Q_OBJECT
 public:
  NewAccountDialog(StateContainer& container, std::string businessId, QWidget* context);

 private:
  QCoro::Task<void> submit();

  StateContainer& container_;
  std::string businessId_;
  FieldRow parent_;
  FieldRow name_;
  FieldRow code_;
  QCheckBox* group_ = nullptr;
  BusyActionBinding* busy_ = nullptr;
};

}  // namespace quenvar
