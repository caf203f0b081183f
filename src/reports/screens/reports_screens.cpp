/*
 * Shows the report catalogue and a viewer for one report, and exports that report. Both screens
 * listen to the selected business and rebuild their content from it. In the viewer a new date,
 * party or account goes through reload to load, which asks the repository and passes the answer to
 * showResult; a ReportTable then draws it from a ReportTableModel. exportAs fetches the same
 * request as file bytes and saves, prints or shares them. generation_ ties an answer to the newest
 * request, and exporting_ keeps a viewer to one export at a time.
 */
#include "reports/screens/reports_screens.h"

#include "accounting/accounting_providers.h"
#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "dashboard/screens/dashboard_widgets.h"
#include "ledger/ledger_display.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/sharing/share_preview.h"
#include "ledger/share_rules.h"
#include "localization/app_localizations.h"
#include "localization/texts/reports_texts.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "reports/reports_providers.h"
#include "reports/screens/device_reports_view.h"
#include "reports/screens/file_export.h"
#include "services/shared_providers.h"
#include "ui/forms/date_field.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/card_list.h"
#include "ui/lists/decimal_cells.h"
#include "ui/lists/list_rows.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/text/paragraph.h"
#include "ui/theme/own_look.h"
#include "ui/theme/quenvar_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quenvar {

namespace t = texts::reports;
using namespace std::chrono;

// Looks the name up by the enum's numeric value, so the table must follow the order of ReportType
// exactly: cashFlow is 2 and takes the third entry. A type added to the enum needs its entry at
// the same position, or later types get a wrong name and the last one reads past the end.
const Text& reportName(ReportType type) {
  static const Text* names[] = {
      &t::profitAndLoss, &t::balanceSheet,      &t::cashFlow,       &t::trialBalance,
      &t::generalLedger, &t::customerLedger,    &t::supplierLedger, &t::income,
      &t::expenses,      &t::dailyTransactions, &t::monthlySummary, &t::annualSummary,
      &t::receivables,   &t::payables,          &t::cashAndBank,    &t::currencyExposure,
  };
  return *names[static_cast<std::size_t>(type)];
}

namespace {

// Each language is named in itself, whatever language the interface has. The return after the
// switch serves only a value outside the enum.
QString ownName(AppLanguage language) {
  switch (language) {
    case AppLanguage::dari: return QStringLiteral("دری");
    case AppLanguage::pashto: return QStringLiteral("پښتو");
    case AppLanguage::english: return QStringLiteral("English");
  }
  return QStringLiteral("English");
}

// The body of a page: a widget whose scrolling column is given.
QWidget* pageBody(QVBoxLayout** column) {
  auto* body = new QWidget;
  *column = scrollingColumn(body);
  return body;
}

void fill(QWidget* screen, QWidget* page) {
  auto* outer = new QVBoxLayout(screen);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(page);
}

// A catalogue row: title, optional subtitle, chevron; a tap goes to `location`.
QWidget* tile(const Text& title, const Text* subtitle, const QString& key, const QString& location,
              Router& router) {
  auto* row = new TappableFrame;
  row->setObjectName(key);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 10, 12, 10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* heading = styledLabel(QString(), "titleSmall");
  bindText(heading, title);
  texts->addWidget(heading);
  if (subtitle != nullptr) {
    QLabel* hint = styledLabel(QString(), "bodySmall", QStringLiteral("muted"));
    hint->setWordWrap(true);
    bindText(hint, *subtitle);
    texts->addWidget(hint);
  }
  layout->addLayout(texts, 1);
  // The row is also the context object, so the connection ends with it. The location is copied
  // into the handler, but the router is held by reference and must outlive the row.
  QObject::connect(row, &TappableFrame::tapped, row, [&router, location] { router.go(location); });
  return row;
}

}  // namespace

// ---- ReportTable -------------------------------------------------------------------------------

