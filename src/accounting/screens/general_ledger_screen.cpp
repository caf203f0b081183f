#include "accounting/screens/general_ledger_screen.h"

#include "accounting/accounting_providers.h"
#include "accounting/screens/accounting_widgets.h"
#include "accounts/account_providers.h"
#include "ledger/ledger_display.h"
#include "localization/texts/accounting_texts.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/text/paragraph.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace quenvar {

// A line of the ledger with its place in the list (0: the newest), which names its row.
struct GeneralLedgerRow {
  int position = 0;
  StatementLine line;
};

}  // namespace quenvar

Q_DECLARE_METATYPE(quenvar::GeneralLedgerRow)

namespace quenvar {

namespace t = texts::accounting;

namespace {

// The lines are rows of ledger paging only in memory: the server gives the ledger whole.
constexpr int kLedgerPageSize = 50;

// Right to left, an amount with its label reads as one right-to-left run (the label first, the
// isolated amount after it), also where the row lays its figures out left to right.
QString inReadingDirection(const QWidget* context, const QString& text) {
  if (context->layoutDirection() != Qt::RightToLeft) return text;
  return QChar(0x2067) + text + QChar(0x2069);  // RIGHT-TO-LEFT ISOLATE ... POP
}

// A page of the ledger held whole, newest line first.
QCoro::Task<PagedListModel::Page> cutLedger(std::shared_ptr<const LedgerData> ledger, int first,
                                            int count) {
  PagedListModel::Page rows;
  const auto size = static_cast<int>(ledger->lines.size());  // oldest first
  rows.totalCount = size;
  for (int i = std::max(first, 0); i < std::min(size, first + count); ++i) {
    rows.rows.push_back(QVariant::fromValue(
        GeneralLedgerRow{i, ledger->lines[static_cast<std::size_t>(size - 1 - i)]}));
  }
  co_return rows;
}

}  // namespace

GeneralLedgerScreen::GeneralLedgerScreen(StateContainer& container, Router* router,
                                         std::string accountId, QWidget* parent)
    : QWidget(parent), container_(container), router_(router), accountId_(std::move(accountId)) {
  const std::optional<BusinessSummary> business = container.read(selectedBusinessProvider);
  if (!business) {
    page_ = fillWithPage(this, t::generalLedgerTitle, waitingBody(), router);
    return;
  }
  businessId_ = business->id;
  baseCurrencyCode_ = business->baseCurrencyCode;
  // The waiting, error and empty states stand above the painted rows, in the list's header.
  auto* header = new QWidget;
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  view_ =
      new AsyncView<LedgerData>([this](const LedgerData& ledger) { return buildList(ledger); },
                                [this] { container_.invalidate(generalLedgerProvider); }, header);
  column->addWidget(view_);
  lines_ = new PagedListModel(kLedgerPageSize, this);
  lines_->setPresenter([this](const QVariant& record) {
    const auto row = record.value<GeneralLedgerRow>();
    return ledgerRow(row.position, row.line);
  });
  list_ = new PagedListView(new RowDelegate({.mark = 0}));
  list_->setObjectName(QStringLiteral("gl.lines"));
  list_->setModel(lines_);
  list_->setHeader(header);
  list_->setBottomRoom(16);
  connect(list_, &PagedListView::rowActivated, this, [this](const QModelIndex& index) {
    const QVariant row = index.data(PagedListModel::RecordRole);
    if (row.isValid() && router_) {
      router_->go(transactionRoute(row.value<GeneralLedgerRow>().line.transactionId));
    }
  });
  page_ = fillWithPage(this, t::generalLedgerTitle, list_, router);
  chart_ = container.listen(
      accountsProvider(businessId_),
      [this](const AsyncValue<std::vector<AccountInfo>>& chart) {
        if (!chart.hasValue()) return;
        for (const AccountInfo& account : *chart.value()) {
          if (account.id != accountId_) continue;
          page_->setTitle(codeTitle(this, account.code, account.name));
          return;
        }
        page_->setTitle(t::generalLedgerTitle);
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
  follow();
}

void GeneralLedgerScreen::follow() {
  if (view_ != nullptr) {
    view_->follow(container_, generalLedgerProvider(GeneralLedgerKey{businessId_, accountId_}));
  }
}

void GeneralLedgerScreen::retranslate() {
  if (list_ != nullptr) list_->rowDelegate()->clearLayouts();
  follow();
}

void GeneralLedgerScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Another calendar or digit preference draws the rows' dates and amounts again.
  if (!subscribed_ && DisplayPrefs::of(this) != nullptr) {
    subscribed_ = true;
    DisplayPrefs::subscribe(this, [this] { retranslate(); });
  }
}

void GeneralLedgerScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (changesTexts(event)) retranslate();
}

QWidget* GeneralLedgerScreen::buildList(const LedgerData& ledger) {
  // With lines, the rows show them: the view keeps no height of its own then (its waiting and
  // error pages keep theirs).
  view_->collapseContent(!ledger.lines.empty());
  if (ledger.lines.empty()) {
    lines_->clear();
    QLabel* empty = styledLabel(textFor(this, t::noTransactions), "bodyLarge", "muted");
    empty->setObjectName(QStringLiteral("gl.empty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(0, 48, 0, 48);
    return empty;
  }
  // A new ledger (or the same one in another language) reads the list again, keeping its place;
  // its first page is cut at once.
  auto held = std::make_shared<const LedgerData>(ledger);
  PagedListModel::Reader reader = [held](int first, int count) {
    return cutLedger(held, first, count);
  };
  PagedListModel::Page first;
  first.totalCount = static_cast<std::int64_t>(held->lines.size());
  const int size = static_cast<int>(held->lines.size());
  for (int i = 0; i < std::min(size, kLedgerPageSize); ++i) {
    first.rows.push_back(QVariant::fromValue(
        GeneralLedgerRow{i, held->lines[static_cast<std::size_t>(size - 1 - i)]}));
  }
  lines_->reload(std::move(reader), std::move(first));
  auto* none = new QWidget;
  none->setFixedHeight(0);
  return none;
}

PaintedRow GeneralLedgerScreen::ledgerRow(int position, const StatementLine& line) const {
  const AppLocalizations& l10n = l10nOf(this);
  PaintedRow row;
  row.key = QStringLiteral("gl.line.") + QString::number(position);
  row.title =
      qs(titleOrLabel(l10n, line.type, line.description, transactionTypeLabel(l10n, line.type)));
  row.subtitle = formatDate(this, line.date) + partSeparator(this) +
                 (line.number ? isolateLtr(qs(*line.number)) : QString());
  const bool debit = line.debit.sign() > 0;
  row.amount = inReadingDirection(
      this, textFor(this, debit ? t::debit : t::credit) + QLatin1Char(' ') +
                isolateLtr(formatMoney(this, debit ? line.debit : line.credit, baseCurrencyCode_)));
  row.amountColor = themeOf(this).scheme.onSurface;
  row.detail = isolateLtr(formatMoney(this, line.balance, baseCurrencyCode_, true));
  return row;
}

}  // namespace quenvar
