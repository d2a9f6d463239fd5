// dataset.cpp: assembles the data set.
#include "dataset.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "images/images.hpp"
#include "images/status_animation.hpp"
#include "meshes/meshes.hpp"
#include "meshes/worlds.hpp"
#include "soundtrack/soundtrack.hpp"

namespace marovel::forge {

// Scans members in order and returns the first with a matching name, or nullptr when none matches;
// the pointer points into the members vector, so adding members can invalidate it.
const Member* DataSet::find(std::string_view name) const {
  for (const Member& m : members)
    if (m.name == name) return &m;
  return nullptr;
}

// Built once on first call. Each .tga size is its 18-byte header plus width × height × 4
// (sphereb.tga: 18 + 256·256·4 = 262162), and each .key size is 2 tracks × 101 points × 3 floats ×
// 4 bytes = 2424.
const std::vector<FixedSize>& fixedSizes() {
  static const std::vector<FixedSize> sizes = {
      {"fm1gb.raw", 4096 * 360},
      {"hatter3.32", 640 * 360 * 4},
      {"marovel2.32", 640 * 360 * 4},
      {"bumpmap.raw", 640 * 360},
      {"flare1.raw", 64 * 64 * 4},
      {"flare2.raw", 64 * 64 * 4},
      {"flare3.raw", 64 * 64 * 4},
      {"sphereb.tga", 18 + 256 * 256 * 4},
      {"back01.tga", 18 + 640 * 360 * 4},
      {"clouds.tga", 18 + 640 * 360 * 4},
      {"greets.tga", 18 + 4096 * 32},
      {"flare128.tga", 18 + 128 * 128 * 4},
      {"moo.dat", 11926980},
      {"tarem2.key", 2424},
      {"virtua.key", 2424},
  };
  return sizes;
}

DataSet forgeDataSet() {
  DataSet set;
  std::vector<std::uint8_t> module = composeSoundtrack();
  // The module is composed first because planScrolls reads it.
  set.plan = planScrolls(module);
  // The plan is copied so the lambdas below capture a value of their own, not a part of set.
  const ScrollPlan plan = set.plan;

  // Every generator is a pure function of fixed seeds, so they run side by side and the members
  // are collected in the presentation's loading order.
  struct Job {
    std::string name;
    bool stored;
    std::function<std::vector<std::uint8_t>()> make;
  };
  // The index of a job in this list is its result slot and its place among the members, so this
  // push order is the archive's order.
  std::vector<Job> jobs;
  jobs.push_back({"tarem._3d", false, [] { return serializeMesh(makeSmallMesh()); }});
  // The shapes are numbered from 1 in their names, so shape 0 becomes tk1._3d.
  for (int shape = 0; shape < kMorphShapes; ++shape)
    jobs.push_back({"tk" + std::to_string(shape + 1) + "._3d", false,
                    [shape] { return serializeMesh(makeMorphShape(shape)); }});
  jobs.push_back({"back01.tga", false, makeNightBackdrop});
  jobs.push_back({"clouds.tga", false, makeClouds});
  jobs.push_back({"greets.tga", false, makeGreetings});
  jobs.push_back(
      {"radioact.s3d", false, [] { return serializeMesh(makeEmblem(kEmblemRadius, kEmblemLift)); }});
  // Unlike most members, this one is marked stored, like the flares below and an empty soundtrack.
  jobs.push_back({"flare128.tga", true, makeBigFlare});
  jobs.push_back({"virtua.s3d", false, [] { return serializeMesh(makeFlywheelShaft().mesh); }});
  // Each of these two jobs builds the whole flywheel world itself and keeps one part, so the jobs
  // share no state while they run side by side.
  jobs.push_back({"virtua.key", false, [] { return makeFlywheelShaft().key; }});
  jobs.push_back({"tarem2.s3d", false, [] { return serializeMesh(makeGearField().mesh); }});
  jobs.push_back({"tarem2.key", false, [] { return makeGearField().key; }});
  jobs.push_back({"sphereb.tga", false, makeSphereTile});
  jobs.push_back({"moo.dat", false, makeStatusAnimation});
  jobs.push_back({"fm1gb.raw", false, makeFrost});
  jobs.push_back({"mrvl1gb.raw", false, [plan] { return makeGearFrieze(plan.friezeRows); }});
  jobs.push_back({"hatter3.32", false, makePortrait});
  jobs.push_back({"bumpmap.raw", false, makePlateHeights});
  jobs.push_back({"bumptex.raw", false, [plan] { return makeStreaks(plan.streakRows); }});
  jobs.push_back({"lapp.raw", false, [plan] { return makeTerrain(plan.terrainRows); }});
  jobs.push_back({"flare1.raw", true, [] { return makeFlare(0); }});
  jobs.push_back({"flare2.raw", true, [] { return makeFlare(1); }});
  jobs.push_back({"flare3.raw", true, [] { return makeFlare(2); }});
  jobs.push_back({"marovel2.32", false, makeTitlePicture});

  // A few workers take the jobs in turn; results land in their job's slot.
  std::vector<std::vector<std::uint8_t>> results(jobs.size());
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureMutex;
  auto worker = [&] {
    // next++ is an atomic fetch-and-add, so every index goes to exactly one worker; a worker stops
    // once its index reaches jobs.size().
    for (std::size_t i = next++; i < jobs.size(); i = next++) {
      try {
        results[i] = jobs[i].make();
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  // Uses 2 to 4 threads. hardware_concurrency may return 0, and then min gives 0 and max raises it
  // to 2.
  const unsigned workers = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  // The exception is rethrown only after every thread has joined, so no worker is still writing
  // into results.
  if (failure) std::rethrow_exception(failure);

  for (std::size_t i = 0; i < jobs.size(); ++i)
    set.members.push_back({jobs[i].name, std::move(results[i]), jobs[i].stored});
  // An empty soundtrack (none composed yet) is stored: there is nothing to deflate.
  const bool silent = module.empty();
  // The soundtrack is always the last member, after every generated one.
  set.members.push_back({"marovel.mo3", std::move(module), silent});
  return set;
}

}  // namespace marovel::forge
