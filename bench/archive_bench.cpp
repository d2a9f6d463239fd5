// archive_bench.cpp: reading a ~20 MB mixed archive, against Info-ZIP's unzip on the same file.
// The archive is written once per run with `zip` into a scratch directory: compressible text,
// smooth image-like planes, incompressible noise (stored by zip) and many small files.
// BM_ArchiveReadAllWhole and BM_UnzipAllToDevNull read the same members; their ratio is the figure
// to report. BM_LoaderPattern* show what four sequential reads of one deflated member cost
// against one whole read (each deflated read decodes the member from its start).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "archive/archive.hpp"

namespace {

namespace ar = marovel::archive;

struct BenchArchive {
  std::string dir;
  std::string path;
  std::string loaderMember;  // a deflated member of about 1 MB
  bool ok = false;

  BenchArchive() {
    char pattern[] = "/tmp/marovel-archive-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    dir = pattern;
    const std::string src = dir + "/src";
    std::filesystem::create_directories(src + "/meshes");
    std::filesystem::create_directories(src + "/images");
    std::mt19937 rng(1234);
    auto write = [](const std::string& p, const std::vector<char>& bytes) {
      std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    static const char* const kWords[] = {"vertex", "face", "camera", "key",  "0.125", "-3.5",
                                         "glow",   "ring", "\n",     "1024", "flare", "order"};
    for (int i = 0; i < 20; ++i) {  // text-like meshes and keys: 20 x 1.25 MB
      std::vector<char> text;
      text.reserve(1310720);
      while (text.size() < 1310720) {
        for (const char* c = kWords[rng() % 12]; *c; ++c) text.push_back(*c);
        text.push_back(' ');
      }
      write(src + "/meshes/mesh" + std::to_string(i) + ".s3d", text);
    }
    for (int i = 0; i < 8; ++i) {  // smooth 640x480 planes with a little grain: 8 x 1.2 MB
      std::vector<char> image(640 * 480 * 4);
      for (std::size_t p = 0; p < image.size(); ++p)
        image[p] = static_cast<char>((p / 4 % 640) / 3 + (p / 2560) / 4 + i * 9 + (rng() % 4));
      write(src + "/images/back" + std::to_string(i) + ".raw", image);
    }
    for (int i = 0; i < 7; ++i) {  // noise, stored as is: 7 x 1.5 MB
      std::vector<char> noise(1572864);
      for (char& b : noise) b = static_cast<char>(rng() >> 24);
      write(src + "/images/noise" + std::to_string(i) + ".tga", noise);
    }
    for (int i = 0; i < 200; ++i) {  // small files
      std::vector<char> small(200 + rng() % 4000);
      for (std::size_t p = 0; p < small.size(); ++p) small[p] = static_cast<char>('a' + (p * 7 + i) % 26);
      write(src + "/small" + std::to_string(i) + ".dat", small);
    }
    path = dir + "/bench.yip";
    const std::string command = "cd '" + src + "' && zip -q -r -6 '" + path + "' .";
    ok = std::system(command.c_str()) == 0;
    loaderMember = "meshes/mesh0.s3d";
  }
  ~BenchArchive() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
};

const BenchArchive& benchArchive() {
  static const BenchArchive archive;
  return archive;
}

// Every member read whole through the archive layer (mount once, as the presentation does).
void BM_ArchiveReadAllWhole(benchmark::State& state) {
  const BenchArchive& a = benchArchive();
  if (!a.ok) return state.SkipWithError("zip could not write the archive");
  ar::ArchiveSystem system;
  const ar::Archive* archive = ar::mountArchive(system, a.path, 0);
  if (archive == nullptr) return state.SkipWithError("mount failed");
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const ar::ArchiveEntry& e : archive->entries) {
      const ar::WholeFile f = ar::loadWholeFile(system, e.name);
      if (!f.complete()) return state.SkipWithError("a member did not read back");
      benchmark::DoNotOptimize(f.bytes.data());
      bytes += f.delivered;
    }
  }
  state.SetBytesProcessed(bytes);
  state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(a.path)) / 1e6;
}
BENCHMARK(BM_ArchiveReadAllWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

double childCpuSeconds() {
  struct rusage usage {};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The same members extracted by Info-ZIP: `unzip -p ARCHIVE > /dev/null`.
void BM_UnzipAllToDevNull(benchmark::State& state) {
  const BenchArchive& a = benchArchive();
  if (!a.ok) return state.SkipWithError("zip could not write the archive");
  const std::string command = "unzip -p '" + a.path + "' > /dev/null";
  const double before = childCpuSeconds();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("unzip failed");
  }
  // The CPU column shows only this process; unzip's own CPU time per run is this counter.
  state.counters["unzip_cpu_ms"] =
      (childCpuSeconds() - before) * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UnzipAllToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();

// One deflated member of ~1.3 MB read in 1 or 4 sequential pieces (a format loader's pattern).
void BM_LoaderPattern(benchmark::State& state) {
  const BenchArchive& a = benchArchive();
  if (!a.ok) return state.SkipWithError("zip could not write the archive");
  ar::ArchiveSystem system;
  if (ar::mountArchive(system, a.path, 0) == nullptr) return state.SkipWithError("mount failed");
  const auto pieces = static_cast<std::uint32_t>(state.range(0));
  const std::uint32_t size = ar::queryFileSize(system, a.loaderMember);
  std::vector<std::uint8_t> buffer(size);
  for (auto _ : state) {
    ar::ArchiveFile file;
    ar::assignFile(file, a.loaderMember);
    ar::openFile(system, file, 1);
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < pieces; ++i) {
      const std::uint32_t n = i + 1 == pieces ? size - at : size / pieces;
      ar::readBlock(system, file, buffer.data() + at, n);
      at += n;
    }
    ar::closeFile(system, file);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_LoaderPattern)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
