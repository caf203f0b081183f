// ChipButton: drawn and measured as the style sheet draws an outlined push button of the "chip"
// shape, in every state, checked or not, both brightnesses and both reading directions; in an
// exclusive group the keyboard moves and checks along it as along push buttons (arrows, Space,
// Enter), the focus ring goes round it, a click checks it; a screen reader sees a checkable
// button named by its label and whether it is checked.
#include "ui/forms/chip_button.h"
#include "support/screens/screen_harness.h"
#include "ui/theme/keyboard_focus.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QFocusFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <vector>

namespace quenvar {
namespace {

using namespace quenvar::testing;

// The style sheet's chip, as a page made one before the painted chip.
QPushButton* styledChip(QWidget* parent) {
  auto* chip = new QPushButton(parent);
  chip->setCheckable(true);
  chip->setAutoDefault(false);
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  chip->setFixedHeight(ChipButton::kHeight);
  chip->setProperty("variant", QStringLiteral("outlined"));
  chip->setProperty("shape", QStringLiteral("chip"));
  return chip;
}

TEST(ChipButtonTest, LooksAndMeasuresAsTheStyledChip) {
  struct Language {
    AppLanguage language;
    QString label;
  } languages[] = {{AppLanguage::english, QStringLiteral("Customer payment")},
                   {AppLanguage::english, QStringLiteral("All")},
                   {AppLanguage::dari, QString::fromUtf8("پرداخت مشتری")},
                   {AppLanguage::pashto, QString::fromUtf8("ټول")}};
  for (const Language& l : languages) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      SCOPED_TRACE(l.label.toStdString() + (brightness == Brightness::dark ? " dark" : " light"));
      ScreenWindow window(l.language, brightness);
      auto* row = window.setContent(new QWidget);
      auto* line = new QHBoxLayout(row);
      QPushButton* styled = styledChip(row);
      styled->setText(l.label);
      auto* painted = new ChipButton(row);
      painted->setText(l.label);
      painted->setFixedHeight(ChipButton::kHeight);
      line->addWidget(styled);
      line->addWidget(painted);
      line->addStretch(1);
      pump();
      EXPECT_EQ(painted->sizeHint(), styled->sizeHint());
      EXPECT_EQ(painted->size(), styled->size());
      EXPECT_EQ(painted->font(), styled->font());
      struct State {
        const char* name;
        bool hover, down, checked, enabled;
      } states[] = {{"rest", false, false, false, true},
                    {"hover", true, false, false, true},
                    {"down", false, true, false, true},
                    {"checked", false, false, true, true},
                    {"checked hover", true, false, true, true},
                    {"checked down", true, true, true, true},
                    {"disabled", false, false, false, false},
                    {"checked disabled", false, false, true, false}};
      for (const State& s : states) {
        SCOPED_TRACE(s.name);
        for (QAbstractButton* button :
             {static_cast<QAbstractButton*>(styled), static_cast<QAbstractButton*>(painted)}) {
          button->setAttribute(Qt::WA_UnderMouse, s.hover);
          button->setDown(s.down);
          button->setChecked(s.checked);
          button->setEnabled(s.enabled);
        }
        pump();
        EXPECT_EQ(
            pixelsDiffering(shownAt(window.window(), painted), shownAt(window.window(), styled)),
            0);
      }
    }
  }
}

// The focused button and the checked one of a group, by their places in it.
struct GroupState {
  int focused = -1;
  int checked = -1;
  int clicks = 0;
  bool operator==(const GroupState&) const = default;
};

// Three buttons in an exclusive group, side by side: styled push buttons or painted chips.
class ChipGroup {
 public:
  ChipGroup(QWidget* parent, bool painted) : box_(new QWidget(parent)), group_(box_) {
    auto* line = new QHBoxLayout(box_);
    for (const char* label : {"All", "Income", "Expense"}) {
      QAbstractButton* button = nullptr;
      if (painted) {
        button = new ChipButton(box_);
        button->setFixedHeight(ChipButton::kHeight);
      } else {
        button = styledChip(box_);
      }
      button->setText(QString::fromLatin1(label));
      group_.addButton(button, static_cast<int>(buttons_.size()));
      buttons_.push_back(button);
      line->addWidget(button);
    }
    buttons_[0]->setChecked(true);
    QObject::connect(&group_, &QButtonGroup::idClicked, box_, [this](int) { ++clicks_; });
  }
  QWidget* box() const { return box_; }
  QAbstractButton* at(int place) const { return buttons_.at(static_cast<std::size_t>(place)); }
  GroupState state() const {
    GroupState s;
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
      if (buttons_[static_cast<std::size_t>(i)]->hasFocus()) s.focused = i;
    }
    s.checked = group_.checkedId();
    s.clicks = clicks_;
    return s;
  }

 private:
  QWidget* box_;
  QButtonGroup group_;
  std::vector<QAbstractButton*> buttons_;
  int clicks_ = 0;
};

