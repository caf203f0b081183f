/*
 * Turns a recorded invoice into rows of labels for the screen, and sends the same invoice to the
 * platform as a PDF. The card does all its work in its constructor: every line and total goes
 * through one row builder, and nothing is refreshed later, so a changed invoice needs a new card.
 * The buttons keep their own copies of the business and the transaction. Each press starts a
 * coroutine that prepares the printout, reads the paper setting, renders the PDF, writes it to a
 * file and passes the file's path to a platform channel.
 */
#include "invoicing/screens/invoice_lines_card.h"

#include "core/describe_error.h"
#include "core/log_categories.h"
#include "invoicing/invoice_printout.h"
#include "invoicing/screens/invoice_pdf.h"
#include "ledger/ledger_records.h"
#include "ledger/screens/sharing/share_preview.h"
#include "localization/texts/invoicing_texts.h"
#include "platform/detached_task.h"
#include "services/shared_providers.h"
#include "ui/forms/show_message.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/quenvar_theme.h"

#include <nlohmann/json.hpp>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar {

namespace txt = texts::invoicing;

namespace {

// Builds one row with no parent; the layout it is added to gives it one. The titles have stretch 1
// and the amount 0, so a long description wraps instead of squeezing the amount. An empty `key`
// leaves the row without an object name, while the labels inside always carry the same names and
// are told apart only through their row.
QWidget* amountRow(const QString& title, const QString& subtitle, const QString& amount,
                   bool strong, const QString& key = {}) {
  auto* row = new QWidget;
  if (!key.isEmpty()) row->setObjectName(key);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 6, 16, 6);
  auto* titles = new QVBoxLayout;
  auto* titleLabel = new QLabel(title);
  titleLabel->setObjectName(QStringLiteral("title"));
  titleLabel->setWordWrap(true);
  if (strong) setStyleRole(titleLabel, "weight", QStringLiteral("700"));
  titles->addWidget(titleLabel);
  if (!subtitle.isEmpty()) {
    auto* sub = new QLabel(subtitle);
    sub->setObjectName(QStringLiteral("subtitle"));
    sub->setWordWrap(true);
    setStyleRole(sub, "textStyle", QStringLiteral("bodySmall"));
    titles->addWidget(sub);
  }
  layout->addLayout(titles, 1);
  // The amount is isolated as left-to-right text so that its digits, sign and currency keep their
  // order inside a right-to-left screen.
  auto* value = new QLabel(isolateLtr(amount));
  value->setObjectName(QStringLiteral("amount"));
  setStyleRole(value, "weight", strong ? QStringLiteral("700") : QStringLiteral("600"));
  layout->addWidget(value, 0, Qt::AlignVCenter);
  return row;
}

}  // namespace

// Collects the parts in a fixed order and joins them at the end, so a part that is left out leaves
// no stray separator. Quantity and price are always there: quantity 3 with unit "kg" starts as "3
// kg × " and the price. Optional fields are tested for presence, amounts for being above zero.
QString invoiceLineSubtitle(const QWidget* context, const InvoiceLineInfo& line,
                            const std::string& currency) {
  const DisplayOptions display = DisplayPrefs::optionsOf(context);
  QString quantity = qs(displayDigits(display, line.quantity.toString()));
  if (line.unit) quantity += QLatin1Char(' ') + qs(*line.unit);
  QStringList parts{quantity + QStringLiteral(" \u00D7 ") + formatMoney(context, line.unitPrice, currency)};
  if (line.discount.sign() > 0) {
    parts << textFor(context, txt::discount) + QLatin1Char(' ') + formatMoney(context, line.discount, currency);
  }
  if (line.passenger) parts << textFor(context, txt::passenger) + ": " + qs(*line.passenger);
  if (line.ticketNumber) parts << textFor(context, txt::ticket) + ": " + qs(*line.ticketNumber);
  if (line.travelDate) {
    parts << textFor(context, txt::travelDate) + ": " + qs(formatDate(display, *line.travelDate));
  }
  if (line.cost.sign() > 0) {
    QString cost = textFor(context, txt::costToSupplier) + ": " + formatMoney(context, line.cost, currency);
    // The supplier's name is shown only inside the cost part, so a line with a supplier but a zero
    // cost does not mention the supplier.
    if (line.supplierName) cost += " (" + qs(*line.supplierName) + ")";
    parts << cost;
  }
  return parts.join(partSeparator(context));
}

