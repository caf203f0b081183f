/*
 * Builds the page of one transaction from its loaded details and runs the actions offered on it.
 * SelectedBusinessView calls buildPage with the business; the AsyncView made there follows the
 * details provider and uses buildContent to stack the main card, invoice, journal lines,
 * allocations and attachments. Button clicks start the actions as detached coroutines. Those that
 * change the transaction finish by invalidating providers instead of editing widgets, so new
 * content comes through the followed provider. buildPage stores business_ before any button
 * exists, and the coroutines take the business id from it, so attachFile too needs a page built
 * first.
 */
#include "ledger/screens/transactions/transaction_detail_screen.h"

#include "accounting/accounting_providers.h"
#include "accounting/accounting_repository.h"
#include "books/corrections.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "businesses/screens/selected_business_view.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "ledger/attachment_file.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_display.h"
#include "ledger/sale_breakdown.h"
#include "ledger/screens/book_rows.h"
#include "ledger/screens/entry_forms/entry_actions.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/sharing/receipts.h"
#include "ledger/screens/transactions/transaction_invoice_card.h"
#include "localization/texts/businesses_texts.h"
#include "localization/texts/core_texts.h"
#include "localization/texts/ledger_books_texts.h"
#include "localization/texts/ledger_texts.h"
#include "platform/detached_task.h"
#include "services/app_enums.h"
#include "services/shared_providers.h"
#include "ui/forms/file_chooser.h"
#include "ui/forms/show_message.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/dialog_frame.h"
#include "ui/navigation/dialog_result.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar {

namespace {

namespace transactionTexts = texts::transactions;

// The button is made without a parent; the grid in actions() adopts it. Only the outlined look is
// set as a role, so a filled button keeps the default style, and an empty key leaves the object
// name unset.
QPushButton* actionButton(const QWidget* context, const Text& label, const QString& key,
                          const QIcon& icon, bool filled = false) {
  auto* button = new QPushButton(textFor(context, label));
  if (!key.isEmpty()) button->setObjectName(key);
  button->setIcon(icon);
  // Inside a QDialog a push button is auto-default, and Enter pressed elsewhere could trigger it.
  // Switched off because these buttons post, delete or send.
  button->setAutoDefault(false);
  if (!filled) setStyleRole(button, "variant", QStringLiteral("outlined"));
  return button;
}

QLabel* plainLabel(const QString& text, const char* style = "bodyMedium") {
  auto* label = new QLabel(text);
  // QLabel guesses the format by default, so a name or description typed as "<b>x</b>" would be
  // drawn as markup. Plain text shows it exactly as typed.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setStyleRole(label, "textStyle", QString::fromLatin1(style));
  return label;
}

// The switch has no default, so a compiler can warn when a new kind is added. An unreadable file
// leaves the switch for the general text at the end, which also gives a result for a value outside
// the listed kinds.
QString attachmentProblem(const QWidget* context, const AttachmentFileError& error) {
  switch (error.kind()) {
    case AttachmentFileError::Kind::tooLarge:
      return textFor(context, transactionTexts::attachmentTooLarge,
                     {{"size", std::to_string(kMaxAttachmentMegabytes)}});
    case AttachmentFileError::Kind::empty:
      return textFor(context, transactionTexts::attachmentEmpty);
    case AttachmentFileError::Kind::unreadable:
      break;
  }
  return textFor(context, texts::businesses::unreadableFile);
}

}  // namespace

