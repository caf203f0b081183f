// CategoriesScreen ("/settings/categories"): the income and expense categories of the selected
// business in two sections, "Income" and "Expense" (both always shown, in the ledger's order).
//
// Rows: the name and "account code · Inactive"; with "accounts.manage" an edit icon and a click
// that opens the category dialog, and the floating "New category". The dialog: "Income"/"Expense"
// (fixed for an existing category), "Name" ("category.name"), "Active" for an existing one,
// "Cancel" and "Save" ("category.save"). Save closes the dialog first, then saves through
// LedgerApi::saveCategory and refreshes categoriesProvider; a blank name saves nothing; a refusal
// is shown as describeError (the entries are gone with the dialog).
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace quenvar {

class Router;

class QUENVAR_APP_EXPORT CategoriesScreen final : public QWidget {
  Q_OBJECT
 public:
  CategoriesScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

  // Opens the category dialog for a new category (none) or `existing` and saves when confirmed.
  QCoro::Task<void> edit(std::string businessId, std::optional<CategoryInfo> existing);

 private:
  QWidget* buildPage(const BusinessSummary& business);
  QWidget* buildList(const BusinessSummary& business, const std::vector<CategoryInfo>& categories);

  StateContainer& container_;
  Router& router_;
};

}  // namespace quenvar
