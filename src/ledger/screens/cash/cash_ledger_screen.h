// CashLedgerScreen ("/settings/cash-accounts/:id"): one cash box or bank account - its balance, its
// statement newest first, the edit action and the three cash movements.
//
// Shows: an PageFrame titled with the account's name ("Statement" while the account is not in the
// list); with "accounts.manage" the edit action ("cash.edit", EditCashAccountDialog); the header
// "Balance" with the signed balance (an overdraft keeps its minus sign) and, for "accounts.manage"
// and "transactions.post" on an active account, "Add / take out" ("cash.ownerMoney"), "Move money"
// ("cash.move") and "Correct the balance" ("cash.correct"); then one row per statement line:
// description (or the type's label), "date · number", "+debit" or "−credit", and the running
// balance with its sign; a click opens the transaction. No lines: "No transactions yet".
//
// CashMovementDialog: one dialog for the three modes (cash_movement_plan.h decides what is
// posted): date, then owner: add/take out, "Amount"; move: "Move to" ("move.to", the other active
// accounts of the same currency) and "Amount", or "move.none" when there is none (no Save);
// correct: "Balance in the app: <signed balance>", "Real balance (counted)" (zero allowed), the
// difference line ("correct.difference") and the reason ("correct.reasonOpening",
// "correct.reasonCount"). A foreign account adds the rate ("movement.rate", the last rate while
// empty). The note ("movement.note") is required in correct mode. Save ("movement.save") posts
// through LedgerApi::recordCashMovement with one client request id per opening of the dialog, so
// a Save repeated after a failure cannot post twice; a correction of zero posts nothing and says
// "The balance is already correct.".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/cash_movement_plan.h"
#include "ledger/ledger_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"
#include "ui/navigation/dialog_frame.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace quenvar {

class AsyncViewFrame;
class PageFrame;
class PagedListModel;
class PagedListView;
struct PaintedRow;
class BusyActionBinding;
class DateField;
class LedgerField;
class Router;

class QUENVAR_APP_EXPORT CashLedgerScreen final : public QWidget {
  Q_OBJECT
 public:
  CashLedgerScreen(StateContainer& container, Router& router, std::string accountId,
                   QWidget* parent = nullptr);
  ~CashLedgerScreen() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildPage(const BusinessSummary& business);
  void retranslate();
  void showAccounts(const BusinessSummary& business);
  void rebuildHeader();
  QWidget* buildStatement(const StatementPage& page);
  PaintedRow statementRow(const StatementLine& line) const;

  StateContainer& container_;
  Router& router_;
  std::string accountId_;
  std::optional<BusinessSummary> business_;
  std::optional<CashAccountInfo> account_;
  std::string currencyCode_;
  PageFrame* page_ = nullptr;
  QWidget* edit_ = nullptr;
  QPointer<QWidget> header_;
  QPointer<AsyncViewFrame> statementView_;
  QPointer<PagedListView> list_;
  QPointer<PagedListModel> lines_;
  bool subscribed_ = false;
  Subscription accounts_;
};

class QUENVAR_APP_EXPORT CashMovementDialog final : public DialogFrame {
  Q_OBJECT
 public:
  CashMovementDialog(StateContainer& container, BusinessSummary business, CashAccountInfo account,
                     MovementMode mode, QWidget* context);

  const std::string& clientRequestId() const { return clientRequestId_; }

 private:
  void followCandidates();
  void followAmount();
  QCoro::Task<void> lookUpRate();
  QCoro::Task<void> save();

  StateContainer& container_;
  BusinessSummary business_;
  CashAccountInfo account_;
  MovementMode mode_;
  bool foreign_;
  std::string clientRequestId_;
  DateField* date_;
  QButtonGroup* direction_ = nullptr;
  QButtonGroup* reason_ = nullptr;
  LedgerField* target_ = nullptr;
  QLabel* noTarget_ = nullptr;
  LedgerField* amount_ = nullptr;
  QLabel* difference_ = nullptr;
  LedgerField* rate_ = nullptr;
  LedgerField* note_;
  QPushButton* save_ = nullptr;
  BusyActionBinding* busy_;
  Subscription accounts_;
};

}  // namespace quenvar
