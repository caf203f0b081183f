/*
 * Searches one business's customers, suppliers and transactions as the user types. Each change of
 * the text restarts a timer; when it runs out, the text is searched in a coroutine whose answer
 * replaces what is shown. Parties and messages are widgets in the list's header, while
 * transactions are rows of the model below it. generation_ ties an answer to the search that asked
 * for it, so that late answers to an older text or another business are dropped.
 */
#include "ledger/screens/transactions/search_screen.h"

#include "books/ledger_providers.h"
#include "businesses/screens/selected_business_view.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "ledger/screens/book_rows.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/party_row.h"
#include "ledger/screens/transactions/transaction_rows.h"
#include "localization/texts/ledger_books_texts.h"
#include "localization/texts/ledger_texts.h"
#include "platform/detached_task.h"
#include "ui/lists/card_list.h"
#include "ui/lists/held_pages.h"
#include "ui/lists/list_rows.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/lists/row_delegate.h"
#include "ui/navigation/dialog_frame.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace quenvar {

namespace {
namespace searchTexts = texts::search;
constexpr int kDebounceMs = 300;
}  // namespace

SearchScreen::SearchScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("searchScreen"));
  debounce_ = new QTimer(this);
  debounce_->setObjectName(QStringLiteral("search.debounce"));
  // Restarting a single-shot timer discards the earlier wait: keys pressed at 0, 100 and 200 ms
  // lead to one search, at 500 ms.
  debounce_->setSingleShot(true);
  debounce_->setInterval(kDebounceMs);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SelectedBusinessView(
      container_, [this](const BusinessSummary& business) { return buildPage(business); }));
}

// The timer is a child and outlives this destructor's body, so a waiting search is cancelled while
// the screen's own members still exist.
SearchScreen::~SearchScreen() { debounce_->stop(); }

QWidget* SearchScreen::buildPage(const BusinessSummary& business) {
  // Makes the answers still on their way for the previous page stale before the new widgets
  // replace the old ones.
  ++generation_;
  hasResult_ = false;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The field stays over the list, in line with its rows.
  auto* fieldRow = new QVBoxLayout;
  fieldRow->setContentsMargins(PagedListView::kSidePadding, 16, PagedListView::kSidePadding, 0);
  field_ = new QLineEdit;
  field_->setObjectName(QStringLiteral("search.query"));
  field_->setClearButtonEnabled(true);
  field_->setPlaceholderText(textFor(this, searchTexts::hint));
  field_->addAction(lineIcon(LineGlyph::search, themeOf(this).scheme.onSurfaceVariant),
                    QLineEdit::LeadingPosition);
  fieldRow->addWidget(field_);
  column->addLayout(fieldRow);
  // Everything but the transactions found is the list's header and scrolls with its rows.
  auto* results = new QWidget;
  results_ = new QVBoxLayout(results);
  results_->setContentsMargins(0, 0, 0, 8);
  results_->setSpacing(8);
  list_ = new PagedListView(new RowDelegate({}));
  list_->setObjectName(QStringLiteral("search.list"));
  // The model goes with the list when another business makes the page again.
  rows_ = new PagedListModel(kSearchPageSize, list_);
  // Rows are made from their records by this function, which is why refreshRows() can draw them in
  // another language or digit style without searching again.
  rows_->setPresenter([this](const QVariant& record) {
    return transactionRow(this, record.value<TransactionSummary>());
  });
  list_->setModel(rows_);
  list_->setHeader(results);
  list_->setBottomRoom(16);
  connect(list_, &PagedListView::rowActivated, this, [this](const QModelIndex& index) {
    const QVariant record = index.data(PagedListModel::RecordRole);
    if (record.isValid()) router_.go(transactionRoute(record.value<TransactionSummary>().id));
  });
  column->addWidget(list_, 1);
  showIdle();

  // The timer outlives the page while its handler holds one page's field and business. Without
  // this disconnect, each rebuilt page would add another handler to the same timeout.
  disconnect(debounce_, nullptr, this, nullptr);
  connect(field_, &QLineEdit::textChanged, debounce_, qOverload<>(&QTimer::start));
  QPointer<QLineEdit> field(field_);
  connect(debounce_, &QTimer::timeout, this, [this, field, business] {
    if (!field) return;
    const std::string text = field->text().trimmed().toStdString();
    // The number advances for an empty text too. If "ab" is searched as generation 5 and the field
    // is then cleared, generation becomes 6 and the answer to "ab" no longer replaces the idle
    // text.
    const int generation = ++generation_;
    if (text.empty()) {
      hasResult_ = false;
      showIdle();
      return;
    }
    // Once an answer or an error is on screen it stays until the next one arrives, so the list
    // does not flicker to a spinner between searches.
    if (!hasResult_) showProgress();
    startDetached(ledgerLog(), "run in search screen", run(business, text, generation));
  });
  // The field is not yet part of the window while the page is being built, so the focus is
  // requested on the next turn of the event loop.
  QTimer::singleShot(0, field_, [field] {
    if (field) field->setFocus();
  });
  return new PageFrame(searchTexts::title, body,
                       {.floatingActionButton = nullptr, .actions = {}, .router = &router_});
}