ReportTable::ReportTable(const ReportView& report, std::string locale, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("report.card"));
  // The direction comes from the report document, not from the interface, so a right-to-left
  // report reads correctly inside a left-to-right window.
  setLayoutDirection(report.isRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  QLabel* title = styledLabel(QString::fromStdString(report.title), "titleMedium", {},
                              QStringLiteral("700"));
  title->setObjectName(QStringLiteral("report.title"));
  title->setWordWrap(true);
  column->addWidget(title);
  QLabel* line = styledLabel(QString::fromStdString(report.businessName) + partSeparator(this) +
                                 QString::fromStdString(report.period),
                             "bodyMedium", QStringLiteral("muted"));
  line->setObjectName(QStringLiteral("report.period"));
  line->setWordWrap(true);
  column->addWidget(line);

  table_ = new QTableView;
  table_->setObjectName(QStringLiteral("report.table"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->verticalHeader()->hide();
  table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  table_->horizontalHeader()->setStretchLastSection(false);
  // Bold is derived from the table's own font, so headings and emphasized rows differ from the
  // others in weight alone. The model gets it ready-made and returns it for the font role.
  QFont bold = table_->font();
  bold.setBold(true);
  model_ = new ReportTableModel(report, std::move(locale), bold,
                                moneyColor(this, MoneyTone::expense), table_);
  table_->setModel(model_);
  QSet<int> amounts;
  // Model columns and report.columns share their indexes. The numeric ones are collected first
  // because one DecimalCells delegate serves them all and has to know the whole set.
  for (int c = 0; c < model_->columnCount(); ++c) {
    if (report.columns[static_cast<std::size_t>(c)].isNumeric()) amounts.insert(c);
  }
  auto* cells = new DecimalCells(table_, amounts);
  for (const int c : amounts) table_->setItemDelegateForColumn(c, cells);
  // The columns fit the header and the first rows (QHeaderView's precision), measured once; the
  // rows are one height, so the view places them by arithmetic and paints the rows in view.
  table_->horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
  // This measuring needs the model, the delegates and the precision to be in place already. The
  // switch to Interactive afterwards keeps the measured widths as a start and lets the user drag
  // them.
  table_->resizeColumnsToContents();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // The height of a row: the taller of the first and the last (a bold total), each measured.
  int rowHeight = table_->verticalHeader()->defaultSectionSize();
  // This is -1 for a report without rows. Nothing is measured then, and the header's default
  // section size stands in for the row height.
  const int last = model_->rowCount() - 1;
  if (last >= 0) {
    table_->resizeRowToContents(0);
    table_->resizeRowToContents(last);
    rowHeight = std::max(table_->rowHeight(0), table_->rowHeight(last));
  }
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(rowHeight);
  // Measuring gave these two rows heights of their own, so they are set to the common one as well.
  // If the first needs 24 and the last 28, every row becomes 28, which the height sum below relies
  // on.
  if (last >= 0) {
    table_->setRowHeight(0, rowHeight);
    table_->setRowHeight(last, rowHeight);
  }
  // As tall as its rows up to a screenful; a longer report scrolls inside its table.
  const int shown = std::min(model_->rowCount(), kShownRows);
  // The horizontal scroll bar's height is included whether or not the bar shows, so that when it
  // appears it does not cover the last row. Three rows of 28 add 84 here, provided kShownRows is
  // at least 3.
  table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() + 4 + shown * rowHeight +
                         table_->horizontalScrollBar()->sizeHint().height());
  column->addWidget(table_);
  for (const std::string& note : report.notes) {
    QLabel* label = styledLabel(QString::fromStdString(note), "bodySmall");
    label->setObjectName(QStringLiteral("report.note"));
    label->setWordWrap(true);
    column->addWidget(label);
  }
}

// ---- ReportTableModel --------------------------------------------------------------------------

ReportTableModel::ReportTableModel(const ReportView& report, std::string locale, QFont bold,
                                   QColor negative, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(report.columns),
      rows_(report.rows),
      locale_(std::move(locale)),
      bold_(std::move(bold)),
      negative_(negative),
      texts_(rows_.size() * columns_.size()) {}

// A valid parent means a cell, and cells of a flat table have no children. Qt's model contract
// asks for 0 there; columnCount keeps the same rule.
int ReportTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

Qt::Alignment ReportTableModel::alignmentOf(int column) const {
  // Amounts stand against the right edge in both directions (left-to-right runs), their marks
  // one above the other (DecimalCells); the heading over them too.
  return (columns_[static_cast<std::size_t>(column)].isNumeric()
              ? Qt::AlignRight | Qt::AlignAbsolute
              : Qt::AlignLeading) |
         Qt::AlignVCenter;
}

// Formats a cell when it is first asked for and keeps the text, since a view asks for the same
// cells at every repaint. Nothing here resets a kept text: a new report gets a new table and model
// instead.
const QString& ReportTableModel::textOf(int row, int column) const {
  // The texts lie row after row in one vector: with 5 columns, row 2 and column 3 use slot 2 * 5 +
  // 3 = 13. The vector is sized in the constructor from rows_ and columns_, so both must be
  // declared before it in the class.
  std::optional<QString>& kept =
      texts_[static_cast<std::size_t>(row) * columns_.size() + static_cast<std::size_t>(column)];
  if (!kept) {
    const ReportColumnView& view = columns_[static_cast<std::size_t>(column)];
    QString text = QString::fromStdString(reportCellText(
        view, rows_[static_cast<std::size_t>(row)], static_cast<std::size_t>(column), locale_));
    // An amount is isolated as a left-to-right run so that its parentheses and separators keep
    // their places in a right-to-left report. An empty cell stays truly empty, without invisible
    // marks.
    if (view.isNumeric() && !text.isEmpty()) text = isolateLtr(text);
    kept = std::move(text);
  }
  return *kept;
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int r = index.row();
  const int c = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return textOf(r, c);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(alignmentOf(c));
    case Qt::FontRole:
      return rows_[static_cast<std::size_t>(r)].isEmphasized() ? QVariant(bold_) : QVariant();
    // The colour is decided from the cell's decimal, because the shown text holds the absolute
    // value in localized digits. In a Money column -150 shows in parentheses and in the negative
    // colour; in a Number column it has the parentheses only. A null cell or one that is no
    // decimal keeps the default colour.
    case Qt::ForegroundRole: {
      const ReportColumnView& view = columns_[static_cast<std::size_t>(c)];
      if (view.kind != "Money") return {};
      const std::optional<Decimal> value =
          reportCellDecimal(view, rows_[static_cast<std::size_t>(r)], static_cast<std::size_t>(c));
      return value && value->isNegative() ? QVariant(QBrush(negative_)) : QVariant();
    }
    default:
      return {};
  }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The range test must come before columns_ is indexed below. Vertical headings get nothing, as
  // the table hides that header.
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(columns_[static_cast<std::size_t>(section)].header);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(alignmentOf(section));
    case Qt::FontRole:
      return bold_;
    default:
      return {};
  }
}

