// check.cpp: yip check, which reads every member whole and in pieces and compares.
// Each member is read through its own cursor, so members that a name lookup could not reach
// (names differing only in case or slash direction) are checked as well.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>

#include "yip.hpp"

namespace marovel::yip {
namespace {

namespace ar = marovel::archive;

constexpr std::uint32_t kPieceSizes[] = {1, 7, 4096};
// Work allowed per member and piece size before pieces are sampled instead of read throughout:
// bytes decoded for a deflated member, reads for a stored one.
constexpr std::uint64_t kDecodeBudget = 64ull << 20;
constexpr std::uint64_t kReadBudget = 1ull << 18;

// Rough cost of reading a piece at q: a deflated read decodes up to the window that ends it.
std::uint64_t pieceCost(const ar::ArchiveEntry& e, std::uint64_t q, std::uint32_t p) {
  if (e.method != ar::kMethodDeflated) return 1;
  const std::uint64_t end = std::min<std::uint64_t>(q + p, e.size);
  const std::uint64_t window = ar::kInflateWindowSize;
  return std::min<std::uint64_t>((end / window + 1) * window, e.size + window);
}

// Start positions of the pieces of size p to read.
std::vector<std::uint32_t> piecePositions(const ar::ArchiveEntry& e, std::uint32_t p, bool full) {
  std::vector<std::uint32_t> positions;
  const std::uint64_t budget = e.method == ar::kMethodDeflated ? kDecodeBudget : kReadBudget;
  std::uint64_t total = 0;
  bool affordable = true;
  for (std::uint64_t q = 0; q < e.size && affordable && !full; q += p) {
    total += pieceCost(e, q, p);
    affordable = total <= budget;
  }
  if (full || affordable) {
    for (std::uint64_t q = 0; q < e.size; q += p) positions.push_back(static_cast<std::uint32_t>(q));
    return positions;
  }
  // Half the budget on pieces from the start, half on pieces across sampled window boundaries
  // and the last piece.
  std::uint64_t spent = 0;
  std::uint64_t q = 0;
  for (; q < e.size && spent + pieceCost(e, q, p) <= budget / 2; q += p) {
    positions.push_back(static_cast<std::uint32_t>(q));
    spent += pieceCost(e, q, p);
  }
  const std::uint64_t windows = e.size / ar::kInflateWindowSize;
  const std::uint64_t perSample = 3 * pieceCost(e, e.size, p);
  const std::uint64_t samples =
      std::max<std::uint64_t>(1, (budget / 2) / std::max<std::uint64_t>(perSample, 1));
  const std::uint64_t step = std::max<std::uint64_t>(1, windows / samples);
  for (std::uint64_t w = step; w <= windows; w += step) {
    const std::uint64_t boundary = w * ar::kInflateWindowSize;
    for (std::uint64_t start :
         {boundary >= p ? boundary - p : 0, boundary > p / 2 ? boundary - p / 2 : 0, boundary})
      if (start >= q && start < e.size) positions.push_back(static_cast<std::uint32_t>(start));
  }
  if (e.size > p) positions.push_back(e.size - p);
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

// Checks one member; returns the problem found, or an empty string.
std::string checkMember(ar::ArchiveSystem& system, const ar::Archive& archive, const ar::ArchiveEntry& e,
                        bool full, std::string& note) {
  ar::MemberCursor cursor = ar::cursorForEntry(archive, e);
  std::unique_ptr<std::uint8_t[]> whole(new (std::nothrow) std::uint8_t[std::max<std::uint32_t>(e.size, 1)]);
  if (!whole) return "whole read failed (" + codeText(ar::kErrorNoMemory) + ")";
  std::uint32_t wholeDelivered = 0;
  const std::int32_t code = ar::readMemberSlice(system, cursor, whole.get(), e.size, wholeDelivered);
  if (code != 0) return "whole read failed (" + codeText(code) + ")";
  std::string problem;
  if (wholeDelivered < e.size)
    problem =
        "whole read delivered " + std::to_string(wholeDelivered) + " of " + std::to_string(e.size) + " bytes";

  std::uint8_t piece[4096];
  for (std::uint32_t p : kPieceSizes) {
    const std::vector<std::uint32_t> positions = piecePositions(e, p, full);
    const std::uint64_t allPieces = (static_cast<std::uint64_t>(e.size) + p - 1) / p;
    if (positions.size() < allPieces)
      note += std::string(note.empty() ? "" : "; ") + "pieces of " + std::to_string(p) + ": " +
              std::to_string(positions.size()) + " of " + std::to_string(allPieces) + " sampled";
    for (std::uint32_t q : positions) {
      cursor.position = q;
      std::uint32_t got = 0;
      const std::int32_t pieceCode = ar::readMemberSlice(system, cursor, piece, p, got);
      if (pieceCode != 0)
        return "piece of " + std::to_string(p) + " at " + std::to_string(q) + " failed (" +
               codeText(pieceCode) + ")";
      const std::uint64_t end =
          std::min<std::uint64_t>({static_cast<std::uint64_t>(q) + p, e.size, wholeDelivered});
      const std::uint32_t expected = end > q ? static_cast<std::uint32_t>(end - q) : 0;
      if (got != expected)
        return "piece of " + std::to_string(p) + " at " + std::to_string(q) + " delivered " +
               std::to_string(got) + " bytes, the whole read " + std::to_string(expected);
      if (std::memcmp(piece, whole.get() + q, got) != 0) {
        std::uint32_t i = 0;
        while (piece[i] == whole[q + i]) ++i;
        return "pieces of " + std::to_string(p) + " differ from the whole read at byte " +
               std::to_string(static_cast<std::uint64_t>(q) + i);
      }
    }
  }
  return problem;
}

}  // namespace

// Reads every member whole and in pieces.
int checkArchive(const std::string& archivePath, bool full, std::ostream& out, std::ostream& err) {
  ar::ArchiveSystem system;
  const ar::Archive* archive = ar::mountArchive(system, archivePath, 0);
  const std::int32_t walkCode = ar::takeArchiveError(system);
  if (archive == nullptr) {
    err << "yip: cannot mount " << archivePath << " (" << codeText(walkCode) << ")\n";
    return kExitFailure;
  }
  std::size_t problems = 0;
  for (const ar::ArchiveEntry& e : archive->entries) {
    std::string note;
    const std::string problem = checkMember(system, *archive, e, full, note);
    if (problem.empty()) {
      out << "ok\t" << e.name << (note.empty() ? "" : "\t(") << note << (note.empty() ? "" : ")") << '\n';
    } else {
      out << "FAIL\t" << e.name << "\t" << problem << '\n';
      ++problems;
    }
  }
  if (walkCode != 0) {
    out << "yip: walk stopped (" << codeText(walkCode) << ")\n";
    ++problems;
  }
  out << "yip: " << archive->entries.size() << " members checked, " << problems
      << (problems == 1 ? " problem\n" : " problems\n");
  return problems == 0 ? kExitOk : kExitFailure;
}

}  // namespace marovel::yip
