#ifdef _WIN32
// The printing channel on Windows: a PDF file goes through the system print dialog to a printer.
//   layoutPdf {"path", "name"}
//       `path` is a PDF file the application wrote, `name` the job's document name (default: the
//       file's name). The system print dialog opens with the page range 1..page count; after the
//       user confirms, the chosen pages, each copy and in the chosen order (collated or not), go
//       to the chosen printer as one document: each page is drawn by the engine (the application
//       library reads PDF; the runner does not) at the printer's resolution, at most 300 dots per
//       inch and 32 megapixels, and put onto the printable area with GDI, scaled to fit with its
//       proportions kept and centred across the top.
// Answers {"status": "success"} once the job is handed to the spooler, {"status": "dismissed"}
// when the user cancels the dialog (or the file name of printing to a file), and
// {"status": "unavailable"} after telling the user ("No printer is set up on this computer…")
// that the computer has no printer. Refuses ("invalid_arguments") a path that is not an existing
// file given absolutely, and ("invalid_document") a file that is not a readable PDF with pages.
// A printer that does not start the job or fails on a page is "print_failed"; the job is then
// aborted, so no half document is printed. An unknown method is "not_implemented".
#include <windows.h>
// The system headers below build on windows.h.
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <vector>

#include "localization/texts/runner_print_texts.h"
#include "platform/channels.h"
#include "runner/portable/engine_project.h"
#include "runner/portable/plugin_rules.h"
#include "runner/windows/engine_library.h"
#include "runner/windows/windows_plugin_ui.h"
#include "runner/windows/windows_plugins.h"

