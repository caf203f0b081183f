// The pictures a user sends a customer or supplier: the receipt of one transaction, the statement
// of one party, and both statements of a person who is a customer and a supplier at once. Each is
// a plain widget laid out for the share preview (share_preview.h): dark text on its white paper in
// the light theme of the language given, right to left in Dari and Pashto with every amount,
// number and code left to right. They hold only what they show and read no provider.
//
// ReceiptContent    business name, "Receipt", the amount, the transaction's label, "Reversed" for a
//                   reversed one, the lines Number, Date, Customer (else Supplier), Category,
//                   Cash or bank account, Description (each only when present) and, for a sale
//                   with a breakdown, its customer rows; then the thank-you line.
// StatementContent  business name, "Statement · <party>", today's date, the opening balance, one
//                   row per line (type, struck through when reversed, over date · number; the
//                   movement: the debit, else minus the credit; the balance after it), and the
//                   closing balance with its word.
// BothSidesContent  the customer record's statement, a heavy divider, the supplier record's, and,
//                   when both use one currency, the net sentence.
//
// The receipt is a column of labels. The statement and both sides are painted papers
// (painted_paper.h), whatever their length: statementPaper and bothSidesPaper lay them out from
// the records and may run on a worker (the screens lay a long statement out off the UI thread);
// their fonts, the light theme's of the language, come from PaperFonts::of on the UI thread.
// StatementContent and BothSidesContent are their preview widgets.
//
// shareReceipt opens the preview of a receipt, named after the transaction's number (its id when
// it has none) by pictureFileName (ledger/share_rules.h), titled "Receipt".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "core/date_display.h"
#include "ledger/ledger_records.h"
#include "ledger/sale_breakdown.h"
#include "platform/channels.h"
#include "ledger/screens/sharing/painted_paper.h"
#include "ui/app_export.h"

#include <QFont>

#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

namespace quenvar {

class QUENVAR_APP_EXPORT ReceiptContent final : public QWidget {
  Q_OBJECT
 public:
  ReceiptContent(const DisplayOptions& options, const BusinessSummary& business,
                 const TransactionSummary& transaction, std::optional<SaleBreakdown> breakdown,
                 QWidget* parent = nullptr);
};

// The fonts of a painted paper in one language (the light theme's text styles).
struct QUENVAR_APP_EXPORT PaperFonts {
  QFont titleLarge;
  QFont titleMedium;
  QFont bodyMedium;
  QFont bodySmall;
  static PaperFonts of(AppLanguage language);
};

QUENVAR_APP_EXPORT std::shared_ptr<const PaintedPaper> statementPaper(
    const DisplayOptions& options, const PaperFonts& fonts, const BusinessSummary& business,
    const Party& party, const LedgerData& statement, std::chrono::year_month_day today);

QUENVAR_APP_EXPORT std::shared_ptr<const PaintedPaper> bothSidesPaper(
    const DisplayOptions& options, const PaperFonts& fonts, const BusinessSummary& business,
    const Party& customer, const Party& supplier, const LedgerData& customerStatement,
    const LedgerData& supplierStatement, std::chrono::year_month_day today);

// The same laid out on a worker thread (a statement of thousands of lines takes a while).
QUENVAR_APP_EXPORT QCoro::Task<std::shared_ptr<const PaintedPaper>> layOutStatementPaper(
    DisplayOptions options, PaperFonts fonts, BusinessSummary business, Party party,
    LedgerData statement, std::chrono::year_month_day today);
QUENVAR_APP_EXPORT QCoro::Task<std::shared_ptr<const PaintedPaper>> layOutBothSidesPaper(
    DisplayOptions options, PaperFonts fonts, BusinessSummary business, Party customer,
    Party supplier, LedgerData customerStatement, LedgerData supplierStatement,
    std::chrono::year_month_day today);

class QUENVAR_APP_EXPORT StatementContent final : public PaperView {
  Q_OBJECT
 public:
  // A statement laid out already (statementPaper).
  explicit StatementContent(std::shared_ptr<const PaintedPaper> paper, QWidget* parent = nullptr);
  // Lays the statement out here, on the calling thread.
  StatementContent(const DisplayOptions& options, const BusinessSummary& business,
                   const Party& party, const LedgerData& statement,
                   std::chrono::year_month_day today, QWidget* parent = nullptr);
};

class QUENVAR_APP_EXPORT BothSidesContent final : public PaperView {
  Q_OBJECT
 public:
  explicit BothSidesContent(std::shared_ptr<const PaintedPaper> paper, QWidget* parent = nullptr);
  BothSidesContent(const DisplayOptions& options, const BusinessSummary& business,
                   const Party& customer, const Party& supplier, const LedgerData& customerStatement,
                   const LedgerData& supplierStatement, std::chrono::year_month_day today,
                   QWidget* parent = nullptr);
};

QUENVAR_APP_EXPORT QCoro::Task<void> shareReceipt(QWidget* context,
                                                  std::shared_ptr<const ChannelRegistry> channels,
                                                  BusinessSummary business,
                                                  TransactionSummary transaction,
                                                  std::optional<SaleBreakdown> breakdown);

}  // namespace quenvar
