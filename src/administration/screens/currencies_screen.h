// The currencies screen ("/settings/currencies") of the selected business, in either mode, with
// the add-currency dialog and formatRate.
//
// Shows: the business's currencies as CurrencyAccess lists them (base first), a card each
// ("currency.<code>"): the symbol in a circle, code — name, the chips "Base" and "Inactive"; every
// currency but the base has its latest rate ("1 USD = 70.5 AFN · <date>") or "No rate recorded",
// an active switch ("currency.<code>.active", with "currencies.manage" only) and leads to its rate
// history. "Add currency" ("currencies.add", with "currencies.manage" only) opens the dialog.
// Calls: businessCurrenciesProvider; CurrencyAccess setActive and enable, then invalidates the
// business's currency list (and, after an add, the catalogue).
// Refuses: nothing is switched for the base currency (its card has no switch); a failed switch
// shows the described error and keeps the stored position. The dialog refuses a code that is
// not three letters A to Z ("This field is required") and a new currency without name or symbol.
//
// Dialog keys: "currency.choice", "currency.code", "currency.name", "currency.symbol",
// "currency.decimals", "currency.submit".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "administration/admin_models.h"
#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/app_export.h"
#include "ui/navigation/dialog_frame.h"

#include <QString>
#include <QWidget>

#include <vector>

class QComboBox;

namespace quenvar {

class BusyActionBinding;
class Router;

// "1 USD = 70.5 AFN": the rate with every decimal it carries, in the widget's digits and
// separators ("۱ USD = ۷۰٫۵ AFN" in Dari and Pashto, kept left to right).
QUENVAR_APP_EXPORT QString formatRate(const QWidget* context, const ExchangeRateInfo& rate);

class QUENVAR_APP_EXPORT AddCurrencyDialog final : public DialogFrame {
  Q_OBJECT
 public:
  static constexpr const char* kOther = "__other__";

  AddCurrencyDialog(StateContainer& container, BusinessSummary business,
                    std::vector<BusinessCurrencyInfo> existing, QWidget* context);

 private:
  void fillChoices();
  void showOther();
  QCoro::Task<void> submit();

  StateContainer& container_;
  BusinessSummary business_;
  std::vector<BusinessCurrencyInfo> existing_;
  FieldRow choice_, code_, name_, symbol_, decimals_;
  BusyActionBinding* busy_;
  Subscription catalogue_;
};

class QUENVAR_APP_EXPORT CurrenciesScreen final : public QWidget {
  Q_OBJECT
 public:
  CurrenciesScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

 private:
  QWidget* pageFor(const BusinessSummary& business);
  QWidget* currencyCard(const BusinessSummary& business, const BusinessCurrencyInfo& currency,
                        bool mayManage);
  QCoro::Task<void> setActive(BusinessSummary business, std::string code, bool active);

  StateContainer& container_;
  Router& router_;
  std::vector<BusinessCurrencyInfo> shown_;
};

}  // namespace quenvar
