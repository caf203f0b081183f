// PartiesScreen: the list of the selected business's customers or suppliers, the root page of the
// "/customers" and "/suppliers" branches. One class serves both kinds; every text, key, route and
// permission that differs follows from the kind's path word.
//
// Shows: a search field ("<word>.search"; every change asks again, trimmed, no delay), the
// "Archived" filter chip ("<word>.archived"), and the list of partyListProvider for
// {archived, business, kind, search} through AsyncView (Retry invalidates every party list), as
// the painted list "<word>.list" (PagedListView over a PagedListModel whose reader cuts pages from
// the list read, at most kPartyListPageSize parties): one row per party (partyPaintedRow,
// key "party.<name>": the letter avatar, name, code · phone, and the balance with its word, or in
// the archived view a painted "Restore" action for a writer); a click, Enter or Space goes to
// "<base>/<id>". Restore is reached by a click on the row's action, or from the row's menu (the
// menu key or a right click) as the action "party.restore.<name>". Empty: "Nothing archived." or
// "No customers yet" / "No suppliers yet". The floating "New customer" / "New supplier" button
// ("<word>.new", to "<base>/new") is there for a writer ("customers.write" / "suppliers.write")
// outside the archived view, and the list ends with room for it. No business selected: a
// progress indicator.
//
// Calls: restoreParty (then invalidateLedger and "Restored"; a failure shows describeError; no
// confirmation, no busy state: each press sends its own request).
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"
#include "ledger/screens/parties/party_row.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QCheckBox;
class QModelIndex;
class QPoint;
class QPushButton;
class QStackedLayout;
class QStackedWidget;

namespace quenvar {

class PageFrame;
class PagedListModel;
class PagedListView;
class Router;
template <typename T>
class AsyncView;

// "/customers" or "/suppliers".
QUENVAR_APP_EXPORT QString routeOf(PartyKind kind);

class QUENVAR_APP_EXPORT PartiesScreen final : public QWidget {
  Q_OBJECT
 public:
  PartiesScreen(StateContainer& container, Router& router, PartyKind kind,
                QWidget* parent = nullptr);
  ~PartiesScreen() override;

  PagedListModel* rows() const { return rows_; }
  PagedListView* list() const { return list_; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void showBusiness(const std::optional<BusinessSummary>& business);
  void follow();
  void fill(const std::vector<Party>& parties);
  void retranslate();
  bool canWrite() const;
  // What the rows end with for the filter and the permissions now.
  PartyRowEnd rowEnd() const;
  // The party of a row, when its record was read.
  std::optional<Party> partyAt(const QModelIndex& index) const;
  void openMenu(const QModelIndex& index, const QPoint& at);
  void keepFabRoom();
  QCoro::Task<void> restore(Party party);

  StateContainer& container_;
  Router& router_;
  PartyKind kind_;
  QString word_;
  std::optional<BusinessSummary> business_;
  QString search_;
  bool archived_ = false;

  QStackedLayout* stack_ = nullptr;
  PageFrame* page_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QAction* searchIcon_ = nullptr;
  QCheckBox* archivedChip_ = nullptr;  // a switch: the list shows archived parties or not
  QPushButton* fab_ = nullptr;
  AsyncView<std::vector<Party>>* view_ = nullptr;
  QStackedWidget* content_ = nullptr;
  QLabel* empty_ = nullptr;
  PagedListModel* rows_ = nullptr;
  PagedListView* list_ = nullptr;
  // Whether the list read last was empty, or none was read yet (the empty text is written again
  // in another language).
  bool shownNone_ = true;
  PartyRowEnd rowEnd_ = PartyRowEnd::balance;
  bool subscribed_ = false;
  Subscription businessSubscription_;
};

}  // namespace quenvar
