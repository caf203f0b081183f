// The entry point over a book an earlier build left (the stored figures of its party entries are
// missing): the splash says how far the preparing of the book is, in the start language, then
// the application takes the window; a window closed while the book is prepared leaves the book
// either as it was or whole, never half built, and a later open finishes it.
#include "app/screens/app_entry.h"
#include "database/app_database.h"
#include "database/derived_tables.h"
#include "platform/channels.h"
#include "support/posted_book.h"
#include "support/screens/screen_harness.h"
#include "ui/text/app_language.h"
#include "ui/theme/quenvar_theme.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>
#include <optional>

extern "C" int quenvar_app_main(QuenvarHost* host);

namespace quenvar::testing {
namespace {

// Records the text of the splash's preparing line whenever it is shown or painted.
class PreparingLine : public QObject {
 public:
  QStringList texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->objectName() == QLatin1String("splash.preparing") &&
        (event->type() == QEvent::Show || event->type() == QEvent::Paint)) {
      const QString text = static_cast<QLabel*>(watched)->text();
      if (texts.isEmpty() || texts.back() != text) texts.push_back(text);
    }
    return false;
  }
};

class AppEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entry point sets the application's language and theme: they are put back afterwards.
    localeBefore_ = QLocale();
    directionBefore_ = QApplication::layoutDirection();
    themeBefore_ = appliedTheme();
    path_ = AppDatabase::defaultPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(path_)).absolutePath()));
    Sql sql(path_);
    AppDatabase::migrate(sql);
    PostedBook book(sql);
    book.post(sql, 300);
    sql.executeScript(kEarlierBuildScript);
  }

  void TearDown() override {
    delete window_.data();
    pump();
    QLocale::setDefault(localeBefore_);
    QApplication::setLayoutDirection(directionBefore_);
    if (themeBefore_) applyTheme(*themeBefore_);
  }

  void start() {
    window_ = new QWidget;
    window_->resize(900, 640);
    window_->show();
    QuenvarHost host{kQuenvarHostAbiVersion, window_.data(), &channels_, 0, nullptr};
    ASSERT_EQ(quenvar_app_main(&host), 0);
  }

  bool starting() const {
    return window_ && window_->findChild<QWidget*>(QStringLiteral("app.starting")) != nullptr;
  }

  // Whether the file holds the party entries, and whether its state is of this build's form.
  std::pair<bool, bool> bookState() {
    Sql file(path_, Sql::OpenMode::readOnly);
    const bool entries =
        file.selectOptional("SELECT 1 FROM sqlite_master WHERE name = 'ledger_party_entries'")
            .has_value();
    const bool parts = file.selectOptional(
                               "SELECT 1 FROM pragma_table_info('ledger_derived_state') WHERE "
                               "name = 'part'")
                           .has_value();
    return {entries, parts};
  }

  std::string path_;
  ChannelRegistry channels_;
  QPointer<QWidget> window_;
  QLocale localeBefore_;
  Qt::LayoutDirection directionBefore_ = Qt::LeftToRight;
  std::optional<QuenvarTheme> themeBefore_;
};

TEST_F(AppEntryTest, TheSplashSaysHowFarTheBookIsPreparedThenTheApplicationStarts) {
  PreparingLine line;
  qApp->installEventFilter(&line);
  start();
  EXPECT_TRUE(waitUntil([&] { return !starting(); }));
  qApp->removeEventFilter(&line);
  // In the start language (Dari) and its digits.
  ASSERT_FALSE(line.texts.isEmpty());
  for (const QString& text : line.texts) {
    EXPECT_TRUE(text.startsWith(
                    QStringLiteral("در حال آماده‌سازی دفترهای شما")) &&
                text.endsWith(QStringLiteral("٪")) && !text.contains(QRegularExpression("[0-9]")))
        << text.toStdString();
  }
  EXPECT_FALSE(window_->findChild<QWidget*>(QStringLiteral("app.startFailed")));
  delete window_.data();
  pump();
  EXPECT_EQ(bookState(), std::make_pair(true, true));

  // The next start has nothing to prepare: the line never shows.
  PreparingLine again;
  qApp->installEventFilter(&again);
  start();
  EXPECT_TRUE(waitUntil([&] { return !starting(); }));
  qApp->removeEventFilter(&again);
  EXPECT_THAT(again.texts, ::testing::IsEmpty());
}

TEST_F(AppEntryTest, AWindowClosedWhileTheBookIsPreparedLeavesItAsItWasOrWhole) {
  start();
  // Closed at once: the worker is opening the book (or about to).
  delete window_.data();
  pump();
  const auto [entries, parts] = bookState();
  EXPECT_EQ(entries, parts) << "a book half prepared";
  Sql file(path_);
  AppDatabase::migrate(file);
  EXPECT_THAT(derivedTableDifferences(file), ::testing::IsEmpty());
}

}  // namespace
}  // namespace quenvar::testing
