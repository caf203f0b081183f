// Screens that stand on the selected business.
//
// SelectedBusinessView  follows the selected business: a centred progress indicator while none is
//                selected, else the page `build` makes for it, made again when another business
//                (or the same one with other permissions) is selected.
// whenBusinessSelected  calls back once with the selected business.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace quenvar {

// Calls `ready` once with the selected business: at once when one is selected, else when the
// first one is (the business list may still be loading when a screen opens). Dropping the
// subscription ends the wait.
QUENVAR_APP_EXPORT Subscription whenBusinessSelected(
    StateContainer& container, std::function<void(const BusinessSummary& business)> ready);

class QUENVAR_APP_EXPORT SelectedBusinessView final : public QWidget {
  Q_OBJECT
 public:
  using Build = std::function<QWidget*(const BusinessSummary& business)>;
  SelectedBusinessView(StateContainer& container, Build build, QWidget* parent = nullptr);
  QWidget* page() const { return page_; }

 private:
  void show(const std::optional<BusinessSummary>& business);

  Build build_;
  QStackedLayout* stack_;
  QWidget* progress_;
  QPointer<QWidget> page_;
  std::optional<BusinessSummary> shown_;
  Subscription subscription_;
};

}  // namespace quenvar
