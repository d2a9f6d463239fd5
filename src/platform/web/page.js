// page.js: the page around the program (emitted ahead of the emscripten glue in marovel.js).
// It fetches marovel.yip into the program's file system, picks the mode from the address
//   index.html               the show: "click to start", then the program's own loading bar
//   index.html?autostart     the show without waiting for a click (where autoplay is allowed)
//   index.html?...&start-order=N   the show from the beginning of order N (0 to 31)
//   index.html?...&stats     the show keeping each animation frame's timing for the smooth check
//   index.html?verify&fps=F&from-order=O&to-order=P   frame hashes of the capture rules
//   index.html?bench&frames=N[&scenes=LETTERS][&profile]   the scene benchmark (profile: its
//                                                      timed part inside console.profile())
// and serves the program's calls: the canvas, the animation-frame wait, the key and visibility
// events (Module.marovelPage) and the Web Audio output (Module.marovelAudio).
// A failure is shown on the page itself: the program's first "marovel: " line (the broken archive,
// named by its address), then the failure's own text; so are a marovel.yip that does not download
// and a browser without WebAssembly SIMD, which the program needs. Each text shown is also logged
// as "marovel-cover <text>" for the browser tests.
(function () {
  'use strict';
  const params = new URLSearchParams(window.location.search);
  const mode = params.has('verify') ? 'verify' : params.has('bench') ? 'bench' : 'play';
  const cover = document.getElementById('cover');
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d', { alpha: false });
  // The picture the program's RGBA bytes go out in: an ImageData over those very bytes in the
  // wasm memory (made again when the memory grows and its buffer changes), so putImageData reads
  // them with no copy in between.
  let picture = null;
  const kEscape = 1, kQuit = 2;
  let events = 0;
  let pendingWake = null;
  // With ?stats, one row per frame the program drew: [the animation frame's time stamp (ms), the
  // time the program took from being woken to waiting for the next frame (ms; it draws the frame,
  // converts it and puts it on the canvas), the canvas put's share of that (ms), the order heard
  // (-1 while the loading bar shows), the music's work on the page's thread since the row before
  // (ms; the worker renders it, the page only takes in what was rendered)].
  // web-test.py smooth takes the rows with Module.marovelStats.frames.splice(0).
  const stats = params.has('stats') ? { frames: [], order: -1, putMs: 0, musicMs: 0 } : null;
  Module.marovelStats = stats;

  function say(text, clickable) {
    cover.textContent = text;
    cover.className = clickable ? '' : 'message';
    if (text) console.log('marovel-cover ' + text.replace(/\n/g, ' | '));
  }

  // Where the data comes from, and the name the program gives it in its file system.
  const archiveUrl = new URL('marovel.yip', window.location.href).href;
  const archivePath = '/marovel.yip';
  // The program's first "marovel: " line on stderr, with the archive named by its address.
  let firstLine = null;
  function noteLine(text) {
    if (firstLine === null && text.startsWith('marovel: ')) {
      firstLine = text.replace('archive ' + archivePath, 'archive ' + archiveUrl);
    }
  }
  function sayFailure(text) {
    say(firstLine !== null && firstLine !== 'marovel: ' + text ? firstLine + '\n' + text : text, false);
  }

  // The program is built for WebAssembly with SIMD (128-bit vectors); a browser without it would
  // only fail to compile it. The probe is the smallest module using a vector instruction.
  const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1,
    8, 0, 65, 0, 253, 15, 253, 98, 11]);
  const runnable = typeof WebAssembly === 'object' && WebAssembly.validate(simdProbe) &&
    !params.has('no-simd');  // the browser tests' stand-in for a browser without it

  // Console errors also go out as "marovel-console-error <text>" lines, which the browser tests
  // look for (headless Chromium logs every console level alike); so do uncaught errors.
  const consoleError = console.error.bind(console);
  const reportError = (text) => console.log('marovel-console-error ' + text);
  console.error = (...args) => {
    reportError(args.join(' '));
    consoleError(...args);
  };
  window.addEventListener('error', (event) => reportError(event.message));
  window.addEventListener('unhandledrejection', (event) => reportError(String(event.reason)));

  Module.noInitialRun = true;
  Module.print = (text) => {
    if (stats && text.startsWith('marovel order ')) stats.order = Number(text.slice(14));
    if (stats && text.startsWith('marovel playing from order ')) stats.order = Number(text.slice(27));
    console.log(text);
  };
  Module.printErr = (text) => {
    noteLine(text);
    console.error(text);
  };
  if (!runnable) {
    // Never hand the module to the browser: the sentence below is all the viewer needs.
    Module.instantiateWasm = () => ({});
  }

  // --- the program's picture and events ---
  function wakeFrame(stamp) {
    const wake = pendingWake;
    pendingWake = null;
    if (!wake) return;
    if (!stats) {
      wake();
      return;
    }
    const start = performance.now();
    stats.putMs = 0;
    wake();
    stats.frames.push([typeof stamp === 'number' ? stamp : start, performance.now() - start, stats.putMs, stats.order,
      stats.musicMs]);
    stats.musicMs = 0;
  }
  Module.marovelPage = {
    put(rgba) {
      const start = stats ? performance.now() : 0;
      if (!picture || picture.data.buffer !== HEAPU8.buffer || picture.data.byteOffset !== rgba)
        picture = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 480 * 4), 640, 480);
      context2d.putImageData(picture, 0, 0);
      if (stats) stats.putMs += performance.now() - start;
    },
    // One pass per animation frame; a hidden page gets no animation frames, so a timer stands in
    // and the show keeps following the music.
    waitFrame(wake) {
      pendingWake = wake;
      if (document.hidden) setTimeout(wakeFrame, 40);
      else requestAnimationFrame(wakeFrame);
    },
    takeEvents() {
      const e = events;
      events = 0;
      return e;
    },
    ended() {
      stage.classList.remove('playing');
      say('The show has ended.', false);
    },
    failure(caption, text) {
      sayFailure(caption + ': ' + text);
    },
    finished(code) {
      // A failure that showed no text of its own still shows its first line.
      if (code !== 0 && cover.className !== 'message' && firstLine !== null) sayFailure('the show could not start');
      console.log('marovel-exit ' + code);
    },
  };
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') events |= kEscape;
  });
  window.addEventListener('pagehide', () => { events |= kQuit; });
  document.addEventListener('visibilitychange', () => {
    if (document.hidden && pendingWake) setTimeout(wakeFrame, 0);
  });
  document.getElementById('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  });

  // --- the sound ---
  // The music worker (marovel-music.js) renders the module; it starts loading with the page, so it
  // is ready by the time the program hands it the module. Its samples go straight to the worklet.
  const musicWorker = mode === 'play' && runnable ? new Worker('marovel-music.js') : null;
  if (musicWorker) {
    musicWorker.onmessage = (event) => Module.marovelAudio.fromWorker(event.data);
    // A script that does not load fails the worker before anything is sent to it.
    musicWorker.onerror = (event) => {
      event.preventDefault();
      Module.marovelAudio.workerFailed(event.message || 'marovel-music.js did not load');
    };
  }
  Module.marovelAudio = {
    context: null,
    node: null,
    loadReply: null,  // the worker's answer to the module: {loaded, startMs, startPosition} or {loaded: false, reason}
    notes: [],        // Float64Arrays of (stream us, order and row, level) triples, oldest first
    failure: null,    // why the worker failed, once it has
    async open() {
      try {
        const context = new AudioContext({ sampleRate: 44100, latencyHint: 'interactive' });
        await context.audioWorklet.addModule('marovel-audio.js');
        const node = new AudioWorkletNode(context, 'marovel-feed',
          { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
        node.connect(context.destination);
        // The live check counts the frames that had to sound before their samples came.
        node.port.onmessage = (event) => {
          if (event.data.gap) console.log('marovel-audio-gap ' + event.data.gap + ' at stream frame ' + event.data.at);
        };
        // The worker and the worklet talk over a channel of their own.
        const channel = new MessageChannel();
        node.port.postMessage({ feed: channel.port1 }, [channel.port1]);
        musicWorker.postMessage({ feed: channel.port2 }, [channel.port2]);
        // The live check follows the context's state by these lines.
        context.onstatechange = () => console.log('marovel-audio ' + context.state);
        await context.resume();
        console.log('marovel-audio ' + context.state);
        this.context = context;
        this.node = node;
      } catch (error) {
        console.warn('marovel: no audio output: ' + error);
      }
    },
    fromWorker(m) {
      if (m.notes) this.notes.push(m.notes);
      else if (m.loaded !== undefined) this.loadReply = m;
    },
    workerFailed(message) {
      this.failure = { loaded: false, reason: "the page's music worker failed (" + message + ')' };
      if (!this.loadReply) this.loadReply = this.failure;
    },
    isOpen() { return this.node !== null; },
    sampleRate() { return this.context ? this.context.sampleRate : 0; },
    load(bytes, order, leadMs) {
      this.loadReply = this.failure;
      musicWorker.postMessage({ load: bytes.buffer, order: order, rate: this.context.sampleRate, leadMs: leadMs },
        [bytes.buffer]);
    },
    // -1 while the worker has not answered, 1 when the module loaded, 0 when it did not.
    loadState() { return this.loadReply === null ? -1 : this.loadReply.loaded ? 1 : 0; },
    start(leadFrames) {
      const at = Math.round(this.context.currentTime * this.context.sampleRate) + leadFrames;
      this.node.port.postMessage({ start: at });
      return at;
    },
    volume(volume) { musicWorker.postMessage({ volume: volume }); },
    // Moves up to `room` notes into the wasm memory at `out`; returns how many.
    takeNotes(out, room) {
      let n = 0;
      while (n < room && this.notes.length) {
        const first = this.notes[0];
        const take = Math.min(room - n, first.length / 3);
        HEAPF64.set(first.subarray(0, 3 * take), (out >> 3) + 3 * n);
        n += take;
        if (take === first.length / 3) this.notes.shift();
        else this.notes[0] = first.subarray(3 * take);
      }
      return n;
    },
    // performance.now() in microseconds at which context frame `frame` reaches the listener.
    heardUs(frame) {
      const c = this.context;
      const t = frame / c.sampleRate;
      const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
      if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0)
        return (stamp.performanceTime + (t - stamp.contextTime) * 1000) * 1000;
      const latency = (c.outputLatency || 0) + (c.baseLatency || 0);
      return (performance.now() + (t - c.currentTime + latency) * 1000) * 1000;
    },
    close() {
      if (musicWorker) musicWorker.postMessage({ stop: true });
      if (this.node) this.node.port.postMessage({ stop: true });
      const context = this.context;
      this.node = null;
      this.context = null;
      if (context) context.close();
    },
  };

  // --- the whole song, for the verify mode ---
  // The page's program has no module player: the music worker renders the whole song and sends
  // back its table of (heard us, order and row, level) triples, which the program waits for.
  Module.marovelSong = {
    worker: null,
    reply: null,  // {songTable, songEnd} or {songFailed}
    request(bytes, rate, maxSeconds) {
      this.reply = null;
      if (!this.worker) {
        this.worker = new Worker('marovel-music.js');
        this.worker.onmessage = (event) => {
          if (event.data.songTable || event.data.songFailed !== undefined) this.reply = event.data;
        };
        this.worker.onerror = (event) => {
          event.preventDefault();
          this.reply = { songFailed: "the page's music worker failed (" + (event.message || 'marovel-music.js did not load') + ')' };
        };
      }
      this.worker.postMessage({ song: bytes.buffer, rate: rate, maxSeconds: maxSeconds }, [bytes.buffer]);
    },
    // -1 while the worker has not answered, the number of triples once it has, -2 when it failed.
    state() {
      if (this.reply === null) return -1;
      return this.reply.songTable ? this.reply.songTable.length / 3 : -2;
    },
    reason() { return this.reply && this.reply.songFailed ? this.reply.songFailed : ''; },
    end() { return this.reply.songEnd; },
    take(out) {
      HEAPF64.set(this.reply.songTable, out >> 3);
      this.reply = null;
      this.worker.terminate();
      this.worker = null;
    },
  };

  // --- start ---
  function run(args) {
    cover.className = 'hidden';
    if (mode === 'play') stage.classList.add('playing');
    callMain(args);
  }
  let dataReady = false;
  Module.preRun = [function () {
    addRunDependency('marovel.yip');
    fetch('marovel.yip').then((response) => {
      if (!response.ok) throw new Error('HTTP ' + response.status + (response.statusText ? ' ' + response.statusText : ''));
      return response.arrayBuffer();
    }).then((bytes) => {
      FS.writeFile(archivePath, new Uint8Array(bytes));
      dataReady = true;
      removeRunDependency('marovel.yip');
    }).catch((error) => {
      const reason = String(error.message || error);
      console.error('marovel: cannot download the data archive ' + archiveUrl + ' (' + reason + ')');
      say('marovel: cannot download the data archive ' + archiveUrl + ' (' + reason + ')', false);
      console.log('marovel-exit 1');
    });
  }];
  if (!runnable) {
    const sentence = 'marovel: this browser cannot run the show: it lacks WebAssembly SIMD (128-bit vectors), ' +
      'which the show is built with. Current Chrome, Edge and Firefox, and Safari from 16.4, have it.';
    say(sentence, false);
    console.log('marovel-exit 1');
  }
  const playArgs = params.has('start-order') ? ['play', params.get('start-order')] : ['play'];
  Module.onRuntimeInitialized = function () {
    if (!dataReady) return;
    if (mode === 'verify') {
      run(['verify', params.get('fps') || '60', params.get('from-order') || '-1', params.get('to-order') || '-1']);
    } else if (mode === 'bench') {
      const args = ['bench', params.get('frames') || '300', params.get('scenes') || 'ABCDEFG'];
      run(params.has('profile') ? [...args, 'profile'] : args);
    } else if (params.has('autostart')) {
      Module.marovelAudio.open().then(() => run(playArgs));
    } else {
      say('click to start', true);
      cover.addEventListener('click', () => {
        say('', false);
        Module.marovelAudio.open().then(() => run(playArgs));
      }, { once: true });
    }
  };
})();
