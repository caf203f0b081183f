// LearningScreen ("/settings/learning"): the maker's links and the how-to videos of
// appInfoProvider, loaded from the server.
//
// Shows: a progress indicator while loading; on failure a cloud-off picture, "Connect to the
// internet to see the learning videos.", the failure's sentence in small type and "Retry"
// ("learning.retry", loads again), except on a device without a server ("no_server"), where an
// info picture and the sentence that the videos come from a server the device works without
// ("learning.noServer") are all there is; once loaded the introduction, a card of link rows -
// "YouTube channel" ("learning.youtube"), "Website" with the host ("learning.website"), "Privacy
// policy"
// ("learning.privacy", the address + "?lang=" + the interface language), "Contact us" with the
// address ("learning.contact", "mailto:") - only the rows whose address is given, then one card per
// topic of videos in the order of first appearance ("learning.video.<n>"), or "Videos are coming
// soon.". The refresh button of the bar ("learning.refresh") and F5 load the information again.
//
// Every address leaves through the URL launcher channel and only as http or https (mailto for
// the contact): an address of any other scheme gives a row that does nothing. Whether the system
// opened it is not shown.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace quenvar {

class Router;
struct AppInfo;
template <typename T>
class AsyncValue;

class QUENVAR_APP_EXPORT LearningScreen final : public QWidget {
  Q_OBJECT
 public:
  LearningScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

 private:
  void show(const AsyncValue<AppInfo>& value);
  void reload();
  void open(const std::optional<std::string>& link) const;

  StateContainer& container_;
  QVBoxLayout* column_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quenvar
