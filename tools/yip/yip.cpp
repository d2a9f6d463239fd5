// yip.cpp: argument handling and the list and cat commands.
#include "yip.hpp"

#include <charconv>
#include <memory>
#include <new>
#include <ostream>

namespace marovel::yip {
namespace {

namespace ar = marovel::archive;

// On a usage problem this text follows the problem line on err; for help, --help or -h it goes to
// out alone. Each command's help text below works the same way.
constexpr const char* kMainHelp =
    "usage: yip COMMAND [ARGS]\n"
    "Inspects and reads marovel archives (ZIP files read through their local headers only)\n"
    "with the same archive code the presentation uses.\n"
    "\n"
    "commands:\n"
    "  list ARCHIVE                               one line per entry\n"
    "  cat ARCHIVE MEMBER [--offset N] [--length N] [--loose]\n"
    "                                             write a slice of a member to stdout\n"
    "  check ARCHIVE [--full]                     read every member whole and in pieces\n"
    "\n"
    "Run 'yip COMMAND --help' for the details of a command.\n";

constexpr const char* kListHelp =
    "usage: yip list ARCHIVE\n"
    "Walks the local headers of ARCHIVE and prints one line per entry, in header order, with\n"
    "tab-separated fields: name, method (0 stored, 8 deflated), compressed size, size, data\n"
    "offset. When the walk stops on an error, a last line gives its code, e.g.\n"
    "  yip: walk stopped (259: missing or invalid local file header)\n"
    "and yip exits with 1; the entries listed before it are usable.\n";

constexpr const char* kCatHelp =
    "usage: yip cat ARCHIVE MEMBER [--offset N] [--length N] [--loose]\n"
    "Mounts ARCHIVE, opens MEMBER, seeks to N (default 0) and writes up to N bytes (default: to\n"
    "the end) to stdout. Names match regardless of letter case and slash direction, on the whole\n"
    "path. The member is always read from ARCHIVE; with --loose, as in the presentation, an\n"
    "ordinary, visible file named MEMBER in the working directory is read instead. On failure\n"
    "yip exits with 1 and prints the code and its meaning, e.g.\n"
    "  yip: cannot read x.raw (263: error in the compressed data)\n";

constexpr const char* kCheckHelp =
    "usage: yip check ARCHIVE [--full]\n"
    "Reads every member whole, then again in pieces of 1, 7 and 4096 bytes, and reports every\n"
    "member whose pieces differ from the whole read or whose reads fail. Deflated members are\n"
    "decoded from their start for every piece, so for large members the pieces are taken at\n"
    "sample positions (the beginning, 32 KB window boundaries and the end); --full reads every\n"
    "piece. Exits with 1 when anything was reported.\n";

// Scans every argument after the command, so any argument spelled --help or -h shows the help,
// even where an archive or member name is expected.
bool wantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

// from_chars takes plain decimal digits only, with no sign, spaces or 0x prefix. end == last
// rejects trailing text such as "12k", overflow makes ec non-zero, and the limit rejects
// 4294967296 for --offset.
bool parseNumber(const std::string& text, std::uint64_t limit, std::uint64_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last && !text.empty() && value <= limit;
}

// Writes the problem and the given help to err and returns kExitUsage (2).
int usage(std::ostream& err, const char* help, const std::string& problem) {
  err << "yip: " << problem << "\n" << help;
  return kExitUsage;
}

// args[0] is "cat", so scanning starts at 1. Options may come before, between or after the two
// names; when an option repeats, the last value wins.
int runCat(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  std::uint64_t offset = 0;
  // UINT64_MAX means to the end, because catMember clamps length to what remains of the member.
  std::uint64_t length = UINT64_MAX;
  bool loose = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--loose") {
      loose = true;
    } else if (a == "--offset" || a == "--length") {
      std::uint64_t value = 0;
      // --offset is capped at UINT32_MAX so that the cast to uint32 at the catMember call loses
      // nothing. An option given as the last argument has no value, and the i + 1 check catches
      // that.
      if (i + 1 >= args.size() || !parseNumber(args[i + 1], a == "--offset" ? UINT32_MAX : UINT64_MAX, value))
        return usage(err, kCatHelp, a + " needs a number" + (a == "--offset" ? " below 2^32" : ""));
      (a == "--offset" ? offset : length) = value;
      // Skips the value that was just consumed.
      ++i;
    } else {
      positional.push_back(a);
    }
  }
  // Unknown options such as --foo land here as positionals, so they fail as a wrong count.
  if (positional.size() != 2) return usage(err, kCatHelp, "cat needs ARCHIVE and MEMBER");
  return catMember(positional[0], positional[1], static_cast<std::uint32_t>(offset), length, loose, out, err);
}

}  // namespace

// "263: error in the compressed data"
std::string codeText(std::int32_t code) {
  return std::to_string(code) + ": " + ar::describeArchiveError(code);
}

