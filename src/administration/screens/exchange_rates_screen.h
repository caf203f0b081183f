// The exchange-rates screen ("/settings/currencies/<code>"): the rate history of one currency of
// the selected business (newest first in device mode, the server's order for a server business),
// and the add-rate dialog.
//
// Shows: "Exchange rates · <code>"; a card per rate: formatRate of it, its date and its source
// (when it has one); "No rate recorded" once an empty history has loaded (never before the
// first answer); a progress indicator while it loads; the error view with Retry when the load
// failed and nothing is shown. "Add rate" ("rates.add") with "currencies.manage" only.
// Calls: CurrencyAccess rates (the whole history at once) when it opens, after Retry and after
// a saved rate; CurrencyAccess saveRate from the dialog, then invalidates the business's
// currency list so the currencies screen shows the new latest rate.
// Refuses: in the dialog, a rate that is not a number greater than zero ("Enter a number greater
// than zero, e.g. 70.25", with the example in Persian digits in Dari and Pashto); Persian and
// Arabic-Indic digits and separators are read. The business is read when the screen opens.
//
// Dialog keys: "rate.value", "rate.date", "rate.source", "rate.submit".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "administration/admin_models.h"
#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/app_export.h"
#include "ui/navigation/dialog_frame.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace quenvar {

class BusyActionBinding;
class CardList;
class Router;

class QUENVAR_APP_EXPORT AddRateDialog final : public DialogFrame {
  Q_OBJECT
 public:
  AddRateDialog(StateContainer& container, BusinessSummary business, std::string code,
                QWidget* context);
  std::chrono::year_month_day effectiveDate() const { return date_; }

 private:
  QCoro::Task<void> pick();
  QCoro::Task<void> submit();

  StateContainer& container_;
  BusinessSummary business_;
  std::string code_;
  std::chrono::year_month_day date_;
  FieldRow rate_, source_;
  QPushButton* dateButton_;
  BusyActionBinding* busy_;
};

class QUENVAR_APP_EXPORT ExchangeRatesScreen final : public QWidget {
  Q_OBJECT
 public:
  ExchangeRatesScreen(StateContainer& container, Router& router, std::string code,
                      QWidget* parent = nullptr);

  const std::vector<ExchangeRateInfo>& rates() const { return rates_; }
  bool loading() const { return loading_; }

 private:
  QCoro::Task<void> loadMore();
  QCoro::Task<void> reload();
  QCoro::Task<void> addRate();
  void refresh();
  bool mayManage() const;

  StateContainer& container_;
  std::string code_;
  std::optional<BusinessSummary> business_;
  std::vector<ExchangeRateInfo> rates_;
  bool more_ = true;
  bool loading_ = false;
  std::exception_ptr error_;
  Subscription waiting_;  // for the selected business, until it is known

  QStackedLayout* stack_;
  CardList* list_;
  QPointer<QWidget> errorView_;
  QPointer<QWidget> fab_;
};

}  // namespace quenvar
