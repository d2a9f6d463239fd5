// page.js: the page around the program (emitted ahead of the emscripten glue in marovel.js).
// It fetches marovel.yip into the program's file system, picks the mode from the address
//   index.html               the show: "click to start", then the program's own loading bar
//   index.html?autostart     the show without waiting for a click (where autoplay is allowed)
//   index.html?verify&fps=F&from-order=O&to-order=P   frame hashes of the capture rules
//   index.html?bench&frames=N                          the scene benchmark
// and serves the program's calls: the canvas, the animation-frame wait, the key and visibility
// events (Module.marovelPage) and the Web Audio output (Module.marovelAudio).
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
  }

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
  Module.printErr = (text) => console.error(text);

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
      say(caption + '\n' + text, false);
    },
    finished(code) {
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
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.arrayBuffer();
    }).then((bytes) => {
      FS.writeFile('/marovel.yip', new Uint8Array(bytes));
      dataReady = true;
      removeRunDependency('marovel.yip');
    }).catch((error) => {
      console.error('marovel: cannot load marovel.yip: ' + error);
      say('marovel: cannot load marovel.yip\n' + error, false);
    });
  }];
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
