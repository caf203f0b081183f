// The page widgets shared by the secondary screens: one page frame, one loading and error
// behaviour, one small status label.
//
// PageFrame      the frame of a pushed screen: a top bar (back arrow when the router can go back
//                or always with setBackAction, but never inside the tab shell, whose top bar has
//                the back button,
//                the title, action buttons at its end), the body aligned top-centre in a box of at
//                most 860 px (full width below that), and an optional floating action button at
//                the bottom end (bottom left in right-to-left layouts). The page does not scroll:
//                callers put a scrolling list into the body. Tab reaches the floating button
//                after every other stop of the page, also after rows that its data brought later
//                (made after the button): the frame puts it last when it is shown, before each
//                Tab or Shift+Tab inside it, and when an AsyncView in it shows new content.
// AsyncView<T>   the asynchronous value of one provider as a progress view, an error view with
//                Retry, or the caller's content. A first load shows progress; a refresh (after an
//                invalidation or a Retry) keeps what was shown (content or error) until the new
//                result arrives; a value that holds an error shows the error view.
// ErrorRetry     the error view: an error icon, describeError's sentence in the widget's language
//                (the raw error is never shown), and a tonal "Retry" button.
// StatusChip     a small rounded label ("You", "This device", "Inactive", "Base", "Reversed") in
// the
//                secondary colour, or in a colour given (the error colour for the red ones).
//
// Keys: "page.back", "page.title", "page.fab", "asyncView.progress", "errorRetry",
// "errorRetry.message", "errorRetry.retry", "statusChip".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "localization/text.h"
#include "platform/async_value.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QImage;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTimer;
class QToolButton;

namespace quenvar {

class Router;

// A circular progress indicator that turns while it is shown. It paints nothing for its first
// kRevealDelay after it is shown: a page whose data comes within that time never flashes it (and
// spends nothing on painting it); it still counts as shown, and takes its room, from the start.
// Each of the turn's frames is drawn once for every spinner of its diameter, in the theme's colour
// at the screen's pixel ratio, and copied from its picture after that.
class QUENVAR_APP_EXPORT BusySpinner final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRevealDelayMs = 100;

  explicit BusySpinner(int diameter = 36, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // Whether it is past its delay and painting.
  bool revealed() const { return revealed_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void tick();
  // The arc at the angle shown now, drawn when a spinner first needs it.
  const QImage& frame() const;

  // Degrees the arc turns a frame.
  static constexpr int kStep = 12;

  int diameter_;
  int angle_ = 0;
  bool revealed_ = false;
  QTimer* timer_;
};

// A page with a centred circular progress indicator: the waiting state of a screen.
QUENVAR_APP_EXPORT QWidget* waitingPage(QWidget* parent = nullptr);

class QUENVAR_APP_EXPORT ErrorRetry final : public QWidget {
  Q_OBJECT
 public:
  ErrorRetry(std::exception_ptr error, std::function<void()> onRetry, QWidget* parent = nullptr);
  // The sentence shown for the error in the widget's language.
  QString message() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  std::exception_ptr error_;
  std::function<void()> onRetry_;
  QLabel* icon_;
  QLabel* message_;
  QPushButton* retry_;
};

class QUENVAR_APP_EXPORT StatusChip final : public QWidget {
  Q_OBJECT
 public:
  // No colour: the colour scheme's secondary colour (followed when the theme changes).
  explicit StatusChip(QString label, std::optional<QColor> color = std::nullopt,
                      QWidget* parent = nullptr);
  // A chip whose label is a catalogue text, shown in the widget's language.
  explicit StatusChip(const Text& label, std::optional<QColor> color = std::nullopt,
                      QWidget* parent = nullptr);
  QString label() const;
  QColor color() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QFont chipFont() const;
  QString label_;
  const Text* text_ = nullptr;
  std::optional<QColor> color_;
};

struct PageFrameOptions {
  QWidget* floatingActionButton = nullptr;  // owned by the page
  QList<QWidget*> actions;                  // at the end of the top bar, owned by the page
  // The router to go back with; none: no back arrow.
  Router* router = nullptr;
};

class QUENVAR_APP_EXPORT PageFrame final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxBodyWidth = 860;

  using Options = PageFrameOptions;

  // The title is a catalogue text shown in the page's language.
  PageFrame(const Text& title, QWidget* body, Options options = {}, QWidget* parent = nullptr);
  // A title given as it is shown (a party's name).
  PageFrame(QString title, QWidget* body, Options options = {}, QWidget* parent = nullptr);

  // The top bar's title font made from `base` (the page's own font): 1.3 times its size,
  // semi-bold.
  static QFont titleFont(QFont base);

  void setTitle(const Text& title);
  void setTitle(const QString& title);
  QString title() const;
  QWidget* body() const { return body_; }
  // The box the body is laid out in. A body made with it as its parent and given to setBody
  // stays where it was made; one made elsewhere is moved into it, and a widget moved into
  // another parent once styled is styled again with everything under it.
  QWidget* bodyParent() const { return bodyBox_; }
  // Makes `body` the page's body (moved into bodyParent() unless it was made there); the body it
  // had is deleted.
  void setBody(QWidget* body);
  QWidget* floatingActionButton() const { return fab_; }
  // Adds a button at the end of the top bar.
  void addBarAction(QWidget* action);
  // From now on the back arrow is always shown and does `onBack` instead of popping.
  void setBackAction(std::function<void()> onBack);
  // Puts the floating button after the page's other stops in the Tab order (placeLastInTabOrder)
  // once the pending events have run; calls that come together do it once.
  void keepFabLastSoon();
  // Called by the page's body (an AsyncView) as what it shows changes: while it says that this
  // device has no server, the floating button is hidden, since what it makes would need the
  // server too; it comes back when the body shows anything else.
  void followBodyNeedsServer(bool needsServer);

 protected:
  bool focusNextPrevChild(bool next) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build(QWidget* body, Options options);
  void retranslate();
  void placeFab();
  void keepFabLast();
  void refreshBack();

  const Text* titleText_ = nullptr;
  QString titleShown_;
  QPointer<Router> router_;
  std::function<void()> onBack_;
  QLabel* title_ = nullptr;
  QToolButton* back_ = nullptr;
  QWidget* actions_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* bodyBox_ = nullptr;
  QWidget* fab_ = nullptr;
  bool fabOrderPending_ = false;
  bool fabHiddenForServer_ = false;
};

// The part of AsyncView that does not depend on the value's type.
class QUENVAR_APP_EXPORT AsyncViewFrame : public QWidget {
  Q_OBJECT
 public:
  enum class Shown { progress, error, content };
  Shown shown() const { return shown_; }
  // The content widget, or null while none was built.
  QWidget* content() const { return content_; }
  // The error view, or null unless it is shown.
  ErrorRetry* errorView() const;
  // Whether it shows the failure of a device without a server ("no_server").
  bool showsNoServer() const { return shown_ == Shown::error && noServer_; }
  // While `collapsed`, the view takes no height when it shows its content (a list under it shows
  // the value); its waiting and error views keep theirs, so a refresh that fails is seen.
  void collapseContent(bool collapsed);

