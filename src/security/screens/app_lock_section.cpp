/*
 * Builds the settings card of the app lock and runs its actions. No row is updated in place:
 * rebuild drops the card and makes a new one from the controller's state, whenever that state, the
 * biometric answer or the keyring answer changes. A click starts a coroutine of
 * AppLockSectionActions, which marks the section busy, asks for a PIN or a biometric check, calls
 * the controller or its service and clears the mark. A dialog or check can outlast the section, so
 * the coroutines hold it through a guard and test the guard again after a wait before they show
 * anything.
 */
#include "security/screens/app_lock_section.h"

#include <QCheckBox>
#include <QPointer>
#include <QVBoxLayout>

#include "core/describe_error.h"
#include "core/log_categories.h"
#include "localization/texts/security_texts.h"
#include "platform/detached_task.h"
#include "security/app_lock.h"
#include "security/app_lock_providers.h"
#include "security/screens/lock_screen.h"
#include "services/shared_providers.h"
#include "settings/screens/settings_rows.h"
#include "ui/forms/show_message.h"
#include "ui/text/app_language.h"

namespace quenvar {

namespace t = texts::security;

// The section's actions, as coroutines that take their inputs by value and look at the section
// only through a guard: it may be gone when a dialog or a check returns.
class AppLockSectionActions {
 public:
  using Guard = QPointer<AppLockSection>;

  // Needs no test of the guard: a QCoro task runs at once up to its first wait, so this still
  // executes inside the click that started the action.
  static void begin(const Guard& section) { section->setBusy(true); }
  // Runs after the waits, when the section may be gone; then there is no card left to enable.
  static void end(const Guard& section) {
    if (section) section->setBusy(false);
  }
  static void fail(const Guard& section, const std::exception& error) {
    if (section) {
      showMessage(section.data(),
                  QString::fromStdString(describeError(l10nOf(section.data()), error)), true);
    }
  }

  // The shared_ptr is taken by value, so the controller lives through the waits even when the
  // section and its container end first.
  static QCoro::Task<void> turnOn(Guard section, std::shared_ptr<AppLockController> controller) {
    begin(section);
    try {
      const std::optional<QString> pin =
          co_await askPin(section.data(), textFor(section.data(), t::choosePin), true);
      // An empty pin means that the dialog was cancelled or destroyed; both end the action without
      // a message.
      if (pin && section) {
        co_await controller->enable(pin->toStdString());
        if (section) showMessage(section.data(), textFor(section.data(), t::lockOn));
      }
    } catch (const std::exception& error) {
      fail(section, error);
    }
    // Stands after the try block so that success, cancelling and failure all reach it; an action
    // that skipped it would leave the card disabled.
    end(section);
  }

  static QCoro::Task<void> turnOff(Guard section, std::shared_ptr<AppLockController> controller) {
    begin(section);
    try {
      const std::optional<QString> pin =
          co_await askPin(section.data(), textFor(section.data(), t::enterPin));
      if (pin && section) {
        // A refused PIN is an ordinary false and not an exception, so it gets its own message
        // here, shown as an error through the last argument.
        const bool off = co_await controller->disable(pin->toStdString());
        if (section) {
          showMessage(section.data(), textFor(section.data(), off ? t::lockOff : t::wrongPin),
                      !off);
        }
      }
    } catch (const std::exception& error) {
      fail(section, error);
    }
    end(section);
  }

  static QCoro::Task<void> changePin(Guard section,
                                     std::shared_ptr<AppLockController> controller) {
    begin(section);
    try {
      const std::optional<QString> old =
          co_await askPin(section.data(), textFor(section.data(), t::enterPin));
      if (old && section) {
        // Asks the service directly, since the lock stays on: only the answer is needed before the
        // new PIN may be chosen.
        const bool right = co_await controller->service().verifyPin(old->toStdString());
        if (!right) {
          if (section) showMessage(section.data(), textFor(section.data(), t::wrongPin), true);
        } else if (section) {
          const std::optional<QString> pin =
              co_await askPin(section.data(), textFor(section.data(), t::choosePin), true);
          if (pin) {
            // Read before enable runs, so that the user's earlier choice is known whatever state
            // enable leaves behind.
            const bool biometric = controller->state() && controller->state()->biometric;
            // From here the change runs to its end even when the section is destroyed meanwhile;
            // only the message needs the section.
            co_await controller->enable(pin->toStdString());
            if (biometric) co_await controller->setBiometric(true);
            if (section) showMessage(section.data(), textFor(section.data(), t::pinChanged));
          }
        }
      }
    } catch (const std::exception& error) {
      fail(section, error);
    }
    end(section);
  }

