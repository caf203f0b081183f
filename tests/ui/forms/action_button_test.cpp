// ActionButton: drawn as the style sheet draws a push button of its variant, in every state,
// both brightnesses and both reading directions, at the same sizes; pressed by the mouse, Space
// and Enter, not while disabled; seen by a screen reader as a button named by its label.
#include "ui/forms/action_button.h"
#include "support/screens/screen_harness.h"
#include "ui/theme/keyboard_focus.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace quenvar {
namespace {

using namespace quenvar::testing;

const char* variantName(ActionButton::Variant variant) {
  switch (variant) {
    case ActionButton::Variant::filled:
      return "filled";
    case ActionButton::Variant::tonal:
      return "tonal";
    case ActionButton::Variant::outlined:
      return "outlined";
  }
  return "";
}

// The painted button and the style sheet's push button of its variant, side by side in one grid
// cell each, with the same label and icon: same sizes asked, same pictures in every state.
TEST(ActionButtonTest, LooksAndMeasuresAsTheStyledPushButtonOfItsVariant) {
  struct Language {
    AppLanguage language;
    QString label;
  } languages[] = {{AppLanguage::english, QStringLiteral("Receive payment")},
                   {AppLanguage::dari, QString::fromUtf8("اشتراک صورت\u200cحساب")},
                   {AppLanguage::pashto, QString::fromUtf8("نوې معامله")}};
  for (const Language& l : languages) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      ScreenWindow window(l.language, brightness);
      const QuenvarTheme theme = themeOf(window.window());
      auto* row = window.setContent(new QWidget);
      auto* grid = new QGridLayout(row);
      for (const auto variant : {ActionButton::Variant::filled, ActionButton::Variant::tonal,
                                 ActionButton::Variant::outlined}) {
        SCOPED_TRACE(l.label.toStdString() + " " + variantName(variant) +
                     (brightness == Brightness::dark ? " dark" : " light"));
        const QIcon icon = lineIcon(LineGlyph::share, theme.scheme.primary);
        auto* styled = new QPushButton(l.label, row);
        styled->setProperty("variant", QString::fromLatin1(variantName(variant)));
        styled->setAutoDefault(false);
        styled->setIcon(icon);
        auto* painted = new ActionButton(variant, row);
        painted->setText(l.label);
        painted->setIcon(icon);
        grid->addWidget(styled, 0, 0);
        grid->addWidget(painted, 1, 0);
        pump();
        EXPECT_EQ(painted->sizeHint(), styled->sizeHint());
        EXPECT_EQ(painted->minimumSizeHint(), styled->minimumSizeHint());
        EXPECT_EQ(painted->minimumSize(), styled->minimumSize());
        EXPECT_EQ(painted->sizePolicy(), styled->sizePolicy());
        EXPECT_EQ(painted->font(), styled->font());
        // At its own size, wider, and narrower than its label (the label's end cut).
        for (const int extra : {0, 60, -70}) {
          const QSize size(styled->sizeHint().width() + extra, styled->sizeHint().height());
          styled->setFixedSize(size);
          painted->setFixedSize(size);
          struct State {
            const char* name;
            bool hover, down, enabled;
          } states[] = {{"rest", false, false, true},
                        {"hover", true, false, true},
                        {"down", false, true, true},
                        {"hover down", true, true, true},
                        {"disabled", false, false, false}};
          for (const State& s : states) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(extra));
            for (QAbstractButton* button :
                 {static_cast<QAbstractButton*>(styled), static_cast<QAbstractButton*>(painted)}) {
              button->setAttribute(Qt::WA_UnderMouse, s.hover);
              button->setDown(s.down);
              button->setEnabled(s.enabled);
            }
            pump();
            const QImage mine = shownAt(window.window(), painted);
            const QImage theirs = shownAt(window.window(), styled);
            EXPECT_EQ(pixelsDiffering(mine, theirs), 0);
          }
          for (QAbstractButton* button :
               {static_cast<QAbstractButton*>(styled), static_cast<QAbstractButton*>(painted)}) {
            button->setAttribute(Qt::WA_UnderMouse, false);
            button->setDown(false);
            button->setEnabled(true);
          }
        }
        delete styled;
        delete painted;
      }
    }
  }
}

// The mouse, Space and Enter press it once each; not while disabled, and Enter not inside a
// widget that takes Enter for itself. A screen reader sees a button named by its label.
TEST(ActionButtonTest, PressedByMouseSpaceAndEnterAndReadAsANamedButton) {
  ScreenWindow window(AppLanguage::english);
  auto* box = window.setContent(new QWidget);
  auto* grid = new QGridLayout(box);
  auto* button = new ActionButton(ActionButton::Variant::outlined, box);
  button->setText(QStringLiteral("Send &reminder"));
  grid->addWidget(button, 0, 0);
  pump();
  QSignalSpy clicked(button, &QAbstractButton::clicked);

  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Send reminder"));
  EXPECT_TRUE(accessible->actionInterface() != nullptr &&
              accessible->actionInterface()->actionNames().contains(
                  QAccessibleActionInterface::pressAction()));

  button->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }));
  EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
  struct Press {
    const char* name;
    std::function<void()> press;
  } presses[] = {
      {"click", [&] { QTest::mouseClick(button, Qt::LeftButton); }},
      {"space", [&] { QTest::keyClick(button, Qt::Key_Space); }},
      {"return", [&] { QTest::keyClick(button, Qt::Key_Return); }},
      {"enter", [&] { QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier); }},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.name);
    clicked.clear();
    p.press();
    EXPECT_TRUE(waitUntil([&] { return clicked.size() == 1; }));
    pump();
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_FALSE(button->isDown());

    button->setEnabled(false);
    clicked.clear();
    p.press();
    pump();
    EXPECT_EQ(clicked.size(), 0);
    EXPECT_TRUE(accessible->state().disabled);
    button->setEnabled(true);
    button->setFocus(Qt::TabFocusReason);
    pump();
  }

  // Enter belongs to a widget that takes it for itself (a PIN entry): the button stays.
  box->setProperty(kTakesEnterProperty, true);
  clicked.clear();
  QTest::keyClick(button, Qt::Key_Return);
  pump();
  EXPECT_EQ(clicked.size(), 0);
}

}  // namespace
}  // namespace quenvar
