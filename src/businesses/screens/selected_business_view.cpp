/*
 * Ties widgets to selectedBusinessProvider, either for one callback or for a page that is rebuilt
 * as the selection changes. Both listen with fireImmediately, so a selection that already exists
 * is handled during the call. The view must have its stack and progress widget ready before it
 * subscribes.
 */
#include "businesses/screens/selected_business_view.h"

#include "accounts/account_providers.h"
#include "ui/navigation/page_frame.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include <memory>

namespace quenvar {

Subscription whenBusinessSelected(StateContainer& container,
                                  std::function<void(const BusinessSummary& business)> ready) {
  auto called = std::make_shared<bool>(false);
  return container.listen(
      selectedBusinessProvider,
      [called, ready = std::move(ready)](const std::optional<BusinessSummary>& business) {
        // The flag is set before the callback runs, so a selection change made inside it cannot
        // call it a second time.
        if (!business || *called) return;
        *called = true;
        ready(*business);
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

// ---- SelectedBusinessView ----------------------------------------------------------------------

SelectedBusinessView::SelectedBusinessView(StateContainer& container, Build build, QWidget* parent)
    : QWidget(parent), build_(std::move(build)) {
  stack_ = new QStackedLayout(this);
  progress_ = new QWidget(this);
  auto* centre = new QVBoxLayout(progress_);
  centre->addStretch(1);
  centre->addWidget(new BusySpinner(36, progress_), 0, Qt::AlignCenter);
  centre->addStretch(1);
  stack_->addWidget(progress_);
  subscription_ = container.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { show(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

void SelectedBusinessView::show(const std::optional<BusinessSummary>& business) {
  // With no business at the start both sides are empty and the progress widget simply stays. An
  // unchanged business is built again only if its page has been destroyed elsewhere.
  if (business == shown_ && (page_ || !business)) return;
  shown_ = business;
  if (page_) {
    stack_->removeWidget(page_);
    page_->hide();
    page_->deleteLater();
  }
  if (!business) {
    stack_->setCurrentWidget(progress_);
    return;
  }
  page_ = build_(*business);
  stack_->addWidget(page_);
  stack_->setCurrentWidget(page_);
}

}  // namespace quenvar
