/*
 * Shows the app's links and how-to videos as cards in a scrolling column. The constructor builds
 * the fixed frame and subscribes to the app information and to the interface language; either
 * change runs show(), which empties the column and builds it again for the current state: spinner,
 * no server, failure or content. Refresh button, shortcut and retry button all go through
 * reload(), which invalidates the provider and leaves the redrawing to the subscription. Clicks on
 * rows go through open() to the platform's URL launcher.
 */
#include "settings/screens/learning_screen.h"

#include "core/api_exception.h"
#include "core/describe_error.h"
#include "localization/app_localizations.h"
#include "localization/texts/learning_texts.h"
#include "platform/channels.h"
#include "services/app_enums.h"
#include "services/shared_providers.h"
#include "settings/app_info_repository.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/page_frame.h"
#include "ui/text/app_language.h"
#include "ui/text/paragraph.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace quenvar {

namespace {

namespace learningTexts = texts::learning;

// The frame has no parent yet; it gets one when the caller adds it to a layout. Rows go in through
// its layout(), without gaps between them.
QFrame* card() {
  auto* frame = new QFrame;
  frame->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(0);
  return frame;
}

// One row of a card: a button that reads as a list row (it takes the focus and Enter).
QPushButton* linkRow(const QString& key, LineGlyph glyph, std::function<QString(AppLanguage)> title,
                     const QString& subtitle = {}) {
  auto* row = new QPushButton;
  row->setObjectName(key);
  row->setProperty("variant", QStringLiteral("text"));
  row->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 12px;"));
  bindLineIcon(row, glyph, [](const QuenvarTheme& theme) { return theme.scheme.primary; });
  // A subtitle (a host or an address) is left-to-right text: isolate it inside the sentence.
  const QString isolated =
      subtitle.isEmpty() ? QString() : QStringLiteral("\n\u2066") + subtitle + QChar(0x2069);
  // The title is a function because it is asked again for each language, while the subtitle stays
  // the same. With the host "example.org" the button shows the title and, on a second line, the
  // host between the isolate marks.
  bindText(row, [title = std::move(title), isolated](AppLanguage language) {
    return title(language) + isolated;
  });
  return row;
}

}  // namespace

