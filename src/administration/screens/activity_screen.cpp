/*
 * Shows a business's activity history as cards that open on a click, loaded one page at a time.
 * The constructor builds every widget once and waits for a selected business, whose arrival starts
 * the first loadMore. loadMore is the only place that fetches: it updates entries_, lastPage_,
 * hasMore_, loadError_ and loading_, then calls refresh, which derives from them what is visible.
 * Any new code that changes these fields must call refresh as well.
 */
#include "administration/screens/activity_screen.h"

#include "accounts/account_providers.h"
#include "businesses/screens/selected_business_view.h"
#include "core/log_categories.h"
#include "localization/texts/administration_texts.h"
#include "platform/clock.h"
#include "ui/forms/started_action.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/dialog_frame.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/quenvar_theme.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quenvar {

namespace {

namespace t = texts::administration;

constexpr int kMaxBlockLines = 12;

// An action other than create or delete gets the edit glyph, so an unknown one looks like an
// update; its label from actionLabel still tells it apart.
LineGlyph actionGlyph(const std::string& action) {
  if (action == "create") return LineGlyph::addCircle;
  if (action == "delete") return LineGlyph::removeCircle;
  return LineGlyph::edit;
}

// A titled box holding JSON text exactly as received: monospace, left to right, selectable.
QWidget* jsonBlock(const QString& title, const std::string& json, const QString& key,
                   QWidget* context) {
  auto* block = new QWidget;
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(4);
  auto* heading = new QLabel(title, block);
  heading->setTextFormat(Qt::PlainText);
  heading->setProperty("textStyle", QStringLiteral("labelMedium"));
  column->addWidget(heading);
  auto* text = new QPlainTextEdit(block);
  text->setObjectName(key);
  text->setReadOnly(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setLayoutDirection(Qt::LeftToRight);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  text->setFont(mono);
  text->setPlainText(QString::fromStdString(json));
  // The widget's layout direction does not settle the direction of the paragraphs, which Qt
  // otherwise picks from the text itself. Without this, JSON containing right-to-left letters
  // could be laid out from the right.
  QTextOption option = text->document()->defaultTextOption();
  option.setTextDirection(Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft);
  text->document()->setDefaultTextOption(option);
  // The theme is looked up through context because block has no parent yet.
  const QuenvarTheme theme = themeOf(context);
  text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: none; "
                                     "border-radius: 8px; padding: 6px; }")
                          .arg(cssColor(theme.scheme.surfaceContainer)));
  // Lines are not wrapped, so the block count equals the number of visible lines. With a line
  // spacing of 15, 3 lines give 15 * 3 + 24 = 69 pixels, and 40 lines are capped at 12, giving
  // 204, with the rest reached by scrolling.
  const int lines = std::min<int>(kMaxBlockLines, text->document()->blockCount());
  text->setFixedHeight(QFontMetrics(mono).lineSpacing() * lines + 24);
  column->addWidget(text);
  return block;
}

}  // namespace

// An action without a translation is shown as the server sent it, so new kinds of entries stay
// readable.
QString actionLabel(const QWidget* context, const std::string& action) {
  if (action == "create") return textFor(context, t::created);
  if (action == "update") return textFor(context, t::updated);
  if (action == "delete") return textFor(context, t::deleted);
  return QString::fromStdString(action);
}

ActivityScreen::ActivityScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("ActivityScreen"));
  auto* body = new QWidget;
  stack_ = new QStackedLayout(body);
  list_ = new CardList(body);
  stack_->addWidget(list_);

  empty_ = new QLabel(textFor(this, t::noActivity));
  empty_->setObjectName(QStringLiteral("activity.empty"));
  empty_->setTextFormat(Qt::PlainText);
  empty_->setProperty("tone", QStringLiteral("muted"));
  list_->addCentred(empty_, 32);
  spinner_ = new BusySpinner(32);
  spinner_->setObjectName(QStringLiteral("activity.loading"));
  list_->addCentred(spinner_, 16);
  loadMoreButton_ = new QPushButton(textFor(this, t::loadMore));
  loadMoreButton_->setObjectName(QStringLiteral("activity.loadMore"));
  loadMoreButton_->setProperty("variant", QStringLiteral("text"));
  connect(loadMoreButton_, &QPushButton::clicked, this,
          [this] { startAction(this, settingsLog(), "loadMore in activity screen", loadMore()); });
  list_->addCentred(loadMoreButton_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PageFrame(
      t::activityTitle, body,
      PageFrame::Options{.floatingActionButton = nullptr, .actions = {}, .router = &router}));
  // While this is set, refresh shows the spinner instead of the empty text, and loadMore returns
  // at once.
  loading_ = true;  // until the business is known
  refresh();
  waiting_ = whenBusinessSelected(container, [this](const BusinessSummary& business) {
    business_ = business;
    // Must be cleared before loadMore, which would otherwise take the screen for busy and never
    // fetch the first page.
    loading_ = false;
    startDetached(settingsLog(), "loadMore in activity screen", loadMore());
  });
}

