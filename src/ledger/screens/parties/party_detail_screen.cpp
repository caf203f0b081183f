#include "ledger/screens/parties/party_detail_screen.h"

#include "accounts/account_providers.h"
#include "books/corrections.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_display.h"
#include "ledger/screens/entry_forms/entry_actions.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/linked_party_card.h"
#include "ledger/screens/parties/parties_screen.h"
#include "ledger/screens/parties/statement_rows.h"
#include "ledger/screens/sharing/receipts.h"
#include "ledger/screens/sharing/share_preview.h"
#include "ledger/share_rules.h"
#include "localization/texts/calendar_texts.h"
#include "localization/texts/ledger_forms_texts.h"
#include "localization/texts/ledger_share_texts.h"
#include "localization/texts/ledger_texts.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "services/shared_providers.h"
#include "ui/forms/action_button.h"
#include "ui/forms/confirm_action.h"
#include "ui/forms/show_message.h"
#include "ui/lists/card_list.h"
#include "ui/lists/list_rows.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/own_look.h"
#include "ui/theme/quenvar_theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace quenvar {

namespace {

namespace d = texts::partyDetail;
using Variant = ActionButton::Variant;

// U+2212 MINUS SIGN: a statement's credit reads "−40.00 AFN", never with a hyphen.

// The header's buttons paint themselves (no style sheet rule matched or drawn per button, nor
// looked at when they are polished: own_look.h).
ActionButton* actionButton(const char* key, Variant variant, const QIcon& icon, QWidget* parent) {
  auto* button = new ActionButton(variant, parent);
  keepOwnLook(button);
  button->setObjectName(QString::fromLatin1(key));
  button->setIcon(icon);
  button->setIconSize(QSize(PartyDetailScreen::kButtonIcon, PartyDetailScreen::kButtonIcon));
  return button;
}

QLabel* styled(const QString& text, const char* style, QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  setStyleRole(label, "textStyle", QString::fromLatin1(style));
  return label;
}

// The wait of the pages made from now on (setStatementWait).
std::chrono::milliseconds statementWait{PartyDetailScreen::kStatementWaitMs};

}  // namespace

void PartyDetailScreen::setStatementWait(std::chrono::milliseconds wait) { statementWait = wait; }

Decimal amountOwed(const Party& party) { return party.netBalance().value_or(party.balance); }

