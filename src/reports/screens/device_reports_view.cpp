#include "reports/screens/device_reports_view.h"

#include "dashboard/dashboard_providers.h"
#include "dashboard/screens/dashboard_widgets.h"
#include "dashboard/screens/home_cards.h"
#include "localization/texts/dashboard_texts.h"
#include "reports/screens/trial_balance_table.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/list_rows.h"
#include "ui/navigation/router.h"
#include "ui/text/paragraph.h"
#include "ui/text/wrapped_label.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/own_look.h"
#include "ui/theme/quenvar_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quenvar {

DeviceReportsView::DeviceReportsView(StateContainer& container, Router& router,
                                     BusinessSummary business, QWidget* parent)
    : QWidget(parent), business_(std::move(business)) {
  setObjectName(QStringLiteral("deviceReports"));
  // The view, the scrolling column's content and the rows' pictures (a line icon on a label with
  // no text, tone or frame) match no rule of the style sheet: they take the app style alone
  // (own_look.h), not the sheet's polish of each when the tab is first shown.
  keepOwnLook(this);
  QVBoxLayout* column = scrollingColumn(this);
  keepOwnLook(column->parentWidget());

  QFrame* links = homeCard(QStringLiteral("deviceReports.links"));
  auto* linkRows = new QVBoxLayout(links);
  linkRows->setContentsMargins(8, 8, 8, 8);
  struct Link {
    const Text* title;
    const Text* hint;
    QString location;
    QString key;
    LineGlyph icon;
  };
  const Link rows[] = {
      {&texts::dashboard::dayReport, &texts::dashboard::dayReportHint,
       QStringLiteral("/dashboard/day"), QStringLiteral("deviceReports.day"), LineGlyph::calendar},
      {&texts::dashboard::salesByItem, &texts::dashboard::salesByItemHint,
       QStringLiteral("/reports/item-sales"), QStringLiteral("deviceReports.itemSales"),
       LineGlyph::barChart},
      {&texts::dashboard::statements, &texts::dashboard::statementsHint,
       QStringLiteral("/customers"), QStringLiteral("deviceReports.statements"),
       LineGlyph::article},
  };
  for (const Link& link : rows) {
    auto* row = new TappableFrame;
    keepOwnLook(row);  // a frame with no role and no frame drawn
    row->setObjectName(link.key);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    auto* icon = new QLabel;
    keepOwnLook(icon);
    icon->setFixedSize(22, 22);
    bindLineIcon(
        icon, link.icon, [](const QuenvarTheme& theme) { return theme.scheme.primary; }, 22);
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = styledLabel(QString(), "titleSmall");
    bindText(title, *link.title);
    texts->addWidget(title);
    // Word-wrapped text is a WrappedLabel here and below: the page's layouts ask its height at
    // a width many times while the tab is first shown, and it answers without shaping again.
    auto* hint = new WrappedLabel;
    setStyleRole(hint, "textStyle", QStringLiteral("bodySmall"));
    setStyleRole(hint, "tone", QStringLiteral("muted"));
    bindText(hint, *link.hint);
    texts->addWidget(hint);
    layout->addLayout(texts, 1);
    // The line chevron, mirrored in right to left (a text "›" would be mirrored twice).
    auto* chevron = new QLabel;
    keepOwnLook(chevron);
    chevron->setObjectName(link.key + QStringLiteral(".chevron"));
    chevron->setFixedSize(20, 20);
    bindLineIcon(
        chevron, LineGlyph::chevronForward,
        [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 20);
    layout->addWidget(chevron);
    const QString location = link.location;
    connect(row, &TappableFrame::tapped, this, [&router, location] { router.go(location); });
    linkRows->addWidget(row);
  }
  column->addWidget(links);

  QFrame* balance = homeCard(QStringLiteral("deviceReports.trialBalance"));
  balance_ = new QVBoxLayout(balance);
  balance_->setContentsMargins(16, 12, 16, 12);
  balance_->setSpacing(4);
  column->addWidget(balance);
  column->addStretch(1);
  subscription_ = container.listen(
      localTrialBalanceProvider(business_.id),
      [this](const AsyncValue<std::vector<TrialBalanceRow>>& value) { show(value); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

void DeviceReportsView::show(const AsyncValue<std::vector<TrialBalanceRow>>& value) {
  if (value.isLoading() && value.hasValue()) return;
  clearRows(balance_);
  if (value.isLoading()) {
    balance_->addWidget(thinProgress());
    return;
  }
  if (value.hasError()) {
    balance_->addWidget(errorLine(this, value.error()));
    return;
  }
  QLabel* title = styledLabel(QString(), "titleMedium");
  bindText(title, texts::dashboard::trialBalance);
  balance_->addWidget(title);
  // One painted table for every line, so that each amount column is as wide as its widest amount
  // (an amount is never cut), whatever the digits and the language make of them. A line reads as
  // one at any width: on a wide window the amounts stay near their names.
  auto* table =
      new TrialBalanceTable(*value.value(), business_.baseCurrencyCode, balance_->parentWidget());
  keepOwnLook(table);  // it paints every line itself
  table->setMaximumWidth(kTrialBalanceWidth);
  balance_->addWidget(table);
}

}  // namespace quenvar
