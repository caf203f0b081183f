/*
 * Lists the changes of the selected business that the server refused or that conflict with its
 * version, and lets the user settle them one by one. The constructor follows the selected business
 * id, and showBusiness() replaces the whole page for each id it is given. Within a page the list
 * follows syncIssuesProvider, while the label above it follows the last sync report. The buttons
 * start keep() and sendMine() as detached coroutines that can outlive the screen, so both check a
 * QPointer after every wait before they touch a member.
 */
#include "sync/screens/sync_issues_screen.h"

#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "books/sync_providers.h"
#include "core/api_exception.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "localization/app_localizations.h"
#include "localization/texts/sync_texts.h"
#include "platform/detached_task.h"
#include "sync/sync_error_text.h"
#include "ui/forms/show_message.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/page_frame.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/paragraph.h"
#include "ui/theme/quenvar_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace quenvar {

namespace {

namespace t = texts::sync;

const Text& entityLabel(const std::string& entityType) {
  if (entityType == "Customer") return t::entityCustomers;
  if (entityType == "Supplier") return t::entitySuppliers;
  // Any type other than the two parties is labelled as a transaction.
  return t::entityTransactions;
}

// The server's code of a refusal: what last_error holds before its first ":", trimmed.
std::string reasonCode(const std::optional<std::string>& lastError) {
  std::string code = lastError.value_or("");
  // Without a colon find() gives npos and the whole text stays. " stale : row 7" is cut to " stale
  // " here and trimmed to "stale" below.
  code = code.substr(0, code.find(':'));
  // The parameter is unsigned because std::isspace is undefined for negative values, which a plain
  // char of a UTF-8 text can have.
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  code.erase(code.begin(), std::find_if_not(code.begin(), code.end(), blank));
  // base() of the reverse iterator points just past the last character that is not blank, so only
  // the tail goes. A text of blanks alone is already empty after the line above.
  code.erase(std::find_if_not(code.rbegin(), code.rend(), blank).base(), code.end());
  // A null error, an empty one and one that begins with its colon all end here as "unknown".
  return code.empty() ? std::string("unknown") : code;
}

const Text& keptText(const std::string& reason) {
  if (reason == kPartyUsedByItems) return t::keptUsedByItems;
  if (reason == kPartyLinked) return t::keptLinked;
  // Every reason other than the two above gets this general text.
  return t::keptUsedInTransactions;
}

QWidget* issueCard(QWidget* screen, const SyncQueueEntry& row, std::function<void()> onKeep,
                   std::function<void()> onMine) {
  // Any status but conflict is shown as rejected, so the caller should pass only rows in one of
  // these two states.
  const bool conflict = row.status == SyncStatus::conflict;
  const QColor errorColor = themeOf(screen).scheme.error;
  auto* tile = new ListTile;
  tile->setObjectName(QString::fromStdString("sync.issue." + row.id));
  auto* icon = new QLabel;
  icon->setPixmap(
      lineIcon(conflict ? LineGlyph::swap : LineGlyph::removeCircle, errorColor).pixmap(24, 24));
  tile->setLeading(icon);
  // Pointers are enough: these texts live at namespace scope and outlast the card. The row is only
  // a reference to the caller's data, so what is needed from it later is copied.
  const Text* status = conflict ? &t::statusConflict : &t::statusRejected;
  const Text* entity = &entityLabel(row.entityType);
  bindText(tile->title(), [entity, status](AppLanguage language) {
    return textFor(language, *entity) + QString::fromUtf8(partSeparator(language)) +
           textFor(language, *status);
  });
  QLabel* reason = tile->setSubtitle(QString(), 3);
  const std::string code = reasonCode(row.lastError);
  bindText(reason, [code](AppLanguage language) {
    // The bare code is wrapped in an ApiException so that describeError() words it as it would the
    // same error thrown by a call.
    return QString::fromStdString(describeError(lookupAppLocalizations(language), ApiException(code)));
  });
  auto* buttons = new QWidget;
  auto* row_ = new QHBoxLayout(buttons);
  row_->setContentsMargins(0, 4, 0, 0);
  row_->addStretch();
  auto* keep = new QPushButton;
  keep->setObjectName(QString::fromStdString("sync.keep." + row.id));
  keep->setProperty("variant", QStringLiteral("outlined"));
  bindText(keep, t::keepServer);
  // The button is its own context object, so the callback goes when the button does.
  QObject::connect(keep, &QPushButton::clicked, keep, std::move(onKeep));
  row_->addWidget(keep);
  // Only a conflict has a version of the user's that can be sent again. For a rejected row onMine
  // is never connected and is dropped.
  if (conflict) {
    auto* mine = new QPushButton;
    mine->setObjectName(QString::fromStdString("sync.mine." + row.id));
    bindText(mine, t::sendMine);
    QObject::connect(mine, &QPushButton::clicked, mine, std::move(onMine));
    row_->addWidget(mine);
  }
  tile->addBelow(buttons);
  return tile;
}

}  // namespace

