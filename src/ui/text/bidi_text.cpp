/*
 * Prepares strings for display: UTF-8 conversion, left-to-right isolation, joined line parts and
 * counts in the widget's digits. joinParts drops empty parts first, so no separator stands beside
 * a gap. Both count functions end in displayDigits, so they follow the same preferences.
 */
#include "ui/text/bidi_text.h"

#include "core/date_display.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"

namespace quenvar {

namespace {

// Whether `text` is one left-to-right isolate from its first character to its last.
bool isWholeLtrIsolate(const QString& text) {
  if (text.size() < 2 || text.front() != QChar(0x2066) || text.back() != QChar(0x2069)) {
    return false;
  }
  // Depth falls to zero at the closer that matches the first character. In two isolates side by
  // side that happens before the end, so the pair is not one whole and isolateLtr wraps it again.
  int depth = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c == 0x2066 || c == 0x2067 || c == 0x2068) ++depth;
    if (c == 0x2069 && --depth == 0) return i == text.size() - 1;
  }
  return false;
}

}  // namespace

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString isolateLtr(const QString& text) {
  // An amount that formatMoney isolated already is not wrapped twice.
  if (isWholeLtrIsolate(text)) return text;
  return QChar(0x2066) + text + QChar(0x2069);
}

QString partSeparator(const QWidget* context) {
  return QString::fromUtf8(partSeparator(languageOf(context)));
}

QString joinParts(const QWidget* context, const QStringList& parts) {
  QStringList shown;
  for (const QString& part : parts) {
    if (!part.isEmpty()) shown << part;
  }
  return shown.join(partSeparator(context));
}

QString displayCount(const QWidget* context, std::int64_t count) {
  return displayDigits(context, QString::number(count));
}

std::string displayCountUtf8(const QWidget* context, std::int64_t count) {
  return displayCount(context, count).toStdString();
}

}  // namespace quenvar
