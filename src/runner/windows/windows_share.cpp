#ifdef _WIN32
// The share channel on Windows. The system's share sheet is reached only through WinRT, which
// this plain Win32 build does not use; the plug-in offers what the Linux sheet offers, in a task
// dialog over the application:
//   shareFiles {"files": [{"path", "mimeType", "name"}]}
//       "Save as…" (the system save dialog, then a copy of the file), "Copy" (to the clipboard as
//       a file, and a picture also as an image), "Open" (the file's default application through
//       the shell), Cancel;
//   shareText {"text"}
//       the text, "Copy the text", Cancel.
// Answers {"status": "success", "action": "save" | "copy" | "open"} or {"status": "dismissed"}.
// Refuses ("invalid_arguments") a call without files, a path that is not an existing file given
// absolutely, or a missing text; an unknown method is "not_implemented". A failed copy on saving
// is "save_failed" (the copy goes to a temporary name beside the target first, so a failure
// leaves an existing file as it was), a clipboard that cannot be taken "copy_failed", a file no
// application opens "open_failed".
#include <windows.h>
// The system headers below build on windows.h.
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "localization/texts/localization_texts.h"
#include "localization/texts/runner_share_texts.h"
#include "platform/channels.h"
#include "runner/portable/engine_project.h"
#include "runner/windows/engine_library.h"
#include "runner/windows/windows_plugin_ui.h"
#include "runner/windows/windows_plugins.h"

namespace quenvar::runner {
namespace {

namespace t = texts::shareSheet;

enum Action { kSave = 101, kCopy = 102, kOpen = 103 };

[[noreturn]] void invalid(const std::string& message) {
  throw ChannelException("invalid_arguments", message);
}

struct SharedFile {
  std::wstring path;
  std::string mimeType;
  std::wstring name;
};

SharedFile fileOf(const PluginJson& arguments) {
  const auto files = arguments.is_object() ? arguments.find("files") : arguments.end();
  if (!arguments.is_object() || files == arguments.end() || !files->is_array() || files->empty() ||
      !(*files)[0].is_object()) {
    invalid("shareFiles needs one file");
  }
  const PluginJson& file = (*files)[0];
  const auto text = [&](const char* key) {
    const auto found = file.find(key);
    return found != file.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  const std::string path = text("path");
  SharedFile shared{toWide(path), text("mimeType"), toWide(text("name"))};
  // The application's toolkit writes "/" between folders; the shell's formats want "\".
  std::replace(shared.path.begin(), shared.path.end(), L'/', L'\\');
  const DWORD attributes =
      shared.path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(shared.path.c_str());
  if (!isAbsolutePath(path, '\\') || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    invalid("The shared file does not exist");
  }
  if (shared.name.empty() || shared.name.find_first_of(L"\\/:") != std::wstring::npos) {
    shared.name = shared.path.substr(shared.path.find_last_of(L"\\/") + 1);
  }
  return shared;
}

PluginJson success(const char* action) {
  return PluginJson{{"status", "success"}, {"action", action}};
}
PluginJson dismissed() { return PluginJson{{"status", "dismissed"}}; }

std::wstring knownFolder(REFKNOWNFOLDERID folder) {
  PWSTR path = nullptr;
  std::wstring out;
  if (SUCCEEDED(SHGetKnownFolderPath(folder, 0, nullptr, &path))) out = path;
  CoTaskMemFree(path);
  return out;
}

// The path the user chose in the system save dialog, or none.
std::wstring chooseSavePath(const PluginHost& host, HWND owner, const SharedFile& file) {
  std::vector<wchar_t> chosen(32768, L'\0');
  file.name.copy(chosen.data(), std::min(file.name.size(), chosen.size() - 1));
  const std::size_t dot = file.name.find_last_of(L'.');
  const std::wstring extension = dot == std::wstring::npos ? L"" : file.name.substr(dot + 1);
  // "*.pdf" first, then every file; the filter's entries are separated by NULs.
  std::wstring filter;
  if (!extension.empty()) {
    filter += L"*." + extension + L'\0' + L"*." + extension + L'\0';
  }
  filter += std::wstring(L"*.*") + L'\0' + L"*.*" + L'\0' + L'\0';
  std::wstring folder = knownFolder(FOLDERID_Pictures);
  if (folder.empty()) folder = knownFolder(FOLDERID_Documents);
  const std::wstring title = pluginText(host, t::saveAs);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = chosen.data();
  dialog.nMaxFile = static_cast<DWORD>(chosen.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  dialog.Flags =
      OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetSaveFileNameW(&dialog)) return {};
  return chosen.data();
}

bool sameFile(const std::wstring& a, const std::wstring& b) {
  wchar_t fullA[MAX_PATH * 4];
  wchar_t fullB[MAX_PATH * 4];
  if (!GetFullPathNameW(a.c_str(), MAX_PATH * 4, fullA, nullptr) ||
      !GetFullPathNameW(b.c_str(), MAX_PATH * 4, fullB, nullptr)) {
    return false;
  }
  return CompareStringOrdinal(fullA, -1, fullB, -1, TRUE) == CSTR_EQUAL;
}

void saveCopy(const std::wstring& source, const std::wstring& target) {
  if (sameFile(source, target)) return;
  // The save dialog asked before replacing a file; the copy goes to a temporary name first.
  const std::wstring partial = target + L".part";
  DeleteFileW(partial.c_str());
  if (!CopyFileW(source.c_str(), partial.c_str(), FALSE)) {
    throw ChannelException("save_failed", "Copy failed");
  }
  if (!MoveFileExW(partial.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(partial.c_str());
    throw ChannelException("save_failed", "Could not replace the file");
  }
}

HGLOBAL globalCopy(const void* bytes, std::size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return nullptr;
  std::memcpy(GlobalLock(memory), bytes, size);
  GlobalUnlock(memory);
  return memory;
}

// The file as the shell drags it: a DROPFILES header, the wide path and two NULs.
HGLOBAL fileDrop(const std::wstring& path) {
  std::vector<unsigned char> drop(sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t), 0);
  auto* header = reinterpret_cast<DROPFILES*>(drop.data());
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::memcpy(drop.data() + sizeof(DROPFILES), path.c_str(), path.size() * sizeof(wchar_t));
  return globalCopy(drop.data(), drop.size());
}

// The picture decoded by the system's imaging component, as a device-independent bitmap
// (32-bit, bottom-up rows); none when it cannot be decoded.
HGLOBAL pictureBitmap(const std::wstring& path) {
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  HGLOBAL result = nullptr;
  UINT width = 0;
  UINT height = 0;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                      nullptr, 0, WICBitmapPaletteTypeCustom)) &&
      SUCCEEDED(converter->GetSize(&width, &height)) && width > 0 && height > 0 &&
      std::uint64_t{width} * height <= 64u * 1000 * 1000) {
    const UINT stride = width * 4;
    std::vector<unsigned char> dib(sizeof(BITMAPINFOHEADER) + std::size_t{stride} * height);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = static_cast<LONG>(width);
    header->biHeight = static_cast<LONG>(height);  // bottom-up, as every reader expects
    header->biPlanes = 1;
    header->biBitCount = 32;
    header->biCompression = BI_RGB;
    header->biSizeImage = stride * height;
    std::vector<unsigned char> rows(std::size_t{stride} * height);
    if (SUCCEEDED(
            converter->CopyPixels(nullptr, stride, static_cast<UINT>(rows.size()), rows.data()))) {
      unsigned char* bits = dib.data() + sizeof(BITMAPINFOHEADER);
      for (UINT y = 0; y < height; ++y) {
        std::memcpy(bits + std::size_t{y} * stride, &rows[std::size_t{height - 1 - y} * stride],
                    stride);
      }
      result = globalCopy(dib.data(), dib.size());
    }
  }
  if (converter) converter->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  if (factory) factory->Release();
  return result;
}

