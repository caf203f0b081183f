// WelcomeScreen: the first-start pages of a device without a server (route "/welcome").
//
// Three introduction pages (an icon in a circle, a title, a text), then the owner page: the brand,
// a greeting, the owner-name field, "Start" and "Connect to a server". Pages slide horizontally
// (250 ms, ease-out) on Next and Skip, and follow a mouse drag or the arrow keys; in Dari and
// Pashto the pages run from right to left. The page index changes when the pager settles on a
// page; Skip and Next are shown on the three introduction pages only, and the dot of the current
// page is the wide one.
//
// Start (also Enter in the field) checks that the trimmed name is not empty ("This field is
// required" under the field otherwise, nothing stored) and stores it as the device owner's name
// through the settings controller. The screen does not navigate: the router's redirect leaves
// "/welcome" once the owner name is set. "Connect to a server" pushes "/server" over the pages,
// so going back returns to the owner page as it was.
//
// Keys: "welcome.skip", "welcome.next", "welcome.ownerName", "welcome.start", "welcome.server";
// also "welcome" (the screen), "welcome.dots", "welcome.page.<n>" (the pages),
// "welcome.ownerName.error" (the error under the field) and "languageMenu".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "onboarding/screens/owner_name_field.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class QAbstractButton;
class QPushButton;
class QVariantAnimation;

namespace quenvar {

class Router;
struct Text;

class QUENVAR_APP_EXPORT WelcomeScreen final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPageCount = 4;
  static constexpr int kOwnerPage = 3;
  static constexpr int kAnimationMs = 250;

  // The container and the router must outlive the screen.
  WelcomeScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);
  ~WelcomeScreen() override;

  // The page the pager last settled on (0 to 3).
  int pageIndex() const { return index_; }
  // Where the pager stands now, in pages (between two pages while it slides).
  double position() const { return position_; }
  bool animating() const;

  // Slides to the page (250 ms, ease-out); the index follows when it arrives.
  void goTo(int page);
  // Shows the page at once, without sliding.
  void showPage(int page);

 Q_SIGNALS:
  void pageChanged(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildTopBar();
  QWidget* buildIntroPage(int page);
  QWidget* buildOwnerPage();
  QWidget* buildBottomRow();
  void translate(QWidget* widget, const Text& text);
  void retranslate();
  void refreshIcons();
  void setPosition(double position);
  void layoutPages();
  void fitOwnerPage();
  void settle(int page);
  void setIndex(int index);
  void step(int delta);
  bool validate();
  void start();

  StateContainer& container_;
  QPointer<Router> router_;
  std::vector<std::pair<QWidget*, const Text*>> texts_;

  QPushButton* skip_ = nullptr;
  QPushButton* next_ = nullptr;
  QWidget* dots_ = nullptr;
  QWidget* viewport_ = nullptr;
  std::vector<QWidget*> pages_;
  OwnerNameField owner_;
  QPushButton* start_ = nullptr;
  QPushButton* server_ = nullptr;
  QWidget* ownerCard_ = nullptr;
  QWidget* brand_ = nullptr;  // with its subtitle: hidden when the window is too low for them
  QWidget* brandSubtitle_ = nullptr;
  QVariantAnimation* animation_ = nullptr;

  bool iconsPending_ = false;
  int index_ = 0;
  int target_ = 0;
  double position_ = 0;
  // A mouse drag over the pages.
  bool pressed_ = false;
  bool dragging_ = false;
  QPoint pressAt_;
  double pressPosition_ = 0;
};

}  // namespace quenvar
