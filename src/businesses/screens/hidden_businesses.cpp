/*
 * Takes a business out of sight on this device and brings it back. Both directions are coroutines
 * that change the settings through the notifier of settingsProvider and, once the wait is over,
 * touch a widget only if it still exists. The page does not edit its own rows: it listens to
 * hiddenBusinessesProvider, and a list that arrives there replaces the rows as a whole. A click on
 * a row's button therefore ends in a settings change, and the row goes when the provider reports
 * the new list.
 */
#include "businesses/screens/hidden_businesses.h"

#include "accounts/account_providers.h"
#include "businesses/screens/business_tile.h"
#include "core/log_categories.h"
#include "localization/texts/businesses_texts.h"
#include "services/shared_providers.h"
#include "ui/forms/confirm_action.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"
#include "ui/forms/text_binding.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar {

namespace {
constexpr int kHiddenListWidth = 720;

}  // namespace

// The business comes by value because the coroutine outlives the caller's statement. The container
// stays a plain reference across the waits, so it must outlive the coroutine. A null router is
// accepted and means no navigation at the end.
QCoro::Task<void> hideBusinessWithConfirmation(QWidget* context, StateContainer& container,
                                               Router* router, BusinessSummary business) {
  // Either object may be destroyed while the dialog is open or the settings are being written.
  // After the first wait the code goes through these guarded pointers and no longer through the
  // raw ones.
  QPointer<QWidget> screen(context);
  QPointer<Router> navigation(router);
  const std::string name = business.name;
  ConfirmRequest request;
  request.title = textFor(context, texts::businesses::hideTitle, {{"name", name}});
  request.message = textFor(context, business.isLocal ? texts::businesses::hideLocal
                                                      : texts::businesses::hideServer);
  request.confirmLabel = textFor(context, texts::businesses::hide);
  request.confirmKey = QStringLiteral("business.hide.confirm");
  QCoro::Task<bool> asking = confirmAction(context, request);
  if (!co_await std::move(asking)) co_return;

  // Reached only after a confirmation. The screen is not checked here, so a confirmed hide is
  // carried out even when the screen has closed meanwhile; only the message and the navigation
  // depend on it.
  std::shared_ptr<SettingsController> settings = container.read(settingsProvider.notifier());
  // Read before hiding, because hiding the selected business also unselects it and the comparison
  // would then fail.
  const bool wasSelected = settings->state().selectedBusinessId() == business.id;
  QCoro::Task<void> hiding = settings->hideBusiness(business.id);
  co_await std::move(hiding);
  if (!screen) co_return;
  showMessage(screen, textFor(screen, texts::businesses::isHidden, {{"name", name}}));
  if (wasSelected && navigation) navigation->go(QStringLiteral("/businesses"));
}

HiddenBusinessesScreen::HiddenBusinessesScreen(StateContainer& container, Router& router,
                                               QWidget* parent)
    : QWidget(parent), container_(container), router_(&router) {
  setObjectName(QStringLiteral("hiddenBusinesses"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* explanation = new QLabel(content);
  explanation->setObjectName(QStringLiteral("hidden.explanation"));
  explanation->setWordWrap(true);
  explanation->setProperty("tone", QStringLiteral("muted"));
  bindText(explanation, texts::businesses::hiddenExplain);
  column->addWidget(explanation);
  rows_ = new QWidget(content);
  auto* rows = new QVBoxLayout(rows_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  column->addWidget(rows_);

  PageFrame::Options options;
  options.router = &router;
  // When no page lies below this one there is nothing to pop, so the business list is opened
  // instead.
  const std::function<void()> onBack = [this] {
    if (!router_) return;
    if (router_->canPop()) {
      router_->pop();
    } else {
      router_->go(QStringLiteral("/businesses"));
    }
  };
  auto* page = new PageFrame(texts::businesses::hiddenTitle,
                             topAlignedList(content, kHiddenListWidth, 16), options, this);
  page->setBackAction(onBack);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);

  // Subscribing comes last because fireImmediately calls rebuild at once, and rebuild needs rows_
  // with its layout in place. The stored subscription keeps the rows following the provider.
  subscription_ = container_.listen(
      hiddenBusinessesProvider,
      [this](const std::vector<BusinessSummary>& hidden) { rebuild(hidden); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

// Empties the layout and fills it again from the given list, with the placeholder label when the
// list is empty. The cast relies on the constructor having given rows_ a QVBoxLayout.
void HiddenBusinessesScreen::rebuild(const std::vector<BusinessSummary>& hidden) {
  auto* rows = static_cast<QVBoxLayout*>(rows_->layout());
  while (QLayoutItem* item = rows->takeAt(0)) {
    // takeAt hands over the layout item but not its widget, so the two are released separately.
    // The widget goes by deleteLater because a rebuild can be set off by a button inside that very
    // row, whose click may still be in progress.
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  if (hidden.empty()) {
    auto* none = new QLabel(rows_);
    none->setObjectName(QStringLiteral("hidden.empty"));
    none->setAlignment(Qt::AlignCenter);
    bindText(none, texts::businesses::noneHidden);
    rows->addWidget(none);
  }
  for (const BusinessSummary& business : hidden) {
    const QString id = QString::fromStdString(business.id);
    auto* show = new QPushButton;
    show->setObjectName(QStringLiteral("business.show.") + id);
    show->setProperty("variant", QStringLiteral("text"));
    show->setAutoDefault(false);
    bindText(show, texts::businesses::show);
    bindLineIcon(show, LineGlyph::eye, [](const QuenvarTheme& theme) { return theme.scheme.primary; });
    // The business is captured by value, since the list behind the reference is not kept for the
    // life of the button.
    connect(show, &QPushButton::clicked, this, [this, business] {
      startAction(this, appLog(), "showAgain in hidden businesses", showAgain(business));
    });
    rows->addWidget(new BusinessTile(business, QStringLiteral("hidden.") + id, show, false, rows_));
  }
}

QCoro::Task<void> HiddenBusinessesScreen::showAgain(BusinessSummary business) {
  QPointer<HiddenBusinessesScreen> self(this);
  std::shared_ptr<SettingsController> settings = container_.read(settingsProvider.notifier());
  QCoro::Task<void> showing = settings->showBusiness(business.id);
  co_await std::move(showing);
  if (!self) co_return;
  showMessage(this, textFor(this, texts::businesses::isShown, {{"name", business.name}}));
}

}  // namespace quenvar
