// page.js: the page around the program (emitted ahead of the emscripten glue in marovel.js).
// It fetches marovel.yip into the program's file system, picks the mode from the address
//   index.html               the show: "click to start", then the program's own loading bar
//   index.html?autostart     the show without waiting for a click (where autoplay is allowed)
//   index.html?verify&fps=F&from-order=O&to-order=P   frame hashes of the capture rules
//   index.html?bench&frames=N                          the scene benchmark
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
  const picture = context2d.createImageData(640, 480);
  const kEscape = 1, kQuit = 2;
  let events = 0;
  let pendingWake = null;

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
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => {
    noteLine(text);
    console.error(text);
  };
  if (!runnable) {
    // Never hand the module to the browser: the sentence below is all the viewer needs.
    Module.instantiateWasm = () => ({});
  }

  // --- the program's picture and events ---
  function wakeFrame() {
    const wake = pendingWake;
    pendingWake = null;
    if (!wake) return;
    Module.marovelAudio.pump();
    wake();
  }
  Module.marovelPage = {
    put(rgba) {
      picture.data.set(HEAPU8.subarray(rgba, rgba + 640 * 480 * 4));
      context2d.putImageData(picture, 0, 0);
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
  let pumpTimer = 0;
  Module.marovelAudio = {
    context: null,
    node: null,
    async open() {
      try {
        const context = new AudioContext({ sampleRate: 44100, latencyHint: 'interactive' });
        await context.audioWorklet.addModule('marovel-audio.js');
        const node = new AudioWorkletNode(context, 'marovel-feed',
          { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
        node.connect(context.destination);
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
    isOpen() { return this.node !== null; },
    sampleRate() { return this.context ? this.context.sampleRate : 0; },
    start(leadFrames) {
      const at = Math.round(this.context.currentTime * this.context.sampleRate) + leadFrames;
      this.node.port.postMessage({ start: at });
      pumpTimer = setInterval(() => Module._marovel_pump_audio(), 10);
      return at;
    },
    nowFrame() { return Math.floor(this.context.currentTime * this.context.sampleRate); },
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
    post(view, at) {
      const samples = new Float32Array(view);
      this.node.port.postMessage({ at: at, samples: samples }, [samples.buffer]);
    },
    pump() {
      if (pumpTimer) Module._marovel_pump_audio();
    },
    close() {
      clearInterval(pumpTimer);
      pumpTimer = 0;
      if (this.node) this.node.port.postMessage({ stop: true });
      const context = this.context;
      this.node = null;
      this.context = null;
      if (context) context.close();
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
  Module.onRuntimeInitialized = function () {
    if (!dataReady) return;
    if (mode === 'verify') {
      run(['verify', params.get('fps') || '60', params.get('from-order') || '-1', params.get('to-order') || '-1']);
    } else if (mode === 'bench') {
      run(['bench', params.get('frames') || '300']);
    } else if (params.has('autostart')) {
      Module.marovelAudio.open().then(() => run(['play']));
    } else {
      say('click to start', true);
      cover.addEventListener('click', () => {
        say('', false);
        Module.marovelAudio.open().then(() => run(['play']));
      }, { once: true });
    }
  };
})();
