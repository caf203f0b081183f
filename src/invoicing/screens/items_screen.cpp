/*
 * Shows the item catalogue of the selected business as a paged list, or an empty state, and starts
 * the item dialog and the loading of starter items. ItemsScreen supplies a factory that makes an
 * ItemsPage for a business. The page follows itemsProvider; each catalogue read goes to fill,
 * which turns it into keyed records, and the model's presenter turns a record into a painted row
 * through itemRow. canManage_ decides whether the editing controls exist, and starterRunning_ is
 * shared by both starter buttons so that one load runs at a time.
 */
#include "invoicing/screens/items_screen.h"

#include "books/ledger_families.h"
#include "businesses/screens/selected_business_view.h"
#include "core/log_categories.h"
#include "invoicing/screens/item_dialog.h"
#include "invoicing/screens/starter_dialog.h"
#include "invoicing/starter_items.h"
#include "ledger/ledger_records.h"
#include "localization/texts/invoicing_texts.h"
#include "platform/detached_task.h"
#include "ui/forms/form_field.h"
#include "ui/forms/show_message.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/held_pages.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/lists/row_delegate.h"
#include "ui/navigation/dialog_frame.h"
#include "ui/navigation/dialog_result.h"
#include "ui/navigation/page_frame.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <string>

namespace quenvar {

namespace txt = texts::invoicing;

// An item of the catalogue with its key in the list ("item.<name>", "item.<name>#2").
struct ListedItem {
  ItemInfo item;
  QString key;
};

}  // namespace quenvar

// The macro has to stand at global scope and before the first QVariant use of the type, so the
// namespace is closed and opened again around it.
Q_DECLARE_METATYPE(quenvar::ListedItem)

