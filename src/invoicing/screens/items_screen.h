// ItemsScreen ("/settings/items"): the price list of goods and services of the selected business.
//
// Shows an PageFrame "Goods and services" (a progress indicator while no business is selected) over
// an AsyncView of itemsProvider (Retry invalidates the member). The catalogue is read whole (the
// ledger's items have no pages) and painted as the list "items.list" (PagedListView over a
// PagedListModel whose reader cuts its pages from the catalogue read): one row per item in the
// order the ledger gives, inactive items included (key "item.<name>"; a second item of the same
// name is "item.<name>#2", a third "#3", ...): a box (goods) or handshake (service) in the primary
// colour, the name (in the disabled colour when inactive), "Goods|Service · unit · code ·
// category · supplier · Inactive" (cut with an ellipsis, whole in the row's tooltip) and, when
// priced, the price in the item's price currency (else the base currency). An empty catalogue
// shows "No goods or services yet." and its note.
//
// With "accounts.manage" only: the bar action "items.starter" and the empty list's tonal button
// "items.starterEmpty" (both run loadStarter), the floating "New item" ("items.new"; the list ends
// with room for it) and a click, Enter or Space on a row, which open ItemDialog. Without it the
// list is read-only.
//
// loadStarter asks for the business type (StarterDialog), adds the missing starter items through
// loadStarterItems in the screen's language and shows "<n> items added" (ASCII digits), or the
// described error. One run at a time: while it runs the starter actions are disabled, since two
// overlapping runs would each add the items the other has not saved yet (duplicates).
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QStackedWidget;

namespace quenvar {

class PagedListModel;
class PagedListView;
class Router;

// The page for one business (ItemsScreen makes one for the selected business).
class QUENVAR_APP_EXPORT ItemsPage final : public QWidget {
  Q_OBJECT
 public:
  ItemsPage(StateContainer& container, Router& router, BusinessSummary business,
            QWidget* parent = nullptr);

  bool canManage() const { return canManage_; }
  // Opens the item dialog for a new item (none) or `item`.
  void openItem(const std::optional<ItemInfo>& item);
  QCoro::Task<void> loadStarter();
  PagedListModel* rows() const { return rows_; }
  PagedListView* list() const { return list_; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fill(const std::vector<ItemInfo>& items);
  QWidget* emptyState();
  void setStarterRunning(bool running);
  void refreshRows();

  StateContainer& container_;
  Router& router_;
  BusinessSummary business_;
  bool canManage_ = false;
  bool starterRunning_ = false;
  QList<QPointer<QAbstractButton>> starterButtons_;
  QStackedWidget* content_ = nullptr;
  QWidget* empty_ = nullptr;
  PagedListModel* rows_ = nullptr;
  PagedListView* list_ = nullptr;
  bool subscribed_ = false;
};

class QUENVAR_APP_EXPORT ItemsScreen final : public QWidget {
  Q_OBJECT
 public:
  ItemsScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);
};

}  // namespace quenvar
