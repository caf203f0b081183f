/*
 * Turns the content of a share preview into a PNG or PDF file and hands that file to the share or
 * print channel. Two routes lead to the file: a painted paper is drawn from its layout on a worker
 * thread, while another widget is first captured on the UI thread and only then encoded and
 * written on the worker. Both meet in run(), which is guarded by busy_ and checks after each wait
 * that the dialog still exists. The channels receive a path, so a channel is called only once the
 * file has been committed to the share folder.
 */
#include "ledger/screens/sharing/share_preview.h"

#include "core/describe_error.h"
#include "core/log_categories.h"
#include "database/app_database.h"
#include "ledger/screens/sharing/painted_paper.h"
#include "ledger/share_rules.h"
#include "localization/texts/ledger_share_texts.h"
#include "platform/async.h"
#include "platform/detached_task.h"
#include "platform/private_files.h"
#include "ui/forms/show_message.h"
#include "ui/navigation/dialog_result.h"
#include "ui/text/app_language.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace quenvar {

namespace {

namespace s = texts::ledgerShare;

// Gives null for content that is not a PaperView. That null is what later sends pictureOfPaper()
// and run() down the widget capture route.
std::shared_ptr<const PaintedPaper> paintedPaperOf(QWidget* content) {
  auto* view = qobject_cast<PaperView*>(content);
  return view != nullptr ? view->paper() : nullptr;
}
using Json = nlohmann::ordered_json;

// Dark text on white for everything on the paper, whatever the application's theme.
constexpr const char* kPaperSheet =
    "QFrame#share\\.paper { background: #FFFFFF; }"
    "QFrame#share\\.paper QLabel { color: rgba(0, 0, 0, 222); background: transparent; }"
    "QFrame#share\\.paper QFrame[role=\"divider\"] { background: rgba(0, 0, 0, 31); }";

}  // namespace

// Polishing and activating the layout come first, because style sheet and pending layout changes
// can still alter the size read below. A widget with no size yet is drawn at its size hint.
// Fractions round up so that no edge is lost: 420 by 301 at 2.5 gives 1050 by 753 pixels.
QImage capture(QWidget* widget, double ratio) {
  widget->ensurePolished();
  if (QLayout* layout = widget->layout()) layout->activate();
  const QSize size = widget->size().isEmpty() ? widget->sizeHint() : widget->size();
  QImage image(QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)),
               QImage::Format_ARGB32_Premultiplied);
  // QImage reports an impossible size or failed allocation only by being null, and painting on a
  // null image would draw nothing.
  if (image.isNull()) throw std::runtime_error("The picture could not be made.");
  // With the ratio set before render(), the widget paints in its own logical coordinates and comes
  // out enlarged. The fill is needed because a new QImage holds uninitialised pixels.
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  widget->render(&image, QPoint(), QRegion(),
                 QWidget::DrawChildren | QWidget::DrawWindowBackground);
  return image;
}

QByteArray encodePng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw std::runtime_error("The picture could not be encoded.");
  return bytes;
}

// Places the picture centred at the top of one A4 page. The painter and writer sit in an inner
// block because the PDF is finished only when they are destroyed, painter first; returning bytes
// before that would give an incomplete document.
QByteArray onePagePdf(const QImage& picture, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(24, 24, 24, 24), QPageLayout::Point));
    QPainter painter(&writer);
    // At 300 dots per inch, A4 less 24 points on each side is about 2279 by 3308 pixels. The
    // painter's origin is already inside the margins, so only the size of this area is used and
    // page starts at 0,0.
    const QRect area = writer.pageLayout().paintRectPixels(writer.resolution());
    const QRect page(QPoint(0, 0), area.size());
    QSize fitted = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
    // The limit is four printer pixels per picture pixel. A picture 200 by 100 would fill the
    // width at 2279, so it is held to 800 by 400 and starts at x = 739.
    if (fitted.width() > picture.width() * 4) fitted = picture.size() * 4;  // never blown up
    const QRect target(page.x() + (page.width() - fitted.width()) / 2, page.y(), fitted.width(),
                       fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
  }
  return bytes;
}

namespace {

// Whether the pixel row `y` of the picture is one colour (a gap between lines of text).
bool blankRow(const QImage& picture, int y) {
  // The first pixel is the reference, so the picture must be at least one pixel wide, which
  // pagedPdf checks. Only sameness counts: a line ruled across the full width is as blank as white
  // paper.
  const QRgb first = picture.pixel(0, y);
  for (int x = 1; x < picture.width(); ++x) {
    if (picture.pixel(x, y) != first) return false;
  }
  return true;
}

}  // namespace