PartyDetailScreen::PartyDetailScreen(StateContainer& container, Router& router, PartyKind kind,
                                     std::string id, QWidget* parent)
    : QWidget(parent), container_(container), router_(router), kind_(kind), id_(std::move(id)) {
  keepOwnLook(this);  // a plain box (own_look.h)
  // The page; a waiting page joins it only while no business is selected (showBusiness).
  stack_ = new QStackedLayout(this);

  // The page first, its body (the party's view) made in the page's body box, a box for the list
  // in the view, and the list made in that box: a widget put into another parent once styled is
  // styled again with everything under it. The box stays hidden until the party's view shows it
  // in its place, instead of lying over the waiting page at a size of its own (painted there, its
  // header laid out at the wrong width).
  auto* listBox = new QWidget;
  keepOwnLook(listBox);
  listBox->hide();
  auto* boxLayout = new QVBoxLayout(listBox);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  boxLayout->setSpacing(0);

  statementWait_ = new QTimer(this);
  statementWait_->setObjectName(QStringLiteral("party.statementWait"));
  statementWait_->setSingleShot(true);
  statementWait_->setInterval(statementWait);
  connect(statementWait_, &QTimer::timeout, this, [this] {
    showHeldParty();
    layOutNow();
  });

  preparePayment_ = new QTimer(this);
  preparePayment_->setObjectName(QStringLiteral("party.preparePayment"));
  preparePayment_->setSingleShot(true);
  preparePayment_->setInterval(kPreparePaymentMs);
  connect(preparePayment_, &QTimer::timeout, this, [this] { preparePayment(); });

  edit_ = new QToolButton;
  edit_->setObjectName(QStringLiteral("party.edit"));
  edit_->setIcon(lineIcon(LineGlyph::editNote, themeOf(this).scheme.onSurfaceVariant));
  archive_ = new QToolButton;
  archive_->setObjectName(QStringLiteral("party.archive"));
  archive_->setIcon(lineIcon(LineGlyph::unarchive, themeOf(this).scheme.onSurfaceVariant));
  connect(edit_, &QToolButton::clicked, this, [this] {
    router_.go(routeOf(kind_) + QStringLiteral("/") + qs(id_) + QStringLiteral("/edit"));
  });
  connect(archive_, &QToolButton::clicked, this,
          [this] { startDetached(ledgerLog(), "archive in party detail screen", archive()); });
  edit_->setToolTip(textFor(this, texts::parties::edit));
  archive_->setToolTip(textFor(this, d::archive));
  for (QToolButton* button : {edit_, archive_}) {
    button->setIconSize(QSize(kButtonIcon, kButtonIcon));
  }
  page_ = new PageFrame(
      QString(), nullptr,
      {.floatingActionButton = nullptr, .actions = {edit_, archive_}, .router = &router_}, this);
  stack_->addWidget(page_);
  partyView_ = new AsyncView<Party>(
      listBox, [this](const Party& party) { showParty(party); },
      [this] {
        if (business_) {
          container_.invalidate(
              partyProvider({.businessId = business_->id, .id = id_, .kind = kind_}));
        }
      },
      page_->bodyParent());
  page_->setBody(partyView_);
  edit_->setVisible(false);
  archive_->setVisible(false);

  // The statement's lines are painted rows under the header, which scrolls with them.
  lines_ = new PagedListModel(kStatementPageSize, this);
  lines_->setPresenter([this](const QVariant& record) {
    return statementRow(statementCurrency_, record.value<StatementLine>());
  });
  list_ = new PagedListView(
      new RowDelegate({.gap = 0, .sidePadding = 12, .mark = 0, .largeTitle = true, .card = true}),
      listBox);
  boxLayout->addWidget(list_);
  list_->setObjectName(QStringLiteral("statement.list"));
  list_->setModel(lines_);
  connect(list_, &PagedListView::rowActivated, this, [this](const QModelIndex& index) {
    const QVariant line = index.data(PagedListModel::RecordRole);
    if (line.isValid()) router_.go(transactionRoute(line.value<StatementLine>().transactionId));
  });
  // A person moving through the statement is not about to pay: the form is made once they stop.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (preparePayment_->isActive()) preparePayment_->start();
  });
  connect(list_, &PagedListView::menuRequested, this,
          [this](const QModelIndex& index, const QPoint& at) {
            const QVariant line = index.data(PagedListModel::RecordRole);
            if (!line.isValid()) return;
            QMenu* menu = entryMenu(line.value<StatementLine>().transactionId);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
          });

  // The header above the lines, made in its place in the list, once the list is in its page: a
  // widget put into a parent afterwards is styled again with everything under it.
  content_ = new QWidget(list_->headerParent());
  keepOwnLook(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 12);
  column->setSpacing(12);
  // The header's cards, in a layout of the column's: no widget of their own to hold them.
  headerLayout_ = new QVBoxLayout;
  headerLayout_->setContentsMargins(0, 0, 0, 0);
  headerLayout_->setSpacing(12);
  column->addLayout(headerLayout_);
  column->addSpacing(4);
  statementHeading_ = styled(QString(), "titleMedium", content_);
  column->addWidget(statementHeading_);
  statementView_ = new AsyncView<StatementPage>(
      [this](const StatementPage& page) { return buildStatement(page); },
      [this] {
        if (business_) {
          container_.invalidate(
              partyLedgerPageProvider({.businessId = business_->id, .id = id_, .kind = kind_}));
        }
      },
      content_);
  column->addWidget(statementView_);

  list_->setHeader(content_);

  businessSubscription_ = container_.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { showBusiness(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

PartyDetailScreen::~PartyDetailScreen() = default;

QList<std::pair<QFont, QString>> PartyDetailScreen::glyphsPaintedFirst(const QuenvarTheme& theme) {
  const AppLanguage language = theme.language;
  const auto joined = [language](std::initializer_list<const Text*> list) {
    QStringList words;
    for (const Text* text : list) words << textFor(language, *text);
    return words.join(QLatin1Char(' '));
  };
  // An amount's figures: the digits, their separators and signs, the currency codes' letters.
  const QString figures = QString::fromUtf8(
      "0123456789 \u06f0\u06f1\u06f2\u06f3\u06f4\u06f5\u06f6\u06f7\u06f8\u06f9 "
      "\u066b\u066c.,-+\u2212 ABCDEFGHIJKLM NOPQRSTUVWXYZ");
  // The buttons' font (ActionButton: semi-bold) and the balance's (MoneyText: semi-bold).
  QFont button = theme.font;
  button.setWeight(QFont::DemiBold);
  QFont balance = theme.textStyle(TextRole::headlineMedium);
  balance.setWeight(QFont::DemiBold);
  namespace types = texts::ledgerTypes;
  const QString typeWords = joined(
      {&types::income, &types::expense, &types::sale, &types::purchase, &types::customerPayment,
       &types::supplierPayment, &types::openingBalance, &types::reversal, &types::journal,
       &types::adjustment, &types::currencyRevaluation, &types::ownerDeposit,
       &types::ownerWithdrawal, &types::cashTransfer, &types::offset});
  QStringList months;
  for (const Text* month : texts::calendar::kShamsiMonths) months << textFor(language, *month);
  for (const Text* month : texts::gregorianMonths::kMonths) months << textFor(language, *month);
  const QString monthWords = months.join(QLatin1Char(' '));
  return {
      {button, buttonLabels(theme).join(QLatin1Char(' '))},
      {theme.textStyle(TextRole::labelLarge),
       joined({&texts::ledger::receivable, &texts::ledger::payable, &texts::ledger::advance,
               &texts::ledger::settled})},
      {balance, figures},
      {theme.textStyle(TextRole::bodyMedium), rowGlyphSample(language)},
      {theme.textStyle(TextRole::titleMedium), joined({&texts::ledgerShare::statement})},
      // The statement rows' words that every book has: a line's type (its title when it has no
      // description, and in its subtitle) and the months of its date. Their letters in context
      // take forms that the letters alone do not.
      {theme.textStyle(TextRole::bodyLarge), typeWords},
      {theme.textStyle(TextRole::bodySmall), typeWords + QLatin1Char(' ') + monthWords},
  };
}

QStringList PartyDetailScreen::buttonLabels(const QuenvarTheme& theme) {
  QStringList labels;
  for (const Text* text :
       {&d::customerTransaction, &d::purchaseOnCredit, &d::newInvoice,
        &texts::ledgerShare::statement, &d::alsoSupplier, &d::alsoCustomer, &d::sendReminder,
        &d::shareStatement, &d::receivePayment, &d::paySupplier}) {
    labels << textFor(theme.language, *text);
  }
  return labels;
}

QList<LineIconPicture> PartyDetailScreen::iconsPaintedFirst(const QuenvarTheme& theme) {
  const bool rtl = theme.layoutDirection() == Qt::RightToLeft;
  const ColorScheme& s = theme.scheme;
  // The page frame's back arrow (page_frame.cpp).
  QList<LineIconPicture> icons{
      {.glyph = LineGlyph::arrowBack, .color = s.onSurface, .size = 24, .rightToLeft = rtl}};
  for (const LineGlyph glyph : {LineGlyph::editNote, LineGlyph::unarchive}) {
    icons.push_back({.glyph = glyph, .color = s.onSurfaceVariant, .size = kButtonIcon});
  }
  // fillActions' buttons; the shared statement's icon follows the direction (bindLineIcon).
  for (const LineGlyph glyph : {LineGlyph::receipt, LineGlyph::cart, LineGlyph::pointOfSale,
                                LineGlyph::print, LineGlyph::link, LineGlyph::payments}) {
    icons.push_back({.glyph = glyph, .color = s.primary, .size = kButtonIcon});
  }
  icons.push_back(
      {.glyph = LineGlyph::share, .color = s.primary, .size = kButtonIcon, .rightToLeft = rtl});
  icons.push_back({.glyph = LineGlyph::payments, .color = s.onPrimary, .size = kButtonIcon});
  icons.push_back(RowDelegate::menuPicture(theme, theme.layoutDirection()));
  return icons;
}

bool PartyDetailScreen::can(const char* permission) const {
  return business_ && BusinessPermissions::can(*business_, permission);
}

void PartyDetailScreen::showBusiness(const std::optional<BusinessSummary>& business) {
  const bool same = business_ && business && business_->id == business->id;
  business_ = business;
  if (!business_ && waiting_ == nullptr) {
    waiting_ = waitingPage(this);
    stack_->addWidget(waiting_);
  }
  stack_->setCurrentWidget(business_ ? page_ : waiting_);
  if (!business_ || same) return;
  party_.reset();
  statementShown_ = false;
  statementWait_->stop();
  heldParty_.reset();
  const PartyKey key{.businessId = business_->id, .id = id_, .kind = kind_};
  partyShown_ = container_.listen(
      partyProvider(key), [this](const AsyncValue<Party>& value) { followParty(value); },
      ListenOptions{.fireImmediately = true, .onError = {}});
  statementView_->follow(container_, partyLedgerPageProvider(key));
  // The first page shown (or its failure): the party held for it follows in the same turn.
  if (statementView_->shown() != AsyncViewFrame::Shown::progress) showHeldParty();
  // Listened to after the views, so called once they have shown what came.
  partyLaidOut_ =
      container_.listen(partyProvider(key), [this](const AsyncValue<Party>&) { layOutNow(); });
  statementLaidOut_ =
      container_.listen(partyLedgerPageProvider(key), [this](const AsyncValue<StatementPage>&) {
        if (statementView_->shown() != AsyncViewFrame::Shown::progress) showHeldParty();
        layOutNow();
      });
}

// The party's details go to its view as they come, except while the page waits for both: details
// that come before the statement's first page are held for it, kStatementWaitMs at most. Laid out
// and painted with the page's first rows, the header is laid out and painted once instead of
// twice (its buttons, the list's header and the rows under it moved by it). A failure, a later
// value, details that come after the first page and details that come once the page's spinner
// shows (they were slow themselves) are shown at once.
void PartyDetailScreen::followParty(const AsyncValue<Party>& value) {
  const auto* spinner = partyView_->findChild<BusySpinner*>(QString(), Qt::FindDirectChildrenOnly);
  const bool waiting = partyView_->shown() == AsyncViewFrame::Shown::progress &&
                       statementView_->shown() == AsyncViewFrame::Shown::progress &&
                       (spinner == nullptr || !spinner->revealed());
  if (waiting && value.hasValue() && !value.hasError()) {
    heldParty_ = value;
    if (!statementWait_->isActive()) statementWait_->start();
    return;
  }
  statementWait_->stop();
  heldParty_.reset();
  partyView_->show(value);
}

void PartyDetailScreen::showHeldParty() {
  statementWait_->stop();
  if (!heldParty_) return;
  const AsyncValue<Party> value = std::move(*heldParty_);
  heldParty_.reset();
  partyView_->show(value);
}

// What came changes the header's height (its buttons, the statement's place). Its layouts ask
// for their turn one parent at a time, each request a posted event: an answer that comes in the
// same turn of the event loop as a pending paint would have that paint show the page half laid
// out, and the next turns lay it out and paint it again, the rows and the buttons with it. Laid
// out here, from the buttons up to the list's header, it lands in one paint.
void PartyDetailScreen::layOutNow() {
  if (!isVisible()) return;
  QWidget* card = actionsGrid_ != nullptr ? actionsGrid_->parentWidget() : nullptr;
  for (QWidget* widget : {card, content_}) {
    if (widget != nullptr && widget->layout() != nullptr) widget->layout()->activate();
  }
  // The list fits its header to its height on the header's request.
  QCoreApplication::sendPostedEvents(content_, QEvent::LayoutRequest);
}

void PartyDetailScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // (A navigation deleted the form made ahead the last time the page was shown.)
  paymentPrepared_ = false;
  if (party_) preparePayment_->start();
}

void PartyDetailScreen::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  preparePayment_->stop();
}