// Language and number format are looked up through `parent`, not through the card itself.
InvoiceLinesCard::InvoiceLinesCard(InvoiceInfo invoice, std::string currency, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("invoice.lines"));
  setStyleRole(this, "role", QStringLiteral("card"));
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 8, 0, 8);
  rows->setSpacing(0);
  // Captures by reference, which holds because the lambda is used only within this constructor.
  auto money = [&](const Decimal& amount) { return formatMoney(parent, amount, currency); };
  for (std::size_t i = 0; i < invoice.lines.size(); ++i) {
    const auto& line = invoice.lines[i];
    rows->addWidget(amountRow(qs(line.description), invoiceLineSubtitle(parent, line, currency),
                              money(line.amount), false,
                              QStringLiteral("invoice.lines.") + QString::number(i)));
  }
  auto* divider = new QFrame;
  setStyleRole(divider, "role", QStringLiteral("divider"));
  divider->setFixedHeight(1);
  rows->addWidget(divider);
  rows->addWidget(amountRow(textFor(parent, txt::subtotal), {}, money(invoice.subtotal), false));
  // The discount is held as a positive amount, so the minus sign is added here for display only.
  if (invoice.discount.sign() > 0) {
    rows->addWidget(amountRow(textFor(parent, txt::invoiceDiscount), {},
                              QStringLiteral("\u2212 ") + money(invoice.discount), false));
  }
  if (invoice.taxAmount.sign() > 0) {
    const QString rate =
        qs(displayPercent(DisplayPrefs::optionsOf(parent), invoice.taxRate.toString()));
    rows->addWidget(amountRow(textFor(parent, txt::tax) + " (" + rate + ")", {},
                              money(invoice.taxAmount), false));
  }
  rows->addWidget(amountRow(textFor(parent, txt::total), {}, money(invoice.total), true,
                            QStringLiteral("invoice.lines.total")));
}

// The business and details are taken by value because a press can come long after the constructor
// returns. The container is kept as a reference and has to outlive the buttons.
InvoicePrintButtons::InvoicePrintButtons(StateContainer& container, BusinessSummary business,
                                         TransactionDetails details, QWidget* parent)
    : QWidget(parent), container_(container), business_(std::move(business)), details_(std::move(details)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* print = new QPushButton(textFor(parent, txt::print));
  print->setObjectName(QStringLiteral("invoice.print"));
  setStyleRole(print, "variant", QStringLiteral("tonal"));
  auto* share = new QPushButton(textFor(parent, txt::sharePdf));
  share->setObjectName(QStringLiteral("invoice.sharePdf"));
  setStyleRole(share, "variant", QStringLiteral("outlined"));
  row->addWidget(print);
  row->addWidget(share);
  row->addStretch(1);
  connect(print, &QPushButton::clicked, this, [this] {
    startDetached(invoicingLog(), "run in invoice lines card", run(Action::print));
  });
  connect(share, &QPushButton::clicked, this, [this] {
    startDetached(invoicingLog(), "run in invoice lines card", run(Action::share));
  });
}

// The screen can be closed while this coroutine is suspended, which destroys the object under it.
// Each co_await is therefore followed by a check of `self` before a member is touched again; a new
// co_await needs the same check.
QCoro::Task<void> InvoicePrintButtons::run(Action action) {
  using Json = nlohmann::ordered_json;
  QPointer<InvoicePrintButtons> self(this);
  StateContainer& container = container_;
  try {
    QCoro::Task<InvoicePrintout> building =
        invoicePrintout(container, DisplayPrefs::optionsOf(this), business_, details_);
    InvoicePrintout printout = co_await std::move(building);
    if (!self) co_return;
    QCoro::Task<InvoiceSettings> reading = container.read(invoiceSettingsProvider(business_.id).future());
    InvoiceSettings settings = co_await std::move(reading);
    if (!self) co_return;
    // Nothing suspends from here to the end of the try block, so the last check of `self` covers
    // the remaining uses of members.
    const QByteArray pdf = buildInvoicePdf(printout, settings.paper);
    const QString name = qs(invoiceFileName(details_.summary));
    const QString path = writeShareFile(name, pdf);
    auto channels = container.read(channelRegistryProvider);
    if (action == Action::print) {
      channels->invoke(channels::kPrinting, "layoutPdf",
                       Json{{"path", path.toStdString()}, {"name", name.toStdString()}});
    } else {
      channels->invoke(channels::kShare, "shareFiles",
                       Json{{"files", Json::array({Json{{"path", path.toStdString()},
                                                        {"mimeType", "application/pdf"},
                                                        {"name", name.toStdString()}}})}});
    }
  } catch (const std::exception& error) {
    // The exception may come out of a co_await after the widget is gone, so `self` is tested again
    // before it serves as the message's context.
    if (self) showMessage(self, qs(describeError(l10nOf(self), error)), true);
  }
}

}  // namespace quenvar