 protected:
  explicit AsyncViewFrame(std::function<void()> onRetry, QWidget* parent);
  void showProgress();
  void showError(std::exception_ptr error);
  // Shows `content` (replacing and deleting an earlier one unless it is the same widget).
  void showContent(QWidget* content);

 private:
  std::function<void()> onRetry_;
  QStackedLayout* stack_;
  BusySpinner* progress_;
  QPointer<ErrorRetry> error_;
  QPointer<QWidget> content_;
  Shown shown_ = Shown::progress;
  bool noServer_ = false;
  bool contentCollapsed_ = false;

  void show(Shown shown);
};

template <typename T>
class AsyncView final : public AsyncViewFrame {
 public:
  using Build = std::function<QWidget*(const T& value)>;
  using Update = std::function<void(const T& value)>;

  // Shows the values given to show(); `data` builds a new content widget for every new value.
  AsyncView(Build data, std::function<void()> onRetry, QWidget* parent = nullptr)
      : AsyncViewFrame(std::move(onRetry), parent), build_(std::move(data)) {}

  // One content widget, made by the caller and updated in place with every new value (a list
  // keeps its scroll position and selection).
  AsyncView(QWidget* content, Update update, std::function<void()> onRetry,
            QWidget* parent = nullptr)
      : AsyncViewFrame(std::move(onRetry), parent), update_(std::move(update)), fixed_(content) {
    if (fixed_ != nullptr) fixed_->setParent(this);
  }

  // Follows a provider (or a family entry) of `container` from now on.
  template <typename W>
  void follow(StateContainer& container, const W& watchable) {
    subscription_ = container.listen(
        watchable, [this](const AsyncValue<T>& value) { show(value); },
        ListenOptions{.fireImmediately = true, .onError = {}});
  }

  void show(const AsyncValue<T>& value) {
    if (value.isLoading() && !value.isRefreshing()) {
      showProgress();
    } else if (value.hasError()) {
      showError(value.error());
    } else if (value.hasValue()) {
      if (value.isLoading() && shown() == Shown::content) return;  // keep what is shown
      showValue(*value.value());
    }
  }

 private:
  void showValue(const T& value) {
    if (fixed_ != nullptr) {
      if (update_) update_(value);
      showContent(fixed_);
    } else if (build_) {
      showContent(build_(value));
    }
  }

  Build build_;
  Update update_;
  QPointer<QWidget> fixed_;
  Subscription subscription_;
};

}  // namespace quenvar
