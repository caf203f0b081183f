/*
 * Builds labelled fields and the dialog that holds them, sized to its content. The constructor
 * lays out title, scrolling column and action row; callers then fill the column and add the
 * buttons. A layout request from the shown content makes the event filter queue one fitContent,
 * with fitting_ marking it as pending, and showing the dialog runs the same fit at once. The fit
 * relies on the scroll area's size hint, which measures the content at its real width.
 */
#include "ui/navigation/dialog_frame.h"

#include "localization/texts/localization_texts.h"
#include "ui/navigation/page_frame.h"
#include "ui/text/app_language.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace quenvar {

// The result lets a caller combine several checks, but each field's call must run: one skipped by
// a short-circuiting && keeps its earlier error on screen.
bool FieldRow::setError(const std::optional<std::string>& message) const {
  error->setText(message ? QString::fromStdString(*message) : QString());
  error->setVisible(message.has_value());
  setFieldError(input, message.has_value());
  return !message;
}

FieldRow addField(QVBoxLayout* column, const QString& label, QWidget* input, const QString& key,
                  const QString& note, int noteLines) {
  FieldRow row;
  row.box = new QWidget;
  auto* layout = new QVBoxLayout(row.box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  row.label = new QLabel(label, row.box);
  row.label->setTextFormat(Qt::PlainText);
  row.label->setProperty("textStyle", QStringLiteral("labelLarge"));
  // With a buddy set, an ampersand in the plain label makes the next letter a shortcut to the
  // input; a literal one must be doubled.
  row.label->setBuddy(input);
  layout->addWidget(row.label);
  input->setParent(row.box);
  if (!key.isEmpty()) input->setObjectName(key);
  layout->addWidget(input);
  row.input = input;
  row.error = new QLabel(row.box);
  row.error->setTextFormat(Qt::PlainText);
  row.error->setWordWrap(true);
  row.error->setProperty("textStyle", QStringLiteral("bodySmall"));
  row.error->setProperty("tone", QStringLiteral("error"));
  if (!key.isEmpty()) row.error->setObjectName(key + QStringLiteral(".error"));
  // Hidden explicitly, so showing the box later does not bring up the empty line; setError alone
  // reveals it.
  row.error->hide();
  layout->addWidget(row.error);
  if (!note.isEmpty()) {
    row.note = new QLabel(note, row.box);
    row.note->setTextFormat(Qt::PlainText);
    row.note->setWordWrap(true);
    row.note->setProperty("textStyle", QStringLiteral("bodySmall"));
    row.note->setProperty("tone", QStringLiteral("muted"));
    // With a line spacing of 16 and two lines the cap is 34 pixels; a longer note is cut. It is
    // worked out once, from the font the label has here.
    row.note->setMaximumHeight(row.note->fontMetrics().lineSpacing() * noteLines + 2);
    layout->addWidget(row.note);
  }
  column->addWidget(row.box);
  return row;
}

// An input that is not a line edit also gives an empty string, so empty does not prove that the
// user left a line blank.
QString fieldText(const FieldRow& field) {
  auto* edit = qobject_cast<QLineEdit*>(field.input);
  return edit != nullptr ? edit->text() : QString();
}

// ---- DialogFrame -------------------------------------------------------------------------------

namespace {

// The content column's scroll area, as tall as its content at the width it is given: wrapped
// labels count with the lines they wrap to, which the content's own size hint leaves out.
class ContentScroll final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

  QSize sizeHint() const override {
    QWidget* content = widget();
    if (content == nullptr) return QScrollArea::sizeHint();
    const QSize hint = content->sizeHint();
    // A content hint of 300, a minimum of 400 and a viewport of 416 measure the wrapped height at
    // 416.
    const int width = std::max({hint.width(), content->minimumWidth(), viewport()->width()});
    const int height =
        content->hasHeightForWidth() ? content->heightForWidth(width) : hint.height();
    const int frame = 2 * frameWidth();
    return {width + frame, std::max(height, hint.height()) + frame};
  }
};

}  // namespace