namespace quenvar::runner {
namespace {

namespace t = texts::printing;

std::string stringArgument(const PluginJson& arguments, const char* key) {
  if (!arguments.is_object()) return {};
  const auto found = arguments.find(key);
  return found != arguments.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool hasPrinter() {
  DWORD needed = 0;
  DWORD count = 0;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  return EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count) && count > 0;
}

// An open document of the engine, closed when it goes.
class Document {
 public:
  Document(const QuenvarEngineApi& api, const std::string& path)
      : api_(api), document_(api.openDocument(path.c_str())) {}
  ~Document() {
    if (document_) api_.closeDocument(document_);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  QuenvarDocument* get() const { return document_; }

 private:
  const QuenvarEngineApi& api_;
  QuenvarDocument* document_;
};

// What the print dialog hands back, released when it goes.
struct DialogResult {
  PRINTDLGEXW dialog{};
  std::array<PRINTPAGERANGE, 16> ranges{};
  ~DialogResult() {
    if (dialog.hDC) DeleteDC(dialog.hDC);
    if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
  }
};

[[noreturn]] void abortJob(HDC printer, const char* message) {
  AbortDoc(printer);
  throw ChannelException("print_failed", message);
}

}  // namespace

bool drawDocumentPage(HDC target, const QuenvarEngineApi& api, QuenvarDocument* document, int page,
                      int areaWidth, int areaHeight, int dpi, std::vector<unsigned char>& pixels) {
  double width = 0;
  double height = 0;
  api.documentPageSize(document, page, &width, &height);
  const std::optional<PagePlacement> place = placePage(width, height, areaWidth, areaHeight, dpi);
  if (!place) return false;
  pixels.resize(static_cast<std::size_t>(place->renderWidth) * place->renderHeight * 4);
  if (!api.renderDocumentPage(document, page, place->renderWidth, place->renderHeight,
                              pixels.data())) {
    return false;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = place->renderWidth;
  info.bmiHeader.biHeight = -place->renderHeight;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(target, HALFTONE);
  SetBrushOrgEx(target, 0, 0, nullptr);
  return StretchDIBits(target, place->x, place->y, place->width, place->height, 0, 0,
                       place->renderWidth, place->renderHeight, pixels.data(), &info,
                       DIB_RGB_COLORS, SRCCOPY) != static_cast<int>(GDI_ERROR);
}

PluginJson printCall(const PluginHost& host, const std::string& method,
                     const PluginJson& arguments) {
  if (method == "closeDialogs") return PluginJson{{"closed", closePluginDialogs()}};
  if (method != "layoutPdf") throw ChannelException("not_implemented", "Unknown method " + method);
  const std::string path = stringArgument(arguments, "path");
  std::wstring widePath = toWide(path);
  std::replace(widePath.begin(), widePath.end(), L'/', L'\\');
  const DWORD attributes =
      widePath.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(widePath.c_str());
  if (!isAbsolutePath(path, '\\') || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw ChannelException("invalid_arguments", "The file to print does not exist");
  }
  std::string name = stringArgument(arguments, "name");
  if (name.empty()) name = path.substr(path.find_last_of("\\/") + 1);

  const QuenvarEngineApi& api = *host.api;
  Document document(api, path);
  if (!document.get()) throw ChannelException("invalid_document", "The file is not a readable PDF");
  const int pageCount = api.documentPageCount(document.get());
  const HWND owner = dialogOwner();
  if (!hasPrinter()) {
    tellUser(host, owner, pluginText(host, t::title), pluginText(host, t::noPrinter));
    return PluginJson{{"status", "unavailable"}};
  }

  DialogResult result;
  PRINTDLGEXW& dialog = result.dialog;
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOCURRENTPAGE;
  result.ranges[0] = {1, static_cast<DWORD>(pageCount)};
  dialog.nPageRanges = 1;
  dialog.nMaxPageRanges = static_cast<DWORD>(result.ranges.size());
  dialog.lpPageRanges = result.ranges.data();
  dialog.nMinPage = 1;
  dialog.nMaxPage = static_cast<DWORD>(pageCount);
  dialog.nCopies = 1;
  dialog.nStartPage = START_PAGE_GENERAL;
  if (FAILED(PrintDlgExW(&dialog))) throw ChannelException("print_failed", "No print dialog");
  if (dialog.dwResultAction != PD_RESULT_PRINT || !dialog.hDC) {
    return PluginJson{{"status", "dismissed"}};
  }

  // The dialog leaves the copies to the program (no PD_USEDEVMODECOPIESANDCOLLATE).
  std::vector<PageRange> ranges;
  if (dialog.Flags & PD_PAGENUMS) {
    for (DWORD i = 0; i < dialog.nPageRanges; ++i) {
      ranges.push_back({static_cast<int>(result.ranges[i].nFromPage),
                        static_cast<int>(result.ranges[i].nToPage)});
    }
  }
  const std::vector<int> pages = printSequence(pageCount, ranges, static_cast<int>(dialog.nCopies),
                                               (dialog.Flags & PD_COLLATE) != 0);

  const HDC printer = dialog.hDC;
  const std::wstring jobName = toWide(name);
  DOCINFOW job{};
  job.cbSize = sizeof job;
  job.lpszDocName = jobName.c_str();
  if (StartDocW(printer, &job) <= 0) {
    // Printing to a file whose name the user did not give is a cancel, not a failure.
    if (GetLastError() == ERROR_CANCELLED) return PluginJson{{"status", "dismissed"}};
    throw ChannelException("print_failed", "The printer did not start the job");
  }
  const int areaWidth = GetDeviceCaps(printer, HORZRES);
  const int areaHeight = GetDeviceCaps(printer, VERTRES);
  const int dpi = GetDeviceCaps(printer, LOGPIXELSX);
  std::vector<unsigned char> pixels;
  for (const int page : pages) {
    if (StartPage(printer) <= 0) abortJob(printer, "The printer refused a page");
    if (!drawDocumentPage(printer, api, document.get(), page, areaWidth, areaHeight, dpi, pixels)) {
      abortJob(printer, "A page could not be drawn");
    }
    if (EndPage(printer) <= 0) abortJob(printer, "The printer failed on a page");
  }
  if (EndDoc(printer) <= 0) throw ChannelException("print_failed", "The printer failed");
  return PluginJson{{"status", "success"}};
}

}  // namespace quenvar::runner

#endif  // _WIN32