// Cuts one tall picture into page slices, all at the same scale. An empty picture goes to
// onePagePdf, so the scale below never divides by a zero width. As there, the inner block finishes
// the PDF before bytes is returned.
QByteArray pagedPdf(const QImage& picture, const QString& title) {
  if (picture.isNull() || picture.width() <= 0) return onePagePdf(picture, title);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(24, 24, 24, 24), QPageLayout::Point));
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = writer.pageLayout().paintRectPixels(writer.resolution());
    // A picture 1050 pixels wide gets a scale of about 2.17, so one page holds about 1524 of its
    // rows. The lower bound of 1 on pageRows keeps the loop below moving forward even for an
    // extremely wide picture.
    const double scale = std::min(double(area.width()) / picture.width(), 4.0);
    // The height of the picture that fills one page, in the picture's pixels.
    const int pageRows = std::max(1, int(area.height() / scale));
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    int top = 0;
    while (top < rgb.height()) {
      // The last slice ends with the picture and needs no search. With 1524 rows to a page, the
      // search from row 1524 goes back through 253 rows; a blank row found at 1400 stays at the
      // foot of this page and the next one starts at 1401. If none is found, the page is cut at
      // its full height.
      int bottom = std::min(rgb.height(), top + pageRows);
      if (bottom < rgb.height()) {
        // Look up to a sixth of a page back for a gap between lines.
        for (int y = bottom - 1; y > bottom - pageRows / 6 && y > top; --y) {
          if (blankRow(rgb, y)) {
            bottom = y + 1;
            break;
          }
        }
      }
      // The writer opens with its first page ready, so a new one is asked for only from the second
      // slice on; otherwise the document would begin with an empty page.
      if (top > 0) writer.newPage();
      const QImage slice = rgb.copy(0, top, rgb.width(), bottom - top);
      const QSize size(int(slice.width() * scale), int(slice.height() * scale));
      painter.drawImage(QRect(QPoint((area.width() - size.width()) / 2, 0), size), slice);
      top = bottom;
    }
  }
  return bytes;
}

QString shareFolder() {
  const QString folder =
      QDir(QString::fromStdString(AppDatabase::applicationSupportFolder())).filePath("share");
  makePrivateFolder(folder);
  return folder;
}

// Fewer bytes accepted than offered counts as a failure. Throwing from the callback skips the
// commit, so no partial file appears under the name.
QString writeShareFile(const QString& fileName, const QByteArray& bytes) {
  return writeShareFile(fileName, [&bytes](QIODevice& file) {
    if (file.write(bytes) != bytes.size()) {
      throw std::runtime_error("The shared file could not be written.");
    }
  });
}

QString writeShareFile(const QString& fileName, const std::function<void(QIODevice&)>& write) {
  const std::string name = fileName.toStdString();
  // A name is refused rather than repaired, so the caller's name and the file's name cannot drift
  // apart. The names "." and ".." are tested separately because they stand for folders.
  if (name.empty() || sanitizeFileName(name) != name || name == "." || name == "..") {
    throw std::invalid_argument("Refused to write a shared file under this name.");
  }
  const QString path = QDir(shareFolder()).filePath(fileName);
  // QSaveFile collects the content in a temporary file and puts it in place on commit(). If write
  // throws, the destructor discards the temporary file and an earlier file of the same name stays
  // as it was. commit() also fails when a write before it failed.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    throw std::runtime_error("The shared file could not be written.");
  }
  write(file);
  if (!file.commit()) throw std::runtime_error("The shared file could not be written.");
  return path;
}

// ---- the dialog --------------------------------------------------------------------------------