  static QCoro::Task<void> setBiometric(Guard section,
                                        std::shared_ptr<AppLockController> controller,
                                        std::shared_ptr<BiometricUnlock> biometric, bool on) {
    begin(section);
    try {
      if (!on) {
        co_await controller->setBiometric(false);
      } else {
        // A null biometric short-circuits to false, the same as a refusal: nothing is stored and
        // nothing is shown.
        const bool passed = biometric && co_await biometric->authenticate(
                                             textFor(section.data(), t::unlockReason).toStdString());
        if (passed) co_await controller->setBiometric(true);
      }
    } catch (const std::exception& error) {
      fail(section, error);
    }
    end(section);
  }
};

AppLockSection::AppLockSection(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), controller_(container.read(appLockProvider)) {
  setObjectName(QStringLiteral("settings.security"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  // With this as the context object, Qt drops the connection when the section is destroyed,
  // although the controller may live on.
  connect(controller_.get(), &AppLockController::stateChanged, this, [this] { rebuild(); });
  subscriptions_.push_back(
      container_.listen(biometricAvailableProvider, [this](const AsyncValue<bool>&) { rebuild(); }));
  subscriptions_.push_back(
      container_.listen(keyringMissingProvider, [this](const AsyncValue<bool>&) { rebuild(); }));
  // The first card is built here, without waiting for a signal or an answer from the providers.
  rebuild();
}

AppLockSection::~AppLockSection() = default;

// The flag is kept besides the card's own enabled state because a rebuild during an action makes a
// new card, which reads busy_ to start disabled as well.
void AppLockSection::setBusy(bool busy) {
  busy_ = busy;
  if (card_) card_->setEnabled(!busy);
}

void AppLockSection::rebuild() {
  if (card_) {
    card_->hide();
    card_->deleteLater();  // the sender of what brought us here may be inside it
    card_ = nullptr;
  }
  const std::optional<AppLockState>& state = controller_->state();
  // Without a state the section takes no room at all; the signal that brings a state makes it
  // visible again.
  setVisible(state.has_value());
  if (!state) return;

  auto* card = new SettingsCard(textFor(this, t::securityTitle), this);
  QPointer<AppLockSection> self(this);

  const AsyncValue<bool> keyringMissing = container_.read(keyringMissingProvider);
  // The value counts only when it is there without an error, so a question still open or failed
  // shows no notice.
  if (keyringMissing.hasValue() && !keyringMissing.hasError() && *keyringMissing.value()) {
    auto* notice = new SettingsRow(LineGlyph::shield, textFor(this, t::noKeyring), card);
    notice->setObjectName(QStringLiteral("settings.noKeyring"));
    notice->setSubtitle(textFor(this, t::noKeyringMeaning));
    card->add(notice);
  }
  std::shared_ptr<AppLockController> controller = controller_;

  auto* lock = new SettingsRow(LineGlyph::lock, textFor(this, t::appLock), card);
  lock->setSubtitle(textFor(this, t::appLockHint));
  QCheckBox* lockSwitch = lock->addSwitch(QStringLiteral("settings.appLock"), state->enabled);
  // Connected to clicked and not to toggled: clicked comes from the user alone, so setting the
  // switch back inside the handler does not call it again.
  connect(lockSwitch, &QCheckBox::clicked, this, [self, controller, lockSwitch](bool on) {
    // The switch shows the lock's state; it moves only when the action succeeds.
    lockSwitch->setChecked(!on);
    if (on) {
      startDetached(securityLog(), "turnOn in app lock section",
                    AppLockSectionActions::turnOn(self, controller));
    } else {
      startDetached(securityLog(), "turnOff in app lock section",
                    AppLockSectionActions::turnOff(self, controller));
    }
  });
  card->add(lock);

  if (state->enabled) {
    auto* change = new SettingsRow(LineGlyph::phoneLock, textFor(this, t::changePin), card);
    change->setObjectName(QStringLiteral("settings.changePin"));
    change->setClickable(true);
    connect(change, &SettingsRow::activated, this, [self, controller] {
      // A second PIN dialog must not open over a running action, so the row asks busy itself
      // besides being disabled with its card.
      if (!self || self->busy()) return;
      startDetached(securityLog(), "changePin in app lock section",
                    AppLockSectionActions::changePin(self, controller));
    });
    card->add(change);

    const AsyncValue<bool> available = container_.read(biometricAvailableProvider);
    if (available.hasValue() && !available.hasError() && *available.value()) {
      auto* row = new SettingsRow(LineGlyph::fingerprint, textFor(this, t::useBiometric), card);
      QCheckBox* on = row->addSwitch(QStringLiteral("settings.biometric"), state->biometric);
      std::shared_ptr<BiometricUnlock> biometric = container_.read(biometricUnlockProvider);
      connect(on, &QCheckBox::clicked, this, [self, controller, biometric, on](bool wanted) {
        // The switch waits for the result: from off, a click gives wanted = true and the box is
        // set back to off; it shows on only after the check passed and a rebuild read the new
        // state.
        on->setChecked(!wanted);
        startDetached(securityLog(), "setBiometric in app lock section",
                      AppLockSectionActions::setBiometric(self, controller, biometric, wanted));
      });
      card->add(row);
    }
  }
  card->setEnabled(!busy_);
  layout_->addWidget(card);
  card_ = card;
}

}  // namespace quenvar