QWidget* ActivityScreen::entryCard(const AuditEntry& entry) {
  auto* tile = new ListTile;
  tile->setObjectName(QStringLiteral("activity.entry"));
  tile->setLeading(lineIconLabel(actionGlyph(entry.action), this));
  tile->title()->setText(actionLabel(this, entry.action) + partSeparator(this) +
                         QString::fromStdString(entry.entityType));
  // An empty full name counts as missing: with "" and the user name "clerk1" the card shows
  // "clerk1", and with neither name a dash.
  const std::string who = entry.userFullName && !entry.userFullName->empty()
                              ? *entry.userFullName
                              : entry.userName.value_or("—");
  const std::shared_ptr<const Clock> clock = container_.read(clockProvider);
  tile->setSubtitle(QString::fromStdString(who) + partSeparator(this) +
                    formatDateTime(this, entry.timestamp.timePoint(), *clock));

  auto* details = new QWidget;
  auto* column = new QVBoxLayout(details);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(4);
  if (entry.oldValues) {
    column->addWidget(jsonBlock(textFor(this, t::previousValues), *entry.oldValues,
                                QStringLiteral("activity.oldValues"), this));
  }
  if (entry.newValues) {
    column->addWidget(jsonBlock(textFor(this, t::newValues), *entry.newValues,
                                QStringLiteral("activity.newValues"), this));
  }
  if (entry.ipAddress) {
    auto* ip = new QLabel(QStringLiteral("IP: ") + QString::fromStdString(*entry.ipAddress));
    ip->setObjectName(QStringLiteral("activity.ip"));
    ip->setTextFormat(Qt::PlainText);
    ip->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ip->setLayoutDirection(Qt::LeftToRight);
    ip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(ip);
  }
  // Hidden at first, so each card starts closed. The connection below has details as its context
  // and ends when details is destroyed.
  details->hide();
  tile->addBelow(details);
  tile->setClickable(true);
  connect(tile, &ListTile::activated, details,
          [details] { details->setVisible(!details->isVisible()); });
  return tile;
}

void ActivityScreen::refresh() {
  // The error view replaces the list only when there is nothing to lose. If a later page fails,
  // the loaded cards stay and the load-more button returns as the way to retry.
  const bool showError = loadError_ && entries_.empty();
  if (showError && !errorView_) {
    errorView_ = new ErrorRetry(loadError_, [this] {
      startAction(this, settingsLog(), "loadMore in activity screen", loadMore());
    });
    stack_->addWidget(errorView_);
  }
  if (showError) {
    stack_->setCurrentWidget(errorView_);
  } else {
    if (errorView_) {
      stack_->removeWidget(errorView_);
      errorView_->deleteLater();
    }
    stack_->setCurrentWidget(list_);
  }
  // The parent is switched, not the widget, so each of the three needs a parent of its own; with a
  // shared one the last call would decide for all.
  empty_->parentWidget()->setVisible(entries_.empty() && !loading_);
  spinner_->parentWidget()->setVisible(loading_);
  loadMoreButton_->parentWidget()->setVisible(hasMore_ && !loading_ && !entries_.empty());
}

QCoro::Task<void> ActivityScreen::loadMore() {
  // Allows one request at a time, so a second click cannot fetch the same page twice.
  if (loading_ || !hasMore_ || !business_) co_return;
  loading_ = true;
  loadError_ = nullptr;
  refresh();
  // The screen may be destroyed during the wait. After the co_await no member may be touched until
  // self has been checked.
  QPointer<ActivityScreen> self(this);
  std::shared_ptr<AdminRepository> admin = container_.read(adminRepositoryProvider);
  std::optional<Paged<AuditEntry>> page;
  std::exception_ptr failure;
  try {
    auto asking = admin->auditLogs(business_->id, lastPage_ + 1);
    page = co_await std::move(asking);
  } catch (const std::exception&) {
    // Kept for later, because the screen must be known to exist before the error can be stored in
    // it.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (page) {
    // Cards sit at the front of the list, before the empty text, spinner and button, in the order
    // of entries_. With 50 entries loaded, the first new card goes to index 50.
    const int firstNew = static_cast<int>(entries_.size());
    for (std::size_t i = 0; i < page->items.size(); ++i) {
      list_->insert(firstNew + static_cast<int>(i), entryCard(page->items[i]));
      entries_.push_back(page->items[i]);
    }
    // Moves on only after a successful answer, so a retry after a failure asks for the same page
    // again.
    lastPage_ = page->page;
    hasMore_ = page->hasNextPage();
  }
  // Null after a success.
  loadError_ = failure;
  loading_ = false;
  refresh();
}

}  // namespace quenvar