SharePreviewDialog::SharePreviewDialog(std::shared_ptr<const ChannelRegistry> channels,
                                       QWidget* content, QString fileName, const Text& title,
                                       QWidget* parent, Format format)
    : QDialog(parent),
      channels_(std::move(channels)),
      fileName_(std::move(fileName)),
      format_(format),
      painted_(paintedPaperOf(content)),
      paper_(new QFrame),
      print_(new QPushButton(this)),
      share_(new QPushButton(this)) {
  setObjectName(QStringLiteral("share.preview"));
  setWindowTitle(textFor(parent, title));
  // A painted paper too long for one picture is shared and printed as its pages.
  if (painted_ && !fitsOnePicture(painted_->height(), kSharePixelRatio)) format_ = Format::pdf;
  auto* column = new QVBoxLayout(this);
  auto* heading = new QLabel(windowTitle(), this);
  setStyleRole(heading, "textStyle", QStringLiteral("titleLarge"));
  column->addWidget(heading);

  paper_->setObjectName(QStringLiteral("share.paper"));
  paper_->setStyleSheet(QString::fromLatin1(kPaperSheet));
  auto* paperLayout = new QVBoxLayout(paper_);
  paperLayout->setContentsMargins(20, 20, 20, 20);
  // The layout reparents content to the paper, so the dialog owns it from here on and it is
  // destroyed with the dialog.
  paperLayout->addWidget(content);
  fitPaper();
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(paper_);
  scroll->setWidgetResizable(false);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Room for the vertical scroll bar is added to the paper's width. Horizontal scrolling is off,
  // so without that room the bar would hide the paper's right edge with no way to reach it.
  scroll->setFixedWidth(kPaperWidth + scroll->verticalScrollBar()->sizeHint().width());
  column->addWidget(scroll, 1);

  auto* actions = new QHBoxLayout;
  auto* close = new QPushButton(textFor(parent, s::close), this);
  close->setObjectName(QStringLiteral("share.close"));
  setStyleRole(close, "variant", QStringLiteral("text"));
  print_->setObjectName(QStringLiteral("share.print"));
  print_->setText(textFor(parent, s::print));
  setStyleRole(print_, "variant", QStringLiteral("outlined"));
  print_->setIcon(lineIcon(LineGlyph::print, themeOf(parent).scheme.primary));
  // The name and label follow format_ rather than the format argument, because a long painted
  // paper may have been switched to PDF above.
  share_->setObjectName(format_ == Format::pdf ? QStringLiteral("share.pdf")
                                               : QStringLiteral("share.image"));
  share_->setText(textFor(parent, format_ == Format::pdf ? s::sharePdf : s::share));
  share_->setIcon(lineIcon(LineGlyph::share, themeOf(parent).scheme.onPrimary));
  // In a QDialog an auto-default button can be pressed by Enter; turning this off keeps a stray
  // Enter from closing, printing or sharing.
  for (QPushButton* button : {close, print_, share_}) button->setAutoDefault(false);
  actions->addStretch(1);
  actions->addWidget(close);
  actions->addWidget(print_);
  actions->addWidget(share_);
  column->addLayout(actions);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(print_, &QPushButton::clicked, this,
          [this] { startDetached(ledgerLog(), "print in share preview", print()); });
  connect(share_, &QPushButton::clicked, this,
          [this] { startDetached(ledgerLog(), "share in share preview", share()); });
  // The extra 160 leaves room for the heading and buttons. A paper 400 high asks for a dialog of
  // 560, and one of 900 stops at 760 and scrolls.
  resize(sizeHint().width(), qMin(760, paper_->height() + 160));
}

void SharePreviewDialog::fitPaper() const {
  // The paper keeps its width whatever its content would like: a long name wraps instead of
  // widening the paper past the preview's edge; the height follows the wrapped lines.
  QLayout* layout = paper_->layout();
  layout->activate();
  // Wrapped labels make the height depend on the width, so the layout is asked for its height at
  // exactly kPaperWidth; its plain size hint could assume another width and cut off the last
  // lines.
  const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(kPaperWidth)
                                                 : layout->totalSizeHint().height();
  paper_->setFixedSize(kPaperWidth, height);
}

// The paper is fitted again before capture, since its content may have changed height since the
// dialog was built. That route touches widgets and must stay on the UI thread.
QImage SharePreviewDialog::pictureOfPaper() const {
  if (painted_) return paperPicture(*painted_, kSharePixelRatio);
  fitPaper();
  return capture(paper_);
}

QByteArray SharePreviewDialog::picture() const { return encodePng(pictureOfPaper()); }

// The flag stops calls made directly to share() or print(), and the disabled buttons stop presses;
// the two change together here.
void SharePreviewDialog::setBusy(bool busy) {
  busy_ = busy;
  print_->setEnabled(!busy);
  share_->setEnabled(!busy);
}

QCoro::Task<void> SharePreviewDialog::share() { return run(Action::share); }
QCoro::Task<void> SharePreviewDialog::print() { return run(Action::print); }

namespace {

// The file a share or a print hands on, written into the share folder: the picture, the picture
// on one page, or the paper's pages. Drawing and writing only, no widget: it runs on a worker
// thread. A file that could not be drawn or written whole is not left behind (writeShareFile
// commits it only after its last byte) and the failure is thrown.
struct PaperFile {
  QString path;
  QString name;
  QString job;
};

// The suffixes are tried in this order, each at most once and by exact case: "receipt.png" gives
// "receipt", and "a.pdf.png" gives "a".
QString jobName(QString fileName) {
  for (const QString& suffix : {QStringLiteral(".png"), QStringLiteral(".pdf")}) {
    if (fileName.endsWith(suffix)) fileName.chop(suffix.size());
  }
  return fileName;
}

void savePng(const QImage& picture, QIODevice& file) {
  if (!picture.save(&file, "PNG")) throw std::runtime_error("The picture could not be encoded.");
}

// Only sharing in the PNG format keeps the picture and its file name. Printing always needs a PDF,
// so printing "receipt.png" writes "receipt.pdf" with the job name "receipt", on one page or, in
// the PDF format, on as many as it takes.
PaperFile writePictureFile(const QImage& picture, const QString& fileName, bool pdf,
                           bool sharing) {
  const QString job = jobName(fileName);
  if (sharing && !pdf) {
    return {writeShareFile(fileName, [&picture](QIODevice& file) { savePng(picture, file); }),
            fileName, job};
  }
  const QString name = job + QStringLiteral(".pdf");
  return {writeShareFile(name, pdf ? pagedPdf(picture, job) : onePagePdf(picture, job)), name,
          job};
}

// In the PDF format the pages are painted straight into the file without a picture of the whole
// paper, and sharing and printing produce the same file.
PaperFile writePaintedFile(const PaintedPaper& paper, const QString& fileName, bool pdf,
                           bool sharing) {
  if (!pdf) return writePictureFile(paperPicture(paper, kSharePixelRatio), fileName, pdf, sharing);
  const QString job = jobName(fileName);
  const QString name = job + QStringLiteral(".pdf");
  return {writeShareFile(name, [&](QIODevice& file) { writePagedPdf(paper, file, job); }), name,
          job};
}

}  // namespace