// The same keys and clicks on a group of styled chips and on a group of painted ones, in a
// left-to-right and a right-to-left window: the same button focused and checked after each,
// the same clicks counted.
TEST(ChipButtonTest, KeyboardAndMouseActOnTheGroupAsOnStyledChips) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::dari}) {
    SCOPED_TRACE(language == AppLanguage::english ? "en" : "fa");
    std::vector<GroupState> seen[2];
    for (const bool painted : {false, true}) {
      ScreenWindow window(language);
      ChipGroup group(window.setContent(new QWidget), painted);
      group.box()->parentWidget()->setLayout(new QHBoxLayout);
      group.box()->parentWidget()->layout()->addWidget(group.box());
      pump();
      group.at(0)->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(waitUntil([&] { return group.at(0)->hasFocus(); }));
      const std::vector<std::function<void()>> steps = {
          [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); },
          [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); },
          [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left); },
          [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); },
          [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); },
          [&] { QTest::mouseClick(group.at(2), Qt::LeftButton); },
          [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier); },
          [&] { QTest::mouseClick(group.at(0), Qt::LeftButton); },
      };
      for (const auto& step : steps) {
        step();
        pump();
        pump();
        seen[painted ? 1 : 0].push_back(group.state());
      }
    }
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (std::size_t i = 0; i < seen[0].size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      EXPECT_EQ(seen[1][i].focused, seen[0][i].focused);
      EXPECT_EQ(seen[1][i].checked, seen[0][i].checked);
      EXPECT_EQ(seen[1][i].clicks, seen[0][i].clicks);
    }
    // The keys did move and check along the group, and the clicks were counted.
    EXPECT_EQ(seen[1].back().checked, 0);
    EXPECT_GE(seen[1].back().clicks, 4);
  }
}

// Tab brings the focus ring round a chip, a click takes it away; Enter inside a widget that takes
// Enter for itself leaves the chip as it is; a screen reader sees a checkable button named by
// its label, checked or not.
TEST(ChipButtonTest, ShowsTheFocusRingAndIsReadAsACheckableButton) {
  ScreenWindow window(AppLanguage::english);
  auto* box = window.setContent(new QWidget);
  auto* line = new QHBoxLayout(box);
  auto* before = new QPushButton(QStringLiteral("Before"), box);
  auto* chip = new ChipButton(box);
  chip->setText(QStringLiteral("Supplier &payment"));
  QPushButton* styled = styledChip(box);
  styled->setText(chip->text());
  line->addWidget(before);
  line->addWidget(chip);
  line->addWidget(styled);
  pump();

  // Read as the styled chip is read: its role, name, actions and checked state.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(chip);
  QAccessibleInterface* styledAccessible = QAccessible::queryAccessibleInterface(styled);
  ASSERT_NE(accessible, nullptr);
  ASSERT_NE(styledAccessible, nullptr);
  EXPECT_EQ(accessible->role(), styledAccessible->role());
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Supplier payment"));
  EXPECT_TRUE(accessible->state().checkable);
  EXPECT_FALSE(accessible->state().checked);
  ASSERT_NE(accessible->actionInterface(), nullptr);
  EXPECT_EQ(accessible->actionInterface()->actionNames(),
            styledAccessible->actionInterface()->actionNames());

  before->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(waitUntil([&] { return before->hasFocus(); }));
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(waitUntil([&] { return chip->hasFocus(); }));
  const auto ring = [&]() -> QFocusFrame* {
    for (QFocusFrame* frame : window.window()->findChildren<QFocusFrame*>()) {
      if (frame->widget() == chip && frame->isVisible()) return frame;
    }
    return nullptr;
  };
  EXPECT_TRUE(waitUntil([&] { return ring() != nullptr; }));

  QTest::keyClick(chip, Qt::Key_Space);
  pump();
  EXPECT_TRUE(chip->isChecked());
  EXPECT_TRUE(accessible->state().checked);

  box->setProperty(kTakesEnterProperty, true);
  QTest::keyClick(chip, Qt::Key_Return);
  pump();
  EXPECT_TRUE(chip->isChecked());
  box->setProperty(kTakesEnterProperty, false);
  QTest::keyClick(chip, Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return !chip->isChecked(); }));

  QTest::mouseClick(chip, Qt::LeftButton);
  pump();
  EXPECT_TRUE(chip->isChecked());
  EXPECT_EQ(ring(), nullptr);
}

}  // namespace
}  // namespace quenvar
