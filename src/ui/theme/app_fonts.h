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
#include <QString>
#include <QStringList>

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

}  // namespace quenvar
