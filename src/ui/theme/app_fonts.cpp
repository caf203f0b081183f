#include "ui/theme/app_fonts.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QThread>
#include <QTimer>

#include <cmath>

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

void warmFonts(const QList<QFont>& fonts) {
  // Each script is an item of its own when text is shaped, with its own engines: Arabic letters
  // (Dari's and Pashto's), the Persian and Arabic-Indic digits and separators, Latin letters and
  // digits, the common punctuation, and the marks that isolate a left-to-right run.
  static const QString sample = QString::fromUtf8(
      "\u0627\u0628\u067e\u062a\u062b\u062c\u0686\u062d\u062e\u062f\u0630\u0631\u0632"
      "\u0698\u0633\u0634\u0635\u0636\u0637\u0638\u0639\u063a\u0641\u0642\u06a9\u06af"
      "\u0644\u0645\u0646\u0648\u0647\u06cc\u0626\u0621\u0622\u067c\u0689\u0693\u069a"
      "\u0696\u0681\u0685\u06ab\u06bc\u06d0\u06cd\u064a \u06f0\u06f1\u06f2\u06f3\u06f4"
      "\u06f5\u06f6\u06f7\u06f8\u06f9\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667"
      "\u0668\u0669\u066b\u066c\u066a\u060c\u061b\u061f "
      "\u2066AaBbZz 0123456789 .,:;()-+/%\u2069 \u2026\u2212\u00d7\u200c\u200e\u200f");
  for (const QFont& font : fonts) {
    QFontMetrics(font).horizontalAdvance(sample);
  }
}

void warmGlyphs(const QFont& font, const QString& text) {
  if (text.isEmpty() || qGuiApp == nullptr) return;
  // Shaped as list rows shape their texts (row_delegate.cpp): a layout of the font alone, no
  // paint device, so that it takes the same font engines.
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return;
  }
  line.setLineWidth(0);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();

  const qreal ratio = qGuiApp->devicePixelRatio();
  const QSizeF size(std::ceil(line.horizontalAdvance()) + 1, std::ceil(line.height()) + 1);
  QImage image((size * ratio).toSize(), QImage::Format_RGB32);
  if (image.isNull()) return;
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  for (const qreal offset : {0.0, 0.25, 0.5, 0.75}) layout.draw(&painter, QPointF(offset, 0));
}

QString rowGlyphSample(AppLanguage language) {
  // Digits, the separators and signs of amounts, dates, times and numbers (Latin and Arabic
  // ones), and the Latin letters of currency codes, references and names typed in Latin.
  QString sample = QString::fromUtf8(
      "0123456789 \u06f0\u06f1\u06f2\u06f3\u06f4\u06f5\u06f6\u06f7\u06f8\u06f9 "
      "\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669 .,:;/-+%()#\u2212 "
      "\u066b\u066c\u066a\u060c\u061b\u061f\u2026 ABCDEFGHIJKLM NOPQRSTUVWXYZ "
      "abcdefghijklm nopqrstuvwxyz");
  // The language's letters, each as "LـLـL L": initial, medial and final, then alone (a letter
  // that joins only to its right takes its final and its lone form), and lam-alef.
  QString letters;
  if (language == AppLanguage::dari) {
    letters = QString::fromUtf8(
        "\u0627\u0622\u0628\u067e\u062a\u062b\u062c\u0686\u062d\u062e\u062f\u0630"
        "\u0631\u0632\u0698\u0633\u0634\u0635\u0636\u0637\u0638\u0639\u063a\u0641"
        "\u0642\u06a9\u06af\u0644\u0645\u0646\u0648\u0647\u06cc\u0626\u0623\u0621");
  } else if (language == AppLanguage::pashto) {
    letters = QString::fromUtf8(
        "\u0627\u0622\u0628\u067e\u062a\u067c\u062b\u062c\u0686\u062d\u062e\u0685"
        "\u0681\u062f\u0689\u0630\u0631\u0693\u0632\u0696\u0698\u0633\u0634\u069a"
        "\u0635\u0636\u0637\u0638\u0639\u063a\u0641\u0642\u06a9\u06ab\u0644\u0645"
        "\u0646\u06bc\u0648\u0647\u06cc\u06d0\u06cd\u064a\u0626\u0621");
  }
  const QChar tatweel(0x0640);
  for (const QChar letter : letters) {
    sample += QLatin1Char(' ') + QString(letter) + tatweel + letter + tatweel + letter +
              QLatin1Char(' ') + letter;
  }
  if (!letters.isEmpty()) sample += QString::fromUtf8(" \u0644\u0627 \u0640\u0644\u0627");
  // Dari's heh with hamza above (the ezafe), alone and after a letter.
  if (language == AppLanguage::dari)
    sample += QString::fromUtf8(" \u0647\u0654 \u0640\u0647\u0654");
  return sample;
}

