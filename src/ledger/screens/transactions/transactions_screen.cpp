#include "ledger/screens/transactions/transactions_screen.h"

#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/log_categories.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_display.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/transactions/transaction_rows.h"
#include "ledger/transaction_pager.h"
#include "localization/app_localizations.h"
#include "localization/texts/ledger_books_texts.h"
#include "platform/detached_task.h"
#include "ui/forms/chip_button.h"
#include "ui/lists/card_list.h"
#include "ui/lists/list_rows.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/lists/sideways_wheel.h"
#include "ui/navigation/dialog_result.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/own_look.h"
#include "ui/theme/quenvar_theme.h"

#include <QButtonGroup>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace quenvar {

namespace {

namespace transactionTexts = texts::transactions;

// The chips, in order; the first (none) is "All".
const std::array<std::optional<std::string_view>, 8> kChipTypes = {
    std::nullopt, "Income", "Expense", "Sale", "Purchase", "CustomerPayment", "SupplierPayment",
    "Reversal"};

// The label of the chip at `place` in `language`.
QString chipLabel(AppLanguage language, std::size_t place) {
  const auto type = kChipTypes.at(place);
  return type ? qs(transactionTypeLabel(lookupAppLocalizations(language), *type))
              : textFor(language, transactionTexts::all);
}

}  // namespace