SyncIssuesScreen::SyncIssuesScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("SyncIssuesScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The selected business may arrive after the screen (the list still loading): follow it.
  const auto selectedId = selectedBusinessProvider.select(
      [](const std::optional<BusinessSummary>& business) -> std::optional<std::string> {
        if (!business) return std::nullopt;
        return business->id;
      });
  selection_ = container_.listen(selectedId, [this](const std::optional<std::string>& id) {
    showBusiness(id);
  });
  // The listener is for later changes of the id; the business selected now is drawn directly, and
  // may still be none.
  showBusiness(container_.read(selectedId));
}

void SyncIssuesScreen::showBusiness(const std::optional<std::string>& businessId) {
  // The subscription and the label pointer go before the page. The label is a child of that page,
  // and showLastError() takes a null pointer as "no label", so neither can lead to a deleted
  // widget.
  reports_ = Subscription();
  lastError_ = nullptr;
  if (page_) {
    page_->hide();
    page_->setParent(nullptr);
    // Deleted from the event loop, since the change of business may arrive while a widget of this
    // page is still handling an event.
    page_->deleteLater();
    page_ = nullptr;
  }
  if (!businessId) return;  // no business: nothing at all
  businessId_ = *businessId;
  const std::optional<BusinessSummary> business = container_.read(selectedBusinessProvider);
  // The provider is read anew, so the ids are compared before isLocal is believed: it must
  // describe the business this call is for.
  if (business && business->id == *businessId && business->isLocal) {
    // A device book has no queue and no server: say so rather than "synchronized".
    auto* note = new QLabel;
    note->setObjectName(QStringLiteral("sync.issues.deviceBook"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setContentsMargins(24, 48, 24, 0);
    bindText(note, t::issuesDeviceBook);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->addWidget(note);
    column->addStretch(1);
    page_ = new PageFrame(
        t::issuesTitle, body,
        PageFrame::Options{.floatingActionButton = nullptr, .actions = {}, .router = &router_});
    layout()->addWidget(page_);
    // Leaves reports_ empty and lastError_ null, so no sync report is shown for a device book.
    return;
  }

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  lastError_ = new QLabel;
  lastError_->setObjectName(QStringLiteral("sync.issues.lastError"));
  lastError_->setWordWrap(true);
  lastError_->setTextFormat(Qt::PlainText);
  lastError_->setContentsMargins(16, 8, 16, 0);
  column->addWidget(lastError_);

  auto* list = new CardList;
  // The container's address and a copy of the id are captured below instead of the screen, so the
  // invalidation stays tied to this page's business even if businessId_ changes.
  StateContainer* owner = &container_;
  const std::string id = businessId_;
  auto* view = new AsyncView<std::vector<SyncQueueEntry>>(
      list,
      [this, list](const std::vector<SyncQueueEntry>& rows) {
        // The list is filled anew for each value that arrives; without clearing, the old cards
        // would stay above the new ones.
        list->clear();
        if (rows.empty()) {
          auto* empty = new QLabel;
          empty->setObjectName(QStringLiteral("sync.issues.empty"));
          empty->setAlignment(Qt::AlignCenter);
          bindText(empty, t::issuesEmpty);
          list->addCentred(empty, 48);
          return;
        }
        list->add(paragraph(t::issuesNote, QStringLiteral("sync.issues.note")));
        QPointer<SyncIssuesScreen> self(this);
        for (const SyncQueueEntry& row : rows) {
          // Copied because the row belongs to the vector passed in, while the click comes long
          // after this function has returned.
          const std::string rowId = row.id;
          list->add(issueCard(
              this, row,
              [self, rowId] {
                // A click handler cannot wait, so the coroutine runs detached. The QPointer is
                // tested first because the screen may be gone.
                if (self) startDetached(syncLog(), "keep in sync issues screen", self->keep(rowId));
              },
              [self, rowId] {
                if (self)
                  startDetached(syncLog(), "sendMine in sync issues screen", self->sendMine(rowId));
              }));
        }
      },
      [owner, id] { owner->invalidate(syncIssuesProvider(id)); });
  view->follow(container_, syncIssuesProvider(businessId_));
  column->addWidget(view, 1);

  page_ = new PageFrame(
      t::issuesTitle, body,
      PageFrame::Options{.floatingActionButton = nullptr, .actions = {}, .router = &router_});
  layout()->addWidget(page_);

  // Subscribed only after the label exists, and followed by one direct call so that a report
  // already there is shown too.
  reports_ = container_.listen(lastSyncReportProvider,
                               [this](const SyncReportMap&) { showLastError(); });
  showLastError();
}

void SyncIssuesScreen::showLastError() {
  if (!lastError_) return;
  const SyncReportMap reports = container_.read(lastSyncReportProvider);
  const auto found = reports.find(businessId_);
  // The label is hidden when the business has no report, when its last run had no error code, and
  // when that run was offline.
  if (found == reports.end() || !found->second.errorCode || found->second.offline) {
    lastError_->hide();
    return;
  }
  const std::string code = *found->second.errorCode;
  bindText(lastError_, [code](AppLanguage language) {
    const std::string error = describeSyncError(lookupAppLocalizations(language), code);
    return textFor(language, t::lastRunFailed, {{"error", error}});
  });
  setTextColour(lastError_, themeOf(this).scheme.error);
  lastError_->show();
}

// The row id is taken by value: the coroutine goes on after the click handler's own copy may have
// gone.
QCoro::Task<void> SyncIssuesScreen::keep(std::string rowId) {
  QPointer<SyncIssuesScreen> self(this);
  // The shared pointer held in the coroutine keeps the engine alive during the wait, even if the
  // screen is closed.
  std::shared_ptr<SyncEngine> engine = container_.read(syncEngineProvider);
  StateContainer* container = &container_;
  // Noted before the wait, so the refresh below concerns the business the row belonged to, even if
  // another is selected meanwhile.
  const std::string businessId = businessId_;
  KeptPartyReason kept;
  std::exception_ptr failure;
  try {
    QCoro::Task<KeptPartyReason> keeping = engine->keepServerVersion(std::move(rowId));
    kept = co_await std::move(keeping);
  } catch (const std::exception&) {
    // Only stored here and shown after the check of self, because the message needs a screen that
    // still exists.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    showMessage(this, QString::fromStdString(describeError(l10nOf(this), failure)), true);
    co_return;
  }
  // Reached on success only: the server's version may have changed the books, so the views of the
  // ledger must read them again.
  invalidateLedger(*container, businessId);
  // A filled result says why a party was kept, and the user is told. An empty one needs no
  // message.
  if (kept) showMessage(this, textFor(this, keptText(*kept)));
}

QCoro::Task<void> SyncIssuesScreen::sendMine(std::string rowId) {
  QPointer<SyncIssuesScreen> self(this);
  std::shared_ptr<SyncEngine> engine = container_.read(syncEngineProvider);
  std::exception_ptr failure;
  try {
    QCoro::Task<void> sending = engine->sendMineAgain(std::move(rowId));
    co_await std::move(sending);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // The change is queued again by now, so leaving here loses nothing but the immediate run.
  if (!self) co_return;
  if (failure) {
    showMessage(this, QString::fromStdString(describeError(l10nOf(this), failure)), true);
    co_return;
  }
  // A run already going may have pushed before the change was queued again, and joining it
  // would leave the change waiting for the next period: let that run end, then run once more.
  const std::string businessId = businessId_;
  if (container_.read(syncRunningProvider).contains(businessId)) {
    try {
      QCoro::Task<SyncReport> joining = runSync(container_, businessId);
      co_await std::move(joining);
    } catch (const std::exception&) {
      // Recorded as the business's last report by the run; the next run is started below.
    }
    // The second wait may have outlasted the screen as well, and the line below uses its members.
    if (!self) co_return;
  }
  // Started without waiting; its result reaches the label through the last sync report.
  startSync(container_, businessId);
}

}  // namespace quenvar
