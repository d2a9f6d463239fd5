// data_dir.cpp: the data directory search.
#include "app/data_dir.hpp"

#include "app/program_data.hpp"
#include "app/utf8_path.hpp"

#include <cstdio>
#include <string_view>
#include <system_error>

namespace marovel::app {

// Built once on first use. Index 0 must stay the archive: inspectDataDirectory treats it apart and
// counts only the entries after it as assets. The order of the rest decides which name
// firstMissing reports.
const std::vector<std::string>& presentationFileNames() {
  static const std::vector<std::string> names = {
      "marovel.yip",  "marovel.mo3",  "moo.dat",    "tarem._3d",   "tk1._3d",     "tk2._3d",    "tk3._3d",
      "tk4._3d",      "tk5._3d",      "tk6._3d",    "tk7._3d",     "back01.tga",  "clouds.tga", "greets.tga",
      "radioact.s3d", "flare128.tga", "virtua.s3d", "virtua.key",  "tarem2.s3d",  "tarem2.key", "sphereb.tga",
      "fm1gb.raw",    "mrvl1gb.raw",  "hatter3.32", "bumpmap.raw", "bumptex.raw", "lapp.raw",   "flare1.raw",
      "flare2.raw",   "flare3.raw",   "marovel2.32"};
  return names;
}

DataDirContents inspectDataDirectory(const std::filesystem::path& dir) {
  DataDirContents c;
  const std::vector<std::string>& names = presentationFileNames();
  // With the archive left out, the 31 names give 30 assets.
  c.assets = names.size() - 1;
  std::error_code ec;
  // The error_code overloads turn a filesystem error into a false answer instead of an exception.
  // A path that is not a directory reports the first asset as missing and zero loose assets.
  if (!std::filesystem::is_directory(dir, ec)) {
    c.firstMissing = names[1];
    return c;
  }
  // The archive is only recorded here; the loose-asset count is taken whether or not it is
  // present.
  c.archive = std::filesystem::is_regular_file(dir / names[0], ec);
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (std::filesystem::is_regular_file(dir / names[i], ec))
      ++c.looseAssets;
    else if (c.firstMissing.empty())
      c.firstMissing = names[i];
  }
  return c;
}

bool holdsPresentationData(const std::filesystem::path& dir) {
  const DataDirContents c = inspectDataDirectory(dir);
  // A partial set of loose files does not count: with 29 of the 30 assets present and no archive,
  // this is false.
  return c.archive || c.looseAssets == c.assets;
}

DataDirChoice findDataDirectory(const std::optional<std::string>& asked,
                                const std::vector<std::filesystem::path>& candidates) {
  DataDirChoice choice;
  // A directory given with --data is the only one tried, with no fallback to the defaults; it is
  // still recorded in searched so the failure message can name it.
  if (asked) {
    choice.searched.push_back(pathFromUtf8(*asked));
    if (holdsPresentationData(choice.searched.back())) choice.dir = choice.searched.back();
    return choice;
  }
  // The first candidate that holds the data wins. searched lists every directory tried up to and
  // including that one, in order.
  for (const std::filesystem::path& dir : candidates) {
    choice.searched.push_back(dir);
    if (holdsPresentationData(dir)) {
      choice.dir = dir;
      break;
    }
  }
  return choice;
}

std::vector<std::filesystem::path> defaultDataCandidates() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  // If the working directory cannot be read, a relative "." stands in for it.
  if (ec) cwd = ".";
  std::vector<std::filesystem::path> dirs{cwd};
  // An installed program finds the data beside it, wherever it was installed.
  if (std::optional<std::filesystem::path> installed = dataBesideProgram()) dirs.push_back(*installed);
  // An empty build-data setting adds no candidate; the configured install path is always added
  // last.
  if (const std::string_view built = MAROVEL_BUILD_DATA_DIR; !built.empty()) dirs.emplace_back(built);
  dirs.emplace_back(MAROVEL_INSTALL_DATA_DIR);
  return dirs;
}

std::string describeMissingData(const DataDirChoice& choice) {
  std::string text = "marovel: no presentation data found (marovel.yip, or every asset as a plain file) in:";
  for (const std::filesystem::path& dir : choice.searched) {
    text += "\n  " + utf8Of(dir);
    std::error_code ec;
    // Paths that are not directories get a note and no inventory.
    if (!std::filesystem::is_directory(dir, ec)) {
      text += " (not a directory)";
      continue;
    }
    const DataDirContents c = inspectDataDirectory(dir);
    // A directory with no loose assets at all gets no details, even if it exists.
    if (c.looseAssets > 0)
      text += " (no marovel.yip; " + std::to_string(c.looseAssets) + " of " + std::to_string(c.assets) +
              " assets as plain files, " + c.firstMissing + " missing)";
  }
  text += "\nBuild the default data (make run) or point --data at a directory that holds it.";
  return text;
}

std::string describeDataDirectoryForHelp() {
  std::string text =
      "Data: marovel.yip, or every asset as a plain file (plain files there take the place of the\n"
      "archive's members), from --data DIR, else from the first of the working directory, the\n"
      "installed data and the build's data.\nData directory now: ";
  // --data is ignored here: this reports what the default search would pick right now.
  const DataDirChoice choice = findDataDirectory(std::nullopt, defaultDataCandidates());
  if (!choice.dir) return text + "none found";
  std::error_code ec;
  // The canonical form is shown when it can be computed; otherwise the path as found is shown.
  const std::filesystem::path shown = std::filesystem::weakly_canonical(*choice.dir, ec);
  return text + utf8Of(ec ? *choice.dir : shown);
}

bool enterDataDirectory(const std::optional<std::string>& asked) {
  const DataDirChoice choice = findDataDirectory(asked, defaultDataCandidates());
  if (!choice.dir) {
    std::fprintf(stderr, "%s\n", describeMissingData(choice).c_str());
    return false;
  }
  std::error_code ec;
  // The process's working directory changes, so every later relative asset name resolves inside
  // the chosen directory.
  std::filesystem::current_path(*choice.dir, ec);
  if (ec) {
    std::fprintf(stderr, "marovel: cannot change into %s: %s\n", utf8Of(*choice.dir).c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace marovel::app
