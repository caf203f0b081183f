#include "accounting/screens/accounting_widgets.h"

#include "app/screens/quenvar_theme.h"
#include "ledger/screens/ledger_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quenvar {

AdminPage* fillWithPage(QWidget* screen, const Text& title, QWidget* body,
                        AdminPage::Options options) {
  auto* page = new AdminPage(title, body, std::move(options));
  auto* outer = new QVBoxLayout(screen);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(page);
  return page;
}

QWidget* waitingBody() {
  auto* body = new QWidget;
  (new QVBoxLayout(body))->addWidget(new BusySpinner, 1, Qt::AlignCenter);
  return body;
}

QString codeTitle(const QWidget* context, const std::string& code, const std::string& name) {
  const QString title = QString::fromStdString(code + " · " + name);
  if (!context->isRightToLeft()) return title;
  return QChar(0x200F) + (QChar(0x2066) + title + QChar(0x2069));
}

QLabel* styledLabel(const QString& text, const char* textStyle, const QString& tone,
                    const QString& weight) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  setStyleRole(label, "textStyle", QString::fromLatin1(textStyle));
  if (!tone.isEmpty()) setStyleRole(label, "tone", tone);
  if (!weight.isEmpty()) setStyleRole(label, "weight", weight);
  return label;
}

QIcon lockIcon(bool closed, const QColor& color, int size) {
  return paintedIcon(
      [closed, color, size](QPainter& p) {
        // Drawn on a 24-unit grid. The two must differ at a glance in any colour: a closed lock
        // has a solid body with the keyhole cut out and the shackle down in it; an open one has
        // an outlined body and its shackle lifted well clear on one side.
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 24.0, size / 24.0);
        QPen pen(color, 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath shackle;
        if (closed) {
          shackle.moveTo(8, 10);
          shackle.lineTo(8, 7);
          shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
          shackle.lineTo(16, 10);
          p.drawPath(shackle);
          QPainterPath body;
          body.addRoundedRect(QRectF(4.5, 10, 15, 11.5), 2.5, 2.5);
          QPainterPath keyhole;
          keyhole.addEllipse(QPointF(12, 14.8), 1.7, 1.7);
          keyhole.addRoundedRect(QRectF(11.2, 15, 1.6, 3.6), 0.8, 0.8);
          p.setPen(Qt::NoPen);
          p.setBrush(color);
          p.drawPath(body.subtracted(keyhole));
        } else {
          shackle.moveTo(16, 11);
          shackle.lineTo(16, 5.5);
          shackle.arcTo(QRectF(8, 1.5, 8, 8), 0, 180);
          shackle.lineTo(8, 6.5);
          p.drawPath(shackle);
          p.drawRoundedRect(QRectF(5, 11, 14, 10), 2.5, 2.5);
          p.setPen(Qt::NoPen);
          p.setBrush(color);
          p.drawEllipse(QPointF(12, 16), 1.6, 1.6);
        }
      },
      size);
}

bool changesTexts(const QEvent* event) {
  const QEvent::Type type = event->type();
  return type == QEvent::LanguageChange || type == QEvent::LocaleChange ||
         type == QEvent::LayoutDirectionChange;
}

bool mayDo(const std::optional<BusinessSummary>& business, const char* permission) {
  return business && BusinessPermissions::can(*business, permission);
}

}  // namespace quenvar