// The id is fixed for the life of the screen, so another transaction needs another screen. The
// layout makes the view a child of this widget, which is why its builder may capture `this`.
TransactionDetailScreen::TransactionDetailScreen(StateContainer& container, Router& router,
                                                 std::string transactionId, QWidget* parent)
    : QWidget(parent), container_(container), router_(router), id_(std::move(transactionId)) {
  setObjectName(QStringLiteral("transactionDetail"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SelectedBusinessView(
      container_, [this](const BusinessSummary& business) { return buildPage(business); }));
}

QWidget* TransactionDetailScreen::buildPage(const BusinessSummary& business) {
  // The actions run long after this call returns, when the reference may no longer be valid, so
  // they read this copy. A page built for another business replaces it.
  business_ = business;
  const LedgerEntryKey key{business.id, id_};
  // Retry captures the container pointer and the key by value, so it depends on no local of this
  // call.
  StateContainer* container = &container_;
  auto* view = new AsyncView<TransactionDetails>(
      [this, business](const TransactionDetails& details) {
        return buildContent(business, details);
      },
      [container, key] { container->invalidate(transactionDetailsProvider(key)); });
  view->follow(container_, transactionDetailsProvider(key));
  return new PageFrame(transactionTexts::details, view,
                       {.floatingActionButton = nullptr, .actions = {}, .router = &router_});
}

QWidget* TransactionDetailScreen::buildContent(const BusinessSummary& business,
                                               const TransactionDetails& details) {
  // paddedScroll sets this pointer through its reference parameter, so it has to run before the
  // first widget is added.
  QVBoxLayout* column = nullptr;
  QScrollArea* scroll = paddedScroll(column);
  QWidget* content = scroll->widget();
  column->addWidget(mainCard(business, details));

  const TransactionSummary& summary = details.summary;
  if (details.invoice) {
    column->addWidget(sectionHeading(this, transactionTexts::invoice));
    // The scroll area's inner widget is passed as the parent, so the card belongs to this content
    // and goes away with it when the content is replaced.
    column->addWidget(transactionInvoiceCard(container_, business, details, content));
  }

  column->addWidget(sectionHeading(this, transactionTexts::journalEntries));
  const QString base = qs(business.baseCurrencyCode);
  for (const JournalLine& line : details.lines) {
    auto* row = new ListTile;
    row->setObjectName(QStringLiteral("trx.line.") + qs(line.accountCode));
    // The chart's codes are the program's numbers, shown in the reader's digits.
    row->title()->setText(isolateLtr(displayDigits(this, qs(line.accountCode))) +
                          partSeparator(this) + qs(line.accountName));
    // The side is debit when the debit is above zero, otherwise credit. A line with debit 0 and
    // credit 250 gives the credit word and 250. The word alone tells the direction, so abs() drops
    // any sign from the figure.
    const bool debit = line.debit.sign() > 0;
    const QString side = textFor(this, debit ? transactionTexts::debit : transactionTexts::credit);
    const QString amount = plainAmount(this, (debit ? line.debit : line.credit).abs());
    // The word in the reading direction, the amount and its code one left-to-right run.
    QLabel* figure =
        plainLabel(side + QLatin1Char(' ') + isolateLtr(amount + QLatin1Char(' ') + base));
    figure->setObjectName(QStringLiteral("trx.line.amount"));
    row->addTrailing(figure);
    column->addWidget(row);
  }

  if (!details.allocations.empty()) {
    column->addWidget(sectionHeading(this, transactionTexts::applyPaymentTo));
    for (const AllocationInfo& allocation : details.allocations) {
      auto* row = new ListTile;
      // An allocation without a number gets an empty title, but the row still shows its amount and
      // can be opened, since the route uses the transaction id.
      row->title()->setText(qs(allocation.number.value_or(std::string())));
      row->addTrailing(plainLabel(isolateLtr(plainAmount(this, allocation.amount.abs()) +
                                             QLatin1Char(' ') + qs(summary.currencyCode))));
      row->setClickable(true);
      // The route is worked out now and captured by value, because `allocation` refers into
      // details that need not outlive this build.
      const QString target = transactionRoute(allocation.transactionId);
      connect(row, &ListTile::activated, this, [this, target] { router_.go(target); });
      column->addWidget(row);
    }
  }

  if (!details.attachments.empty()) {
    column->addWidget(sectionHeading(this, transactionTexts::attachments));
    for (const AttachmentInfo& attachment : details.attachments) {
      auto* row = new ListTile;
      row->setObjectName(QStringLiteral("trx.attachment.") + qs(attachment.fileName));
      row->setLeading(lineIconLabel(LineGlyph::badge));
      row->title()->setText(qs(attachment.fileName));
      row->setSubtitle(textFor(this, transactionTexts::sizeKb,
                               {{"size", std::to_string(attachmentSizeKb(attachment.sizeBytes))}}));
      column->addWidget(row);
    }
  }
  // Takes up the spare height, so that a short transaction keeps its sections together at the top.
  column->addStretch(1);
  return scroll;
}

QWidget* TransactionDetailScreen::mainCard(const BusinessSummary& business,
                                           const TransactionDetails& details) {
  const TransactionSummary& summary = details.summary;
  auto* card = new RowsCard;
  card->setObjectName(QStringLiteral("trx.main"));
  card->layout()->setContentsMargins(16, 16, 16, 16);
  card->layout()->setSpacing(8);

  auto* head = new QWidget;
  auto* headRow = new QHBoxLayout(head);
  headRow->setContentsMargins(0, 0, 0, 0);
  // One colour, chosen by type, is used for both the icon and the amount below.
  const QColor colour = transactionColor(this, summary.type);
  auto* icon = new QLabel;
  icon->setPixmap(lineIcon(transactionGlyph(summary.type), colour, 24).pixmap(24, 24));
  headRow->addWidget(icon);
  auto* label = plainLabel(qs(transactionLabel(l10nOf(this), summary)), "titleMedium");
  headRow->addWidget(label, 1);
  // The two chips are tested independently: the reversed one follows isReversed(), the draft one
  // the exact status text "Draft".
  if (summary.isReversed()) {
    headRow->addWidget(new StatusChip(texts::ledger::reversed, themeOf(this).scheme.error));
  }
  if (summary.status == "Draft") {
    headRow->addWidget(new StatusChip(transactionTexts::draft, themeOf(this).colors.warning));
  }
  card->addRow(head);

  auto* amount = new MoneyText(summary.amount, summary.currencyCode,
                               {.color = colour, .role = TextRole::headlineSmall});
  amount->setObjectName(QStringLiteral("trx.amount"));
  card->addRow(amount);

  QStringList facts;
  if (summary.number) facts << isolateLtr(qs(*summary.number));
  facts << formatDate(this, summary.date);
  // The first name found wins: customer, then supplier, then the walk-in name, which is read only
  // when there is an invoice. A sale with customer A and supplier B therefore shows A in this
  // line.
  std::optional<std::string> party = summary.customerName;
  if (!party) party = summary.supplierName;
  if (!party && details.invoice) party = details.invoice->walkInName;
  if (party) facts << qs(*party);
  if (summary.categoryName) facts << qs(*summary.categoryName);
  if (summary.cashAccountName) facts << qs(*summary.cashAccountName);
  card->addRow(plainLabel(facts.join(partSeparator(this))));

  // The facts line above has room for one party and prefers the customer, so without this line the
  // supplier of such a sale would not be named.
  if (summary.type == "Sale" && summary.customerName && summary.supplierName) {
    card->addRow(plainLabel(
        textFor(this, transactionTexts::supplierLine, {{"name", *summary.supplierName}})));
  }
  // A transaction without a breakdown gives an empty optional, and the card goes on without these
  // rows.
  if (const std::optional<SaleBreakdown> breakdown = SaleBreakdown::of(details)) {
    for (const auto& [text, value] : saleBreakdownRows(l10nOf(this), summary, *breakdown)) {
      auto* row = new QWidget;
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->addWidget(plainLabel(qs(text)), 1);
      line->addWidget(new MoneyText(value, summary.currencyCode));
      card->addRow(row);
    }
  }
  if (summary.description) {
    card->addRow(plainLabel(qs(shownDescription(l10nOf(this), summary.type, summary.description))));
  }
  // Both tests are needed: an empty base code differs from every real currency, so the first test
  // alone would draw a rate with no currency on its right side.
  if (summary.currencyCode != business.baseCurrencyCode && !business.baseCurrencyCode.empty()) {
    auto* rate = plainLabel(rateLine(this, summary.currencyCode,
                                     displayDigits(this, qs(summary.exchangeRate.toString())),
                                     business.baseCurrencyCode));
    rate->setObjectName(QStringLiteral("trx.rate"));
    card->addRow(rate);
  }
  card->addRow(actions(business, details));
  return card;
}

// The buttons are gathered in a list first and placed in the grid at the end, so one left out by
// status or permission leaves no gap. The order of the blocks is the order on screen.
QWidget* TransactionDetailScreen::actions(const BusinessSummary& business,
                                          const TransactionDetails& details) {
  const TransactionSummary& summary = details.summary;
  const QuenvarTheme theme = themeOf(this);
  const QColor ink = theme.scheme.primary;
  auto* box = new QWidget;
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 8, 0, 0);
  grid->setSpacing(8);
  QList<QPushButton*> buttons;
  const bool draft = summary.status == "Draft";
  // The status must be exactly "Posted", so a draft or any other status fails, and a reversal
  // cannot itself be edited or deleted from here. Both Edit and Delete hang on this one test.
  const bool reverseGate = BusinessPermissions::can(business, "transactions.reverse") &&
                           summary.status == "Posted" && summary.type != "Reversal";
  // The only filled button, so its icon takes the colour meant for drawing on primary, where the
  // others use primary or error ink on an outlined button.
  if (draft && BusinessPermissions::can(business, "transactions.post")) {
    auto* button = actionButton(this, transactionTexts::post, QStringLiteral("trx.post"),
                                lineIcon(LineGlyph::addCircle, theme.scheme.onPrimary), true);
    connect(button, &QPushButton::clicked, this,
            [this] { startDetached(ledgerLog(), "post in transaction detail screen", post()); });
    buttons << button;
  }
  if (draft && BusinessPermissions::can(business, "transactions.write")) {
    auto* button =
        actionButton(this, transactionTexts::deleteDraft, QStringLiteral("trx.deleteDraft"),
                     lineIcon(LineGlyph::deleteBin, ink));
    connect(button, &QPushButton::clicked, this, [this] {
      startDetached(ledgerLog(), "deleteDraft in transaction detail screen", deleteDraft());
    });
    buttons << button;
  }
  if (reverseGate) {
    // An empty route leaves out Edit alone; Delete below is still offered.
    if (const std::optional<std::string> route = correctionRoute(details)) {
      auto* button = actionButton(this, transactionTexts::edit, QStringLiteral("trx.edit"),
                                  lineIcon(LineGlyph::edit, ink));
      // Captured by value in the click handler, since `route` ends with this block.
      const QString location = qs(*route);
      connect(button, &QPushButton::clicked, this, [this, location] { router_.push(location); });
      buttons << button;
    }
    auto* button = actionButton(this, transactionTexts::remove, QStringLiteral("trx.delete"),
                                lineIcon(LineGlyph::deleteBin, theme.scheme.error));
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; }").arg(cssColor(theme.scheme.error)));
    // The handler holds its own copy of the summary, because the reference ends with the build
    // while the click can come at any later time.
    connect(button, &QPushButton::clicked, this, [this, summary] {
      startDetached(ledgerLog(), "remove in transaction detail screen", remove(summary));
    });
    buttons << button;
  }
  if (BusinessPermissions::can(business, "transactions.write")) {
    auto* button = actionButton(this, transactionTexts::attachReceipt, QStringLiteral("trx.attach"),
                                lineIcon(LineGlyph::link, ink));
    connect(button, &QPushButton::clicked, this, [this] {
      startDetached(ledgerLog(), "pickAttachment in transaction detail screen", pickAttachment());
    });
    buttons << button;
  }
  if (!draft) {
    auto* button = actionButton(this, transactionTexts::shareReceipt, QStringLiteral("trx.receipt"),
                                lineIcon(LineGlyph::share, ink));
    connect(button, &QPushButton::clicked, this, [this, details] {
      startDetached(ledgerLog(), "share in transaction detail screen", share(details));
    });
    buttons << button;
  }
  constexpr int kPerRow = 3;
  // Fills rows of three from the leading side: with five buttons, index 4 goes to row 4 / 3 = 1
  // and column 4 % 3 = 1.
  for (int i = 0; i < buttons.size(); ++i) grid->addWidget(buttons[i], i / kPerRow, i % kPerRow);
  // Column 3 never holds a button. Giving it the stretch makes it take the spare width, so the
  // buttons keep their size instead of spreading out.
  grid->setColumnStretch(kPerRow, 1);
  return box;
}

