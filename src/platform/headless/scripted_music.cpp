// scripted_music.cpp: the music source tests and the benchmark drive.
#include "platform/headless/scripted_music.hpp"

namespace marovel::headless {

int ScriptedMusic::surveyAudioDevices() {
  ++surveys;
  return 0;
}

core::MusicStartResult ScriptedMusic::initMusic(int, const char*) {
  ++inits;
  if (failInit) return {false, failMessage};
  return {};
}

std::uint32_t ScriptedMusic::readMusicPosition() {
  ++positionReads;
  return script ? script() : position;
}

}  // namespace marovel::headless