void PartyDetailScreen::preparePayment() {
  if (!party_ || !business_ || !business_->isLocal || !can("payments.write") || !isVisible() ||
      router_.currentPage() != this) {
    return;
  }
  paymentPrepared_ = true;
  router_.prepare(routeOf(kind_) + QStringLiteral("/") + qs(id_) + QStringLiteral("/payment"));
}

void PartyDetailScreen::showParty(const Party& party) {
  party_ = party;
  page_->setTitle(qs(party.name));
  const bool writer = can(kind_ == PartyKind::customer ? "customers.write" : "suppliers.write");
  edit_->setVisible(writer);
  archive_->setVisible(writer);
  rebuildHeader();
  if (isVisible() && !paymentPrepared_ && !preparePayment_->isActive()) preparePayment_->start();
}

// The header's widgets are made inside their parents: a widget put into its parent afterwards is
// styled again, with everything under it.
void PartyDetailScreen::rebuildHeader() {
  clearRows(headerLayout_);
  actionsGrid_ = nullptr;
  actions_.clear();
  statementActions_.clear();
  if (!party_ || !business_) return;
  const Party& party = *party_;

  auto* card = new QFrame(content_);
  card->setObjectName(QStringLiteral("party.header"));
  setStyleRole(card, "role", QStringLiteral("card"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(18, 16, 18, 16);
  column->setSpacing(6);
  column->addWidget(
      styled(qs(balanceLabel(l10nOf(this), kind_, party.balance)), "labelLarge", card));
  auto* balance = new MoneyText(party.balance, party.currencyCode,
                                {.color = balanceColor(this, party.balance),
                                 .role = TextRole::headlineMedium,
                                 .isSigned = false},
                                card);
  balance->setObjectName(QStringLiteral("party.balance"));
  keepOwnLook(balance);
  column->addWidget(balance, 0, Qt::AlignLeading);
  QStringList contact{isolateLtr(qs(party.code))};
  if (party.phone && !party.phone->empty()) contact << isolateLtr(qs(*party.phone));
  if (party.address && !party.address->empty()) contact << qs(*party.address);
  auto* contactLine = styled(contact.join(partSeparator(this)), "bodyMedium", card);
  setStyleRole(contactLine, "tone", QStringLiteral("muted"));
  column->addWidget(contactLine);
  // The buttons, under the contact line (8 more than the column's spacing above them).
  // (A layout of the column's, not a widget: with no button shown it takes no room.)
  actionsGrid_ = new QGridLayout;
  actionsGrid_->setContentsMargins(0, 8, 0, 0);
  actionsGrid_->setHorizontalSpacing(12);
  actionsGrid_->setVerticalSpacing(8);
  column->addLayout(actionsGrid_);
  fillActions();
  headerLayout_->addWidget(card);
  // Shown now: a layout shows a widget added to a shown parent on a queued call, which may come
  // after the next paint; the header would be painted and fitted without the card, then again
  // with it.
  card->show();
  if (party.linkedPartyId) {
    auto* linked = new LinkedPartyCard(container_, router_, *business_, party, content_);
    headerLayout_->addWidget(linked);
    linked->show();
  }
  statementHeading_->setText(textFor(this, texts::ledgerShare::statement));
}

// The header's buttons, for what the person may do. Those that need the statement (its PDF in a
// device book, its sharing) are made with the others, in their place in the keyboard's order,
// and stay hidden until it is shown: its arrival shows them instead of making every button again.
void PartyDetailScreen::fillActions() {
  if (actionsGrid_ == nullptr || !party_ || !business_) return;
  for (ActionButton* button : actions_) {
    button->hide();
    button->deleteLater();
  }
  actions_.clear();
  statementActions_.clear();
  const Party& party = *party_;
  const bool customer = kind_ == PartyKind::customer;
  const QuenvarTheme theme = themeOf(this);
  const QColor iconColor = theme.scheme.primary;
  QWidget* box = actionsGrid_->parentWidget();

  const QString base = routeOf(kind_) + QStringLiteral("/") + qs(id_);
  // A button that waits for the statement.
  const auto withStatement = [this](ActionButton* button) {
    statementActions_.push_back(button);
    button->setVisible(statementShown_);
  };
  if (can("transactions.write") && can("transactions.post")) {
    auto* charge =
        actionButton("party.charge", Variant::tonal,
                     lineIcon(customer ? LineGlyph::receipt : LineGlyph::cart, iconColor), box);
    charge->setText(textFor(this, customer ? d::customerTransaction : d::purchaseOnCredit));
    const QString target =
        base + (customer ? QStringLiteral("/sale") : QStringLiteral("/purchase"));
    connect(charge, &ActionButton::clicked, this, [this, target] { router_.go(target); });
    actions_.push_back(charge);
    if (customer) {
      auto* invoice = actionButton("party.invoice", Variant::tonal,
                                   lineIcon(LineGlyph::pointOfSale, iconColor), box);
      invoice->setText(textFor(this, d::newInvoice));
      connect(invoice, &ActionButton::clicked, this,
              [this] { router_.go(QStringLiteral("/transactions/invoice?customer=") + qs(id_)); });
      actions_.push_back(invoice);
    }
  }
  const bool deviceBook = business_ && business_->isLocal;
  if (can("reports.view") && !deviceBook) {
    auto* statement = actionButton("party.statement", Variant::outlined,
                                   lineIcon(LineGlyph::print, iconColor), box);
    statement->setText(textFor(this, texts::ledgerShare::statement));
    const QString target =
        QStringLiteral("/reports/") +
        (customer ? QStringLiteral("CustomerLedger") : QStringLiteral("SupplierLedger")) +
        QStringLiteral("?party=") + qs(id_);
    connect(statement, &ActionButton::clicked, this, [this, target] { router_.go(target); });
    actions_.push_back(statement);
  } else if (can("reports.view")) {
    // A device book has no server report: the statement is made here, from the device book, as
    // a PDF to print or share.
    auto* statement = actionButton("party.statement", Variant::outlined,
                                   lineIcon(LineGlyph::print, iconColor), box);
    statement->setText(textFor(this, texts::ledgerShare::statement));
    connect(statement, &ActionButton::clicked, this, [this] {
      startDetached(ledgerLog(), "statementPdf in party detail screen", statementPdf());
    });
    withStatement(statement);
    actions_.push_back(statement);
  }
  if (!party.linkedPartyId && can("customers.write") && can("suppliers.write")) {
    auto* link = actionButton("party.alsoOther", Variant::outlined,
                              lineIcon(LineGlyph::link, iconColor), box);
    link->setText(textFor(this, customer ? d::alsoSupplier : d::alsoCustomer));
    connect(link, &ActionButton::clicked, this, [this] {
      if (!business_ || !party_) return;
      startDetached(ledgerLog(), "linkOtherRecord in party detail screen",
                    linkOtherRecord(this, container_, router_, *business_, *party_));
    });
    actions_.push_back(link);
  }
  if (customer && amountOwed(party) > Decimal()) {
    auto* reminder = actionButton("party.remind", Variant::outlined,
                                  lineIcon(LineGlyph::payments, iconColor), box);
    reminder->setText(textFor(this, d::sendReminder));
    connect(reminder, &ActionButton::clicked, this, [this] { remind(); });
    actions_.push_back(reminder);
  }
  {
    auto* share = actionButton("party.shareStatement", Variant::outlined, QIcon(), box);
    bindLineIcon(
        share, LineGlyph::share, [](const QuenvarTheme& theme) { return theme.scheme.primary; },
        share->iconSize().width());
    share->setText(textFor(this, d::shareStatement));
    connect(share, &ActionButton::clicked, this, [this] {
      startDetached(ledgerLog(), "shareStatement in party detail screen", shareStatement());
    });
    withStatement(share);
    actions_.push_back(share);
  }
  if (can("payments.write")) {
    auto* payment = actionButton("party.payment", Variant::filled,
                                 lineIcon(LineGlyph::payments, theme.scheme.onPrimary), box);
    payment->setText(textFor(this, customer ? d::receivePayment : d::paySupplier));
    connect(payment, &ActionButton::clicked, this,
            [this, base] { router_.go(base + QStringLiteral("/payment")); });
    actions_.push_back(payment);
  }
  placeActions();
}

// The buttons shown, three to a row: four labelled buttons do not fit the page at 840 wide.
void PartyDetailScreen::placeActions() {
  if (actionsGrid_ == nullptr) return;
  QGridLayout* grid = actionsGrid_;
  for (ActionButton* button : actions_) grid->removeWidget(button);
  constexpr int kPerRow = 3;
  int placed = 0;
  for (ActionButton* button : actions_) {
    if (button->isHidden()) continue;
    grid->addWidget(button, placed / kPerRow, placed % kPerRow);
    // Marked shown, so that the layout's queued show of a widget it takes finds nothing to do.
    button->show();
    ++placed;
  }
}

QWidget* PartyDetailScreen::buildStatement(const StatementPage& page) {
  // The statement's own buttons join the header's once it is shown.
  const bool firstShown = !statementShown_;
  statementShown_ = true;
  statementCurrency_ = page.currencyCode;
  // (Beside a linked party's card the header is made again whole, so that the keyboard still
  // reaches its buttons before the card's.)
  if (firstShown && party_ && party_->linkedPartyId) {
    rebuildHeader();
  } else if (firstShown) {
    for (ActionButton* button : statementActions_) button->setVisible(true);
    placeActions();
  }
  // With lines, the rows under the header show them: the view keeps no height of its own then
  // (its waiting and error pages keep theirs).
  statementView_->collapseContent(!page.lines.empty());
  if (page.lines.empty()) {
    lines_->clear();
    auto* empty = styled(textFor(this, d::noTransactions), "bodyMedium");
    empty->setAlignment(Qt::AlignCenter);
    setStyleRole(empty, "tone", QStringLiteral("muted"));
    return empty;
  }
  // Every write gives a new first page: the list is read again from it, keeping its place.
  lines_->reload(
      statementPages(container_.read(ledgerRepositoryProvider), business_->id, kind_, id_),
      statementRows(page));
  auto* none = new QWidget;
  keepOwnLook(none);
  none->setFixedHeight(0);
  return none;
}

PaintedRow PartyDetailScreen::statementRow(const std::string& currencyCode,
                                           const StatementLine& line) const {
  const AppLocalizations& l10n = l10nOf(this);
  const QString typeLabel = qs(transactionTypeLabel(l10n, line.type));
  PaintedRow row;
  row.key = QStringLiteral("ledger.") + qs(line.number.value_or(line.transactionId));
  row.title = qs(titleOrLabel(l10n, line.type, line.description, typeLabel.toStdString()));
  row.struckOut = line.isReversed;
  row.subtitle = formatDate(this, line.date) + partSeparator(this) +
                 isolateLtr(qs(line.number.value_or(""))) + partSeparator(this) + typeLabel;
  const bool debit = line.debit > Decimal();
  row.amount =
      isolateLtr(formatMovement(this, debit ? line.debit.abs() : -line.credit.abs(), currencyCode));
  row.detail = isolateLtr(formatMoney(this, line.balance, currencyCode, true));
  row.detailColor = themeOf(this).scheme.onSurface;
  row.menu = can("transactions.reverse") && !line.isReversed && line.type != "Reversal";
  return row;
}

QMenu* PartyDetailScreen::entryMenu(const std::string& transactionId) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("entryMenu.") + qs(transactionId));
  menu->setToolTip(textFor(this, d::editOrDelete));
  const QuenvarTheme theme = themeOf(this);
  QAction* edit = menu->addAction(lineIcon(LineGlyph::editNote, theme.scheme.onSurface),
                                  textFor(this, texts::parties::edit));
  edit->setObjectName(QStringLiteral("entryMenu.edit"));
  QAction* remove =
      menu->addAction(lineIcon(LineGlyph::undo, theme.scheme.error), textFor(this, d::deleteEntry));
  remove->setObjectName(QStringLiteral("entryMenu.delete"));
  connect(edit, &QAction::triggered, this, [this, transactionId] {
    startDetached(ledgerLog(), "entryAction in party detail screen",
                  entryAction(transactionId, true));
  });
  connect(remove, &QAction::triggered, this, [this, transactionId] {
    startDetached(ledgerLog(), "entryAction in party detail screen",
                  entryAction(transactionId, false));
  });
  return menu;
}