// The screen can be closed while the request runs. Everything needed after the wait is therefore
// copied into locals first, and `self` turns null when the screen is gone; members must not be
// touched after the co_await without testing it.
QCoro::Task<void> TransactionDetailScreen::post() {
  QPointer<TransactionDetailScreen> self(this);
  StateContainer* container = &container_;
  const std::string businessId = business_.id;
  const std::string id = id_;
  std::shared_ptr<AccountingRepository> books = container->read(accountingRepositoryProvider);
  try {
    auto posting = books->postDraft(businessId, id);
    co_await std::move(posting);
  } catch (const std::exception& error) {
    // The message needs a living widget for both its language and its place, so a failure after
    // closing is not shown. Returning here also skips the invalidations, as nothing was posted.
    if (self) showMessage(self, qs(describeError(l10nOf(self), error)), true);
    co_return;
  }
  // Runs without testing `self`, because other screens may still show the ledger as it was before
  // posting. Posting also invalidates the accounts, which deleteDraft leaves alone.
  invalidateLedger(*container, businessId);
  container->invalidate(accountsProvider(businessId));
}

// Follows the same pattern as post(): locals before the wait, `self` tested before the screen is
// used, and no invalidation after a failure.
QCoro::Task<void> TransactionDetailScreen::deleteDraft() {
  QPointer<TransactionDetailScreen> self(this);
  StateContainer* container = &container_;
  Router* router = &router_;
  const std::string businessId = business_.id;
  const std::string id = id_;
  std::shared_ptr<AccountingRepository> books = container->read(accountingRepositoryProvider);
  try {
    auto deleting = books->deleteDraft(businessId, id);
    co_await std::move(deleting);
  } catch (const std::exception& error) {
    if (self) showMessage(self, qs(describeError(l10nOf(self), error)), true);
    co_return;
  }
  invalidateLedger(*container, businessId);
  // The deleted draft has no details left to show, so the reader is taken to the list, after the
  // invalidation so that the list does not start from old data. If the screen has already closed,
  // the reader has moved on and is not pulled back.
  if (self) router->go(QStringLiteral("/transactions"));
}

