// data_dir.hpp: finding the directory the presentation reads its data from.
// A directory holds the data when "marovel.yip" or any loose asset file is in it. --data names one
// directly; otherwise the working directory is tried, then the data the build wrote, then the
// installed data. The program changes into the chosen directory, so asset names stay relative.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace marovel::app {

// The archive and every loose file the start-up may read.
const std::vector<std::string>& presentationFileNames();

// True when dir holds "marovel.yip" or a loose asset as a regular file.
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

// Finds the data directory (as findDataDirectory with the default candidates) and changes into
// it. False, with the reason on stderr, when there is none or it cannot be entered.
bool enterDataDirectory(const std::optional<std::string>& asked);

}  // namespace marovel::app
