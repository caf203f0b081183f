#include "ui/navigation/page_frame.h"

#include "core/api_exception.h"
#include "localization/texts/administration_widgets_texts.h"
#include "support/event_counter.h"
#include "support/screens/screen_harness.h"
#include "ui/text/app_language.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <coroutine>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string>
#include <variant>

namespace quenvar {
namespace {

using namespace quenvar::testing;

// The results the next loads give, in order: a text, or a failure with that code.
struct Outcome {
  std::string text;
  bool fails = false;
};
std::deque<Outcome> outcomes;

// Each load waits here until the test ends it, so the test looks at the view while it loads.
std::deque<std::coroutine_handle<>> waitingLoads;
struct LoadGate {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> load) { waitingLoads.push_back(load); }
  void await_resume() const noexcept {}
};

QCoro::Task<std::string> scriptedLoad(Ref) {
  Outcome next = outcomes.front();
  outcomes.pop_front();
  LoadGate gate;
  co_await gate;
  if (next.fails) throw ApiException(next.text);
  co_return next.text;
}

const FutureProvider<std::string> scripted{scriptedLoad, "scripted"};

QWidget* labelOf(const std::string& text) {
  auto* label = new QLabel(QString::fromStdString(text));
  label->setObjectName(QStringLiteral("content"));
  return label;
}

struct Shown {
  AsyncViewFrame::Shown frame;
  QString text;  // the content's text or the error's message
};

Shown shownBy(AsyncView<std::string>* view) {
  if (view->shown() == AsyncViewFrame::Shown::content) {
    return {view->shown(), textOf(view->content())};
  }
  if (view->shown() == AsyncViewFrame::Shown::error)
    return {view->shown(), view->errorView()->message()};
  return {view->shown(), {}};
}

bool settled(StateContainer& container) { return !container.read(scripted).isLoading(); }

// Ends the load that waits and lets the view show what it gave.
void endLoad(StateContainer& container) {
  ASSERT_EQ(waitingLoads.size(), 1u);
  const std::coroutine_handle<> load = waitingLoads.front();
  waitingLoads.pop_front();
  load.resume();
  ASSERT_TRUE(waitUntil([&] { return settled(container); }));
  pump();
}

// A first failure, Retry that keeps the error until the next result, content, then an
// invalidation that keeps the content until the new one arrives.
TEST(AsyncView, FollowsLoadsRetriesAndRefreshesWithoutFlashing) {
  ScreenWindow window;
  StateContainer container;
  outcomes = {{"network", true}, {"first"}, {"second"}};
  auto* view = window.setContent(
      new AsyncView<std::string>(labelOf, [&container] { container.invalidate(scripted); }));
  view->follow(container, scripted);

  EXPECT_EQ(view->shown(), AsyncViewFrame::Shown::progress);
  EXPECT_TRUE(find<QWidget>("asyncView.progress", view) != nullptr);
  endLoad(container);
  Shown shown = shownBy(view);
  EXPECT_EQ(shown.frame, AsyncViewFrame::Shown::error);
  EXPECT_EQ(shown.text.toStdString(), "Cannot reach the server. Check your internet connection.");
  EXPECT_EQ(textOf("errorRetry.retry", view), "Retry");

  tap("errorRetry.retry", view);
  EXPECT_EQ(view->shown(), AsyncViewFrame::Shown::error);  // no progress in between
  endLoad(container);
  EXPECT_EQ(shownBy(view).frame, AsyncViewFrame::Shown::content);
  EXPECT_EQ(shownBy(view).text, "first");

  container.invalidate(scripted);
  pump();
  EXPECT_EQ(shownBy(view).text, "first");
  endLoad(container);
  EXPECT_EQ(shownBy(view).text, "second");
}

// A view whose value a list under it shows (a statement's rows) takes no height with its content,
// but a refresh that fails shows its error with Retry, and the waiting of a first load shows too.
TEST(AsyncView, CollapsedContentStillShowsAFailedRefresh) {
  ScreenWindow window;
  StateContainer container;
  outcomes = {{"rows"}, {"network", true}, {"rows again"}};
  auto* view = window.setContent(
      new AsyncView<std::string>(labelOf, [&container] { container.invalidate(scripted); }));
  view->collapseContent(true);
  view->follow(container, scripted);
  pump();
  EXPECT_GT(view->height(), 0);  // the first load's progress

  endLoad(container);
  EXPECT_EQ(view->shown(), AsyncViewFrame::Shown::content);
  EXPECT_EQ(view->height(), 0);

  container.invalidate(scripted);
  endLoad(container);
  ASSERT_EQ(view->shown(), AsyncViewFrame::Shown::error);
  ASSERT_TRUE(waitUntil([&] { return view->height() > 0; }));
  EXPECT_TRUE(view->errorView()->isVisible());
  EXPECT_GE(view->height(), view->errorView()->sizeHint().height());

  tap("errorRetry.retry", view);
  endLoad(container);
  EXPECT_EQ(shownBy(view).text, "rows again");
  ASSERT_TRUE(waitUntil([&] { return view->height() == 0; }));

  // Without lines the content is shown in the view itself.
  view->collapseContent(false);
  ASSERT_TRUE(waitUntil([&] { return view->height() > 0; }));
}

TEST(AsyncView, UpdatesOneContentWidgetInPlace) {
  ScreenWindow window;
  StateContainer container;
  outcomes = {{"one"}, {"two"}};
  auto* label = new QLabel;
  auto* view = window.setContent(new AsyncView<std::string>(
      label, [label](const std::string& text) { label->setText(QString::fromStdString(text)); },
      [] {}));
  view->follow(container, scripted);
  endLoad(container);
  EXPECT_EQ(view->content(), label);
  EXPECT_EQ(label->text(), "one");
  container.invalidate(scripted);
  endLoad(container);
  EXPECT_EQ(view->content(), label);
  EXPECT_EQ(label->text(), "two");
}

TEST(AsyncView, ErrorTextFollowsTheLanguageAndIsNeverRichText) {
  ScreenWindow window(AppLanguage::dari);
  auto* view = window.setContent(new AsyncView<std::string>(labelOf, [] {}));
  view->show(AsyncValue<std::string>::failure(
      std::make_exception_ptr(std::runtime_error("<b>raw</b> server text"))));
  pump();
  auto* message = find<QLabel>("errorRetry.message", view);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->textFormat(), Qt::PlainText);
  EXPECT_FALSE(message->text().contains("raw"));  // the generic sentence, in Dari
  EXPECT_EQ(textOf("errorRetry.retry", view),
            textFor(AppLanguage::dari, texts::pageWidgets::retry));
  window.setLanguage(AppLanguage::english);
  pump();
  EXPECT_EQ(textOf("errorRetry.retry", view), "Retry");
}

