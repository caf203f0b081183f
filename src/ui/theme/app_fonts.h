// The fonts the application ships: Noto Sans and Noto Sans Arabic, regular and bold, in the
// folder "fonts" of the assets folder.
//
// The assets folder is found, in this order: the folder named by the environment variable
// QUENVAR_ASSETS_DIR; "assets" beside the application library (data/assets, where the build puts
// it); "data/assets" beside the program; and, for a build inside the source tree, the first
// "assets" folder with a "fonts" folder found going up from the application library's folder.
#pragma once

#include "ui/app_export.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

namespace quenvar {

// The file names of the four fonts, relative to the assets folder.
QUENVAR_APP_EXPORT QStringList bundledFontFiles();

// The assets folder as described above; empty when none holds the fonts.
QUENVAR_APP_EXPORT QString findAssetsDir();

// Loads the four fonts from `assetsDir` into the application's font database (once per file and
// process); true when all four are available afterwards. Needs the QGuiApplication.
QUENVAR_APP_EXPORT bool loadBundledFonts(const QString& assetsDir);
// The same from findAssetsDir(); false when no assets folder was found.
QUENVAR_APP_EXPORT bool loadBundledFonts();

// Loads, on the calling thread, what drawing text in each of `fonts` first needs: the font
// engines of the scripts the application writes in (Dari and Pashto letters and digits, Latin
// letters and digits, their punctuation and direction marks) and the fallbacks fontconfig offers
// for them. A page's first paint then finds them loaded instead of loading them itself.
QUENVAR_APP_EXPORT void warmFonts(const QList<QFont>& fonts);

// Warms fonts (as warmFonts) in small steps when the program has time for them: one font on each
// turn of the event loop that waits for events, from start() on, so that warming neither holds up
// the start (the book opening, the first page being made and settling) nor a page that is being
// made. The application's warmer gets the theme's fonts when a theme is applied and is started
// by the home page after its first paint; were it never started, it starts by itself `fallback`
// after it was first given fonts. A font given again (the same key) is not warmed twice.
class QUENVAR_APP_EXPORT FontWarmer final : public QObject {
  Q_OBJECT
 public:
  explicit FontWarmer(std::chrono::milliseconds fallback, QObject* parent = nullptr);
  ~FontWarmer() override;

  // The application's (a child of the application object, made on first use).
  static FontWarmer& application();

  void add(const QList<QFont>& fonts);
  void start();
  bool started() const { return started_; }
  // The fonts given and not warmed yet.
  int waiting() const { return static_cast<int>(pending_.size()); }

 Q_SIGNALS:
  // Every font given so far is warmed.
  void warmed();

 private:
  void follow();
  void step();

  std::chrono::milliseconds fallback_;
  bool started_ = false;
  bool fallbackSet_ = false;
  QList<QFont> pending_;
  QStringList given_;
  QMetaObject::Connection idle_;
};

}  // namespace quenvar
