// The engine project: where the application's files lie, as the runner hands them to the engine.
// The three paths are "data" joined with the asset folder, the ICU data file and the application
// library; the folder "data" lies beside the program, so the runner resolves them against the
// program's own folder.
// Keeps: the platform's separator ('\' on Windows, '/' elsewhere); on Windows both separators
// end a folder name.
// Refuses: a program path that is not absolute (no drive, share or root): resolving it would
// make the working directory decide which library is loaded.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar::runner {

inline constexpr std::string_view kDataFolder = "data";
inline constexpr std::string_view kAssetFolderName = "assets";
inline constexpr std::string_view kIcuDataFileName = "icudtl.dat";
inline constexpr std::string_view kAppLibraryFileName = "app.so";

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

struct EngineProject {
  std::string assetsPath;
  std::string icuDataPath;
  std::string appLibraryPath;
  // None: the application's default entry point.
  std::string entrypoint;
  // UTF-8 texts, the command-line arguments after the program name.
  std::vector<std::string> entrypointArguments;
};

// The project with its three relative paths, "data<separator>name".
EngineProject relativeEngineProject(char separator = kPathSeparator);

bool isAbsolutePath(std::string_view path, char separator = kPathSeparator);

// The folder that holds the program, from the program's absolute path (as the system reports
// it). Throws std::invalid_argument for a path that is not absolute or names no folder.
std::string programFolder(std::string_view programPath, char separator = kPathSeparator);

// The relative project paths resolved against the program's folder. Throws like programFolder.
EngineProject resolvedEngineProject(std::string_view programPath, char separator = kPathSeparator);

}  // namespace quenvar::runner
