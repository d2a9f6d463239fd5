// data_dir.hpp: finding the directory the presentation reads its data from.
// A directory holds the data when "marovel.yip" is in it, or every asset as a plain file: a stray
// asset (a lone marovel.mo3, say) does not make a directory the data. --data names one directly;
// otherwise the working directory is tried, then the installed data beside the program, then the
// data the build wrote. The program changes into the chosen directory, so asset names stay
// relative, and plain files override members only there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace marovel::app {

// The archive and every loose file the start-up may read ("marovel.yip" first).
const std::vector<std::string>& presentationFileNames();

// What a directory holds of the data, as regular files.
struct DataDirContents {
  bool archive = false;         // marovel.yip
  std::size_t looseAssets = 0;  // assets present as plain files
  std::size_t assets = 0;       // assets the start-up reads
  std::string firstMissing;     // the first asset not present as a plain file
};
DataDirContents inspectDataDirectory(const std::filesystem::path& dir);

// True when dir holds "marovel.yip", or every asset, as regular files.
bool holdsPresentationData(const std::filesystem::path& dir);

struct DataDirChoice {
  std::optional<std::filesystem::path> dir;     // empty when nothing was found
  std::vector<std::filesystem::path> searched;  // every directory tried, in order
};

// Picks the data directory: `asked` alone when given, else the candidates in order.
DataDirChoice findDataDirectory(const std::optional<std::string>& asked,
                                const std::vector<std::filesystem::path>& candidates);

// The default candidates: the working directory, the installed data beside the program, the
// build's data, the installed data at the configured prefix.
std::vector<std::filesystem::path> defaultDataCandidates();

// The message printed when no directory holds the data.
std::string describeMissingData(const DataDirChoice& choice);

// --help's closing lines: the rule, and which directory the default search picks now.
std::string describeDataDirectoryForHelp();

// Finds the data directory (as findDataDirectory with the default candidates) and changes into
// it. False, with the reason on stderr, when there is none or it cannot be entered.
bool enterDataDirectory(const std::optional<std::string>& asked);

}  // namespace marovel::app
