// scripted_music.cpp: the music source tests and the benchmark drive.
#include "music/scripted_music.hpp"

namespace marovel::music {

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

}  // namespace marovel::music
