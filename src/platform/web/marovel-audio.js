// marovel-audio.js: the AudioWorklet that plays what the page renders. Stream frame k sounds at
// context frame start + k, always: samples that arrive late are dropped and the gap is silence,
// so the times the page published for each sub-chunk stay true.
class MarovelFeed extends AudioWorkletProcessor {
  constructor() {
    super();
    this.start = -1;     // context frame of stream frame 0; -1 until the music plays
    this.queue = [];     // {at: first stream frame, samples: interleaved stereo Float32Array}
    this.stopped = false;
    this.port.onmessage = (event) => {
      const m = event.data;
      if (m.start !== undefined) this.start = m.start;
      else if (m.samples) this.queue.push(m);
      else if (m.stop) this.stopped = true;
    };
  }

  process(inputs, outputs) {
    if (this.stopped) return false;
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    if (this.start < 0) return true;
    for (let i = 0; i < left.length; i++) {
      const k = currentFrame + i - this.start;
      if (k < 0) continue;
      while (this.queue.length && this.queue[0].at + this.queue[0].samples.length / 2 <= k) this.queue.shift();
      const chunk = this.queue[0];
      if (!chunk || chunk.at > k) continue;
      const j = 2 * (k - chunk.at);
      left[i] = chunk.samples[j];
      right[i] = chunk.samples[j + 1];
    }
    return true;
  }
}

registerProcessor('marovel-feed', MarovelFeed);
