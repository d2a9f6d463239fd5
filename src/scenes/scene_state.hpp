// scene_state.hpp: what the scenes keep from one frame to the next. The presentation owns one.
#pragma once

namespace marovel::scenes {

struct SceneStates {};

}  // namespace marovel::scenes
