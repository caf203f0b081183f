/*
 * Builds the paths of the engine's assets, ICU data and application library, first relative to the
 * program and then under the program's own folder. The work is done on text alone, without asking
 * the file system, and the separator is a parameter, so both path styles can be handled on either
 * system.
 */
#include "runner/portable/engine_project.h"

namespace quenvar::runner {
namespace {

// With a backslash as separator a forward slash counts too; with '/' a backslash is an ordinary
// character of a name.
bool isSeparator(char c, char separator) {
  return c == separator || (separator == '\\' && c == '/');
}

// Adds a separator only where one is needed: "C:\" and "data" give "C:\data", and an empty folder
// gives the bare name.
std::string joined(std::string_view folder, std::string_view name, char separator) {
  std::string out(folder);
  if (!out.empty() && !isSeparator(out.back(), separator)) out.push_back(separator);
  out.append(name);
  return out;
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

EngineProject relativeEngineProject(char separator) {
  EngineProject project;
  project.assetsPath = joined(kDataFolder, kAssetFolderName, separator);
  project.icuDataPath = joined(kDataFolder, kIcuDataFileName, separator);
  project.appLibraryPath = joined(kDataFolder, kAppLibraryFileName, separator);
  return project;
}

bool isAbsolutePath(std::string_view path, char separator) {
  if (separator != '\\') return !path.empty() && path.front() == separator;
  // "C:\..." or a share or device path "\\server\..." / "\\?\C:\...". "C:name" and "\name"
  // depend on the current drive's folder and are not absolute.
  if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' &&
      isSeparator(path[2], separator)) {
    return true;
  }
  // The third character must not be a separator, so "\\\x" is refused.
  return path.size() >= 3 && isSeparator(path[0], separator) && isSeparator(path[1], separator) &&
         !isSeparator(path[2], separator);
}

// Throws std::invalid_argument for a path that is not absolute or that ends in a separator.
std::string programFolder(std::string_view programPath, char separator) {
  if (!isAbsolutePath(programPath, separator)) {
    throw std::invalid_argument("The program's path is not absolute: " + std::string(programPath));
  }
  std::size_t end = programPath.size();
  while (end > 0 && !isSeparator(programPath[end - 1], separator)) --end;
  // Keep the separator of a root folder ("/", "C:\"), drop any other trailing one.
  std::string_view folder = programPath.substr(0, end);
  // "C:\app\q.exe" is cut to "C:\app\", longer than its root of 3, and becomes "C:\app";
  // "C:\q.exe" leaves "C:\", which stays whole.
  const std::size_t rootLength =
      separator == '\\' && folder.size() >= 2 && folder[1] == ':' ? 3 : 1;
  if (folder.size() > rootLength) folder.remove_suffix(1);
  if (end == programPath.size() || folder.empty()) {
    throw std::invalid_argument("The program's path names no file: " + std::string(programPath));
  }
  return std::string(folder);
}

EngineProject resolvedEngineProject(std::string_view programPath, char separator) {
  const std::string folder = programFolder(programPath, separator);
  EngineProject project = relativeEngineProject(separator);
  project.assetsPath = joined(folder, project.assetsPath, separator);
  project.icuDataPath = joined(folder, project.icuDataPath, separator);
  project.appLibraryPath = joined(folder, project.appLibraryPath, separator);
  return project;
}

}  // namespace quenvar::runner