// Puts the formats on the clipboard, in place of what it held; each HGLOBAL goes to the system.
void putOnClipboard(HWND owner, const std::vector<std::pair<UINT, HGLOBAL>>& formats) {
  bool opened = false;
  for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
    opened = OpenClipboard(owner);
    if (!opened) Sleep(20);  // another program holds it for a moment
  }
  bool placed = opened && EmptyClipboard();
  // The picture is a bonus: a file whose image cannot be decoded is still copied as a file.
  for (const auto& [format, memory] : formats) {
    const bool required = format != CF_DIB;
    if (!memory) {
      placed = placed && !required;
      continue;
    }
    if (!placed || !SetClipboardData(format, memory)) {
      GlobalFree(memory);
      placed = placed && !required;
    }
  }
  if (opened) CloseClipboard();
  if (!placed) throw ChannelException("copy_failed", "The clipboard could not be taken");
}

PluginJson shareFiles(const PluginHost& host, const PluginJson& arguments) {
  const SharedFile file = fileOf(arguments);
  const HWND owner = dialogOwner();
  const int action = askChoice(host, owner, pluginText(host, t::title), file.name, L"",
                               {{kSave, pluginText(host, t::saveAs)},
                                {kCopy, pluginText(host, t::copy)},
                                {kOpen, pluginText(host, t::open)},
                                {IDCANCEL, pluginText(host, texts::common::cancel)}});
  if (action == kSave) {
    const std::wstring target = chooseSavePath(host, owner, file);
    if (target.empty()) return dismissed();
    saveCopy(file.path, target);
    return success("save");
  }
  if (action == kCopy) {
    std::vector<std::pair<UINT, HGLOBAL>> formats{{CF_HDROP, fileDrop(file.path)}};
    if (file.mimeType.rfind("image/", 0) == 0) {
      formats.emplace_back(CF_DIB, pictureBitmap(file.path));
    }
    putOnClipboard(owner, formats);
    return success("copy");
  }
  if (action == kOpen) {
    const auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner, L"open", file.path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32) throw ChannelException("open_failed", "No application opened the file");
    return success("open");
  }
  return dismissed();
}

PluginJson shareText(const PluginHost& host, const PluginJson& arguments) {
  const auto found = arguments.is_object() ? arguments.find("text") : arguments.end();
  if (!arguments.is_object() || found == arguments.end() || !found->is_string()) {
    invalid("shareText needs a text");
  }
  const std::wstring text = toWide(found->get<std::string>());
  const HWND owner = dialogOwner();
  const int action =
      askChoice(host, owner, pluginText(host, t::title), pluginText(host, t::title), text,
                {{kCopy, pluginText(host, t::copyText)},
                 {IDCANCEL, pluginText(host, texts::common::cancel)}});
  if (action != kCopy) return dismissed();
  putOnClipboard(owner,
                 {{CF_UNICODETEXT, globalCopy(text.c_str(), (text.size() + 1) * sizeof(wchar_t))}});
  return success("copy");
}

}  // namespace

PluginJson shareCall(const PluginHost& host, const std::string& method,
                     const PluginJson& arguments) {
  if (method == "shareFiles") return shareFiles(host, arguments);
  if (method == "shareText") return shareText(host, arguments);
  if (method == "closeDialogs") return PluginJson{{"closed", closePluginDialogs()}};
  throw ChannelException("not_implemented", "Unknown method " + method);
}

}  // namespace quenvar::runner

#endif  // _WIN32