// ---- ReportsScreen -----------------------------------------------------------------------------

ReportsScreen::ReportsScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  keepOwnLook(this);  // a plain box (own_look.h)
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The selected business may arrive after the page is made (the business list loads).
  subscription_ = container.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { build(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

// Shows the device view for a local business, and the server catalogue for any other one or while
// none is selected.
void ReportsScreen::build(const std::optional<BusinessSummary>& business) {
  const bool local = business && business->isLocal;
  // The catalogue rows do not depend on which server business is selected, so a move from one to
  // another keeps them. A local business is compared in full, because DeviceReportsView is built
  // around its record. built_ lets the first call through, when there is nothing to compare with.
  if (built_ && local == local_ && (!local || business == business_)) return;
  built_ = true;
  local_ = local;
  business_ = business;
  clearRows(layout());
  if (local) {
    layout()->addWidget(new DeviceReportsView(container_, router_, *business, this));
    return;
  }
  auto* body = new QWidget;
  QVBoxLayout* column = scrollingColumn(body);
  QLabel* language = styledLabel(QString(), "bodyMedium", QStringLiteral("muted"));
  language->setObjectName(QStringLiteral("report.language"));
  // The report language is read once and captured. The binding itself is called with the interface
  // language, which picks the sentence around the name.
  const AppLanguage reportLanguage = container_.read(settingsProvider).reportLanguage();
  bindText(language, [reportLanguage](AppLanguage ui) {
    return textFor(ui, t::reportLanguage, {{"language", ownName(reportLanguage).toStdString()}});
  });
  column->addWidget(language);
  auto* card = new QFrame;
  setStyleRole(card, "role", QStringLiteral("card"));
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(4, 4, 4, 4);
  rows->setSpacing(0);
  // Sales by item is no ReportType: it has a page of its own, so its row is added by hand ahead of
  // the catalogue.
  rows->addWidget(tile(t::salesByItem, &t::salesByItemHint, QStringLiteral("report.itemSales"),
                       QStringLiteral("/reports/item-sales"), router_));
  for (const ReportTypeInfo& info : reportTypes()) {
    // The slug goes into both the control key and the route. The viewer's page turns the route's
    // last part back into the type with reportTypeFromSlug, so the text must stay unaltered here.
    const QString slug =
        QString::fromLatin1(info.slug.data(), static_cast<qsizetype>(info.slug.size()));
    rows->addWidget(tile(reportName(info.type), nullptr, QStringLiteral("report.") + slug,
                         QStringLiteral("/reports/") + slug, router_));
  }
  column->addWidget(card);
  column->addStretch(1);
  layout()->addWidget(body);
}

// ---- ReportViewerScreen ------------------------------------------------------------------------

ReportViewerScreen::ReportViewerScreen(StateContainer& container, Router& router, ReportType type,
                                       std::optional<std::string> partyId, QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      type_(type),
      party_(std::move(partyId)) {
  // The starting period depends on the type. On 17 May daily transactions cover 17 May alone, the
  // monthly summary, profit and loss and cash flow start on 1 January, and the rest start on 1
  // May; all end on 17 May. The dates must be set before the listener below, whose first call
  // already builds the date fields from them.
  const year_month_day today = container.read(clockProvider)->today();
  to_ = today;
  from_ = today.year() / today.month() / 1d;
  if (type_ == ReportType::dailyTransactions) from_ = today;
  if (type_ == ReportType::monthlySummary || type_ == ReportType::profitAndLoss ||
      type_ == ReportType::cashFlow) {
    from_ = today.year() / January / 1d;
  }
  QVBoxLayout* column = nullptr;
  QWidget* body = pageBody(&column);
  column_ = column;
  PageFrame::Options options;
  options.router = &router;
  // The frame and column_ must exist before the subscription starts: with fireImmediately, build
  // runs inside listen and fills column_ at once.
  fill(this, new PageFrame(reportName(type_), body, options));
  // The selected business may arrive after the page is made (the business list loads).
  businessSubscription_ = container.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { build(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

// Rebuilds the whole page content for a business. An unchanged record is ignored, so a repeated
// notification does not throw away the report on screen.
void ReportViewerScreen::build(const std::optional<BusinessSummary>& business) {
  if (built_ && business == business_) return;
  built_ = true;
  business_ = business;
  // The list's listener writes into selector_, so it is dropped before the old widgets are
  // cleared. The pointers to those widgets are nulled for the same reason: refreshActions tests
  // actions_ before using it.
  listSubscription_ = Subscription();
  selector_ = nullptr;
  actions_ = nullptr;
  actionsRow_ = nullptr;
  area_ = nullptr;
  requested_ = false;
  // Makes an answer still on its way for the former business stale, so load drops it instead of
  // showing it under the new one.
  ++generation_;
  clearRows(column_);
  QVBoxLayout* column = column_;
  // Until a business is known only a spinner shows. actions_ stays null and reload returns early,
  // so calls to either do nothing in this state.
  if (!business_) {
    column->addWidget(new BusySpinner, 1, Qt::AlignCenter);
    return;
  }
  const ReportTypeInfo& info = reportTypeInfo(type_);
  if (info.partyKind || info.needsAccount) {
    QLabel* label = styledLabel(QString(), "labelLarge");
    bindText(label, info.needsAccount                         ? t::selectAccount
                    : info.partyKind == PartyKind::customer ? t::selectCustomer
                                                              : t::selectSupplier);
    column->addWidget(label);
    selector_ = new QComboBox;
    selector_->setObjectName(info.needsAccount ? QStringLiteral("report.account")
                                               : QStringLiteral("report.party"));
    // The box asks for room for 12 characters and not for its longest entry, so a long party or
    // account name does not widen the page.
    selector_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    selector_->setMinimumContentsLength(12);
    // activated comes only from a choice by the user, not from setCurrentIndex, so filling the
    // list does not start a read. The handler holds its own copy of info, and the id is taken from
    // the item's data because the visible text is only a label.
    connect(selector_, &QComboBox::activated, this, [this, info](int index) {
      const QString id = selector_->itemData(index).toString();
      if (info.needsAccount) {
        setAccount(id.toStdString());
      } else {
        setParty(id.toStdString());
      }
    });
    column->addWidget(selector_);
    if (info.needsAccount) {
      // The listener fires inside this call, before the action row exists. selector_ must
      // therefore be set already. While there is no value yet, or after a failure without one, the
      // list is filled as empty.
      listSubscription_ = container_.listen(
          accountsProvider(business_->id),
          [this](const AsyncValue<std::vector<AccountInfo>>& value) {
            fillAccounts(value.hasValue() ? *value.value() : std::vector<AccountInfo>{});
          },
          ListenOptions{.fireImmediately = true, .onError = {}});
    } else {
      // partyKind can be dereferenced here: the outer condition holds and needsAccount is false,
      // so the kind must be set.
      listSubscription_ = container_.listen(
          partyListProvider(PartyListKey{false, business_->id, *info.partyKind, ""}),
          [this](const AsyncValue<std::vector<Party>>& value) {
            fillParties(value.hasValue() ? *value.value() : std::vector<Party>{});
          },
          ListenOptions{.fireImmediately = true, .onError = {}});
    }
  }
  // An as-of report gets the end date alone, and a report without a period gets no field. from_
  // and to_ keep their starting values in those cases and still travel in the request; reportQuery
  // decides which of them are sent.
  if (!info.noPeriod) {
    auto* dates = new QHBoxLayout;
    if (!info.asOf) {
      auto* from = new DateField(from_, t::from);
      from->setObjectName(QStringLiteral("report.from"));
      // Each field reports only its own day, so the handler pairs it with the other date as it
      // stands at that moment.
      connect(from, &DateField::dateChanged, this,
              [this](year_month_day day) { setDates(day, to_); });
      dates->addWidget(from, 1);
    }
    auto* to = new DateField(to_, info.asOf ? t::asOf : t::to);
    to->setObjectName(QStringLiteral("report.to"));
    connect(to, &DateField::dateChanged, this, [this](year_month_day day) { setDates(from_, day); });
    dates->addWidget(to, 1);
    column->addLayout(dates);
  }
  actionsRow_ = new QWidget;
  actionsRow_->setObjectName(QStringLiteral("report.actions"));
  actions_ = new QHBoxLayout(actionsRow_);
  actions_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(actionsRow_);
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("report.area"));
  area_ = new QVBoxLayout(area);
  area_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(area);
  column->addStretch(1);
  // The buttons come first, then the read. For a type that still lacks its party or account, both
  // calls leave their place empty until setParty or setAccount runs.
  refreshActions();
  reload();
}

ReportViewerScreen::~ReportViewerScreen() = default;

// Tells whether the choices the type requires have been made. The business is not part of it, so
// reload and exportAs test business_ separately.
bool ReportViewerScreen::isReady() const {
  const ReportTypeInfo& info = reportTypeInfo(type_);
  return (!info.partyKind || party_) && (!info.needsAccount || account_);
}

// Takes a snapshot of the current choices, with the report language read from the settings at that
// moment. Later changes on the page do not reach a request already made. The empty business id is
// not sent from here, since both callers check business_ first.
ReportRequest ReportViewerScreen::request() const {
  ReportRequest request;
  request.businessId = business_ ? business_->id : std::string();
  request.type = type_;
  request.accountId = account_;
  request.from = from_;
  request.to = to_;
  request.partyId = party_;
  request.language = languageTag(container_.read(settingsProvider).reportLanguage());
  return request;
}

// The buttons do not depend on the dates, so only the report is read again; setParty and
// setAccount must refresh both.
void ReportViewerScreen::setDates(year_month_day from, year_month_day to) {
  from_ = from;
  to_ = to;
  reload();
}

void ReportViewerScreen::setParty(std::optional<std::string> partyId) {
  party_ = std::move(partyId);
  refreshActions();
  reload();
}

void ReportViewerScreen::setAccount(std::optional<std::string> accountId) {
  account_ = std::move(accountId);
  refreshActions();
  reload();
}

// Runs at every change of the party list and puts the selection back by id, since positions may
// have moved. party_ can come from the route before the list arrives. If the list lacks it,
// findData gives -1 and the box shows no choice, while party_ stays set.
void ReportViewerScreen::fillParties(const std::vector<Party>& parties) {
  parties_ = parties;
  selector_->clear();
  for (const Party& party : parties) {
    selector_->addItem(QString::fromStdString(party.name + " (" + party.code + ")"),
                       QString::fromStdString(party.id));
  }
  selector_->setCurrentIndex(party_ ? selector_->findData(QString::fromStdString(*party_)) : -1);
  // The customer's phone is known only once the list is here, and the WhatsApp button depends on
  // it.
  refreshActions();
}

void ReportViewerScreen::fillAccounts(const std::vector<AccountInfo>& accounts) {
  selector_->clear();
  for (const AccountInfo& account : accounts) {
    // Group accounts are left out, so only single accounts can be chosen. Positions in the box
    // therefore differ from those in the list, which is why the selection is found by id.
    if (account.isGroup) continue;
    selector_->addItem(QString::fromStdString(account.code) + partSeparator(this) +
                           QString::fromStdString(account.name),
                       QString::fromStdString(account.id));
  }
  selector_->setCurrentIndex(account_ ? selector_->findData(QString::fromStdString(*account_))
                                      : -1);
}

// Gives none also while the list is still loading or does not hold the id, so a set party_ does
// not guarantee a record.
std::optional<Party> ReportViewerScreen::chosenParty() const {
  if (!party_) return std::nullopt;
  for (const Party& party : parties_) {
    if (party.id == *party_) return party;
  }
  return std::nullopt;
}

// Starts a read of the current choices. The spinner appears only for the first read after a build;
// later reads leave the former report or error standing until showResult replaces it, so the page
// does not flicker at each change of date.
void ReportViewerScreen::reload() {
  if (!business_ || !isReady()) return;
  if (!requested_) {
    clearRows(area_);
    auto* spinner = new BusySpinner;
    spinner->setObjectName(QStringLiteral("report.progress"));
    area_->addWidget(spinner, 0, Qt::AlignHCenter);
  }
  requested_ = true;
  // Its failures are shown in the report's place (ErrorRetry).
  startDetached(appLog(), "a report's read", load(++generation_, request()));
}

// The parameters are taken by value because the coroutine goes on after reload has returned. If
// two date changes start reads 4 and 5, a late answer to 4 finds generation_ at 5 and is dropped,
// whatever order the answers come in.
QCoro::Task<void> ReportViewerScreen::load(int generation, ReportRequest request) {
  QPointer<ReportViewerScreen> self(this);
  // The shared pointer keeps the repository alive during the wait, even if the screen is destroyed
  // meanwhile.
  std::shared_ptr<ReportsRepository> reports = container_.read(reportsRepositoryProvider);
  std::optional<ReportView> report;
  std::exception_ptr error;
  try {
    report = co_await reports->report(std::move(request));
  } catch (const std::exception&) {
    error = std::current_exception();
  }
  // The screen may be gone after the wait, so self is tested before any member is read.
  if (!self || self->generation_ != generation) co_return;
  self->showResult(report, error);
}

void ReportViewerScreen::showResult(const std::optional<ReportView>& report,
                                    std::exception_ptr error) {
  clearRows(area_);
  if (error) {
    // The retry goes through reload, so it asks with the choices of that moment and not with those
    // that failed.
    area_->addWidget(new ErrorRetry(error, [this] { reload(); }));
    return;
  }
  auto* card = new QFrame;
  setStyleRole(card, "role", QStringLiteral("card"));
  auto* inner = new QVBoxLayout(card);
  inner->setContentsMargins(16, 12, 16, 12);
  const AppLanguage language = container_.read(settingsProvider).reportLanguage();
  // The table takes the short language code for its number symbols, whereas the request carries
  // the longer tag. The report can be dereferenced because load leaves it empty only together with
  // an error.
  inner->addWidget(new ReportTable(*report, std::string(languageCode(language))));
  area_->addWidget(card);
}

// Builds the action row anew for the present state: a spinner during an export, nothing while a
// choice is missing, otherwise the buttons. Call it after any change of exporting_, party_,
// account_ or parties_.
void ReportViewerScreen::refreshActions() {
  if (actions_ == nullptr) return;
  clearRows(actions_);
  // This also covers a page rebuilt for another business in mid-export: the new row shows the
  // spinner until that export ends.
  if (exporting_) {
    auto* spinner = new BusySpinner(24);
    spinner->setObjectName(QStringLiteral("report.exporting"));
    actions_->addWidget(spinner);
    actions_->addStretch(1);
    return;
  }
  if (!isReady()) return;
  // "PDF" and "Excel" read the same in every language; the other labels are catalogue texts.
  auto button = [&](const Text* label, const QString& fixed, const QString& key,
                    ExportFormat format, Action action) {
    auto* b = new QPushButton(fixed);
    b->setObjectName(key);
    setStyleRole(b, "variant", QStringLiteral("tonal"));
    if (label != nullptr) bindText(b, *label);
    // The outer lambda captures by reference and lives only within this call. The click handler
    // outlives it, so it takes its own copies of format and action.
    connect(b, &QPushButton::clicked, this, [this, format, action] {
      startAction(this, appLog(), "a report's export", exportAs(format, action));
    });
    actions_->addWidget(b);
  };
  button(nullptr, QStringLiteral("PDF"), QStringLiteral("report.pdf"), ExportFormat::pdf,
         Action::save);
  button(nullptr, QStringLiteral("Excel"), QStringLiteral("report.xlsx"), ExportFormat::xlsx,
         Action::save);
  button(&t::print, {}, QStringLiteral("report.print"), ExportFormat::pdf, Action::print);
  button(&t::share, {}, QStringLiteral("report.share"), ExportFormat::pdf, Action::share);
  // Offered for the customer ledger alone, and only when the loaded record has a phone that is not
  // empty.
  if (type_ == ReportType::customerLedger) {
    const std::optional<Party> customer = chosenParty();
    if (customer && customer->phone && !customer->phone->empty()) {
      button(&t::whatsApp, {}, QStringLiteral("report.whatsApp"), ExportFormat::pdf,
             Action::whatsApp);
    }
  }
  actions_->addStretch(1);
}

// Fetches the report as a file and carries out one action with it. What is needed from the screen
// later is collected before the first wait, so the file name and the message fit the report asked
// for even if another customer is picked meanwhile. After a wait, members are used only once self
// has been tested.
QCoro::Task<void> ReportViewerScreen::exportAs(ExportFormat format, Action action) {
  // The test of exporting_ comes before it is set, so a second call returns without disturbing the
  // export under way.
  if (exporting_ || !business_ || !isReady()) co_return;
  QPointer<ReportViewerScreen> self(this);
  exporting_ = true;
  refreshActions();
  std::shared_ptr<ReportsRepository> reports = container_.read(reportsRepositoryProvider);
  std::shared_ptr<const ChannelRegistry> channels = container_.read(channelRegistryProvider);
  const QString fileName = QString::fromStdString(
      reportFileName(type_, container_.read(clockProvider)->today(), format));
  const QString mime = QString::fromLatin1(exportMimeType(format).data());
  const std::optional<Party> customer = chosenParty();
  const std::string businessName = business_->name;
  const DisplayOptions display = DisplayPrefs::optionsOf(this);
  try {
    const QByteArray bytes = co_await reports->exportReport(request(), format);
    if (!self) co_return;
    switch (action) {
      case Action::save: {
        // A file that was written but could not be opened arrives as an exception, so lastSaved_
        // and the message below belong to an opened file only.
        QCoro::Task<QString> saving = saveAndOpen(channels, bytes, fileName, documentsFolder());
        const QString path = co_await std::move(saving);
        if (!self) co_return;
        lastSaved_ = path;
        showMessage(this, textFor(this, t::savedTo, {{"path", path.toStdString()}}));
        break;
      }
      case Action::print: {
        // No member is used after this wait, so printing goes on even if the page has been closed;
        // channels is a local shared pointer.
        QCoro::Task<QString> writing =
            runInBackground([bytes, fileName] { return writeShareFile(fileName, bytes); });
        const QString path = co_await std::move(writing);
        channels->invoke(channels::kPrinting, "layoutPdf",
                         nlohmann::ordered_json{{"path", path.toStdString()},
                                                {"name", fileName.toStdString()}});
        break;
      }
      case Action::share: {
        QCoro::Task<void> sharing = shareFile(channels, bytes, fileName, mime, std::nullopt);
        co_await std::move(sharing);
        break;
      }
      case Action::whatsApp: {
        // Without a customer record the balance in the message is empty. The amount and the
        // sentence follow the display options, not the report language.
        const std::string balance = customer ? formatMoney(display, customer->balance,
                                                           customer->currencyCode, true)
                                             : std::string();
        const std::string message =
            quenvar::tr(lookupAppLocalizations(display.language), t::statementMessage,
               {{"business", businessName}, {"balance", balance}});
        const std::optional<std::string> number =
            customer && customer->phone ? whatsAppNumber(*customer->phone) : std::nullopt;
        // The link carries only the number and the message, so the file follows through the share
        // channel with the same text. Without a usable number, or if the link does not open, the
        // file is still shared.
        if (number) openHttpLink(*channels, whatsAppLink(*number, message));
        QCoro::Task<void> sharing = shareFile(channels, bytes, fileName, mime, message);
        co_await std::move(sharing);
        break;
      }
    }
  } catch (const std::exception& error) {
    // The failure may arrive after the page has closed; there is then nowhere to show it.
    if (self) {
      showMessage(self, QString::fromStdString(describeError(
                            lookupAppLocalizations(languageOf(self)), error)),
                  true);
    }
  }
  // Success and failure both pass here, which brings the buttons back. The early returns above
  // skip it only when the screen no longer exists.
  if (self) {
    self->exporting_ = false;
    self->refreshActions();
  }
}

}  // namespace quenvar