namespace quenvar {

namespace {

// The rows of a page the list's reader cuts from the catalogue read.
constexpr int kItemRowsPage = 50;
// Under the last row: the floating button's height and its margins, or a margin alone.
constexpr int kFabRoom = 96;
constexpr int kEndRoom = 16;

// "Goods|Service · unit · code · category · supplier · Inactive": the parts that are set.
QString itemSubtitle(const QWidget* context, const ItemInfo& item) {
  // The kind is there for every item, so the subtitle is never empty. Unset and empty parts are
  // skipped by add, which avoids doubled separators: goods with only a unit give two parts and one
  // separator.
  QStringList parts{textFor(context, item.isService ? txt::service : txt::goods)};
  const auto add = [&parts](const OptionalText& text, bool leftToRight = false) {
    if (!text || text->empty()) return;
    parts << (leftToRight ? isolateLtr(qs(*text)) : qs(*text));
  };
  add(item.unit);
  // The code is isolated left to right so that its characters keep their order inside a
  // right-to-left subtitle.
  add(item.code, true);
  add(item.categoryName);
  add(item.defaultSupplierName);
  if (!item.isActive) parts << textFor(context, txt::inactive);
  return parts.join(partSeparator(context));
}

// Builds what the delegate paints from the record plus the current theme, language and display
// options of the context widget. Nothing here updates itself later, so a change of any of these
// needs the row presented again.
PaintedRow itemRow(const QWidget* context, const ListedItem& listed,
                   const std::string& baseCurrency) {
  const ItemInfo& item = listed.item;
  const QuenvarTheme theme = themeOf(context);
  PaintedRow row;
  row.key = listed.key;
  row.glyph = item.isService ? LineGlyph::handshake : LineGlyph::box;
  row.plainGlyph = true;
  row.accent = theme.scheme.primary;
  row.title = qs(item.name);
  if (!item.isActive) row.titleColor = theme.disabledText;
  row.subtitle = itemSubtitle(context, item);
  if (item.salePrice) {
    // A price without a currency, or with an empty one, is shown in the base currency: with EUR as
    // base, such a price of 5 appears as 5 euros. An item without a price gets no amount at all.
    const std::string currency = item.priceCurrencyCode && !item.priceCurrencyCode->empty()
                                     ? *item.priceCurrencyCode
                                     : baseCurrency;
    row.amount = isolateLtr(formatMoney(context, *item.salePrice, currency));
  }
  return row;
}

}  // namespace

// ---- ItemsPage ---------------------------------------------------------------------------------

ItemsPage::ItemsPage(StateContainer& container, Router& router, BusinessSummary business,
                     QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      business_(std::move(business)),
      canManage_(BusinessPermissions::can(business_, "accounts.manage")) {
  setObjectName(QStringLiteral("items"));
  StateContainer* c = &container_;
  const std::string id = business_.id;
  content_ = new QStackedWidget;
  // The empty catalogue's words and button, centred 48 under the bar as the list's first card
  // would be.
  empty_ = new QWidget;
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(16, 64, 16, 16);
  auto* emptyRow = new QHBoxLayout;
  emptyRow->addStretch(1);
  // emptyState reads canManage_, which the initializer list has already set.
  emptyRow->addWidget(emptyState());
  emptyRow->addStretch(1);
  emptyColumn->addLayout(emptyRow);
  emptyColumn->addStretch(1);
  content_->addWidget(empty_);
  rows_ = new PagedListModel(kItemRowsPage, this);
  rows_->setPresenter([this](const QVariant& record) {
    return itemRow(this, record.value<ListedItem>(), business_.baseCurrencyCode);
  });
  list_ = new PagedListView(new RowDelegate({}));
  list_->setObjectName(QStringLiteral("items.list"));
  list_->setModel(rows_);
  // The larger room lets the last row scroll clear of the floating button, which exists only for
  // users who may manage items.
  list_->setBottomRoom(canManage_ ? kFabRoom : kEndRoom);
  // A read-only list opens nothing.
  if (!canManage_) list_->setCursor(Qt::ArrowCursor);
  // Connected for a read-only list too; openItem itself refuses there. A row without a valid
  // record is ignored.
  connect(list_, &PagedListView::rowActivated, this, [this](const QModelIndex& index) {
    const QVariant record = index.data(PagedListModel::RecordRole);
    if (record.isValid()) openItem(record.value<ListedItem>().item);
  });
  content_->addWidget(list_);
  // The view keeps content_ as its one content widget, and fill updates it in place. As fill uses
  // rows_, empty_ and list_, all three are set up before follow can deliver a catalogue.
  auto* view = new AsyncView<std::vector<ItemInfo>>(
      content_, [this](const std::vector<ItemInfo>& items) { fill(items); },
      [c, id] { c->invalidate(itemsProvider(id)); });
  view->follow(container_, itemsProvider(id));

  PageFrame::Options options{.floatingActionButton = nullptr, .actions = {}, .router = &router_};
  if (canManage_) {
    auto* starter = new QToolButton;
    starter->setObjectName(QStringLiteral("items.starter"));
    starter->setAutoRaise(true);
    bindLineIcon(
        starter, LineGlyph::listAdd,
        [](const QuenvarTheme& theme) { return theme.scheme.onSurface; }, 24);
    bindToolTip(starter, txt::loadStarter);
    connect(starter, &QToolButton::clicked, this, [this] {
      startDetached(invoicingLog(), "loadStarter in items screen", loadStarter());
    });
    // Registered so that setStarterRunning disables this button together with the one in the empty
    // state.
    starterButtons_ << starter;
    options.actions = {starter};

    auto* fab = new QPushButton;
    fab->setObjectName(QStringLiteral("items.new"));
    bindText(fab, txt::newItem);
    fab->setIcon(lineIcon(LineGlyph::add, themeOf(this).scheme.onPrimary));
    // No item means the dialog starts a new one.
    connect(fab, &QPushButton::clicked, this, [this] { openItem(std::nullopt); });
    options.floatingActionButton = fab;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PageFrame(txt::itemsTitle, view, options));
}

// Takes over a complete catalogue read: it either empties the model and shows the empty state, or
// replaces the records and shows the list. The model is cleared in the first case so that no old
// rows remain behind the hidden list.
void ItemsPage::fill(const std::vector<ItemInfo>& items) {
  if (items.empty()) {
    rows_->clear();
    content_->setCurrentWidget(empty_);
    return;
  }
  // Names need not be unique: the second row of a name gets "#2", the third "#3", ...
  std::map<std::string, int> seen;
  std::vector<QVariant> records;
  records.reserve(items.size());
  for (const ItemInfo& item : items) {
    // A name not seen before starts at 0 and becomes 1, which adds no suffix. Three items named
    // Tea get item.Tea, item.Tea#2 and item.Tea#3, in the order of the read, so a suffix belongs
    // to a position and not to a certain item.
    const int n = ++seen[item.name];
    QString key = QStringLiteral("item.") + qs(item.name);
    if (n > 1) key += QStringLiteral("#") + QString::number(n);
    records.push_back(QVariant::fromValue(ListedItem{item, key}));
  }
  reloadHeld(*rows_, std::move(records));
  content_->setCurrentWidget(list_);
}

// Runs the presenter again over the records already held, without another read of the catalogue.
void ItemsPage::refreshRows() { list_->presentAgain(); }

void ItemsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Another digit preference draws the prices again.
  if (!subscribed_ && DisplayPrefs::of(this) != nullptr) {
    // A page can be shown many times, and the flag keeps it to one subscription. While no
    // DisplayPrefs is found the flag stays false, so the next show tries again.
    subscribed_ = true;
    DisplayPrefs::subscribe(this, [this] { refreshRows(); });
  }
}

// Row texts and colours are plain values made by itemRow, unlike the labels set through bindText,
// so a new language, locale or palette has to present the rows again.
void ItemsPage::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange ||
      event->type() == QEvent::PaletteChange) {
    refreshRows();
  }
  QWidget::changeEvent(event);
}