// The summary is taken by value, so the coroutine owns it from the start and can move it into
// deleteTransaction.
QCoro::Task<void> TransactionDetailScreen::remove(TransactionSummary summary) {
  QPointer<TransactionDetailScreen> self(this);
  StateContainer* container = &container_;
  const LedgerEntryKey key{business_.id, id_};
  auto deleting = deleteTransaction(this, container_, business_, std::move(summary));
  const bool deleted = co_await std::move(deleting);
  // A false result means nothing was deleted, and the loaded details stay as they are. The key was
  // built before the wait, so this line needs no member of the screen.
  if (deleted) container->invalidate(transactionDetailsProvider(key));
}

QCoro::Task<void> TransactionDetailScreen::pickAttachment() {
  QPointer<TransactionDetailScreen> self(this);
  QCoro::Task<std::optional<QString>> choosing =
      chooseFile(this, FileChooserRequest{.title = textFor(this, transactionTexts::attachReceipt),
                                          .key = QStringLiteral("trx.attachPicker"),
                                          .kind = FileKind::receipt,
                                          .language = languageOf(this)});
  const std::optional<QString> path = co_await std::move(choosing);
  // No path means that no file was chosen. `self` has to be tested as well, because attachFile is
  // a member call and the screen may have closed behind the file dialog.
  if (!path || !self) co_return;
  auto attaching = attachFile(*path);
  co_await std::move(attaching);
}