// Pixels of the spinner's colour in a picture of it taken now (no events run in between).
int spinnerPixels(BusySpinner* spinner) {
  const QImage image = spinner->grab().toImage();
  const QColor primary = themeOf(spinner).scheme.primary;
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - primary.red()) + std::abs(pixel.green() - primary.green()) +
              std::abs(pixel.blue() - primary.blue()) <
          40) {
        ++count;
      }
    }
  }
  return count;
}

// A wait shorter than the spinner's delay (a page whose data comes at once) never shows it; a
// longer one shows it turning; each time it is shown it waits again. The spinner counts as shown
// throughout (it takes its room and is visible to whoever asks whether the page is busy).
TEST(BusySpinner, PaintsNothingUntilItsDelayHasPassed) {
  ScreenWindow window;
  auto* spinner = new BusySpinner(36);
  spinner->hide();
  window.setContent(spinner);
  spinner->show();
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_FALSE(spinner->revealed());
  EXPECT_EQ(spinnerPixels(spinner), 0);

  advanceTimers(std::chrono::milliseconds(BusySpinner::kRevealDelayMs), spinner);
  ASSERT_TRUE(spinner->revealed());
  const int arc = spinnerPixels(spinner);
  EXPECT_GT(arc, 30);
  // It turns: the next frames draw the arc elsewhere.
  const QImage before = spinner->grab().toImage();
  advanceTimers(std::chrono::milliseconds(100), spinner);
  EXPECT_NE(spinner->grab().toImage(), before);

  spinner->hide();
  spinner->show();
  EXPECT_FALSE(spinner->revealed());
  EXPECT_EQ(spinnerPixels(spinner), 0);
}

