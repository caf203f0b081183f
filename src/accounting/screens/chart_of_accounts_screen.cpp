/*
 * Builds the chart's page in the constructor and its rows in buildList, which the view calls with
 * the loaded accounts. The selected business is read a single time, and its id and base currency
 * are copied into fields; the view, its retry and the new-account dialog all use that id, so one
 * screen stays with one business. follow() ties the view to the accounts provider, and a change of
 * language, locale or direction calls it again. Without a business there is no view to follow.
 */
#include "accounting/screens/chart_of_accounts_screen.h"

#include "accounting/account_tree.h"
#include "accounting/accounting_providers.h"
#include "accounting/screens/accounting_widgets.h"
#include "accounting/screens/new_account_dialog.h"
#include "accounts/account_providers.h"
#include "localization/texts/accounting_texts.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/money_text.h"
#include "ui/text/paragraph.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace quenvar {

namespace t = texts::accounting;

namespace {

// A row of the chart: a flat button as tall as the layout it holds (titles of two lines
// included).
class AccountRow final : public QPushButton {
 public:
  // A push button computes its own hint from its text and icon, both unset here, so the hint of
  // the layout inside is used, widened to the button's own wherever that is larger.
  QSize sizeHint() const override {
    const QSize own = QPushButton::sizeHint();
    return layout() != nullptr ? layout()->sizeHint().expandedTo(own) : own;
  }
  // The same as the size hint, so that the list's layout does not squeeze a row below its
  // contents.
  QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace

ChartOfAccountsScreen::ChartOfAccountsScreen(StateContainer& container, Router* router,
                                             QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  const std::optional<BusinessSummary> business = container.read(selectedBusinessProvider);
  QWidget* body = nullptr;
  PageFrame::Options options{.floatingActionButton = nullptr, .actions = {}, .router = router};
  if (!business) {
    body = waitingBody();
  } else {
    // Both fields are set before follow(), which builds the provider's key from businessId_, and
    // before buildList writes a balance with baseCurrencyCode_.
    businessId_ = business->id;
    baseCurrencyCode_ = business->baseCurrencyCode;
    view_ = new AsyncView<std::vector<AccountInfo>>(
        [this](const std::vector<AccountInfo>& accounts) { return buildList(accounts); },
        [this] { container_.invalidate(accountsProvider(businessId_)); });
    body = view_;
    follow();
    if (mayDo(business, "accounts.manage")) {
      auto* fab = new QPushButton(lineIcon(LineGlyph::add, themeOf(this).scheme.onPrimary, 20),
                                  textFor(this, t::newAccount));
      fab->setObjectName(QStringLiteral("accounts.new"));
      connect(fab, &QPushButton::clicked, this, [this] { openNewAccount(); });
      options.floatingActionButton = fab;
    }
  }
  fillWithPage(this, t::chartTitle, body, std::move(options));
}

void ChartOfAccountsScreen::openNewAccount() {
  auto* dialog = new NewAccountDialog(container_, businessId_, this);
  dialog->open();
}

void ChartOfAccountsScreen::follow() {
  // The view is null in a screen made without a business, and changeEvent can still arrive there.
  if (view_ != nullptr) view_->follow(container_, accountsProvider(businessId_));
}

void ChartOfAccountsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The texts of a row and the side of its indent are fixed when buildList runs, so they change
  // only when the rows are built again.
  if (changesTexts(event)) follow();
}

QWidget* ChartOfAccountsScreen::buildList(const std::vector<AccountInfo>& accounts) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget;
  auto* rows = new QVBoxLayout(holder);
  rows->setContentsMargins(0, 0, 0, 96);  // the floating button covers no row
  rows->setSpacing(0);

  // depths[i] belongs to accounts[i], so both are walked with one index and neither may be sorted
  // or filtered alone.
  const std::vector<int> depths = accountDepths(accounts);
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const AccountInfo& account = accounts[i];
    auto* row = new AccountRow;
    row->setObjectName(QStringLiteral("account.") + QString::fromStdString(account.code));
    setStyleRole(row, "variant", QStringLiteral("text"));
    // The Tab key passes over a group, since its row has no click handler.
    row->setFocusPolicy(account.isGroup ? Qt::NoFocus : Qt::StrongFocus);
    auto* layout = new QHBoxLayout(row);
    // Qt does not mirror a layout's margins: the start edge is the right one in right to left.
    const int indent = chartIndent(depths[i]);
    // An account two levels down has an indent of 12 + 2 * 20 = 52: the margins are (12, 6, 52, 6)
    // in right to left and (52, 6, 12, 6) otherwise.
    if (isRightToLeft()) {
      layout->setContentsMargins(12, 6, indent, 6);
    } else {
      layout->setContentsMargins(indent, 6, 12, 6);
    }
    layout->setSpacing(12);

    auto* icon = new QLabel;
    icon->setPixmap(style()
                        ->standardIcon(account.isGroup ? QStyle::SP_DirIcon : QStyle::SP_FileIcon)
                        .pixmap(20, 20));
    layout->addWidget(icon, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* title = styledLabel(codeTitle(this, account.code, account.name), "bodyLarge", {},
                                account.isGroup ? QStringLiteral("600") : QString());
    title->setObjectName(QStringLiteral("title"));
    titles->addWidget(title);
    if (!account.isActive) {
      QLabel* inactive = styledLabel(textFor(this, t::inactive), "bodySmall", "muted");
      inactive->setObjectName(QStringLiteral("inactive"));
      titles->addWidget(inactive);
    }
    // The stretch of 1 gives the titles all the spare width, which pushes the balance to the end
    // edge.
    layout->addLayout(titles, 1);

    auto* balance = new MoneyText(
        account.balance, baseCurrencyCode_,
        MoneyStyle{.color = std::nullopt, .role = TextRole::bodyMedium, .isSigned = true});
    balance->setObjectName(QStringLiteral("amount"));
    layout->addWidget(balance, 0, Qt::AlignVCenter);

    if (!account.isGroup) {
      // Encoding keeps the id inside one path segment: "a/b" becomes "a%2Fb". The click handler
      // captures the finished path by value, because the accounts are only borrowed for the length
      // of this call.
      const QString location =
          QStringLiteral("/settings/accounts/") +
          QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(account.id)));
      connect(row, &QPushButton::clicked, this, [this, location] {
        // The guarded pointer is null when no router was given or when it has been destroyed; the
        // click then does nothing.
        if (router_) router_->go(location);
      });
    }
    rows->addWidget(row);
  }
  // Takes up the height left under a short list, so the rows stay together at the top.
  rows->addStretch(1);
  scroll->setWidget(holder);
  return scroll;
}

}  // namespace quenvar
