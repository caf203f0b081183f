// JournalFormScreen: a manual journal entry of a server business in its base currency
// ("/settings/journal", title "New journal voucher").
//
// Shows, top to bottom: "Date" (DateField, today at the start; key "jv.date"), "Description
// (optional)" (key "jv.description"), the check box "Adjusting entry" (key "jv.adjusting"), one
// card per line i (from 0): "Account" (key "jv.account.<i>": the chart's accounts that are not
// groups, are active and have no currency of their own or the base currency, "code · name"),
// a remove button (key "jv.remove.<i>") on every line while there are more than two, "Debit"
// and "Credit" (keys "jv.debit.<i>", "jv.credit.<i>", typed left to right; Persian and
// Arabic-Indic digits read as digits, an empty or unreadable text counts as 0); "Add line"
// (key "jv.addLine"); the totals row (key "jv.totals": "Total: <debits> / <credits>", and under it
// "Balanced" in the income colour or "Not balanced" in the expense colour, key "jv.verdict");
// "Save draft" (key "jv.draft") and, for a user who may post ("transactions.post"), "Post" (key
// "jv.post"). Both are enabled only while the entry balances (debits = credits > 0, every line
// counted) and no save runs. Enter in a text field saves a draft when that is enabled.
// Calls: AccountingRepository::saveJournal with the page's client request id (made once when the
// page opens, so a repeated save after a failure returns the entry the first one made) and the
// lines that have an account; on success invalidateLedger and accountsProvider of the business,
// "Changes saved", and the page goes to "/transactions/<new id>". A failure shows its described
// error and keeps everything the form holds. Without a selected business only a progress
// indicator shows.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "accounting/accounting_records.h"
#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quenvar {

class BusyActionBinding;
class DateField;
class Router;

class QUENVAR_APP_EXPORT JournalFormScreen final : public QWidget {
  Q_OBJECT
 public:
  JournalFormScreen(StateContainer& container, Router* router, QWidget* parent = nullptr);

  const std::vector<JournalLineInput>& lines() const { return lines_; }
  // Saves the entry as a draft (`post` false) or posts it; nothing happens unless it balances
  // and no save runs.
  QCoro::Task<void> save(bool post);
  // Starts save(post) for the person's press; a failure that escapes it is shown.
  void startSave(bool post);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildForm();
  void rebuildLines();
  QWidget* lineCard(std::size_t index);
  void fillAccounts(QComboBox* combo, const std::optional<std::string>& selected) const;
  void setOffered(std::vector<AccountInfo> accounts);
  void refreshTotals();
  void chainTabOrder();

  StateContainer& container_;
  QPointer<Router> router_;
  std::optional<BusinessSummary> business_;
  std::string clientRequestId_;
  std::vector<JournalLineInput> lines_;
  std::vector<AccountInfo> offered_;
  std::chrono::year_month_day date_;

  DateField* dateField_ = nullptr;
  QLineEdit* description_ = nullptr;
  QCheckBox* adjusting_ = nullptr;
  QVBoxLayout* linesBox_ = nullptr;
  std::vector<QComboBox*> accountBoxes_;
  std::vector<QWidget*> lineFocus_;  // every focusable widget of the line cards, in order
  QPushButton* addLine_ = nullptr;
  QLabel* totals_ = nullptr;
  QLabel* verdict_ = nullptr;
  QPushButton* draft_ = nullptr;
  QPushButton* post_ = nullptr;
  BusyActionBinding* busy_ = nullptr;
  Subscription chart_;
};

}  // namespace quenvar