// Common path of share() and print(). The dialog can be destroyed at either co_await, so self is
// tested before a member is used again. Exceptions from drawing, writing or the channel call end
// in the one handler, after which the buttons are enabled again.
QCoro::Task<void> SharePreviewDialog::run(Action action) {
  if (busy_) co_return;
  QPointer<SharePreviewDialog> self(this);
  setBusy(true);
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));  // let the disabled buttons show
  if (!self) co_return;
  try {
    const bool pdf = format_ == Format::pdf;
    const bool sharing = action == Action::share;
    // The worker gets its own copies and never touches the dialog. pictureOfPaper() stands in the
    // capture list, so it runs here on the UI thread before the work is handed over, and an
    // exception from it still lands in the handler below.
    QCoro::Task<PaperFile> writing =
        painted_ ? runInBackground([paper = painted_, fileName = fileName_, pdf, sharing] {
          return writePaintedFile(*paper, fileName, pdf, sharing);
        })
                 : runInBackground([picture = pictureOfPaper(), fileName = fileName_, pdf,
                                    sharing] {
                     return writePictureFile(picture, fileName, pdf, sharing);
                   });
    const PaperFile file = co_await std::move(writing);
    if (!self) co_return;
    if (sharing) {
      const char* mimeType = pdf ? "application/pdf" : "image/png";
      // Json::array keeps the single file as a list, as in {"files": [{"path": ..., "mimeType":
      // "image/png", "name": "receipt.png"}]}.
      channels_->invoke(channels::kShare, "shareFiles",
                        Json{{"files", Json::array({Json{{"path", file.path.toStdString()},
                                                         {"mimeType", mimeType},
                                                         {"name", file.name.toStdString()}}})}});
    } else {
      channels_->invoke(channels::kPrinting, "layoutPdf",
                        Json{{"path", file.path.toStdString()}, {"name", file.job.toStdString()}});
    }
  } catch (const std::exception& error) {
    if (self) showMessage(self, QString::fromStdString(describeError(l10nOf(self), error)), true);
  }
  if (self) self->setBusy(false);
}

// Completes when the dialog has been closed. context and title are used only before the wait,
// since neither is kept alive by this coroutine. The dialog belongs to the window and may be
// destroyed with it, hence the guard before deleteLater().
QCoro::Task<void> showSharePreview(QWidget* context,
                                   std::shared_ptr<const ChannelRegistry> channels,
                                   QWidget* content, QString fileName, const Text& title,
                                   SharePreviewDialog::Format format) {
  auto* dialog = new SharePreviewDialog(std::move(channels), content, std::move(fileName), title,
                                        context->window(), format);
  adoptWindowContext(dialog, context);
  QPointer<SharePreviewDialog> guard(dialog);
  dialog->open();
  co_await dialogResult(dialog);
  if (guard) guard->deleteLater();
}

// A missing "launched" in the answer counts as false, so that case, a ChannelException and an
// unusable number all fall through to sharing the text. An exception from the share call itself
// reaches the caller.
void sendWhatsAppMessage(const ChannelRegistry& channels, const std::string& text,
                         std::optional<std::string> phone) {
  const std::optional<std::string> number =
      whatsAppNumber(phone ? std::optional<std::string_view>(*phone) : std::nullopt);
  if (number) {
    try {
      const Json answer = channels.invoke(channels::kUrlLauncher, "launch",
                                          Json{{"url", whatsAppLink(*number, text)}});
      if (answer.value("launched", false)) return;
    } catch (const ChannelException&) {
      // Not opened: the share sheet takes the text.
    }
  }
  channels.invoke(channels::kShare, "shareText", Json{{"text", text}});
}

}  // namespace quenvar
