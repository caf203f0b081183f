// The keyboard on every control: a ring shows where Tab put the focus (and not where a click put
// it), Enter presses the focused button outside dialogs too, and a closed drop-down leaves the
// mouse wheel to the page even while it has the focus.
#include "support/screens/screen_harness.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFocusFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace quenvar::testing {
namespace {

// Sends real key, mouse and wheel events to controls in a ScreenWindow and checks who has the
// focus, what was clicked and where the focus ring sits. The ring is found among all the
// application's widgets by its object name, afresh at each call, and is null while none exists.
// The steps of the first test build on each other: each Tab starts from the control focused before
// it, and the click counts add up.
QFocusFrame* ring() {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (widget->objectName() == QStringLiteral("keyboardFocus.ring"))
      return static_cast<QFocusFrame*>(widget);
  }
  return nullptr;
}

TEST(KeyboardFocus, TabShowsARingAndEnterPressesTheFocusedButton) {
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    ScreenWindow window(AppLanguage::dari, brightness);
    auto* page = window.setContent(new QWidget);
    auto* column = new QVBoxLayout(page);
    auto* field = new QLineEdit(page);
    auto* save = new QPushButton(QStringLiteral("Save"), page);
    auto* more = new QToolButton(page);
    more->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(field);
    column->addWidget(save);
    column->addWidget(more);
    pump();
    // The starting focus is given for a reason other than Tab, so the ring checked next comes from
    // the Tab key press.
    field->setFocus(Qt::OtherFocusReason);
    pump();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(save->hasFocus());
    ASSERT_NE(ring(), nullptr);
    EXPECT_EQ(ring()->widget(), save);
    EXPECT_TRUE(ring()->isVisible());
    const QImage drawn = renderToImage(window.window());
    const QPoint edge = save->mapTo(window.window(), QPoint(save->width() / 2, 0));
    const QColor secondary = themeOf(save).scheme.secondary;
    bool ringed = false;
    // Looks at the middle of the button's top edge, from three rows above it to one row below, as
    // the ring may lie just outside the button.
    for (int dy = -3; dy <= 1; ++dy) {
      const QColor seen = drawn.pixelColor(edge + QPoint(0, dy));
      // Each channel may differ by up to 39, since smoothing blends the ring with what lies behind
      // it: a red of 100 accepts 61 to 139.
      ringed = ringed || (std::abs(seen.red() - secondary.red()) < 40 &&
                          std::abs(seen.green() - secondary.green()) < 40 &&
                          std::abs(seen.blue() - secondary.blue()) < 40);
    }
    EXPECT_TRUE(ringed) << "the ring is drawn at the button's edge";

    QSignalSpy saved(save, &QPushButton::clicked);
    QTest::keyClick(save, Qt::Key_Return);
    // The click may come only after the key event has returned, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return saved.size() == 1; }));
    QSignalSpy pressed(more, &QToolButton::clicked);
    QTest::keyClick(save, Qt::Key_Tab);
    ASSERT_TRUE(more->hasFocus());
    EXPECT_EQ(ring()->widget(), more);
    // Key_Enter with the keypad modifier is the numeric keypad's key, distinct from the Key_Return
    // used above.
    QTest::keyClick(more, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitUntil([&] { return pressed.size() == 1; }));

    // A click gives the focus without a ring.
    QTest::mouseClick(save, Qt::LeftButton);
    pump();
    // A ring detached from its widget and one merely hidden both count as no ring.
    EXPECT_TRUE(ring()->widget() == nullptr || !ring()->isVisible());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(saved.size(), 2) << "the click pressed it once; Enter in a field presses nothing";
  }
}

TEST(KeyboardFocus, AClosedDropDownLeavesTheWheelEvenWithTheFocus) {
  ScreenWindow window;
  auto* combo = window.setContent(new QComboBox);
  combo->addItems({QStringLiteral("AFN"), QStringLiteral("USD"), QStringLiteral("EUR")});
  combo->setCurrentIndex(0);
  combo->setFocus();
  pump();
  // Without the focus the wheel checks would pass and say nothing about a focused drop-down.
  ASSERT_TRUE(combo->hasFocus());
  // One way, back, and the first way again: an odd number of turns, so steps taken for them would
  // not simply cancel out.
  wheel(combo, -1);
  wheel(combo, 1);
  wheel(combo, -1);
  EXPECT_EQ(combo->currentIndex(), 0);
}

}  // namespace
}  // namespace quenvar::testing
