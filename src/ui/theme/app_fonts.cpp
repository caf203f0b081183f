#include "ui/theme/app_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace quenvar {
namespace {

bool holdsFonts(const QString& dir) {
  if (dir.isEmpty()) return false;
  for (const QString& file : bundledFontFiles()) {
    if (!QFileInfo::exists(QDir(dir).filePath(file))) return false;
  }
  return true;
}

// The folder of the application library itself.
QString libraryDir() {
#ifndef _WIN32
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&findAssetsDir), &info) != 0 && info.dli_fname != nullptr) {
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
  }
#endif
  return {};
}

}  // namespace

QStringList bundledFontFiles() {
  return {QStringLiteral("fonts/NotoSans-Regular.ttf"), QStringLiteral("fonts/NotoSans-Bold.ttf"),
          QStringLiteral("fonts/NotoSansArabic-Regular.ttf"),
          QStringLiteral("fonts/NotoSansArabic-Bold.ttf")};
}

QString findAssetsDir() {
  const QString fromEnvironment = qEnvironmentVariable("QUENVAR_ASSETS_DIR");
  if (holdsFonts(fromEnvironment)) return QDir(fromEnvironment).absolutePath();

  const QString library = libraryDir();
  if (!library.isEmpty() && holdsFonts(library + QStringLiteral("/assets"))) {
    return QDir(library + QStringLiteral("/assets")).absolutePath();
  }
  if (QCoreApplication::instance() != nullptr) {
    const QString besideProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets");
    if (holdsFonts(besideProgram)) return QDir(besideProgram).absolutePath();
  }
  // A build folder inside the source tree (build/dev/data/app.so): look upwards.
  QDir up(library);
  for (int depth = 0; !library.isEmpty() && depth < 6; ++depth) {
    if (holdsFonts(up.filePath(QStringLiteral("assets")))) {
      return QDir(up.filePath(QStringLiteral("assets"))).absolutePath();
    }
    if (!up.cdUp()) break;
  }
  return {};
}

bool loadBundledFonts(const QString& assetsDir) {
  if (!holdsFonts(assetsDir)) return false;
  bool all = true;
  for (const QString& file : bundledFontFiles()) {
    const QString path = QDir(assetsDir).absoluteFilePath(file);
    // A file added twice is registered twice; remember what this process loaded.
    const QByteArray key = "quenvar.font:" + path.toUtf8();
    if (QCoreApplication::instance() != nullptr &&
        QCoreApplication::instance()->property(key.constData()).toBool()) {
      continue;
    }
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) {
      all = false;
      continue;
    }
    if (QCoreApplication::instance() != nullptr) {
      QCoreApplication::instance()->setProperty(key.constData(), true);
    }
  }
  return all && QFontDatabase::hasFamily(QStringLiteral("Noto Sans")) &&
         QFontDatabase::hasFamily(QStringLiteral("Noto Sans Arabic"));
}

bool loadBundledFonts() { return loadBundledFonts(findAssetsDir()); }

}  // namespace quenvar
