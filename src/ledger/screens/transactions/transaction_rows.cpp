/*
 * Turns transactions into painted rows and supplies them to a paged list. The reader from
 * transactionPages asks the ledger through readTransactions, which wraps each record in a
 * QVariant; transactionRow turns a record into texts and colours. Nothing is cached here:
 * language, digits and theme come from the context widget at each call, so rows must be made again
 * when those change.
 */
#include "ledger/screens/transactions/transaction_rows.h"

#include "ledger/ledger_api.h"
#include "ledger/ledger_display.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/ledger_texts.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/quenvar_theme.h"

#include <utility>

namespace quenvar {

namespace {

// The parameters are taken by value, so the coroutine keeps the ledger and the query alive while
// the request runs, even if the reader that started it is dropped.
QCoro::Task<PagedListModel::Page> readTransactions(std::shared_ptr<LedgerApi> ledger,
                                                   std::string businessId,
                                                   TransactionsQueryArgs args) {
  QCoro::Task<Paged<TransactionSummary>> asking =
      ledger->transactions(std::move(businessId), std::move(args));
  Paged<TransactionSummary> page = co_await std::move(asking);
  PagedListModel::Page rows;
  rows.totalCount = page.totalCount;
  rows.rows.reserve(page.items.size());
  for (TransactionSummary& item : page.items)
    rows.rows.push_back(QVariant::fromValue(std::move(item)));
  co_return rows;
}

}  // namespace

PaintedRow transactionRow(const QWidget* context, const TransactionSummary& t) {
  const AppLocalizations& l10n = l10nOf(context);
  PaintedRow row;
  row.key = QStringLiteral("trx.") + qs(t.id);
  const QColor color = transactionColor(context, t.type);
  row.glyph = transactionGlyph(t.type);
  row.accent = color;
  const std::string kind = transactionLabel(l10n, t);
  row.title = qs(titleOrLabel(l10n, t.type, t.description, kind));
  if (t.isReversed()) {
    row.chip = textFor(context, texts::ledger::reversed);
    row.chipColor = themeOf(context).scheme.error;
  }
  QString line = qs(kind) + partSeparator(context) + formatDate(context, t.date);
  if (t.number) line += partSeparator(context) + isolateLtr(qs(*t.number));
  // At most one name is shown: customer, then supplier, then category. A sale with both parties
  // names only the customer here.
  const OptionalText& party = t.customerName   ? t.customerName
                              : t.supplierName ? t.supplierName
                                               : t.categoryName;
  if (party) line += partSeparator(context) + qs(*party);
  row.subtitle = line;
  row.amount = isolateLtr(formatMoney(context, t.amount, t.currencyCode));
  row.amountColor = t.isReversed() ? themeOf(context).disabledText : color;
  return row;
}

QList<LineIconPicture> transactionMarkPictures(const QWidget* context) {
  // The direction is part of each picture, so pictures made for one direction do not serve the
  // other.
  const bool rtl = themeOf(context).layoutDirection() == Qt::RightToLeft;
  QList<LineIconPicture> pictures;
  for (const std::string_view type : transactionTypes()) {
    pictures.push_back({.glyph = transactionGlyph(type),
                        .color = transactionColor(context, type),
                        .size = RowDelegate::kMarkGlyph,
                        .rightToLeft = rtl});
  }
  return pictures;
}

PagedListModel::Reader transactionPages(std::shared_ptr<LedgerApi> ledger, std::string businessId,
                                        std::optional<std::string> type) {
  return [ledger = std::move(ledger), businessId = std::move(businessId), type = std::move(type)](
             int first, int count) {
    TransactionsQueryArgs args;
    args.type = type;
    args.pageSize = count;
    // `first` is a row index from 0 while pages count from 1: first 100 with count 50 gives page
    // 3. The division drops a remainder, so `first` must be a multiple of `count`; 120 would also
    // give page 3, which starts at row 100.
    args.page = first / count + 1;
    // The ledger and the business id are copied, not moved, because the same reader is called
    // again for further pages.
    return readTransactions(ledger, businessId, std::move(args));
  };
}

}  // namespace quenvar
