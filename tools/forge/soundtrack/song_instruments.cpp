// song_instruments.cpp: wraps the synthesised samples as XM instruments.
// Drums are one-shots at 44.1 kHz. Pitched sounds loop whole (single cycles, or the pad's
// multi-cycle loop) and take their shape from volume envelopes: ticks are 20 ms at 125 BPM.
#include "song_instruments.hpp"

#include "synth_drums.hpp"
#include "synth_tones.hpp"

namespace marovel::forge {
namespace {

// Wraps a drum sample without setting a loop, so it plays once and stops; its tuning comes only
// from the synth's sample rate, since a one-shot has no cycle length to tune to.
XmInstrument oneShot(const char* name, std::vector<std::int16_t> data, std::uint8_t panning) {
  XmInstrument ins;
  ins.name = name;
  ins.sample.name = name;
  ins.sample.data = std::move(data);
  const XmTuning t = xmTuningForRate(kSynthRate);
  ins.sample.relativeNote = t.relativeNote;
  ins.sample.finetune = t.finetune;
  ins.sample.panning = panning;
  return ins;
}

// The loop spans the whole sample from its first frame, so a single cycle, or the pad's
// multi-cycle loop, repeats for as long as the note is held and the envelope alone shapes the
// sound.
XmInstrument looped(const char* name, std::vector<std::int16_t> data, XmTuning t, std::uint8_t panning) {
  XmInstrument ins;
  ins.name = name;
  ins.sample.name = name;
  ins.sample.loop = XmLoop::Forward;
  ins.sample.loopStart = 0;
  // Read before the move on the next line; after std::move the vector's size can no longer be
  // relied on.
  ins.sample.loopLength = static_cast<std::uint32_t>(data.size());
  ins.sample.data = std::move(data);
  ins.sample.relativeNote = t.relativeNote;
  ins.sample.finetune = t.finetune;
  ins.sample.panning = panning;
  return ins;
}

// Points are given as {tick, volume 0..64} pairs; sustain, when given, is the index of the point
// the envelope holds at until key off.
XmEnvelope envelope(std::vector<XmEnvelopePoint> points, int sustain = -1) {
  XmEnvelope e;
  e.points = std::move(points);
  e.sustainPoint = sustain;
  return e;
}

}  // namespace

// The push order must stay in step with SongInstrument, because pattern cells name instruments by
// number: kick is pushed first as 1, and pad last as 10.
std::vector<XmInstrument> buildInstruments() {
  std::vector<XmInstrument> list;
  list.push_back(oneShot("kick", synthKick(), 128));
  list.push_back(oneShot("snare", synthSnare(), 136));
  list.push_back(oneShot("hat closed", synthHat(false), 168));
  list.push_back(oneShot("hat open", synthHat(true), 168));

  XmInstrument crash = looped("crash", synthCrashLoop(), xmTuningForRate(kSynthRate), 96);
  // The crash loops forever, so this envelope is what ends it: 170 ticks at 20 ms is about 3.4 s
  // to silence.
  crash.volumeEnvelope = envelope({{0, 64}, {4, 44}, {20, 26}, {60, 10}, {120, 3}, {170, 0}});
  list.push_back(std::move(crash));

  // Bass and stab share one cycle and one tuning, so bass notes and stab notes of the same pitch
  // agree; only their envelopes differ.
  const XmTuning bassTuning = tonalTuning(512);
  XmInstrument bass = looped("bass", synthBassCycle(), bassTuning, 128);
  // Sustain point 2 holds at volume 42 from tick 20 until the key off that releaseNote writes,
  // then the fadeout brings the note down.
  bass.volumeEnvelope = envelope({{0, 64}, {6, 50}, {20, 42}, {24, 0}}, 2);
  bass.fadeout = 0x400;
  list.push_back(std::move(bass));

  // The stab dies within 15 ticks on its own, leaving the rest of the beat silent.
  XmInstrument stab = looped("bass stab", synthBassCycle(), bassTuning, 128);
  stab.volumeEnvelope = envelope({{0, 64}, {3, 44}, {8, 16}, {15, 0}});
  list.push_back(std::move(stab));

  // Attacks from 20 to 64 in 2 ticks, then holds at point 3 (tick 40, volume 40) until key off.
  XmInstrument lead = looped("lead", synthLeadCycle(), tonalTuning(256), 128);
  lead.volumeEnvelope = envelope({{0, 20}, {2, 64}, {10, 48}, {40, 40}, {44, 0}}, 3);
  lead.fadeout = 0x300;
  lead.vibratoType = 0;  // sine
  lead.vibratoSweep = 24;
  lead.vibratoDepth = 3;
  lead.vibratoRate = 6;
  list.push_back(std::move(lead));

  XmInstrument arp = looped("arp", synthArpCycle(), tonalTuning(128), 104);
  arp.volumeEnvelope = envelope({{0, 64}, {3, 38}, {10, 16}, {20, 5}, {30, 0}});
  list.push_back(std::move(arp));

  // Swells from silence to full over 24 ticks (about 480 ms) and holds there at point 2, so held
  // pad voices ring on until padRelease keys them off.
  XmInstrument pad = looped("pad", synthPadLoop(), tonalTuning(kPadCycleLength), 128);
  pad.volumeEnvelope = envelope({{0, 0}, {10, 48}, {24, 64}, {70, 0}}, 2);
  pad.fadeout = 0x100;
  list.push_back(std::move(pad));
  return list;
}

}  // namespace marovel::forge