// The path is taken by value, so that it stays valid for the whole coroutine whoever the caller
// is.
QCoro::Task<void> TransactionDetailScreen::attachFile(QString path) {
  QPointer<TransactionDetailScreen> self(this);
  StateContainer* container = &container_;
  const LedgerEntryKey key{business_.id, id_};
  AttachmentFile file;
  try {
    file = readAttachmentFile(path);
  } catch (const AttachmentFileError& error) {
    // Nothing has been awaited yet, so `this` is still alive and needs no test; the catch after
    // the request does.
    showMessage(this, attachmentProblem(this, error), true);
    co_return;
  }
  std::shared_ptr<LedgerApi> ledger = container->read(ledgerRepositoryProvider);
  try {
    // `file` lives in the coroutine's frame until the end, so its bytes and name outlast the
    // request.
    auto sending = ledger->attach(key.businessId, key.id, file.bytes, file.fileName);
    co_await std::move(sending);
  } catch (const std::exception& error) {
    if (self) showMessage(self, qs(describeError(l10nOf(self), error)), true);
    co_return;
  }
  // The details are refreshed even when the screen has closed; only the confirmation depends on
  // `self`.
  container->invalidate(transactionDetailsProvider(key));
  if (self) showMessage(self, textFor(self, texts::parties::changesSaved));
}

// Takes its own copy of the details, because the summary passed on has to live until sharing ends,
// even if the page is rebuilt in the meantime. The local shared pointer keeps the channel registry
// alive for the same time.
QCoro::Task<void> TransactionDetailScreen::share(TransactionDetails details) {
  std::shared_ptr<const ChannelRegistry> channels = container_.read(channelRegistryProvider);
  auto sharing =
      shareReceipt(this, channels, business_, details.summary, SaleBreakdown::of(details));
  co_await std::move(sharing);
}

}  // namespace quenvar
