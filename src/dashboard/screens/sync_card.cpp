/*
 * Builds the card's widgets once, then redraws whatever can change from five fields: online_,
 * pending_, issues_, lastSync_ and busy_. The source's watches and the connectivity listener each
 * store one value and call refresh(), which rewrites the status icon, the texts and the
 * visibilities together. A run started by sync() touches busy_ alone: new counts and a new
 * last-sync time reach the card through the watches, not through the run's outcome. The widgets
 * must exist before the first refresh(), so the constructor subscribes last.
 */
#include "dashboard/screens/sync_card.h"

#include "accounting/screens/accounting_widgets.h"
#include "core/log_categories.h"
#include "dashboard/dashboard_providers.h"
#include "localization/texts/dashboard_texts.h"
#include "platform/clock.h"
#include "platform/sql_worker.h"
#include "services/shared_providers.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/list_rows.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/paragraph.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quenvar {

namespace t = texts::dashboard;

SyncCard::SyncCard(StateContainer& container, Router& router, std::string businessId,
                   QWidget* parent)
    : QFrame(parent),
      container_(container),
      router_(router),
      businessId_(std::move(businessId)),
      source_(container.read(syncCardSourceProvider)) {
  setObjectName(QStringLiteral("sync.card"));
  setStyleRole(this, "role", QStringLiteral("card"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 8, 8, 8);
  layout->setSpacing(4);

  auto* status = new QWidget;
  status->setObjectName(QStringLiteral("sync.status"));
  auto* row = new QHBoxLayout(status);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  icon_ = new QLabel;
  icon_->setObjectName(QStringLiteral("sync.icon"));
  row->addWidget(icon_);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  QLabel* title = styledLabel(QString(), "titleSmall", {}, QStringLiteral("600"));
  bindText(title, t::syncStatus);
  titles->addWidget(title);
  subtitle_ = styledLabel(QString(), "bodySmall", QStringLiteral("muted"));
  subtitle_->setObjectName(QStringLiteral("sync.subtitle"));
  subtitle_->setWordWrap(true);
  titles->addWidget(subtitle_);
  row->addLayout(titles, 1);
  syncNow_ = new QToolButton;
  syncNow_->setObjectName(QStringLiteral("sync.now"));
  syncNow_->setText(QStringLiteral("\u21BB"));
  syncNow_->setAutoRaise(true);
  bindToolTip(syncNow_, t::syncNow);
  // A QCoro task starts at once, so sync() has run to its first suspension, with busy_ already
  // set, before startAction receives it.
  connect(syncNow_, &QToolButton::clicked, this,
          [this] { startAction(this, syncLog(), "the sync started by Sync now", sync()); });
  row->addWidget(syncNow_);
  spinner_ = new BusySpinner(24);
  spinner_->setObjectName(QStringLiteral("sync.busy"));
  spinner_->hide();
  row->addWidget(spinner_);
  layout->addWidget(status);

  issuesRow_ = new TappableFrame;
  issuesRow_->setObjectName(QStringLiteral("sync.issues"));
  auto* issues = new QHBoxLayout(issuesRow_);
  issues->setContentsMargins(0, 4, 0, 4);
  auto* warning = new QLabel;
  warning->setObjectName(QStringLiteral("sync.warning"));
  warning->setFixedSize(20, 20);
  bindLineIcon(
      warning, LineGlyph::warning, [](const QuenvarTheme& theme) { return theme.colors.warning; },
      20);
  issues->addWidget(warning);
  issuesText_ = styledLabel(QString(), "bodyMedium");
  issuesText_->setObjectName(QStringLiteral("sync.issuesText"));
  issues->addWidget(issuesText_, 1);
  auto* chevron = new QLabel;
  chevron->setObjectName(QStringLiteral("sync.chevron"));
  chevron->setFixedSize(20, 20);
  bindLineIcon(
      chevron, LineGlyph::chevronForward,
      [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 20);
  issues->addWidget(chevron);
  // issuesRow_ is declared as a plain QWidget, which has no tapped signal; the cast holds because
  // the row was created as a TappableFrame above.
  connect(static_cast<TappableFrame*>(issuesRow_), &TappableFrame::tapped, this,
          [this] { router_.push(QStringLiteral("/settings/sync-issues")); });
  issuesRow_->hide();
  layout->addWidget(issuesRow_);

  // The watch callbacks hold the card through a QPointer, which turns null when the card is
  // destroyed, so a count that arrives later is dropped.
  QPointer<SyncCard> self(this);
  pendingWatch_ = source_->watchPending(businessId_, [self](std::int64_t count) {
    if (!self) return;
    self->pending_ = count;
    self->refresh();
  });
  issuesWatch_ = source_->watchIssues(businessId_, [self](std::int64_t count) {
    if (!self) return;
    self->issues_ = count;
    self->refresh();
  });
  lastSyncWatch_ = source_->watchLastSync(businessId_, [self](std::optional<DateTime> at) {
    if (!self) return;
    self->lastSync_ = std::move(at);
    self->refresh();
  });
  connectivity_ = container.listen(
      connectivityProvider,
      [this](const AsyncValue<bool>& value) {
        // With no value to read, the card counts as online; only a value of false shows it
        // offline.
        online_ = value.hasValue() ? *value.value() : true;
        refresh();
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
  refresh();
}

// Defined here because the header only forward-declares QueryWatch, and a unique_ptr needs the
// complete type to delete it.
SyncCard::~SyncCard() = default;

QString SyncCard::subtitle() const { return subtitle_->text(); }

// Safe to repeat: it derives everything from the fields and changes none of them. Texts are looked
// up anew each time, so a call after a language change is enough to translate them.
void SyncCard::refresh() {
  // Zero and one have texts of their own without a number: 0 gives noChangesWaiting, 1 gives
  // oneChangeWaiting, and 5 gives changesWaiting with 5 as its count.
  const QString pending = pending_ == 0   ? textFor(this, t::noChangesWaiting)
                          : pending_ == 1 ? textFor(this, t::oneChangeWaiting)
                                          : textFor(this, t::changesWaiting,
                                                    {{"count", displayCountUtf8(this, pending_)}});
  QString last = textFor(this, t::notSynchronized);
  // The time is formatted against the clock only here, so the text stays as it is until the next
  // refresh.
  if (lastSync_) {
    const QString when =
        formatDateTime(this, lastSync_->timePoint(), *container_.read(clockProvider));
    last = textFor(this, t::lastSynchronized, {{"time", when.toStdString()}});
  }
  subtitle_->setText(textFor(this, online_ ? t::online : t::offline) + partSeparator(this) +
                     pending + partSeparator(this) + last);
  const QuenvarTheme theme = themeOf(this);
  icon_->setPixmap(online_ ? lineIcon(LineGlyph::upload, theme.scheme.secondary, 24).pixmap(24)
                           : lineIcon(LineGlyph::cloudOff, theme.colors.warning, 24).pixmap(24));
  icon_->setProperty("online", online_);
  issuesRow_->setVisible(issues_ > 0);
  // At 0 issues this still sets the counted text, but the row that holds it is hidden.
  issuesText_->setText(
      issues_ == 1 ? textFor(this, t::oneIssue)
                   : textFor(this, t::issues, {{"count", displayCountUtf8(this, issues_)}}));
  syncNow_->setVisible(!busy_);
  spinner_->setVisible(busy_);
}

// The locals live in the coroutine's frame, so they outlast the card if it is destroyed while the
// run is suspended: source keeps the object that runs the sync alive, and the two QPointers tell
// afterwards what still exists.
QCoro::Task<void> SyncCard::sync() {
  // Nothing suspends between this check and setting busy_, so a second call returns here and
  // cannot clear the first run's state.
  if (busy_) co_return;
  QPointer<SyncCard> self(this);
  QPointer<QWidget> window(this->window());
  std::shared_ptr<SyncCardSource> source = source_;
  busy_ = true;
  refresh();
  SyncRunOutcome outcome;
  try {
    outcome = co_await source->runSync(businessId_);
  } catch (...) {
    // Without this reset a failed run would leave the spinner showing and block each later run.
    // The error then goes on to whoever awaits the task.
    if (self) {
      self->busy_ = false;
      self->refresh();
    }
    throw;
  }
  if (window) {
    // Offline is tested first: an outcome that is offline and also carries an error code shows
    // syncOffline, not syncFailed.
    const Text& message = outcome.offline     ? t::syncOffline
                          : !outcome.errorCode ? t::synchronized
                                               : t::syncFailed;
    // Text and message use the window, not the card, so the result is still shown when the user
    // has left the page during the run.
    showMessage(window, textFor(window, message));
  }
  if (self) {
    self->busy_ = false;
    self->refresh();
  }
}

void SyncCard::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  // The title and the tooltip are bound to their texts, but those that refresh() composes are
  // plain strings and must be rebuilt here.
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange ||
      event->type() == QEvent::LayoutDirectionChange) {
    // Qt can deliver such an event while the constructor is still running; subtitle_ is null until
    // its label is made.
    if (subtitle_ != nullptr) refresh();
  }
}

}  // namespace quenvar