// Its frames follow the turn and the theme: a turn is thirty pictures, each tick another, that come
// round again, and after a change of theme it turns in the new theme's colour alone.
TEST(BusySpinner, TurnsThroughItsFramesInTheThemesColour) {
  ScreenWindow window(AppLanguage::english, Brightness::light);
  auto* spinner = window.setContent(new BusySpinner(36));
  advanceTimers(std::chrono::milliseconds(BusySpinner::kRevealDelayMs), spinner);
  ASSERT_TRUE(spinner->revealed());
  // Its frames are counted one tick at a time: every timer under it is stopped, so that a slow
  // machine (33 ms between frames) cannot slip a frame in while a picture is taken.
  auto* timer = spinner->findChild<QTimer*>();
  ASSERT_NE(timer, nullptr);
  for (QTimer* each : spinner->findChildren<QTimer*>()) each->stop();
  pump();
  ASSERT_TRUE(spinner->revealed());
  const auto nextFrame = [&] {
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    return spinner->grab().toImage();
  };
  // Two whole turns: each tick shows another picture, and the turn is thirty pictures that come
  // round again. (Counted as pictures seen, not by their places in the turn: a stray tick between
  // two pictures changes neither count.)
  QList<QImage> seen{spinner->grab().toImage()};
  int unchanged = 0;
  for (int frame = 1; frame <= 60; ++frame) {
    seen.push_back(nextFrame());
    if (seen[frame] == seen[frame - 1]) ++unchanged;
  }
  EXPECT_EQ(unchanged, 0) << "every tick shows another picture";
  QList<QImage> distinct;
  for (const QImage& picture : seen) {
    if (!distinct.contains(picture)) distinct.push_back(picture);
  }
  EXPECT_EQ(distinct.size(), 30) << "a turn of thirty pictures, then the same again";
  const QColor light = themeOf(spinner).scheme.primary;

  window.setTheme(Brightness::dark);
  pump();
  ASSERT_NE(themeOf(spinner).scheme.primary, light);
  EXPECT_GT(spinnerPixels(spinner), 30) << "in the dark theme's colour";
  const QImage dark = spinner->grab().toImage();
  bool oldColour = false;
  for (int y = 0; y < dark.height(); ++y) {
    for (int x = 0; x < dark.width(); ++x) oldColour |= dark.pixelColor(x, y).rgb() == light.rgb();
  }
  EXPECT_FALSE(oldColour) << "nothing left in the light theme's colour";
}

TEST(StatusChip, SecondaryColourByDefaultAndTheGivenOneOtherwise) {
  ScreenWindow window;
  auto* plain = new StatusChip(QStringLiteral("You"));
  auto* red = new StatusChip(QStringLiteral("Revoked"), themeOf(window.window()).scheme.error);
  auto* box = new QWidget;
  plain->setParent(box);
  red->setParent(box);
  window.setContent(box);
  pump();
  const QuenvarTheme theme = themeOf(plain);
  EXPECT_EQ(plain->color(), theme.scheme.secondary);
  EXPECT_EQ(red->color(), theme.scheme.error);
  const QImage picture = renderToImage(red);
  // The tint: the error colour at 12 % over the window.
  const QColor corner = picture.pixelColor(picture.width() / 2, 1);
  EXPECT_GT(corner.red(), corner.blue());
  EXPECT_GE(plain->sizeHint().width(), 20);
}

TEST(PageFrame, ItsBoxesAndAWaitingViewTakeNothingFromTheStyleSheet) {
  // A page, an async view, its waiting page and spinner match no rule of the style sheet and draw
  // nothing through the style (own_look.h): polished by the application's style alone, the
  // spinner (no layout asking the style for spacings) never reaching the sheet.
  ScreenWindow window(AppLanguage::english, Brightness::light, QSize(600, 400));
  auto* content = window.setContent(new QWidget);
  auto* column = new QVBoxLayout(content);
  auto* page = new PageFrame(texts::pageWidgets::retry, nullptr, {}, content);
  auto* view = new AsyncView<std::string>(
      [](const std::string& text) { return new QLabel(QString::fromStdString(text)); }, [] {},
      content);
  column->addWidget(page);
  column->addWidget(view);
  pump();
  auto* spinner = view->findChild<BusySpinner*>();
  ASSERT_NE(spinner, nullptr);
  for (QWidget* widget : {static_cast<QWidget*>(page), static_cast<QWidget*>(view),
                          spinner->parentWidget(), static_cast<QWidget*>(spinner)}) {
    SCOPED_TRACE(widget->metaObject()->className());
    EXPECT_TRUE(widget->testAttribute(Qt::WA_WState_Polished));
    EXPECT_TRUE(widget->isVisible());
  }
  EXPECT_FALSE(spinner->testAttribute(Qt::WA_StyleSheet));
  // The spinner shows in the theme's colour once its delay has passed, in both themes.
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    window.setTheme(brightness);
    ASSERT_TRUE(waitUntil([&] { return spinner->revealed(); }));
    const QImage image = renderToImage(spinner);
    const QColor primary = themeOf(spinner).scheme.primary;
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y) {
      for (int x = 0; x < image.width() && !found; ++x) {
        found = image.pixelColor(x, y).rgb() == primary.rgb();
      }
    }
    EXPECT_TRUE(found) << (brightness == Brightness::light ? "light" : "dark");
  }
}

