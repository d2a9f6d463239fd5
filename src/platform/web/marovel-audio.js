// marovel-audio.js: the AudioWorklet that plays what the page's music worker renders. Stream frame
// k sounds at context frame start + k, always: samples that arrive late are dropped and the gap is
// silence, so the times the page published for each sub-chunk stay true. The samples come on the
// feed port straight from the worker, and every few render quanta the worklet tells the worker how
// far it has played, which is what the worker renders ahead of. Frames that should have sounded
// before the song's end but had no samples yet are reported to the page as {gap: frames}.
const kReportQuanta = 4;  // about 11.6 ms at 44.1 kHz

class MarovelFeed extends AudioWorkletProcessor {
  constructor() {
    super();
    this.start = -1;     // context frame of stream frame 0; -1 until the music plays
    this.queue = [];     // {at: first stream frame, samples: interleaved stereo Float32Array}
    this.stopped = false;
    this.feed = null;    // the port to the music worker
    this.quanta = 0;
    this.end = Infinity;  // stream frame after the song's last, once the worker knows it
    this.port.onmessage = (event) => {
      const m = event.data;
      if (m.feed) {
        this.feed = m.feed;
        this.feed.onmessage = (e) => {
          if (e.data.end !== undefined) this.end = e.data.end;
          else this.queue.push(e.data);
        };
      } else if (m.start !== undefined) {
        this.start = m.start;
      } else if (m.stop) {
        this.stopped = true;
        if (this.feed) this.feed.close();
      }
    };
  }

  process(inputs, outputs) {
    if (this.stopped) return false;
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    if (this.start < 0) return true;
    let gap = 0;
    let gapAt = -1;
    for (let i = 0; i < left.length; i++) {
      const k = currentFrame + i - this.start;
      if (k < 0) continue;
      while (this.queue.length && this.queue[0].at + this.queue[0].samples.length / 2 <= k) this.queue.shift();
      const chunk = this.queue[0];
      if (!chunk || chunk.at > k) {
        if (k < this.end && gap++ === 0) gapAt = k;
        continue;
      }
      const j = 2 * (k - chunk.at);
      left[i] = chunk.samples[j];
      right[i] = chunk.samples[j + 1];
    }
    if (gap) this.port.postMessage({ gap: gap, at: gapAt });
    if (this.feed && ++this.quanta % kReportQuanta === 0)
      this.feed.postMessage({ played: Math.max(0, currentFrame + left.length - this.start) });
    return true;
  }
}

registerProcessor('marovel-feed', MarovelFeed);
