// ItemSalesScreen: "Sales by item" ("/reports/item-sales"): what the selected business sold on
// invoices per item over a period, from the first of the current month to today at the start.
//
// Shows two DateFields ("From", "To"; "itemSales.from", "itemSales.to") and, through AsyncView of
// itemSalesProvider({business, from, to}) (Retry invalidates that member), either "No invoice
// sales in this period." or one row per ItemSales in the ledger's order ("itemSales.<name>"): the
// name, "Qty: <quantity>[ unit]" in display digits plus " · Profit: <profit>" when a cost was
// recorded, and the amount in the row's currency. Every ledger write fetches the figures again.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "invoicing/item_sales.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <chrono>
#include <string>
#include <vector>

namespace quenvar {

class DateField;
class Router;
template <typename T>
class AsyncView;

class QUENVAR_APP_EXPORT ItemSalesScreen final : public QWidget {
  Q_OBJECT
 public:
  ItemSalesScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);
  void setRange(std::chrono::year_month_day from, std::chrono::year_month_day to);

 private:
  QWidget* buildList(const std::vector<ItemSales>& rows);
  void follow();

  StateContainer& container_;
  std::string businessId_;
  std::chrono::year_month_day from_;
  std::chrono::year_month_day to_;
  DateField* fromField_ = nullptr;
  DateField* toField_ = nullptr;
  AsyncView<std::vector<ItemSales>>* view_ = nullptr;
};

}  // namespace quenvar
