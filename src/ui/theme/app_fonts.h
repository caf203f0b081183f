// The fonts the application ships: Noto Sans and Noto Sans Arabic, regular and bold, in the
// folder "fonts" of the assets folder.
//
// The assets folder is found, in this order: the folder named by the environment variable
// QUENVAR_ASSETS_DIR; "assets" beside the application library (data/assets, where the build puts
// it); "data/assets" beside the program; and, for a build inside the source tree, the first
// "assets" folder with a "fonts" folder found going up from the application library's folder.
#pragma once

#include "localization/language.h"
#include "ui/app_export.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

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

// Draws `text` in `font` into a small opaque image at the screens' pixel ratio, with the raster
// paint engine that also paints the windows (their backing stores are images, on xcb as
// offscreen). Qt keeps the glyphs it rasterizes in a cache of the font's engine that every raster
// painting of that engine shares, so a page's first paint of these glyphs blits them instead of
// rasterizing them. The text is drawn at four quarter-pixel offsets: glyphs are kept per
// quarter-pixel position where the font is hinted lightly (fontconfig's default), and a row's
// text lands on any of them.
QUENVAR_APP_EXPORT void warmGlyphs(const QFont& font, const QString& text);

// What list rows and page titles paint first in `language`, for warmGlyphs: the digits
// (Persian, Arabic-Indic and Latin), the separators and signs of amounts, dates and numbers, the
// Latin letters (currency codes, references, names typed in Latin), and for Dari and Pashto the
// language's letters in each of their joining forms. Words are separated by spaces.
QUENVAR_APP_EXPORT QString rowGlyphSample(AppLanguage language);

// Warms fonts (as warmFonts) and then glyphs (as warmGlyphs) in small steps when the program has
// time for them: one font, or one piece of a glyph text in one font, on each turn of the event
// loop that waits for events, from start() on, so that warming neither holds up the start (the
// book opening, the first page being made and settling) nor a page that is being made. An event
// that arrives meanwhile waits for one step at most (a few milliseconds). The application's
// warmer gets the theme's fonts when a theme is applied, and the glyphs of the rows' fonts and the
// page title's from the home page, which starts it after its first paint; were it never started,
// it starts by itself `fallback` after it was first given fonts. A font given again (the same
// key), or the same glyph text in the same font, is not warmed twice.
//
// Other first-time work that a page's first paint would do (pictures drawn into a cache) is given
// to the same warmer as a step of its own (addWork), done after the fonts and before the glyph
// texts, once per key.
//
// The warmer keeps every font it warmed: Qt's font cache drops the engines that no font refers to
// when its timer finds it past its bound, and their rasterized glyphs with them; kept, they are
// there when the page that needs them comes, however long the home page was looked at first.
class QUENVAR_APP_EXPORT FontWarmer final : public QObject {
  Q_OBJECT
 public:
  explicit FontWarmer(std::chrono::milliseconds fallback, QObject* parent = nullptr);
  ~FontWarmer() override;

  // The application's (a child of the application object, made on first use).
  static FontWarmer& application();

  void add(const QList<QFont>& fonts);
  // `fonts` given to add(), then `text` drawn in each of them (warmGlyphs), a few words per step,
  // after every font that waits.
  void addGlyphs(const QList<QFont>& fonts, const QString& text);
  // `work` done on a turn of its own, unless work of the same key was given before.
  void addWork(const QString& key, std::function<void()> work);
  void start();
  bool started() const { return started_; }
  // The steps given and not taken yet: fonts to load, work, and pieces of glyph texts to draw.
  int waiting() const {
    return static_cast<int>(pending_.size() + work_.size() + glyphs_.size());
  }

 Q_SIGNALS:
  // Every font, work and glyph text given so far is done.
  void warmed();

 private:
  struct GlyphPiece {
    QFont font;
    QString text;
  };

  void follow();
  void step();
  void finishStep();

  std::chrono::milliseconds fallback_;
  bool started_ = false;
  bool fallbackSet_ = false;
  QList<QFont> pending_;
  QList<GlyphPiece> glyphs_;
  QList<std::function<void()>> work_;
  QStringList given_;
  QHash<QString, QFont> kept_;
  QMetaObject::Connection idle_;
};

}  // namespace quenvar
