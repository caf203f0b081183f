/*
 * Keeps a widget's text, tooltip or placeholder in the widget's current language. Each public
 * function passes a text maker to bind, which replaces the earlier binding of that slot with a new
 * child object of the widget. That object applies the text at once and again on each locale or
 * language change its event filter sees.
 */
#include "ui/forms/text_binding.h"

#include "ui/text/app_language.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace quenvar {

namespace {

enum class Slot { text, toolTip, placeholder };

// The name is the key by which bind finds an earlier binding, so each slot needs its own.
const char* nameOf(Slot slot) {
  switch (slot) {
    case Slot::text:
      return "quenvar.textBinding";
    case Slot::toolTip:
      return "quenvar.toolTipBinding";
    case Slot::placeholder:
      return "quenvar.placeholderBinding";
  }
  return "";
}

void apply(QWidget* widget, Slot slot, const QString& shown) {
  switch (slot) {
    case Slot::toolTip:
      widget->setToolTip(shown);
      return;
    case Slot::placeholder:
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setPlaceholderText(shown);
      return;
    case Slot::text:
      break;
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    // Set before the text, so that markup in it is not interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setText(shown);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(shown);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(shown);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(shown);
  }
}

// Watches its widget for changes of language and shows the text again.
class TextBinding final : public QObject {
 public:
  TextBinding(QWidget* widget, Slot slot, TextMaker make)
      : QObject(widget), widget_(widget), slot_(slot), make_(std::move(make)) {
    setObjectName(QString::fromLatin1(nameOf(slot)));
    widget->installEventFilter(this);
    refresh();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ &&
        (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange)) {
      refresh();
    }
    // The widget still has to handle the change itself.
    return false;
  }

 private:
  void refresh() {
    const AppLanguage language = languageOf(widget_);
    apply(widget_, slot_, make_(language));
  }

  QWidget* widget_;
  Slot slot_;
  TextMaker make_;
};

void bind(QWidget* widget, Slot slot, TextMaker make) {
  if (widget == nullptr) return;
  const QString name = QString::fromLatin1(nameOf(slot));
  for (QObject* child : widget->children()) {
    // TextBinding has no Q_OBJECT, so qobject_cast can't tell it apart.
    if (child->objectName() == name && dynamic_cast<TextBinding*>(child) != nullptr) {
      // Deleting changes the list being walked, so the loop must end here. There is at most one
      // binding per slot, as each new one passes through this function.
      delete child;
      break;
    }
  }
  new TextBinding(widget, slot, std::move(make));
}

TextMaker fixed(const Text& text) {
  // Just the address is kept: the text must outlive the binding, as a catalogue constant does.
  const Text* t = &text;
  return [t](AppLanguage language) { return textFor(language, *t); };
}

}  // namespace

void bindText(QWidget* widget, const Text& text) { bind(widget, Slot::text, fixed(text)); }
void bindText(QWidget* widget, TextMaker make) { bind(widget, Slot::text, std::move(make)); }
void bindToolTip(QWidget* widget, const Text& text) { bind(widget, Slot::toolTip, fixed(text)); }
void bindPlaceholder(QWidget* widget, const Text& text) {
  bind(widget, Slot::placeholder, fixed(text));
}

}  // namespace quenvar
