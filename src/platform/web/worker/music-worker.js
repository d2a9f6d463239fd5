// music-worker.js: the page's music worker (emitted ahead of the emscripten glue in
// marovel-music.js). The page sends it, in this order:
//   {feed: MessagePort}                 the line to the audio worklet: samples go out on it as
//                                       {at, samples}, then {end: frames} after the song's last;
//                                       the worklet answers with {played: stream frames played}
//   {load: ArrayBuffer, order, rate, leadMs}  the module; answered with {loaded: true, startMs,
//                                       startPosition} or {loaded: false, reason}. From then on
//                                       it renders leadMs ahead of what the worklet has played,
//                                       so the first samples wait in the worklet when it starts
//   {volume: 0..100}                    the volume of what is rendered from now on
//   {stop: true}                        no more rendering
//   {song: ArrayBuffer, rate, maxSeconds}  for the verify mode: the whole song rendered at once;
//                                       answered with {songTable: Float64Array of (heard us, order
//                                       and row, level) triples, songEnd} or {songFailed: reason}
// After each round of rendering it sends the page {notes: Float64Array} of (stream us, order and
// row, level) triples, one per sub-chunk, the song's end included.
(function () {
  'use strict';
  const kNoteRoom = 64;  // notes taken out of the wasm at a time
  let feed = null;
  let ready = false;
  let pendingLoad = null;
  let loaded = false;
  let volume = 100;
  let rate = 44100;
  let leadMs = 300;  // ahead of what was played (the program says how far)
  let rendered = 0;  // stream frames sent to the worklet
  let played = 0;    // stream frames the worklet has played

  function load(m) {
    const bytes = new Uint8Array(m.load);
    const at = Module._malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, at);
    const ok = Module._marovel_worker_load(at, bytes.length, m.order | 0);
    Module._free(at);
    rate = m.rate || 44100;
    leadMs = m.leadMs || leadMs;
    loaded = ok !== 0;
    rendered = 0;
    played = 0;
    if (ok) {
      render();
      postMessage({ loaded: true, startMs: Module._marovel_worker_start_ms(),
        startPosition: Module._marovel_worker_start_position() >>> 0 });
    } else {
      postMessage({ loaded: false, reason: UTF8ToString(Module._marovel_worker_reason()) });
    }
  }

  function render() {
    if (!loaded || !feed) return;
    const batch = Module._marovel_worker_batch_frames();
    const lead = Math.round(leadMs * rate / 1000);
    let any = false;
    while (rendered < played + lead && !Module._marovel_worker_ended()) {
      const at = Module._marovel_worker_render(volume, rate) >> 2;
      const samples = HEAPF32.slice(at, at + 2 * batch);
      feed.postMessage({ at: rendered, samples: samples }, [samples.buffer]);
      rendered += batch;
      any = true;
    }
    if (!any) return;
    if (Module._marovel_worker_ended()) feed.postMessage({ end: rendered });
    if (!notesAt) notesAt = Module._malloc(3 * 8 * kNoteRoom);
    for (;;) {
      const n = Module._marovel_worker_take_notes(notesAt, kNoteRoom);
      if (n === 0) break;
      const notes = HEAPF64.slice(notesAt >> 3, (notesAt >> 3) + 3 * n);
      postMessage({ notes: notes }, [notes.buffer]);
    }
  }
  let notesAt = 0;  // room for kNoteRoom notes in the wasm memory

  function renderSong(m) {
    const bytes = new Uint8Array(m.song);
    const at = Module._malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, at);
    const n = Module._marovel_worker_render_song(at, bytes.length, m.rate | 0, m.maxSeconds | 0);
    Module._free(at);
    if (n < 0) {
      postMessage({ songFailed: n === -1 ? UTF8ToString(Module._marovel_worker_reason())
        : 'the song does not end within ' + (m.maxSeconds | 0) + ' seconds' });
      return;
    }
    const from = Module._marovel_worker_song() >> 3;
    const table = HEAPF64.slice(from, from + 3 * n);
    postMessage({ songTable: table, songEnd: Module._marovel_worker_song_end() >>> 0 }, [table.buffer]);
  }
  let pendingSong = null;

  self.onmessage = (event) => {
    const m = event.data;
    if (m.feed) {
      feed = m.feed;
      feed.onmessage = (e) => {
        played = e.data.played;
        render();
      };
    } else if (m.load) {
      if (ready) load(m);
      else pendingLoad = m;
    } else if (m.song) {
      if (ready) renderSong(m);
      else pendingSong = m;
    } else if (m.volume !== undefined) {
      volume = m.volume;
    } else if (m.stop) {
      loaded = false;
    }
  };

  Module.onRuntimeInitialized = () => {
    ready = true;
    if (pendingLoad) load(pendingLoad);
    pendingLoad = null;
    if (pendingSong) renderSong(pendingSong);
    pendingSong = null;
  };
})();