TEST(PageFrame, BodyIsAtMost860WideAndCentred) {
  for (const int width : {1200, 600}) {
    ScreenWindow window(AppLanguage::english, Brightness::light, QSize(width, 500));
    auto* body = new QWidget;
    auto* page = window.setContent(new PageFrame(texts::pageWidgets::retry, body));
    pump();
    const int expected = std::min(width, PageFrame::kMaxBodyWidth);
    EXPECT_EQ(body->width(), expected) << width;
    const QPoint left = body->mapTo(page, QPoint(0, 0));
    EXPECT_EQ(left.x(), (page->width() - expected) / 2) << width;
    EXPECT_EQ(textOf("page.title", page), "Retry");
  }
}

TEST(PageFrame, ABodyMadeInItsPlaceStaysWhereItWasMade) {
  // A body made as a child of bodyParent() is not moved by setBody (a widget moved once styled is
  // styled again, with everything under it); one made elsewhere is moved there. Either way it is
  // the body, laid out at most 860 wide and centred, and the page's first body is gone.
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "made in its place" : "made elsewhere");
    ScreenWindow window(AppLanguage::english, Brightness::light, QSize(1200, 500));
    auto* page = window.setContent(new PageFrame(texts::pageWidgets::retry, nullptr));
    const QPointer<QWidget> first = page->body();
    ASSERT_NE(first, nullptr);
    auto* body = new QWidget(inPlace ? page->bodyParent() : nullptr);
    auto* label = new QLabel(QStringLiteral("Statement"), body);
    label->ensurePolished();
    EventCounter moved(body, {QEvent::ParentChange, QEvent::StyleChange});
    EventCounter restyled(label, {QEvent::StyleChange});
    page->setBody(body);
    pump();
    EXPECT_EQ(page->body(), body);
    EXPECT_EQ(body->parentWidget(), page->bodyParent());
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(moved.count == 0, inPlace);
    EXPECT_EQ(restyled.count == 0, inPlace);
    EXPECT_TRUE(body->isVisible());
    EXPECT_EQ(body->width(), PageFrame::kMaxBodyWidth);
    EXPECT_EQ(body->mapTo(page, QPoint(0, 0)).x(), (page->width() - PageFrame::kMaxBodyWidth) / 2);
  }
}

TEST(PageFrame, FloatingButtonSitsAtTheBottomEndInBothDirections) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::dari}) {
    ScreenWindow window(language, Brightness::light, QSize(900, 500));
    auto* fab = new QPushButton(QStringLiteral("+"));
    fab->setObjectName(QStringLiteral("test.fab"));
    PageFrame::Options options;
    options.floatingActionButton = fab;
    auto* page = window.setContent(new PageFrame(QStringLiteral("Title"), new QWidget, options));
    pump();
    const QRect geometry = fab->geometry();
    EXPECT_GT(geometry.top(), page->height() / 2);
    if (language == AppLanguage::english) {
      EXPECT_GT(geometry.left(), page->width() / 2);
    } else {
      EXPECT_LT(geometry.right(), page->width() / 2);
    }
  }
}