TransactionsScreen::TransactionsScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("transactionsScreen"));
  stack_ = new QStackedLayout(this);

  // Each part is made inside its parent: a part put into a parent later is styled again, with
  // every widget under it.
  // The body and the chips' row are plain boxes: the style sheet has nothing for them
  // (own_look.h).
  auto* body = new QWidget(this);
  keepOwnLook(body);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* strip = strip_ = new QScrollArea(body);
  strip->setFixedHeight(56);
  strip->setFrameShape(QFrame::NoFrame);
  strip->setWidgetResizable(true);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The chips scroll sideways by design when they do not fit.
  strip->setProperty("sideways", true);
  scrollSidewaysOnWheel(strip);
  auto* chipRow = new QWidget(strip->viewport());
  keepOwnLook(chipRow);
  auto* chipLayout = new QHBoxLayout(chipRow);
  // The chips and the strip's sideways scroll bar (10) fit its height whole.
  chipLayout->setContentsMargins(16, 3, 16, 3);
  chipLayout->setSpacing(8);
  chips_ = new QButtonGroup(this);
  chips_->setExclusive(true);
  for (int i = 0; i < static_cast<int>(kChipTypes.size()); ++i) {
    // Painted by itself as the style sheet's outlined chip (chip_button.h); 40 high, within the
    // strip's 56 with its 3 above and below and the scroll bar.
    auto* chip = new ChipButton(chipRow);
    chips_->addButton(chip, i);
    chipLayout->addWidget(chip);
  }
  chipLayout->addStretch(1);
  chips_->button(0)->setChecked(true);
  strip->setWidget(chipRow);
  column->addWidget(strip);
  // Tapping a chip, the chosen one too, starts over with its type.
  connect(chips_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) revealChosenChip();
  });
  // A chip row laid out again (its labels measured in another font, another language) moves the
  // chosen chip: it is brought into view again once the row has its new width.
  connect(strip->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
          [this] { revealChosenChip(); });
  connect(chips_, &QButtonGroup::idClicked, this, [this](int id) {
    const auto type = kChipTypes.at(static_cast<std::size_t>(id));
    choose(type ? std::optional<std::string>(std::string(*type)) : std::nullopt);
  });

  // The list's other faces (an error, "No transactions yet", no business) are made when first
  // shown: every widget made is styled when the page is shown, and most visits need none of them.
  listArea_ = new QStackedWidget(body);
  waiting_ = waitingPage(listArea_);
  listArea_->addWidget(waiting_);
  rows_ = new PagedListModel(kTransactionPageSize, this);
  rows_->setPresenter([this](const QVariant& record) {
    return transactionRow(this, record.value<TransactionSummary>());
  });
  list_ = new PagedListView(new RowDelegate({}), listArea_);
  list_->setObjectName(QStringLiteral("transactions.list"));
  list_->setModel(rows_);
  connect(list_, &PagedListView::rowActivated, this, [this](const QModelIndex& index) {
    const QVariant record = index.data(PagedListModel::RecordRole);
    // Over the list, which back shows again as it was, its row focused.
    if (record.isValid()) router_.push(transactionRoute(record.value<TransactionSummary>().id));
  });
  connect(rows_, &PagedListModel::stateChanged, this, &TransactionsScreen::redraw);
  connect(rows_, &PagedListModel::rowsInserted, this, &TransactionsScreen::redraw);
  connect(rows_, &PagedListModel::rowsRemoved, this, &TransactionsScreen::redraw);
  listArea_->addWidget(list_);
  listArea_->setCurrentWidget(list_);
  column->addWidget(listArea_, 1);
  body_ = body;
  stack_->addWidget(body);

  fab_ = new QPushButton(this);
  fab_->setObjectName(QStringLiteral("transactions.new"));
  fab_->setAutoDefault(false);
  fab_->hide();
  connect(fab_, &QPushButton::clicked, this, [this] {
    startDetached(ledgerLog(), "openNewSheet in transactions screen", openNewSheet());
  });

  auto* refresh = new QShortcut(QKeySequence::Refresh, this);
  connect(refresh, &QShortcut::activated, this, &TransactionsScreen::reload);

  retranslate();
  // The list's face follows from the business (showBusiness, at once below).
  revisionSubscription_ = container_.listen(
      transactionsRevisionProvider,
      [this](int revision) {
        if (revision == seenRevision_) return;
        seenRevision_ = revision;
        if (business_) reload();
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
  // After the revision is seen, so that opening the screen asks for page 1 once.
  businessSubscription_ = container_.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { showBusiness(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

TransactionsScreen::~TransactionsScreen() = default;

QStringList TransactionsScreen::chipLabels(const QuenvarTheme& theme) {
  QStringList labels;
  for (std::size_t place = 0; place < kChipTypes.size(); ++place) {
    labels << chipLabel(theme.language, place);
  }
  return labels;
}

void TransactionsScreen::showBusiness(const std::optional<BusinessSummary>& business) {
  const bool same = business_ && business && business_->id == business->id;
  business_ = business;
  if (business_) {
    stack_->setCurrentWidget(body_);
  } else {
    if (noBusiness_ == nullptr) {
      noBusiness_ = waitingPage(this);
      stack_->addWidget(noBusiness_);
    }
    stack_->setCurrentWidget(noBusiness_);
  }
  fab_->setVisible(business_ && BusinessPermissions::can(*business_, "transactions.write") &&
                   BusinessPermissions::can(*business_, "transactions.post"));
  placeFab();
  if (!business_) {
    rows_->clear();
    redraw();
    return;
  }
  if (!same) choose(type_);
}

void TransactionsScreen::choose(std::optional<std::string> type) {
  type_ = std::move(type);
  if (!business_) return;
  rows_->restart(transactionPages(container_.read(ledgerRepositoryProvider), business_->id, type_));
  redraw();
}

void TransactionsScreen::reload() {
  if (!business_) return;
  // The same list read again: the chosen row and the place stay.
  rows_->reload(transactionPages(container_.read(ledgerRepositoryProvider), business_->id, type_));
  redraw();
}

void TransactionsScreen::redraw() {
  if (rows_->state() == PagedListModel::State::failed) {
    if (errorBox_ == nullptr) {
      errorBox_ = new QWidget(listArea_);
      auto* errorLayout = new QVBoxLayout(errorBox_);
      errorLayout->setContentsMargins(0, 0, 0, 0);
      listArea_->addWidget(errorBox_);
    }
    clearRows(errorBox_->layout());
    errorBox_->layout()->addWidget(new ErrorRetry(rows_->error(), [this] { rows_->retry(); }));
    listArea_->setCurrentWidget(errorBox_);
    return;
  }
  if (rows_->rowCount() > 0) {
    listArea_->setCurrentWidget(list_);
  } else if (rows_->settled() || !business_) {
    if (empty_ == nullptr) {
      empty_ = new QLabel(listArea_);
      empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      empty_->setContentsMargins(0, 48, 0, 0);
      setStyleRole(empty_, "tone", QStringLiteral("muted"));
      empty_->setText(textFor(this, transactionTexts::noTransactions));
      listArea_->addWidget(empty_);
    }
    listArea_->setCurrentWidget(empty_);
  } else {
    listArea_->setCurrentWidget(waiting_);
  }
}

QCoro::Task<void> TransactionsScreen::openNewSheet() {
  QPointer<TransactionsScreen> self(this);
  auto* sheet = new QDialog(this);
  sheet->setObjectName(QStringLiteral("transactions.newSheet"));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(8, 8, 8, 8);
  QString target;
  const auto addRow = [&](const char* key, const Text& label, std::string_view type,
                          const char* location) {
    auto* row = new ListTile(sheet);
    row->setObjectName(QString::fromLatin1(key));
    const QColor colour = transactionColor(this, type);
    auto* icon = new QLabel;
    icon->setPixmap(lineIcon(transactionGlyph(type), colour, 24).pixmap(24, 24));
    row->setLeading(icon);
    row->title()->setText(textFor(this, label));
    row->setClickable(true);
    const QString where = QString::fromLatin1(location);
    connect(row, &ListTile::activated, sheet, [sheet, where, &target] {
      target = where;
      sheet->accept();
    });
    column->addWidget(row);
  };
  addRow("new.income", transactionTexts::recordIncome, "Income", "/transactions/new/income");
  addRow("new.expense", transactionTexts::recordExpense, "Expense", "/transactions/new/expense");
  sheet->setMinimumWidth(320);
  sheet->open();
  const std::optional<int> result = co_await dialogResult(sheet);
  if (!self || !result || *result != QDialog::Accepted || target.isEmpty()) co_return;
  router_.go(target);
}

void TransactionsScreen::retranslate() {
  const AppLanguage language = languageOf(this);
  for (int i = 0; i < static_cast<int>(kChipTypes.size()); ++i) {
    chips_->button(i)->setText(chipLabel(language, static_cast<std::size_t>(i)));
  }
  if (empty_ != nullptr) empty_->setText(textFor(this, transactionTexts::noTransactions));
  list_->presentAgain();
  fab_->setText(textFor(this, transactionTexts::newTransaction));
  fab_->setIcon(lineIcon(LineGlyph::add, themeOf(this).scheme.onPrimary));
  fab_->adjustSize();
  placeFab();
}

void TransactionsScreen::revealChosenChip() {
  QTimer::singleShot(0, this, [this] {
    QAbstractButton* chosen = chips_->checkedButton();
    if (chosen == nullptr) return;
    // The row may have its width before its chips have their places (its layout's first pass
    // still waiting): they take them now, or the chosen one would be taken where it is not.
    if (QLayout* row = strip_->widget()->layout()) row->activate();
    strip_->ensureWidgetVisible(chosen, 16, 0);
  });
}

void TransactionsScreen::placeFab() {
  const QSize size = fab_->sizeHint();
  constexpr int kMargin = 16;
  const int x =
      layoutDirection() == Qt::RightToLeft ? kMargin : width() - size.width() - kMargin;
  fab_->setGeometry(x, height() - size.height() - kMargin, size.width(), size.height());
  fab_->raise();
  // The list ends with room for the button, so it never covers the last row.
  list_->setBottomRoom(fab_->isVisibleTo(this) ? size.height() + 2 * kMargin : kMargin);
}

void TransactionsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFab();
  revealChosenChip();
}

void TransactionsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Another digit preference draws the amounts and dates again.
  if (!subscribed_ && DisplayPrefs::of(this) != nullptr) {
    subscribed_ = true;
    DisplayPrefs::subscribe(this, [this] { retranslate(); });
  }
  placeFab();
  revealChosenChip();
}

void TransactionsScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange ||
      event->type() == QEvent::LayoutDirectionChange) {
    retranslate();
  }
  QWidget::changeEvent(event);
}

}  // namespace quenvar
