/*
 * Lists the user's devices and revokes the access of one after a confirmation. The constructor
 * makes an AsyncView that follows devicesProvider and rebuilds the cards from each loaded list; a
 * card's button starts revoke, which asks, then awaits revokeAndFollow and shows a failure. The
 * view changes through the provider or through signing out, not by editing cards in place.
 */
#include "administration/screens/devices_screen.h"

#include "accounts/account_providers.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "localization/texts/administration_texts.h"
#include "platform/clock.h"
#include "ui/forms/confirm_action.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/quenvar_theme.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar {

namespace {

namespace t = texts::administration;

// The order matters: the server is told first, and the session ends or the list is reread after
// that has succeeded. If revoking throws, the user stays signed in and the exception goes to the
// caller. For the device in use the list is not reread, as the session it belongs to has just
// ended.
QCoro::Task<void> revokeAndFollow(std::shared_ptr<AdminRepository> admin, StateContainer* container,
                                  DeviceEntry device) {
  auto revoking = admin->revokeDevice(device.id);
  co_await std::move(revoking);
  if (device.isCurrent) {
    std::shared_ptr<SessionController> session = container->read(sessionProvider.notifier());
    auto signingOut = session->signOut();
    co_await std::move(signingOut);
    co_return;
  }
  container->invalidate(devicesProvider);
}

}  // namespace

// The match is case-sensitive: "MacOS" gives the computer, while "macOS" would fall through to the
// general devices icon.
LineGlyph devicePlatformGlyph(const std::string& platform) {
  if (platform == "Windows" || platform == "MacOS" || platform == "Linux") {
    return LineGlyph::computer;
  }
  if (platform == "Android" || platform == "IOS") return LineGlyph::smartphone;
  if (platform == "Web") return LineGlyph::globe;
  return LineGlyph::devices;
}

DevicesScreen::DevicesScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("DevicesScreen"));
  StateContainer* owner = &container_;
  auto* list = new CardList;
  auto* view = new AsyncView<std::vector<DeviceEntry>>(
      list,
      [this, list, owner](const std::vector<DeviceEntry>& devices) {
        // Read anew for each rebuild, so the times are formatted against the clock the container
        // holds at that moment.
        const std::shared_ptr<const Clock> clock = owner->read(clockProvider);
        list->clear();
        for (const DeviceEntry& device : devices) {
          auto* tile = new ListTile;
          tile->setObjectName(QString::fromStdString("device." + device.id));
          tile->setLeading(lineIconLabel(devicePlatformGlyph(device.platform), this));
          tile->title()->setText(QString::fromStdString(device.name));
          if (device.isCurrent) tile->addTitleChip(new StatusChip(t::thisDevice));
          if (device.isRevoked) {
            tile->addTitleChip(new StatusChip(t::revoked, themeOf(this).scheme.error));
          }
          const QString seen = formatDateTime(this, device.lastSeenAt.timePoint(), *clock);
          tile->setSubtitle(textFor(this, t::lastActive, {{"time", seen.toStdString()}}));
          if (!device.isRevoked) {
            auto* revoke = new QPushButton(textFor(this, t::revokeAccess));
            revoke->setObjectName(QString::fromStdString("device." + device.id + ".revoke"));
            revoke->setProperty("variant", QStringLiteral("text"));
            // The device is captured by value: the loop's reference points into the list handed to
            // this callback, and the press comes long after it returned.
            connect(revoke, &QPushButton::clicked, this, [this, device] {
              startAction(this, settingsLog(), "revoke in devices screen", this->revoke(device));
            });
            tile->addTrailing(revoke);
          }
          list->add(tile);
        }
      },
      [owner] { owner->invalidate(devicesProvider); });
  view->follow(container_, devicesProvider);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PageFrame(
      t::devicesTitle, view,
      PageFrame::Options{.floatingActionButton = nullptr, .actions = {}, .router = &router}));
}

QCoro::Task<void> DevicesScreen::revoke(DeviceEntry device) {
  QPointer<DevicesScreen> self(this);
  auto asking =
      confirmAction(this, textFor(this, t::revokeQuestion), textFor(this, t::revokeAccess));
  const bool confirmed = co_await std::move(asking);
  // The screen may have been closed while the question was open; without the check the next line
  // would read a member of a destroyed object.
  if (!confirmed || !self) co_return;
  std::shared_ptr<AdminRepository> admin = container_.read(adminRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto revoking = revokeAndFollow(std::move(admin), &container_, std::move(device));
    co_await std::move(revoking);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // Signing out can take this screen away before the task resumes, so the message needs the screen
  // to be there still. A failure of the sign-out itself is reported here too, since both steps run
  // inside the same try.
  if (failure && self) {
    showMessage(self, QString::fromStdString(describeError(l10nOf(self), failure)), true);
  }
}

}  // namespace quenvar
