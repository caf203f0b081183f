#include "ui/theme/platform_color_scheme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

#ifdef QUENVAR_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#endif

#ifdef _WIN32
#include <QSettings>
#endif

namespace quenvar {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal's color-scheme value: 1 prefers dark, 2 prefers light, anything else no preference.
std::optional<Brightness> brightnessOfScheme(const QVariant& value) {
  QVariant v = value;
#ifdef QUENVAR_HAVE_QTDBUS
  // Read answers a variant inside a variant (ReadOne, of newer portals, one level less).
  while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) {
    v = qvariant_cast<QDBusVariant>(v).variant();
  }
#endif
  bool ok = false;
  const uint scheme = v.toUInt(&ok);
  if (!ok) return std::nullopt;
  if (scheme == 1) return Brightness::dark;
  if (scheme == 2) return Brightness::light;
  return std::nullopt;
}

QPointer<PlatformColorScheme>& theInstance() {
  static QPointer<PlatformColorScheme> one;
  return one;
}

}  // namespace

#ifdef QUENVAR_HAVE_QTDBUS
// Receives the portal's SettingChanged signal (QtDBus delivers signals to slots by signature).
class PortalListener final : public QObject {
  Q_OBJECT
 public:
  explicit PortalListener(PlatformColorScheme* scheme) : QObject(scheme), scheme_(scheme) {}

 public Q_SLOTS:
  void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
    if (nameSpace != kAppearance || key != kColorScheme) return;
    scheme_->announced_ = true;
    scheme_->setPortal(brightnessOfScheme(value.variant()));
  }

 private:
  PlatformColorScheme* scheme_;
};
#endif

PlatformColorScheme& PlatformColorScheme::instance() {
  QPointer<PlatformColorScheme>& one = theInstance();
  if (!one) one = new PlatformColorScheme(QString(), QCoreApplication::instance());
  return *one;
}

void PlatformColorScheme::replaceInstance(PlatformColorScheme* scheme) { theInstance() = scheme; }

PlatformColorScheme::PlatformColorScheme(QString busAddress, QObject* parent) : QObject(parent) {
  readPlatform();
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
#ifdef QUENVAR_HAVE_QTDBUS
  if (!busAddress.isEmpty()) {
    connectionName_ = QStringLiteral("quenvar.colorScheme.%1").arg(quintptr(this), 0, 16);
    QDBusConnection::connectToBus(busAddress, connectionName_);
  }
  askPortal();
#else
  Q_UNUSED(busAddress);
  asked_ = true;
#endif
}

PlatformColorScheme::~PlatformColorScheme() {
#ifdef QUENVAR_HAVE_QTDBUS
  if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
#endif
}

Brightness PlatformColorScheme::brightness() const { return portal_.value_or(platform_); }

void PlatformColorScheme::askPortal() {
#ifdef QUENVAR_HAVE_QTDBUS
  QDBusConnection bus =
      connectionName_.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName_);
  if (!bus.isConnected()) {
    asked_ = true;
    return;
  }
  // QtDBus finds the slot by its parameters' registered types: known before the first reply.
  qRegisterMetaType<QDBusVariant>();
  bus.connect(kPortalService, kPortalPath, kSettings, QStringLiteral("SettingChanged"),
              new PortalListener(this), SLOT(settingChanged(QString, QString, QDBusVariant)));
  QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettings,
                                                     QStringLiteral("Read"));
  read << kAppearance << kColorScheme;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            asked_ = true;
            const QDBusPendingReply<QDBusVariant> reply = *finished;
            // No portal, or one without the setting: the platform's palette stays the answer.
            // A change the portal announced while the question waited is newer than the answer.
            if (!reply.isError() && !announced_) {
              setPortal(brightnessOfScheme(reply.value().variant()));
            }
          });
#endif
}

void PlatformColorScheme::setPortal(std::optional<Brightness> portal) {
  const Brightness before = brightness();
  portal_ = portal;
  update(before);
}

void PlatformColorScheme::readPlatform() {
#ifdef _WIN32
  const QSettings personalize(
      QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\"
                     "Personalize"),
      QSettings::NativeFormat);
  platform_ = personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0
                  ? Brightness::dark
                  : Brightness::light;
#else
  // Once the program has set its own theme the application's palette is that theme's: the
  // platform's is the one found before.
  if (appliedTheme()) return;
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  platform_ = window.lightness() < 128 ? Brightness::dark : Brightness::light;
#endif
}

bool PlatformColorScheme::eventFilter(QObject* watched, QEvent* event) {
  // The platform's theme changed (on Windows, a settings change): each of the program's windows
  // hears it (and each of their widgets after, which is not asked).
  if (event->type() == QEvent::ThemeChange && watched->isWindowType()) {
    const Brightness before = brightness();
    readPlatform();
    update(before);
  }
  return QObject::eventFilter(watched, event);
}

void PlatformColorScheme::update(Brightness before) {
  if (brightness() != before) Q_EMIT changed(brightness());
}

}  // namespace quenvar

#ifdef QUENVAR_HAVE_QTDBUS
#include "platform_color_scheme.moc"
#endif
