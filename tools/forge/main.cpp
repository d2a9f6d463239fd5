// forge: generates the default data set and packs it into "marovel.yip".
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "dataset.hpp"
#include "images/icon.hpp"
#include "pack.hpp"
#include "preview.hpp"

namespace {

// Printed for --help and after every argument error.
const char* kUsage =
    "usage: forge [--out DIR] [--loose DIR] [--preview DIR] [--icons DIR]\n"
    "  --out DIR      write DIR/marovel.yip (default: the working directory)\n"
    "  --loose DIR    also write every member as a plain file into DIR\n"
    "  --preview DIR  write every image as PNG, every mesh as a wireframe PNG and a contact sheet\n"
    "  --icons DIR    write the program's icon: PNG at every size, marovel.ico and marovel-icon.inc\n"
    "  --help         show this text\n";

// The stream is checked only after the write, so both a failed open and a failed write throw.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("forge: cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = ".", loose, preview, icons;
  bool dataAsked = false;  // --icons alone writes only the icons
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // target chooses which string the next argument fills; a repeated option keeps its last value.
    std::string* target = arg == "--out"       ? &out
                          : arg == "--loose"   ? &loose
                          : arg == "--preview" ? &preview
                          : arg == "--icons"   ? &icons
                                               : nullptr;
    // An unknown option, or a known one given as the last argument, exits with code 2 and the
    // usage.
    if (!target || i + 1 >= argc) {
      std::fprintf(stderr, "forge: %s '%s'\n%s", target ? "missing directory after" : "unknown option",
                   arg.c_str(), kUsage);
      return 2;
    }
    *target = argv[++i];
    // Any option other than --icons asks for the data set: "forge --icons d" writes only icons,
    // adding "--out ." writes both.
    dataAsked = dataAsked || target != &icons;
  }
  try {
    using namespace marovel::forge;
    if (!icons.empty()) {
      writeIcons(icons);
      std::printf("forge: wrote the icon into %s\n", icons.c_str());
      if (!dataAsked) return 0;
    }
    // The whole data set is built before any archive, loose or preview file is written.
    const DataSet set = forgeDataSet();
    std::filesystem::create_directories(out);
    const std::string archive = out + "/marovel.yip";
    writeArchive(archive, set.members);
    if (!loose.empty()) {
      std::filesystem::create_directories(loose);
      for (const Member& m : set.members) writeFile(loose + "/" + m.name, m.bytes);
    }
    if (!preview.empty()) writePreviews(preview, set);
    // A missing or empty soundtrack only warns; the run still succeeds.
    if (!set.find("marovel.mo3") || set.find("marovel.mo3")->bytes.empty())
      std::fprintf(stderr,
                   "forge: warning: the soundtrack is empty; \"marovel.mo3\" is stored with no bytes\n");
    // The byte count is read back from the archive file just written.
    std::printf(
        "forge: wrote %s (%zu members, %ju bytes); scroll plan from %s: scene A to %.2f s, scene F to %.2f "
        "s\n",
        archive.c_str(), set.members.size(), std::uintmax_t(std::filesystem::file_size(archive)),
        set.plan.fromModule ? "the module" : "the default timing", set.plan.sceneAEndSeconds,
        set.plan.sceneFEndSeconds);
  } catch (const std::exception& e) {
    // Any exception from the generators or writers ends the run with its message and exit code 1.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