// A page whose data needs a server offers nothing to make on a device without one: its floating
// button is hidden while its body says so (also when the body said so before the page was made),
// and comes back with anything else the body shows, a network failure included (a server business
// offline still queues what is made). A button the page hid itself stays hidden.
TEST(PageFrame, FloatingButtonIsHiddenWhileTheBodySaysThisDeviceHasNoServer) {
  const auto failure = [](const char* code) {
    return AsyncValue<int>::failure(std::make_exception_ptr(ApiException(code)));
  };
  const auto rowsOf = [](int) { return new QWidget; };
  ScreenWindow window(AppLanguage::pashto, Brightness::light, QSize(900, 600));
  auto* view = new AsyncView<int>(rowsOf, [] {});
  auto* fab = new QPushButton(QStringLiteral("+"));
  PageFrame::Options options;
  options.floatingActionButton = fab;
  window.setContent(new PageFrame(QStringLiteral("Title"), view, options));
  pump();
  ASSERT_TRUE(fab->isVisible());

  const struct {
    const char* shows;
    AsyncValue<int> value;
    bool fabShown;
  } steps[] = {
      {"no server", failure("no_server"), false},
      {"a value", AsyncValue<int>::data(1), true},
      {"no server again", failure("no_server"), false},
      {"a network failure", failure("network"), true},
      {"loading", AsyncValue<int>::loading(), true},
  };
  for (const auto& step : steps) {
    view->show(step.value);
    pump();
    EXPECT_EQ(fab->isVisible(), step.fabShown) << step.shows;
    // Retry is offered for a failure that asking again could mend, not for "no server".
    if (auto* error = view->errorView()) {
      auto* retry = error->findChild<QPushButton*>(QStringLiteral("errorRetry.retry"));
      ASSERT_NE(retry, nullptr) << step.shows;
      EXPECT_EQ(retry->isVisible(), step.fabShown) << step.shows;
    }
  }

  // Failed before the page was made.
  auto* early = new AsyncView<int>(rowsOf, [] {});
  early->show(failure("no_server"));
  auto* earlyFab = new QPushButton(QStringLiteral("+"));
  options.floatingActionButton = earlyFab;
  window.setContent(new PageFrame(QStringLiteral("Title"), early, options));
  pump();
  EXPECT_FALSE(earlyFab->isVisible());
  early->show(AsyncValue<int>::data(1));
  pump();
  EXPECT_TRUE(earlyFab->isVisible());

  // Hidden by its page: neither the failure nor the value after it shows it.
  earlyFab->hide();
  early->show(failure("no_server"));
  early->show(AsyncValue<int>::data(2));
  pump();
  EXPECT_FALSE(earlyFab->isVisible());
}

// The floating button is made before the rows its page's data brings, so it stood before them in
// the Tab order. Tab from the page's first field goes through the rows (those an AsyncView shows
// and those added to the body later, as a list filled in place adds them) and reaches the button
// last; Shift+Tab from the field goes round to the button. Once an AsyncView shows new content,
// the button is the window's last stop even before any key is pressed (Shift+Tab from outside).
TEST(PageFrame, FloatingButtonComesLastInTabOrderAfterRowsThatCameLater) {
  ScreenWindow window(AppLanguage::dari, Brightness::light, QSize(900, 600));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  auto* search = new QLineEdit;
  search->setObjectName(QStringLiteral("test.search"));
  column->addWidget(search);
  const auto rowsOf = [](int count) {
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    for (int i = 0; i < count; ++i) {
      auto* row = new QPushButton(QStringLiteral("row %1").arg(i));
      row->setObjectName(QStringLiteral("test.row.%1").arg(i));
      layout->addWidget(row);
    }
    return rows;
  };
  auto* view = new AsyncView<int>(rowsOf, [] {});
  column->addWidget(view);
  auto* fab = new QPushButton(QStringLiteral("+"));
  fab->setObjectName(QStringLiteral("test.fab"));
  PageFrame::Options options;
  options.floatingActionButton = fab;
  window.setContent(new PageFrame(QStringLiteral("Title"), body, options));
  pump();

  view->show(AsyncValue<int>::data(2));
  pump();
  auto* later = new QPushButton(QStringLiteral("later"), body);
  later->setObjectName(QStringLiteral("test.later"));
  column->addWidget(later);
  pump();

  const auto focusName = [] {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QStringLiteral("<none>");
  };
  search->setFocus(Qt::OtherFocusReason);
  QStringList stops{focusName()};
  for (int i = 0; i < 4; ++i) {
    pressKey(QApplication::focusWidget(), Qt::Key_Tab);
    stops << focusName();
  }
  EXPECT_EQ(stops.join(QLatin1Char(' ')).toStdString(),
            "test.search test.row.0 test.row.1 test.later test.fab");
  search->setFocus(Qt::OtherFocusReason);
  pressKey(search, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(focusName().toStdString(), "test.fab");

  // New content (three rows this time) after the button had its place; nothing pressed since.
  view->show(AsyncValue<int>::data(3));
  pump();
  QWidget* lastStop = nullptr;
  QWidget* top = window.window();
  for (QWidget* w = top->nextInFocusChain(); w != top; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(top)) lastStop = w;
  }
  ASSERT_NE(lastStop, nullptr);
  EXPECT_EQ(lastStop->objectName().toStdString(), "test.fab");
}

}  // namespace
}  // namespace quenvar