QCoro::Task<void> PartyDetailScreen::entryAction(std::string transactionId, bool edit) {
  if (!business_) co_return;
  QPointer<PartyDetailScreen> self(this);
  const BusinessSummary business = *business_;
  std::shared_ptr<LedgerApi> ledger = container_.read(ledgerRepositoryProvider);
  try {
    QCoro::Task<TransactionDetails> loading = ledger->transaction(business.id, transactionId);
    const TransactionDetails details = co_await std::move(loading);
    if (!self) co_return;
    if (!edit) {
      QCoro::Task<bool> deleting =
          deleteTransaction(self, self->container_, business, details.summary);
      co_await std::move(deleting);
      co_return;
    }
    const std::optional<std::string> route = correctionRoute(details);
    if (!route) {
      showMessage(self, textFor(self, d::cannotEdit), true);
      co_return;
    }
    self->router_.push(qs(*route));
  } catch (const std::exception& error) {
    if (self) showMessage(self, qs(describeError(l10nOf(self), error)), true);
  }
}

QCoro::Task<void> PartyDetailScreen::archive() {
  if (!business_) co_return;
  QPointer<PartyDetailScreen> self(this);
  StateContainer* container = &container_;
  const std::string businessId = business_->id;
  const PartyKind kind = kind_;
  const std::string id = id_;
  QCoro::Task<bool> asking =
      confirmAction(this, textFor(this, d::archiveQuestion), textFor(this, d::archive));
  if (!co_await std::move(asking) || !self) co_return;
  std::shared_ptr<LedgerApi> ledger = container->read(ledgerRepositoryProvider);
  try {
    QCoro::Task<void> archiving = ledger->archiveParty(businessId, kind, id);
    co_await std::move(archiving);
  } catch (const std::exception& error) {
    if (self) showMessage(self, qs(describeError(l10nOf(self), error)), true);
    co_return;
  }
  container->invalidate(partyListProvider);
  if (self) self->router_.go(routeOf(kind));
}