// The business and text are taken by value because the coroutine outlives the timer handler that
// starts it. After the wait, self is tested before generation_, which is a member of the possibly
// destroyed screen.
QCoro::Task<void> SearchScreen::run(BusinessSummary business, std::string text, int generation) {
  QPointer<SearchScreen> self(this);
  std::shared_ptr<LedgerApi> ledger = container_.read(ledgerRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto searching = searchLedger(ledger, business, text);
    const LedgerSearchResult result = co_await std::move(searching);
    if (self && generation == generation_) showResult(result);
    co_return;
  } catch (const std::exception&) {
    // The exception is kept and shown after the handler, under the same test as a result, so an
    // outdated search cannot replace newer content with its error.
    failure = std::current_exception();
  }
  if (self && generation == generation_) showFailure(failure);
}

void SearchScreen::clearResults() {
  if (results_ != nullptr) clearRows(results_);
  if (rows_ != nullptr) rows_->clear();
}

void SearchScreen::refreshRows() {
  // Show and change events can arrive before a page has been built, when there is no list to draw.
  if (list_ == nullptr) return;
  list_->presentAgain();
}

void SearchScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Another digit preference or calendar draws the rows' amounts and dates again.
  if (!subscribed_ && DisplayPrefs::of(this) != nullptr) {
    subscribed_ = true;
    DisplayPrefs::subscribe(this, [this] { refreshRows(); });
  }
}

void SearchScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange ||
      event->type() == QEvent::LayoutDirectionChange) {
    refreshRows();
  }
}

// Like the other show functions, it clears both the header widgets and the model first, so old
// transactions never remain under a new message.
void SearchScreen::showIdle() {
  clearResults();
  auto* idle = new QLabel(textFor(this, searchTexts::whatToSearch));
  idle->setObjectName(QStringLiteral("search.idle"));
  idle->setWordWrap(true);
  idle->setAlignment(Qt::AlignCenter);
  setStyleRole(idle, "tone", QStringLiteral("muted"));
  results_->addWidget(idle);
}

void SearchScreen::showProgress() {
  clearResults();
  auto* spinner = new BusySpinner(32);
  spinner->setObjectName(QStringLiteral("search.progress"));
  results_->addWidget(spinner, 0, Qt::AlignHCenter);
}

void SearchScreen::showFailure(std::exception_ptr error) {
  // An error counts as something shown, so the next search leaves it in place instead of the
  // spinner until its own answer comes.
  hasResult_ = true;
  clearResults();
  QString message;
  // Rethrowing is how the exception inside an exception_ptr is reached. run() stores only
  // std::exception types, so this one handler is enough.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = qs(describeError(l10nOf(this), e));
  }
  auto* label = new QLabel(message);
  label->setObjectName(QStringLiteral("search.error"));
  label->setWordWrap(true);
  results_->addWidget(label);
}

void SearchScreen::showResult(const LedgerSearchResult& result) {
  hasResult_ = true;
  clearResults();
  if (result.empty()) {
    auto* nothing = new QLabel(textFor(this, searchTexts::nothingFound));
    nothing->setAlignment(Qt::AlignCenter);
    setStyleRole(nothing, "tone", QStringLiteral("muted"));
    results_->addWidget(nothing);
    return;
  }
  // Adds one group of parties under its heading, or nothing at all for an empty group, so no
  // heading stands alone.
  const auto addParties = [&](const std::vector<Party>& parties, const Text& heading,
                              const QString& route) {
    if (parties.empty()) return;
    results_->addWidget(sectionHeading(this, heading));
    for (const Party& party : parties) {
      auto* money = new MoneyText(party.balance, party.currencyCode,
                                  {.color = balanceColor(this, party.balance)});
      auto* row = new PartyRow(party, QStringLiteral("search.party.") + qs(party.name), money);
      // The tap handler keeps its own copy of the route, because party belongs to a result that is
      // gone by the time the row is tapped. A customer whose route segment is 42 leads to
      // "/customers/42".
      const QString target = route + QStringLiteral("/") + routeSegment(party.id);
      connect(row, &PartyRow::tapped, this, [this, target] { router_.go(target); });
      results_->addWidget(row);
    }
  };
  addParties(result.customers, texts::parties::customers, QStringLiteral("/customers"));
  addParties(result.suppliers, texts::parties::suppliers, QStringLiteral("/suppliers"));
  if (!result.transactions.empty()) {
    // The heading is the last widget of the header and the transactions go into the model, so the
    // rows follow directly beneath it.
    results_->addWidget(sectionHeading(this, searchTexts::transactions));
    restartHeld(*rows_, result.transactions);
  }
  // A new answer is read from its start.
  list_->scrollToTop();
}

}  // namespace quenvar
