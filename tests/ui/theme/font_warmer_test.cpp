// The font warmer: nothing before it is started, then one font per turn of the event loop that
// waits for events, each key once, going on by itself until every font given is warmed; glyph
// texts after the fonts, a piece per turn, with the events of a window shown meanwhile served
// between two pieces; work given by key done once, a step each, between the fonts and the glyphs.
#include "ui/theme/app_fonts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>

namespace quenvar {
namespace {

QFont font(const QString& family, int pixelSize, QFont::Weight weight = QFont::Normal) {
  QFont f(family);
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

// Runs the event loop until the warmer says it is done (a minute at most).
bool waitUntilWarmed(FontWarmer& warmer) {
  if (warmer.waiting() == 0) return true;
  QEventLoop loop;
  QObject::connect(&warmer, &FontWarmer::warmed, &loop, &QEventLoop::quit);
  QTimer::singleShot(std::chrono::minutes(1), &loop, &QEventLoop::quit);
  loop.exec();
  return warmer.waiting() == 0;
}

TEST(FontWarmer, WarmsAFontPerWaitingTurnOnceStartedAndEachKeyOnce) {
  const QFont sans = font(QStringLiteral("Noto Sans"), 13);
  const QFont semiBold = font(QStringLiteral("Noto Sans"), 13, QFont::DemiBold);
  const QFont arabic = font(QStringLiteral("Noto Sans Arabic"), 17);
  FontWarmer warmer(std::chrono::hours(1));
  int warmedSignals = 0;
  QObject::connect(&warmer, &FontWarmer::warmed, [&] { ++warmedSignals; });
  warmer.add({sans, semiBold, sans});
  EXPECT_EQ(warmer.waiting(), 2) << "a key given twice is warmed once";

  // Turns of the loop before the start leave everything waiting.
  for (int turn = 0; turn < 3; ++turn) {
    QTimer::singleShot(0, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  EXPECT_FALSE(warmer.started());
  EXPECT_EQ(warmer.waiting(), 2);

  // Started: the loop, asleep, turns by itself; the first waiting turn warms one font only.
  warmer.start();
  for (int turn = 0; turn < 100 && warmer.waiting() == 2; ++turn) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  EXPECT_EQ(warmer.waiting(), 1);

  // Fonts given meanwhile join the rest, and the rest go on with no other event to wake the loop.
  warmer.add({arabic, semiBold});
  EXPECT_EQ(warmer.waiting(), 2);
  ASSERT_TRUE(waitUntilWarmed(warmer));
  EXPECT_EQ(warmedSignals, 1);

  // A font warmed before is not taken again.
  warmer.add({sans, arabic});
  EXPECT_EQ(warmer.waiting(), 0);
}

TEST(FontWarmer, DoesWorkOnceByKeyAStepEachAfterTheFontsAndBeforeTheGlyphs) {
  FontWarmer warmer(std::chrono::hours(1));
  QStringList done;
  const auto note = [&done](const QString& what) { return [&done, what] { done << what; }; };
  warmer.addGlyphs({font(QStringLiteral("Noto Sans"), 15)}, QStringLiteral("ab cd"));
  const int glyphSteps = warmer.waiting();  // the font, then its one piece
  warmer.addWork(QStringLiteral("icons"), note(QStringLiteral("icons")));
  warmer.addWork(QStringLiteral("icons"), note(QStringLiteral("icons again")));
  warmer.addWork(QStringLiteral("pictures"), note(QStringLiteral("pictures")));
  warmer.addWork(QStringLiteral("nothing"), {});
  EXPECT_EQ(warmer.waiting(), glyphSteps + 2) << "a key given twice and empty work are dropped";

  warmer.start();
  // One step per waiting turn: the font first, then the work in its order, the glyphs last.
  const auto turn = [&warmer] {
    const int before = warmer.waiting();
    for (int i = 0; i < 100 && warmer.waiting() == before; ++i) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return before - warmer.waiting();
  };
  EXPECT_EQ(turn(), 1);
  EXPECT_TRUE(done.isEmpty());
  EXPECT_EQ(turn(), 1);
  EXPECT_EQ(done, QStringList{QStringLiteral("icons")});
  EXPECT_EQ(turn(), 1);
  EXPECT_EQ(done, QStringList({QStringLiteral("icons"), QStringLiteral("pictures")}));
  ASSERT_TRUE(waitUntilWarmed(warmer));
  EXPECT_EQ(done.size(), 2);
  warmer.addWork(QStringLiteral("pictures"), note(QStringLiteral("pictures again")));
  EXPECT_EQ(warmer.waiting(), 0) << "work done before is not taken again";
}

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

TEST(FontWarmer, DrawsGlyphTextsAPiecePerWaitingTurnWhileAWindowShownMeanwhileWorks) {
  const QFont small = font(QStringLiteral("Noto Sans Arabic"), 12);
  const QFont amount = font(QStringLiteral("Noto Sans Arabic"), 16, QFont::DemiBold);
  const QString sample = rowGlyphSample(AppLanguage::dari);
  FontWarmer warmer(std::chrono::hours(1));
  int warmedSignals = 0;
  QObject::connect(&warmer, &FontWarmer::warmed, [&] { ++warmedSignals; });
  warmer.addGlyphs({small, amount}, sample);
  // The two fonts' engines, then each font's pieces of the text.
  const int steps = warmer.waiting();
  ASSERT_GT(steps, 6);
  warmer.addGlyphs({amount}, sample);
  EXPECT_EQ(warmer.waiting(), steps) << "the same text in the same font is drawn once";

  warmer.start();
  for (int turn = 0; turn < 100 && warmer.waiting() == steps; ++turn) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  ASSERT_EQ(warmer.waiting(), steps - 1) << "one step per waiting turn";

  // A window shown while the rest waits: typing reaches its field and it paints, each within a
  // turn or two of the loop, with most of the pieces still to come.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit(&window);
  layout->addWidget(field);
  PaintCounter painted;
  field->installEventFilter(&painted);
  window.show();
  field->setFocus();
  const int before = warmer.waiting();
  QCoreApplication::postEvent(
      field, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  for (int turn = 0; turn < 100 && (field->text().isEmpty() || painted.paints == 0); ++turn) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  EXPECT_EQ(field->text(), QStringLiteral("a"));
  EXPECT_GT(painted.paints, 0);
  EXPECT_GE(warmer.waiting(), before - 5) << "the window's events came between the pieces";
  EXPECT_GT(warmer.waiting(), 0);

  // The rest goes on by itself to its end, the window still answering afterwards.
  ASSERT_TRUE(waitUntilWarmed(warmer));
  EXPECT_EQ(warmedSignals, 1);
  QCoreApplication::postEvent(
      field, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")));
  QCoreApplication::processEvents();
  EXPECT_EQ(field->text(), QStringLiteral("ab"));
}

TEST(FontWarmer, RowGlyphSamplesHoldTheDigitsAndTheLanguagesLetters) {
  const QString dari = rowGlyphSample(AppLanguage::dari);
  const QString pashto = rowGlyphSample(AppLanguage::pashto);
  const QString english = rowGlyphSample(AppLanguage::english);
  for (const QString& sample : {dari, pashto, english}) {
    // Latin and Persian digits, the Arabic decimal and thousands separators, currency codes.
    for (const char16_t c : {u'0', u'9', u'\u06f0', u'\u06f9', u'\u066b', u'\u066c', u'A', u'Z'}) {
      EXPECT_TRUE(sample.contains(QChar(c))) << static_cast<int>(c);
    }
  }
  // Pashto's own letters (ټ, ښ, ګ) in its sample only, Dari's gaf (گ) in Dari's only, keh (ک)
  // in both, and no Arabic letter in English's.
  for (const char16_t c : {u'\u067c', u'\u069a', u'\u06ab'}) {
    EXPECT_TRUE(pashto.contains(QChar(c)));
    EXPECT_FALSE(dari.contains(QChar(c)));
  }
  EXPECT_TRUE(dari.contains(QChar(0x06af)));
  EXPECT_FALSE(pashto.contains(QChar(0x06af)));
  EXPECT_TRUE(dari.contains(QChar(0x06a9)) && pashto.contains(QChar(0x06a9)));
  for (const QChar c : english) EXPECT_FALSE(c.script() == QChar::Script_Arabic && c.isLetter());
  // Each letter in its joined forms: between two tatweels (medial) somewhere.
  EXPECT_TRUE(dari.contains(QString::fromUtf8("\u0640\u0628\u0640")));
}

TEST(FontWarmer, StartsByItselfWhenNothingStartsIt) {
  FontWarmer warmer(std::chrono::milliseconds(1));
  warmer.add({font(QStringLiteral("Noto Sans"), 21, QFont::Bold)});
  EXPECT_FALSE(warmer.started());
  ASSERT_TRUE(waitUntilWarmed(warmer));
  EXPECT_TRUE(warmer.started());
}

}  // namespace
}  // namespace quenvar