QCoro::Task<void> PartyDetailScreen::shareStatement() { return openStatement(false); }

QCoro::Task<void> PartyDetailScreen::statementPdf() { return openStatement(true); }

QCoro::Task<void> PartyDetailScreen::openStatement(bool asPdf) {
  if (!business_ || !party_ || !statementShown_ || sharing_) co_return;
  QPointer<PartyDetailScreen> self(this);
  const BusinessSummary business = *business_;
  const Party party = *party_;
  std::shared_ptr<LedgerApi> ledger = container_.read(ledgerRepositoryProvider);
  std::shared_ptr<const ChannelRegistry> channels = container_.read(channelRegistryProvider);
  const auto today = container_.read(clockProvider)->today();
  // The PDF and the picture hold the whole statement, not the pages shown.
  sharing_ = true;
  LedgerData statement;
  try {
    QCoro::Task<LedgerData> reading = ledger->partyLedger(business.id, kind_, id_);
    statement = co_await std::move(reading);
  } catch (const std::exception& error) {
    if (!self) co_return;
    self->sharing_ = false;
    showMessage(self, qs(describeError(l10nOf(self), error)), true);
    co_return;
  }
  if (!self) co_return;
  // Laid out off the UI thread: a statement may have thousands of lines.
  const DisplayOptions options = DisplayPrefs::optionsOf(self);
  QCoro::Task<std::shared_ptr<const PaintedPaper>> laying = layOutStatementPaper(
      options, PaperFonts::of(options.language), business, party, std::move(statement), today);
  std::shared_ptr<const PaintedPaper> paper = co_await std::move(laying);
  if (!self) co_return;
  self->sharing_ = false;
  const auto format = asPdf ? SharePreviewDialog::Format::pdf : SharePreviewDialog::Format::png;
  auto* content = new StatementContent(std::move(paper));
  QString fileName = qs(pictureFileName(PictureKind::statement, party.code));
  if (asPdf && fileName.endsWith(QStringLiteral(".png"))) {
    fileName = fileName.chopped(4) + QStringLiteral(".pdf");
  }
  co_await showSharePreview(self, channels, content, fileName, texts::ledgerShare::statement,
                            format);
}

void PartyDetailScreen::remind() {
  if (!business_ || !party_) return;
  std::shared_ptr<const ChannelRegistry> channels = container_.read(channelRegistryProvider);
  const std::string amount =
      formatMoney(this, amountOwed(*party_), party_->currencyCode).toStdString();
  const std::string text =
      quenvar::tr(l10nOf(this), d::reminderText,
                  {{"name", party_->name}, {"business", business_->name}, {"amount", amount}});
  sendWhatsAppMessage(*channels, text, party_->phone);
}

void PartyDetailScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
    edit_->setToolTip(textFor(this, texts::parties::edit));
    archive_->setToolTip(textFor(this, d::archive));
    rebuildHeader();
    list_->presentAgain();
  }
  QWidget::changeEvent(event);
}

}  // namespace quenvar
