// The activity screen ("/settings/activity"): the audit log of the selected server business in
// the server's order, loaded 50 entries at a time on demand.
//
// Shows: a card per entry, collapsed at first: an icon by action (add for "create", remove for
// "delete", edit otherwise), the action's label and the entity type as sent, who acted ("—" when
// nobody is named) and when; expanded, the previous and new values exactly as received (monospace,
// left to right, selectable, never parsed or re-indented) and "IP: " with the address. "No
// activity yet" when the first page is empty; "Load more" while the pages loaded do not cover the
// total count; a progress indicator at the end while a page loads.
// Calls: AdminRepository auditLogs for page 1 when it opens, then page n + 1 on "Load more" (or
// Retry); the business is read once, when the screen opens.
// Refuses: a second request while one runs. Everything from the server is plain text: a value
// that looks like markup is shown as it stands.
// A failure of the first page shows the error view with Retry; a failure of a later page leaves
// the list as it was and offers "Load more" again.
//
// Keys: "activity.entry" (every card), "activity.oldValues", "activity.newValues", "activity.ip",
// "activity.loadMore", "activity.empty", "activity.loading".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "administration/admin_models.h"
#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace quenvar {

class CardList;
class Router;

// "Created", "Updated", "Deleted", or the action text unchanged.
QUENVAR_APP_EXPORT QString actionLabel(const QWidget* context, const std::string& action);

class QUENVAR_APP_EXPORT ActivityScreen final : public QWidget {
  Q_OBJECT
 public:
  ActivityScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

  std::size_t entryCount() const { return entries_.size(); }
  bool loading() const { return loading_; }

 private:
  QCoro::Task<void> loadMore();
  void refresh();
  QWidget* entryCard(const AuditEntry& entry);

  StateContainer& container_;
  std::optional<BusinessSummary> business_;
  std::vector<AuditEntry> entries_;
  std::int64_t lastPage_ = 0;
  bool hasMore_ = true;
  bool loading_ = false;
  std::exception_ptr loadError_;
  Subscription waiting_;  // for the selected business, until it is known

  QStackedLayout* stack_;
  CardList* list_;
  QPointer<QWidget> errorView_;
  QLabel* empty_;
  QWidget* spinner_;
  QPushButton* loadMoreButton_;
};

}  // namespace quenvar
