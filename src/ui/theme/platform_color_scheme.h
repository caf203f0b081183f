// PlatformColorScheme: whether the platform prefers light or dark, followed while the program runs
// (the theme mode "system" uses it).
//
// Linux: the desktop portal's setting org.freedesktop.appearance color-scheme (1 dark, 2 light),
// read from org.freedesktop.portal.Desktop with org.freedesktop.portal.Settings.Read on the session
// bus and followed through the portal's SettingChanged signal. The question is asynchronous: until
// the portal answers, and when there is no portal, no bus or no preference (0), the window colour
// of the palette the platform gave the program decides (dark when its lightness is under half):
// read when the object is made and again when the platform reports a theme change, as long as the
// program has not set a theme of its own (after that the application's palette is the theme's).
// An answer that comes after the portal has announced a change is older than that change and is
// left unused.
// Windows: AppsUseLightTheme under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize (0 dark), read again when the
// platform reports a theme change (a settings change).
//
// brightness()  the current answer.
// changed       emitted when the answer changes.
#pragma once

#include "ui/app_export.h"
#include "ui/theme/quenvar_theme.h"

#include <QObject>
#include <QString>

#include <optional>

namespace quenvar {

class QUENVAR_APP_EXPORT PlatformColorScheme final : public QObject {
  Q_OBJECT
 public:
  // The program's one, made on first use as a child of the application object.
  static PlatformColorScheme& instance();
  // Puts `scheme` in the place of the program's one, for what asks for it afterwards (a test's,
  // asked on a private bus); none makes a new one on the next use.
  static void replaceInstance(PlatformColorScheme* scheme);

  // `busAddress`: the bus the portal is asked on; empty for the session bus.
  explicit PlatformColorScheme(QString busAddress = {}, QObject* parent = nullptr);
  ~PlatformColorScheme() override;

  Brightness brightness() const;
  // The portal's answer, while it has given one (none also for "no preference").
  std::optional<Brightness> portalBrightness() const { return portal_; }
  // The portal has answered the first question, or there was no bus to ask it on.
  bool portalAsked() const { return asked_; }

 Q_SIGNALS:
  void changed(Brightness brightness);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class PortalListener;
  void askPortal();
  void setPortal(std::optional<Brightness> portal);
  void readPlatform();
  void update(Brightness before);

  QString connectionName_;
  std::optional<Brightness> portal_;
  bool asked_ = false;
  bool announced_ = false;                   // the portal has announced a change of the setting
  Brightness platform_ = Brightness::light;  // the palette's, or the Windows setting's
};

}  // namespace quenvar
