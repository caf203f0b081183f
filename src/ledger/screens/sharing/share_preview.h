// The share preview and WhatsApp messages: how pictures and prepared texts leave the device.
//
// showSharePreview(context, channels, content, fileName, title): a modal dialog titled `title`
// holding `content` on white paper (420 wide, padding 20, scrolling), drawn with dark text also in
// the dark theme, and the actions "Close", "Print" ("share.print") and "Share" ("share.image");
// Print and Share are disabled while one of them runs, so a second press starts nothing. Both draw
// the paper into a PNG at 2.5 physical pixels per logical pixel; Share writes it under `fileName`
// into the program's own share folder and asks the share channel to share that one file as
// "image/png"; Print lays it out as a one-page PDF (natural orientation, margins of 24 points,
// scaled to fit with its proportions, centred at the top) and asks the printing channel to show
// the print dialog with the job name `fileName` less ".png". A failure is shown as describeError;
// the dialog stays open after a share or a print.
//
// As a document (Format::pdf, the device-mode statement): the same dialog whose Share is "Share
// PDF" ("share.pdf") and shares the paper as a PDF of as many A4 pages as it needs
// ("application/pdf", `fileName` ending in ".pdf"), and whose Print prints that same PDF.
//
// A painted paper (PaperView content, painted_paper.h: the statement and both sides) is drawn
// from its layout on a worker thread, the picture as well as the pages, so that the window keeps
// answering however long it is; its pages are painted one by one (writePagedPdf),
// and a painted paper too long for one picture (fitsOnePicture) is always a document. A widget
// content (the receipt, the day report) is captured on the UI thread and encoded on the worker.
// Nothing is handed on unless its file was drawn and written whole: a failure leaves no file and
// is shown.
//
// sendWhatsAppMessage(channels, text, phone): opens the click-to-chat link of whatsAppNumber(phone)
// through the URL-launching channel; without a usable number, or when the link does not open,
// shares the text alone through the share channel. Nothing is shown to the user.
//
// Channel calls (platform/channels.h):
//   quenvar/share        shareFiles {"files": [{"path", "mimeType", "name"}]}, shareText {"text"}
//   quenvar/printing     layoutPdf {"path", "name"}
//   quenvar/url_launcher launch {"url"} -> {"launched": bool}
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "localization/text.h"
#include "platform/channels.h"
#include "ui/app_export.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QFrame;
class QPushButton;

namespace quenvar {

class PaintedPaper;

inline constexpr double kSharePixelRatio = 2.5;

// The widget drawn into an image at `ratio` physical pixels per logical pixel.
QUENVAR_APP_EXPORT QImage capture(QWidget* widget, double ratio = kSharePixelRatio);
QUENVAR_APP_EXPORT QByteArray encodePng(const QImage& image);
// A one-page PDF (A4 unless the printer says otherwise) holding the picture as described above.
QUENVAR_APP_EXPORT QByteArray onePagePdf(const QImage& picture, const QString& title);
// An A4 PDF (margins of 24 points) holding the picture at the page's width (never enlarged more
// than four times), cut into as many pages as it needs; each cut falls on a blank pixel row
// near the foot of the page where there is one, so that no line of text is cut through.
QUENVAR_APP_EXPORT QByteArray pagedPdf(const QImage& picture, const QString& title);
// The program's own folder for files that are handed to other programs, the user's alone (0700);
// made when missing. A link or another user's folder in its place is refused (runtime_error).
QUENVAR_APP_EXPORT QString shareFolder();
// Writes `bytes` as `fileName` (already a sanitised name; anything else is refused) into the share
// folder, through a temporary name; gives the file's path. File work: callers on the UI thread run
// it on a worker (runInBackground).
QUENVAR_APP_EXPORT QString writeShareFile(const QString& fileName, const QByteArray& bytes);
// The same with the content written by `write` (a large file copied a chunk at a time).
QUENVAR_APP_EXPORT QString writeShareFile(const QString& fileName,
                                          const std::function<void(QIODevice&)>& write);

class QUENVAR_APP_EXPORT SharePreviewDialog final : public QDialog {
  Q_OBJECT
 public:
  enum class Format { png, pdf };
  // The paper's width, its padding of 20 on each side included.
  static constexpr int kPaperWidth = 420;

  SharePreviewDialog(std::shared_ptr<const ChannelRegistry> channels, QWidget* content,
                     QString fileName, const Text& title, QWidget* parent = nullptr,
                     Format format = Format::png);

  QFrame* paper() const { return paper_; }
  bool busy() const { return busy_; }
  // The picture of the paper, as Share and Print make it (PNG).
  QByteArray picture() const;
  // Whether Share and Print hand on the paper's pages as a PDF (asked for, or a painted paper too
  // long for one picture).
  bool sharesPages() const { return format_ == Format::pdf; }
  QCoro::Task<void> share();
  QCoro::Task<void> print();

 private:
  enum class Action { share, print };
  QCoro::Task<void> run(Action action);
  void setBusy(bool busy);
  void fitPaper() const;
  QImage pictureOfPaper() const;

  std::shared_ptr<const ChannelRegistry> channels_;
  QString fileName_;
  Format format_;
  std::shared_ptr<const PaintedPaper> painted_;
  QFrame* paper_;
  QPushButton* print_;
  QPushButton* share_;
  bool busy_ = false;
};

QUENVAR_APP_EXPORT QCoro::Task<void> showSharePreview(
    QWidget* context, std::shared_ptr<const ChannelRegistry> channels, QWidget* content,
    QString fileName, const Text& title,
    SharePreviewDialog::Format format = SharePreviewDialog::Format::png);

QUENVAR_APP_EXPORT void sendWhatsAppMessage(const ChannelRegistry& channels,
                                            const std::string& text,
                                            std::optional<std::string> phone);

}  // namespace quenvar