QWidget* ItemsPage::emptyState() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* title = new QLabel;
  title->setObjectName(QStringLiteral("items.empty"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  setStyleRole(title, "textStyle", QStringLiteral("titleMedium"));
  bindText(title, txt::noItems);
  auto* note = new QLabel;
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  setStyleRole(note, "tone", QStringLiteral("muted"));
  bindText(note, txt::noItemsHint);
  column->addWidget(title);
  column->addWidget(note);
  if (canManage_) {
    auto* starter = new QPushButton;
    starter->setObjectName(QStringLiteral("items.starterEmpty"));
    setStyleRole(starter, "variant", QStringLiteral("tonal"));
    bindText(starter, txt::loadStarter);
    // Takes the state from the flag, since setStarterRunning reaches only buttons already
    // registered.
    starter->setEnabled(!starterRunning_);
    connect(starter, &QPushButton::clicked, this, [this] {
      startDetached(invoicingLog(), "loadStarter in items screen", loadStarter());
    });
    starterButtons_ << starter;
    column->addSpacing(8);
    column->addWidget(starter, 0, Qt::AlignHCenter);
  }
  return box;
}

void ItemsPage::openItem(const std::optional<ItemInfo>& item) {
  // The one permission check for both ways in, an activated row and the new item button.
  if (!canManage_) return;
  (new ItemDialog(container_, router_, business_, item, this))->open();
}

// Sets the flag that loadStarter tests and shows it on the registered buttons. The entries are
// QPointers, so a button destroyed earlier reads as null and is skipped.
void ItemsPage::setStarterRunning(bool running) {
  starterRunning_ = running;
  for (const QPointer<QAbstractButton>& button : starterButtons_) {
    if (button) button->setEnabled(!running);
  }
}

// Asks for a business type, loads its starter items and reports how many were added. The flag is
// set before the first co_await, so a second click returns at once even while the question is
// still open.
QCoro::Task<void> ItemsPage::loadStarter() {
  if (!canManage_ || starterRunning_) co_return;
  // The page can be destroyed while the coroutine is suspended. After each co_await self is tested
  // before any member is touched, and a page that is gone ends the work without a message.
  QPointer<ItemsPage> self(this);
  setStarterRunning(true);
  QCoro::Task<std::optional<BusinessType>> asking = chooseStarterType(this);
  const std::optional<BusinessType> type = co_await std::move(asking);
  if (!self) co_return;
  // Closing the question without a choice loads nothing and frees the buttons again.
  if (!type) {
    setStarterRunning(false);
    co_return;
  }
  const AppLanguage language = languageOf(this);
  try {
    QCoro::Task<int> loading = loadStarterItems(container_, business_.id, *type, language);
    const int added = co_await std::move(loading);
    if (!self) co_return;
    showMessage(self, textFor(self, txt::itemsAdded, {{"count", displayCountUtf8(self, added)}}));
  } catch (...) {
    // A failed load is shown as a message on the page; if the page is gone, the error is dropped.
    const std::exception_ptr failure = std::current_exception();
    if (!self) co_return;
    showMessage(this, failureText(this, failure), true);
  }
  // Reached after a successful load and after a caught failure alike, so the user can try again.
  setStarterRunning(false);
}

// ---- ItemsScreen -------------------------------------------------------------------------------

ItemsScreen::ItemsScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ItemsScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The factory lambda is kept after this constructor returns and holds plain pointers, so the
  // container and the router must outlive the screen.
  StateContainer* c = &container;
  Router* r = &router;
  // An ItemsPage takes its business and permission once, when it is made, so another business
  // needs a new page from this factory.
  layout->addWidget(new SelectedBusinessView(container, [c, r](const BusinessSummary& business) {
    return new ItemsPage(*c, *r, business);
  }));
}

}  // namespace quenvar