FontWarmer::FontWarmer(std::chrono::milliseconds fallback, QObject* parent)
    : QObject(parent), fallback_(fallback) {}

FontWarmer::~FontWarmer() { QObject::disconnect(idle_); }

FontWarmer& FontWarmer::application() {
  static QPointer<FontWarmer> warmer;
  if (!warmer) warmer = new FontWarmer(std::chrono::seconds(2), QCoreApplication::instance());
  return *warmer;
}

void FontWarmer::add(const QList<QFont>& fonts) {
  for (const QFont& font : fonts) {
    const QString key = font.key();
    if (given_.contains(key)) continue;
    given_.push_back(key);
    pending_.push_back(font);
  }
  if (!fallbackSet_ && !pending_.isEmpty()) {
    fallbackSet_ = true;
    QTimer::singleShot(fallback_, this, [this] { start(); });
  }
  follow();
}

void FontWarmer::addGlyphs(const QList<QFont>& fonts, const QString& text) {
  // A piece of about this many characters is a step: a few milliseconds for glyphs never drawn.
  constexpr int kPieceLength = 40;
  add(fonts);  // their engines first, a step each
  const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const QFont& font : fonts) {
    const QString key = QStringLiteral("glyphs:") + font.key() + QChar(0x1f) + text;
    if (given_.contains(key)) continue;
    given_.push_back(key);
    QString piece;
    for (const QString& word : words) {
      if (!piece.isEmpty()) piece += QLatin1Char(' ');
      piece += word;
      if (piece.size() >= kPieceLength) {
        glyphs_.push_back({font, piece});
        piece.clear();
      }
    }
    if (!piece.isEmpty()) glyphs_.push_back({font, piece});
  }
  follow();
}

void FontWarmer::addWork(const QString& key, std::function<void()> work) {
  const QString given = QStringLiteral("work:") + key;
  if (!work || given_.contains(given)) return;
  given_.push_back(given);
  work_.push_back(std::move(work));
  follow();
}

void FontWarmer::start() {
  started_ = true;
  follow();
}

// Listens to the turns of the event loop while there is something to warm.
void FontWarmer::follow() {
  const bool work = started_ && waiting() > 0;
  if (work == static_cast<bool>(idle_)) return;
  if (!work) {
    QObject::disconnect(idle_);
    idle_ = {};
    return;
  }
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
  if (dispatcher == nullptr) return;
  idle_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &FontWarmer::step,
                  Qt::DirectConnection);
  dispatcher->wakeUp();  // a loop asleep now turns once more
}

void FontWarmer::step() {
  if (waiting() == 0) return;
  QFont font;
  if (!pending_.isEmpty()) {
    font = pending_.takeFirst();
    warmFonts({font});
  } else if (!work_.isEmpty()) {
    const std::function<void()> work = work_.takeFirst();
    work();
    finishStep();
    return;
  } else {
    const GlyphPiece piece = glyphs_.takeFirst();
    font = piece.font;
    warmGlyphs(font, piece.text);
  }
  // Kept with the engines it loaded (see the class's comment).
  kept_.insert(font.key(), font);
  finishStep();
}

void FontWarmer::finishStep() {
  follow();
  if (waiting() == 0) {
    Q_EMIT warmed();
  } else if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
    dispatcher->wakeUp();  // the next font on the next turn, not when something else happens
  }
}

}  // namespace quenvar