// Dispatches to the commands.
int runYip(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // With no command at all, the main help goes to err and the exit code is 2.
  if (args.empty()) return usage(err, kMainHelp, "no command given");
  const std::string& command = args[0];
  // "help" is accepted only as the command word itself.
  if (command == "--help" || command == "-h" || command == "help") {
    out << kMainHelp;
    return kExitOk;
  }
  if (command == "list") {
    // Comma operator: writes the help to out, then returns kExitOk.
    if (wantsHelp(args)) return out << kListHelp, kExitOk;
    // list takes no options, so any second name is a usage error.
    if (args.size() != 2) return usage(err, kListHelp, "list needs ARCHIVE");
    return listArchive(args[1], out, err);
  }
  if (command == "cat") {
    if (wantsHelp(args)) return out << kCatHelp, kExitOk;
    return runCat(args, out, err);
  }
  if (command == "check") {
    if (wantsHelp(args)) return out << kCheckHelp, kExitOk;
    // --full may appear anywhere; every other argument counts as the archive name.
    bool full = false;
    std::vector<std::string> positional;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--full")
        full = true;
      else
        positional.push_back(args[i]);
    }
    if (positional.size() != 1) return usage(err, kCheckHelp, "check needs ARCHIVE");
    return checkArchive(positional[0], full, out, err);
  }
  return usage(err, kMainHelp, "unknown command '" + command + "'");
}

// Lists the entries of an archive in header order.
int listArchive(const std::string& archivePath, std::ostream& out, std::ostream& err) {
  ar::ArchiveSystem system;
  // mount can return an archive together with a non-zero error when the header walk stops partway.
  // The code is taken before the null check so that both cases can use it.
  const ar::Archive* archive = ar::mountArchive(system, archivePath, 0);
  const std::int32_t walkCode = ar::takeArchiveError(system);
  if (archive == nullptr) {
    err << "yip: cannot mount " << archivePath << " (" << codeText(walkCode) << ")\n";
    return kExitFailure;
  }
  for (const ar::ArchiveEntry& e : archive->entries) {
    out << e.name << '\t' << e.method << '\t' << e.compressedSize << '\t' << e.size << '\t' << e.dataOffset
        << '\n';
  }
  // The entries already printed stay on out, but the stopped walk still makes the exit code 1.
  if (walkCode != 0) {
    out << "yip: walk stopped (" << codeText(walkCode) << ")\n";
    return kExitFailure;
  }
  return kExitOk;
}

// Writes a slice of a member through mount, open, seek and read.
int catMember(const std::string& archivePath, const std::string& member, std::uint32_t offset,
              std::uint64_t length, bool loose, std::ostream& out, std::ostream& err) {
  ar::ArchiveSystem system;
  // Set before mounting and opening so that openFile can prefer a loose file.
  system.looseFilesFirst = loose;
  if (ar::mountArchive(system, archivePath, 0) == nullptr) {
    err << "yip: cannot mount " << archivePath << " (" << codeText(ar::takeArchiveError(system)) << ")\n";
    return kExitFailure;
  }
  ar::ArchiveFile file;
  ar::assignFile(file, member);
  ar::openFile(system, file, 1);
  // Calls report failure through the pending archive error, which takeArchiveError reads after
  // each step.
  if (const std::int32_t code = ar::takeArchiveError(system); code != 0) {
    err << "yip: cannot open " << member << " (" << codeText(code) << ")\n";
    return kExitFailure;
  }
  const std::uint32_t size = ar::fileSize(system, file);
  ar::seekFile(system, file, offset);
  if (const std::int32_t code = ar::takeArchiveError(system); code != 0) {
    err << "yip: cannot seek to " << offset << " in " << member << " (" << codeText(code) << ")\n";
    return kExitFailure;
  }
  // Example: size 100, offset 40, default length gives count 60, while --length 10 gives 10.
  // Offset 150 gives remaining 0, so nothing is written and the exit code is still 0.
  const std::uint64_t remaining = offset < size ? size - offset : 0;
  // count fits in 32 bits because remaining never exceeds the 32-bit size.
  const auto count = static_cast<std::uint32_t>(length < remaining ? length : remaining);
  if (count > 0) {
    // One read for the whole slice: a deflated member decodes from its start on every read.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[count]);
    if (!buffer) {
      err << "yip: cannot read " << member << " (" << codeText(ar::kErrorNoMemory) << ")\n";
      return kExitFailure;
    }
    std::uint32_t delivered = 0;
    ar::readBlock(system, file, buffer.get(), count, &delivered);
    if (const std::int32_t code = ar::takeArchiveError(system); code != 0) {
      err << "yip: cannot read " << member << " (" << codeText(code) << ")\n";
      return kExitFailure;
    }
    // Writes only the bytes that were delivered, which may be fewer than count.
    out.write(buffer.get(), delivered);
  }
  ar::closeFile(system, file);
  out.flush();
  // Catches write failures on out, such as a closed pipe, which would otherwise pass silently.
  if (!out) {
    err << "yip: cannot write the output\n";
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace marovel::yip