DialogFrame::DialogFrame(const QString& title, int contentWidth, QWidget* context)
    : QDialog(context), context_(context) {
  // Closing deletes the dialog, so a pointer kept past that needs to be a QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  adoptWindowContext(this, context);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(16);
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  title_->setProperty("textStyle", QStringLiteral("headlineSmall"));
  layout->addWidget(title_);

  auto* scroll = new ContentScroll(this);
  scroll_ = scroll;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(12);
  scroll->setWidget(content);
  // The content decides the dialog's size; the dialog scrolls only when the window is too low.
  scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  content->setMinimumWidth(contentWidth);
  content->installEventFilter(this);
  // The extra 16 lets a vertical bar up to that width appear without cutting into the content's
  // minimum width.
  scroll->setMinimumWidth(contentWidth + 16);
  layout->addWidget(scroll, 1);

  actions_ = new QHBoxLayout();
  actions_->setSpacing(8);
  // The stretch comes first and pushes the buttons to the end, where they stand in the order they
  // were added.
  actions_->addStretch(1);
  layout->addLayout(actions_);
}

QPushButton* DialogFrame::addCancel(const QString& key) {
  cancel_ = new QPushButton(textFor(this, texts::common::cancel), this);
  if (!key.isEmpty()) cancel_->setObjectName(key);
  cancel_->setProperty("variant", QStringLiteral("text"));
  // Buttons in a dialog are auto-default unless told otherwise; a focused Cancel would then take
  // Enter from the submit button.
  cancel_->setAutoDefault(false);
  actions_->addWidget(cancel_);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  return cancel_;
}

// Only makes the button the default; what a click does is for the caller to connect.
QPushButton* DialogFrame::addSubmit(const QString& label, const QString& key) {
  submit_ = new QPushButton(label, this);
  submit_->setObjectName(key);
  submit_->setDefault(true);
  actions_->addWidget(submit_);
  return submit_;
}

bool DialogFrame::eventFilter(QObject* watched, QEvent* event) {
  // A field shown or a line wrapped later (a choice, an error) grows the dialog rather than
  // hiding the rest of the content behind a scroll bar.
  if (event->type() == QEvent::LayoutRequest && watched == scroll_->widget() && isVisible() &&
      !fitting_) {
    fitting_ = true;
    // Queued because the filter sees the request before the content's own layout handles it; a
    // burst of requests shares one fit.
    QMetaObject::invokeMethod(this, &DialogFrame::fitContent, Qt::QueuedConnection);
  }
  return QDialog::eventFilter(watched, event);
}

void DialogFrame::fitContent() {
  // Cleared first, so that a request arising from this fit can queue another.
  fitting_ = false;
  scroll_->updateGeometry();
  if (QLayout* own = layout()) own->activate();
  const int want = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
  // Up to the room there is: the screen, or the window the dialog stands over when taller.
  int room = screen() != nullptr ? screen()->availableGeometry().height() : want;
  if (context_ != nullptr) room = std::max(room, context_->window()->height());
  const int height = std::min(std::max(want, sizeHint().height()), room);
  // Only ever grows: hiding a field leaves the height as it is.
  if (height > this->height()) resize(width(), height);
  // Grown where it stood, its end (and its buttons) could fall below the screen: it moves up.
  if (screen() != nullptr && isVisible()) {
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    if (frame.bottom() > area.bottom()) {
      // In an area from 0 to 999, a frame 600 high moves to 400 and ends at 999. One taller than
      // the area starts at its top, keeping the title in view.
      move(x(), std::max(area.top(), area.bottom() - frame.height() + 1));
    }
  }
}

void DialogFrame::showEvent(QShowEvent* event) {
  // Fitted before the base class runs, since QDialog places a dialog that was not moved yet there
  // and needs its final height.
  fitContent();
  QDialog::showEvent(event);
  if (firstFocus_) firstFocus_->setFocus(Qt::OtherFocusReason);
}

}  // namespace quenvar