LearningScreen::LearningScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("LearningScreen"));
  auto* body = new QWidget;
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(16, 16, 16, 16);
  column_->setSpacing(12);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(body);

  auto* refresh = new QToolButton;
  refresh->setObjectName(QStringLiteral("learning.refresh"));
  refresh->setText(QStringLiteral("\u21bb"));
  bindToolTip(refresh, learningTexts::retry);
  connect(refresh, &QToolButton::clicked, this, [this] { reload(); });
  auto* shortcut = new QShortcut(QKeySequence::Refresh, this);
  connect(shortcut, &QShortcut::activated, this, [this] { reload(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(
      new PageFrame(learningTexts::title, scroll,
                    PageFrame::Options{
                        .floatingActionButton = nullptr, .actions = {refresh}, .router = &router}));

  // fireImmediately calls show() during construction, so column_ must exist before this line.
  subscriptions_.push_back(container_.listen(
      appInfoProvider, [this](const AsyncValue<AppInfo>& value) { show(value); },
      ListenOptions{.fireImmediately = true, .onError = {}}));
  // The video titles and the privacy address follow the interface language.
  subscriptions_.push_back(container_.listen(
      settingsProvider.select([](const AppSettings& s) { return s.language(); }),
      [this](const AppLanguage&) { show(container_.read(appInfoProvider)); }));
}

void LearningScreen::reload() { container_.invalidate(appInfoProvider); }

// Checks nothing about the address itself: the rows built in show() pass links that already went
// through openableWebLink or openableMailLink, and a new caller must do the same.
void LearningScreen::open(const std::optional<std::string>& link) const {
  if (!link) return;  // not an address this screen opens
  try {
    container_.read(channelRegistryProvider)
        ->invoke(channels::kUrlLauncher, "launch", nlohmann::ordered_json{{"url", *link}});
  } catch (const std::exception&) {
    // Whether the system opened it is not shown.
  }
}

void LearningScreen::show(const AsyncValue<AppInfo>& value) {
  // takeAt() hands over the layout item but not its widget, so both are released here. The widget
  // is hidden before it loses its parent, so that it does not appear as a window of its own, and
  // is deleted later because the click that led here may come from a button in this column.
  // Stretches have no widget and only their item is deleted.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  // The spinner is for a load with nothing to show yet; a reload that still carries an earlier
  // value goes on to the content below.
  if (value.isLoading() && !value.hasValue()) {
    column_->addWidget(new BusySpinner, 0, Qt::AlignCenter);
    column_->addStretch();
    return;
  }
  // This must come before the general failure branch, whose condition also holds for a missing
  // server. An error gives way to an earlier value only while a reload runs; once the reload has
  // failed, the error is shown even if a value is still there.
  if (value.hasError() && !(value.isLoading() && value.hasValue()) &&
      ApiException::isNoServer(value.error())) {
    // Nothing to retry and no connection to make: the device has no server.
    auto* icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    bindLineIcon(
        icon, LineGlyph::info,
        [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 48);
    column_->addWidget(icon);
    QLabel* note = paragraph(learningTexts::noServer, QStringLiteral("learning.noServer"));
    note->setAlignment(Qt::AlignCenter);
    column_->addWidget(note);
    column_->addStretch();
    return;
  }
  // Every other failure ends here, an answer that cannot be read as well as a lost connection; the
  // smaller label gives the reason.
  if (value.hasError() && !(value.isLoading() && value.hasValue())) {
    auto* icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    bindLineIcon(icon, LineGlyph::cloudOff,
                 [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 48);
    column_->addWidget(icon);
    QLabel* offline = paragraph(learningTexts::offline, QStringLiteral("learning.offline"));
    offline->setAlignment(Qt::AlignCenter);
    column_->addWidget(offline);
    auto* reason = new QLabel;
    reason->setObjectName(QStringLiteral("learning.error"));
    reason->setAlignment(Qt::AlignCenter);
    reason->setWordWrap(true);
    // Keeps QLabel from taking markup in the message for rich text.
    reason->setTextFormat(Qt::PlainText);
    QFont small = reason->font();
    // A Qt font is sized in points or in pixels, and the unit not in use reads as -1. Both
    // branches give 85 percent: 10 points become 8.5, and 14 pixels become 14 * 17 / 20 = 11 in
    // whole numbers.
    if (small.pointSizeF() > 0) {
      small.setPointSizeF(small.pointSizeF() * 0.85);
    } else if (small.pixelSize() > 0) {
      small.setPixelSize(small.pixelSize() * 17 / 20);
    }
    reason->setFont(small);
    // The binding keeps its own exception pointer, since it describes the failure again after a
    // language change, when this call's value may be gone.
    const std::exception_ptr failure = value.error();
    bindText(reason, [failure](AppLanguage language) {
      return QString::fromStdString(describeError(lookupAppLocalizations(language), failure));
    });
    column_->addWidget(reason);
    auto* retry = new QPushButton;
    retry->setObjectName(QStringLiteral("learning.retry"));
    retry->setProperty("variant", QStringLiteral("outlined"));
    bindText(retry, learningTexts::retry);
    connect(retry, &QPushButton::clicked, this, [this] { reload(); });
    column_->addWidget(retry, 0, Qt::AlignCenter);
    column_->addStretch();
    return;
  }
  // Neither loading, failed nor loaded: the column stays empty.
  if (!value.hasValue()) return;
  const AppInfo info = *value.value();
  // The code picks the video titles and the privacy address once per run of show(), so a new
  // language needs the whole column rebuilt.
  const std::string language =
      std::string(languageCode(container_.read(settingsProvider).language()));

  column_->addWidget(paragraph(learningTexts::intro, QStringLiteral("learning.intro")));
  QFrame* links = card();
  links->setObjectName(QStringLiteral("learning.links"));
  // The click handler copies the link because it outlives this call. A row whose address was
  // refused is still shown, but clicking it does nothing.
  const auto addLink = [&](QPushButton* row, std::optional<std::string> link) {
    connect(row, &QPushButton::clicked, this, [this, link] { open(link); });
    links->layout()->addWidget(row);
  };
  const auto fixed = [](const Text& text) {
    // Keeps the address of the text, not a copy, so pass only texts that outlive the row, never a
    // temporary.
    return [shown = &text](AppLanguage l) { return textFor(l, *shown); };
  };
  if (info.youTubeUrl) {
    addLink(linkRow("learning.youtube", LineGlyph::upload, fixed(learningTexts::youtube)),
            openableWebLink(*info.youTubeUrl));
  }
  if (info.websiteUrl) {
    const QString host = QUrl(QString::fromStdString(*info.websiteUrl)).host();
    addLink(linkRow("learning.website", LineGlyph::storefront, fixed(learningTexts::website), host),
            openableWebLink(*info.websiteUrl));
  }
  // Needs no test for presence, because parsing fails without a privacy address.
  addLink(linkRow("learning.privacy", LineGlyph::lock, fixed(learningTexts::privacy)),
          openableWebLink(privacyLink(info.privacyUrl, language)));
  if (info.contactEmail) {
    addLink(linkRow("learning.contact", LineGlyph::person, fixed(learningTexts::contact),
                    QString::fromStdString(*info.contactEmail)),
            openableMailLink(*info.contactEmail));
  }
  column_->addWidget(links);

  if (info.videos.empty()) {
    QFrame* soon = card();
    soon->setObjectName(QStringLiteral("learning.comingSoon"));
    soon->layout()->addWidget(paragraph(learningTexts::comingSoon));
    column_->addWidget(soon);
  }
  // Counts on across the topics, so that row names stay unique: groups of two and one videos give
  // learning.video.0, 1 and 2.
  int index = 0;
  for (const auto& [topic, videos] : videosByTopic(info.videos)) {
    QFrame* group = card();
    group->setObjectName(QStringLiteral("learning.topic"));
    // Videos without a topic share a card that has no heading.
    if (!topic.empty()) {
      auto* heading = new QLabel(QString::fromStdString(topic));
      heading->setObjectName(QStringLiteral("learning.topic.title"));
      heading->setTextFormat(Qt::PlainText);
      QFont font = heading->font();
      font.setBold(true);
      heading->setFont(font);
      heading->setContentsMargins(12, 8, 12, 4);
      group->layout()->addWidget(heading);
    }
    for (const LearningVideo& video : videos) {
      const QString title = QString::fromStdString(video.titleFor(language));
      // The title was already chosen for the current language, so the function ignores its
      // argument.
      QPushButton* row = linkRow(QStringLiteral("learning.video.%1").arg(index++),
                                 LineGlyph::upload, [title](AppLanguage) { return title; });
      const std::optional<std::string> link = openableWebLink(video.url);
      connect(row, &QPushButton::clicked, this, [this, link] { open(link); });
      group->layout()->addWidget(row);
    }
    column_->addWidget(group);
  }
  // Takes up the spare height, so that the cards stay at the top.
  column_->addStretch();
}

}  // namespace quenvar
