// ChartOfAccountsScreen: the server's chart of accounts of the selected server business as an
// indented tree ("/settings/accounts").
//
// Shows, through AsyncView of accountsProvider(business), one row per account in the server's
// order (key "account.<code>"): indented at the start by 12 plus 20 per level of depth (an
// account on a cycle of parents stands at the top level, see account_tree.h) and 12 at the end, a
// folder icon for a group and a document icon otherwise, "code · name" (semi-bold for a group),
// "Inactive" under an inactive account, and the signed balance with the base currency at the
// end. Activating an account that is not a group goes to its general ledger
// ("/settings/accounts/<id>"); a group does nothing. The list ends with 96 units of space.
// Retry after a failure invalidates accountsProvider for the business. Without a selected
// business only a progress indicator shows. A user who may manage accounts ("accounts.manage")
// sees the floating button "New account" (key "accounts.new"), which opens NewAccountDialog; the
// screen itself writes nothing.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "accounting/accounting_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

namespace quenvar {

template <typename T>
class AsyncView;
class Router;

class QUENVAR_APP_EXPORT ChartOfAccountsScreen final : public QWidget {
  Q_OBJECT
 public:
  ChartOfAccountsScreen(StateContainer& container, Router* router, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildList(const std::vector<AccountInfo>& accounts);
  void follow();
  void openNewAccount();

  StateContainer& container_;
  QPointer<Router> router_;
  std::string businessId_;
  std::string baseCurrencyCode_;
  AsyncView<std::vector<AccountInfo>>* view_ = nullptr;
};

}  // namespace quenvar
