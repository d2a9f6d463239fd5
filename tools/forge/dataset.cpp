// dataset.cpp: assembles the data set.
#include "dataset.hpp"

#include <string>

#include "images.hpp"
#include "meshes.hpp"
#include "soundtrack.hpp"
#include "status_animation.hpp"
#include "worlds.hpp"

namespace marovel::forge {

const Member* DataSet::find(std::string_view name) const {
  for (const Member& m : members)
    if (m.name == name) return &m;
  return nullptr;
}

const std::vector<FixedSize>& fixedSizes() {
  static const std::vector<FixedSize> sizes = {
      {"fm1gb.raw", 4096 * 360},        {"hatter3.32", 640 * 360 * 4},
      {"marovel2.32", 640 * 360 * 4},   {"bumpmap.raw", 640 * 360},
      {"flare1.raw", 64 * 64 * 4},      {"flare2.raw", 64 * 64 * 4},
      {"flare3.raw", 64 * 64 * 4},      {"sphereb.tga", 18 + 256 * 256 * 4},
      {"back01.tga", 18 + 640 * 360 * 4}, {"clouds.tga", 18 + 640 * 360 * 4},
      {"greets.tga", 18 + 4096 * 32},   {"flare128.tga", 18 + 128 * 128 * 4},
      {"moo.dat", 11926980},            {"tarem2.key", 2424},
      {"virtua.key", 2424},
  };
  return sizes;
}

DataSet forgeDataSet() {
  DataSet set;
  std::vector<std::uint8_t> module = composeSoundtrack();
  set.plan = planScrolls(module);
  auto add = [&](const char* name, std::vector<std::uint8_t> bytes, bool stored = false) {
    set.members.push_back({name, std::move(bytes), stored});
  };
  // Loading order of the presentation.
  add("tarem._3d", serializeMesh(makeSmallMesh()));
  for (int shape = 0; shape < kMorphShapes; ++shape) {
    const std::string name = "tk" + std::to_string(shape + 1) + "._3d";
    set.members.push_back({name, serializeMesh(makeMorphShape(shape)), false});
  }
  add("back01.tga", makeNightBackdrop());
  add("clouds.tga", makeClouds());
  add("greets.tga", makeGreetings());
  add("radioact.s3d", serializeMesh(makeEmblem(kEmblemRadius, kEmblemLift)));
  add("flare128.tga", makeBigFlare(), true);
  World tunnel = makeMachineTunnel();
  add("virtua.s3d", serializeMesh(tunnel.mesh));
  add("virtua.key", std::move(tunnel.key));
  World field = makeGearField();
  add("tarem2.s3d", serializeMesh(field.mesh));
  add("tarem2.key", std::move(field.key));
  add("sphereb.tga", makeSphereTile());
  add("moo.dat", makeStatusAnimation());
  add("fm1gb.raw", makeFrost());
  add("mrvl1gb.raw", makeGearFrieze(set.plan.friezeRows));
  add("hatter3.32", makePortrait());
  add("bumpmap.raw", makePlateHeights());
  add("bumptex.raw", makeStreaks(set.plan.streakRows));
  add("lapp.raw", makeTerrain(set.plan.terrainRows));
  add("flare1.raw", makeFlare(0), true);
  add("flare2.raw", makeFlare(1), true);
  add("flare3.raw", makeFlare(2), true);
  add("marovel2.32", makeTitlePicture());
  // An empty soundtrack (none composed yet) is stored: there is nothing to deflate.
  const bool silent = module.empty();
  add("marovel.mo3", std::move(module), silent);
  return set;
}

}  // namespace marovel::forge
