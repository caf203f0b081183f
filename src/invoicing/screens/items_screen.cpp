#include "invoicing/screens/items_screen.h"

#include "books/ledger_families.h"
#include "businesses/screens/selected_business_view.h"
#include "core/log_categories.h"
#include "invoicing/screens/item_dialog.h"
#include "invoicing/screens/starter_dialog.h"
#include "invoicing/starter_items.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/invoicing_texts.h"
#include "platform/detached_task.h"
#include "ui/app_language.h"
#include "ui/bidi_text.h"
#include "ui/card_list.h"
#include "ui/dialog_frame.h"
#include "ui/dialog_result.h"
#include "ui/form_field.h"
#include "ui/line_icons.h"
#include "ui/page_frame.h"
#include "ui/quenvar_theme.h"
#include "ui/show_message.h"
#include "ui/text_binding.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <string>

namespace quenvar {

namespace txt = texts::invoicing;

namespace {

QColor primaryOf(const QuenvarTheme& theme) { return theme.scheme.primary; }

// "Goods|Service · unit · code · category · supplier · Inactive": the parts that are set.
QString itemSubtitle(const QWidget* context, const ItemInfo& item) {
  QStringList parts{textFor(context, item.isService ? txt::service : txt::goods)};
  const auto add = [&parts](const OptionalText& text, bool leftToRight = false) {
    if (!text || text->empty()) return;
    parts << (leftToRight ? isolateLtr(qs(*text)) : qs(*text));
  };
  add(item.unit);
  add(item.code, true);
  add(item.categoryName);
  add(item.defaultSupplierName);
  if (!item.isActive) parts << textFor(context, txt::inactive);
  return parts.join(partSeparator(context));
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
  auto* view = new AsyncView<std::vector<ItemInfo>>(
      [this](const std::vector<ItemInfo>& items) { return buildList(items); },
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
    starterButtons_ << starter;
    options.actions = {starter};

    auto* fab = new QPushButton;
    fab->setObjectName(QStringLiteral("items.new"));
    bindText(fab, txt::newItem);
    fab->setIcon(lineIcon(LineGlyph::add, themeOf(this).scheme.onPrimary));
    connect(fab, &QPushButton::clicked, this, [this] { openItem(std::nullopt); });
    options.floatingActionButton = fab;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PageFrame(txt::itemsTitle, view, options));
}

QWidget* ItemsPage::buildList(const std::vector<ItemInfo>& items) {
  auto* list = new CardList;
  if (items.empty()) {
    list->addCentred(emptyState(), 48);
    return list;
  }
  // Names need not be unique: the second card of a name gets "#2", the third "#3", ...
  std::map<std::string, int> seen;
  for (const ItemInfo& item : items) {
    const int n = ++seen[item.name];
    QString key = QStringLiteral("item.") + qs(item.name);
    if (n > 1) key += QStringLiteral("#") + QString::number(n);
    list->add(itemCard(item, key));
  }
  return list;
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

QWidget* ItemsPage::itemCard(const ItemInfo& item, const QString& key) {
  auto* tile = new ListTile;
  tile->setObjectName(key);
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("item.icon"));
  bindLineIcon(icon, item.isService ? LineGlyph::handshake : LineGlyph::box, primaryOf, 24);
  tile->setLeading(icon);
  tile->title()->setText(qs(item.name));
  // A disabled label paints in the theme's disabled text colour, and follows the theme.
  tile->title()->setEnabled(item.isActive);
  tile->setSubtitle(itemSubtitle(this, item), 2);
  if (item.salePrice) {
    const std::string currency = item.priceCurrencyCode && !item.priceCurrencyCode->empty()
                                     ? *item.priceCurrencyCode
                                     : business_.baseCurrencyCode;
    auto* price = new MoneyText(*item.salePrice, currency);
    price->setObjectName(QStringLiteral("item.price"));
    tile->addTrailing(price);
  }
  if (canManage_) {
    tile->setClickable(true);
    connect(tile, &ListTile::activated, this, [this, item] { openItem(item); });
  }
  return tile;
}

void ItemsPage::openItem(const std::optional<ItemInfo>& item) {
  if (!canManage_) return;
  (new ItemDialog(container_, router_, business_, item, this))->open();
}

void ItemsPage::setStarterRunning(bool running) {
  starterRunning_ = running;
  for (const QPointer<QAbstractButton>& button : starterButtons_) {
    if (button) button->setEnabled(!running);
  }
}

QCoro::Task<void> ItemsPage::loadStarter() {
  if (!canManage_ || starterRunning_) co_return;
  QPointer<ItemsPage> self(this);
  setStarterRunning(true);
  QCoro::Task<std::optional<BusinessType>> asking = chooseStarterType(this);
  const std::optional<BusinessType> type = co_await std::move(asking);
  if (!self) co_return;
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
    const std::exception_ptr failure = std::current_exception();
    if (!self) co_return;
    showMessage(this, failureText(this, failure), true);
  }
  setStarterRunning(false);
}

// ---- ItemsScreen -------------------------------------------------------------------------------

ItemsScreen::ItemsScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ItemsScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  StateContainer* c = &container;
  Router* r = &router;
  layout->addWidget(new SelectedBusinessView(container, [c, r](const BusinessSummary& business) {
    return new ItemsPage(*c, *r, business);
  }));
}

}  // namespace quenvar
