// The page around the game: checks what the browser can do, shows the loading bar, keeps the
// saves in the browser's storage, reports problems in the game's words, and exposes
// window.gulpo.command(line) for tests and tools.
'use strict';
(function () {
  // Where the game keeps prefs.db (its data folder under Emscripten's home; the file's name is
  // in src/state/GameFacts.hpp).
  const DATA_DIR = '/home/web_user/.local/share/gulpo';
  const $ = (id) => document.getElementById(id);

  function showProblem(text) {
    $('problem').querySelector('p').textContent = text;
    $('problem').hidden = false;
    $('loading').hidden = true;
  }
  let toastTimer = 0;
  function toast(text, seconds) {
    const t = $('toast');
    t.textContent = text;
    t.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { t.hidden = true; }, (seconds || 6) * 1000);
  }

  function hasWasm() {
    try {
      return typeof WebAssembly === 'object' &&
        WebAssembly.validate(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]));
    } catch (e) {
      return false;
    }
  }
  // Asked of the game's own canvas with the game's settings (no alpha, no antialiasing), so the
  // context made here is the one the game draws with, not a second one made and thrown away.
  function hasWebGL() {
    try {
      return !!$('canvas').getContext('webgl', { alpha: false, depth: true, stencil: false, antialias: false,
                                                 premultipliedAlpha: true, preserveDrawingBuffer: false });
    } catch (e) {
      return false;
    }
  }

  // Saves: an IndexedDB-backed folder, read before the game starts and written after every save.
  let storageWarned = false;
  function storageFailed(why) {
    console.warn('Gulpo: the browser keeps no saves: ' + why);
    if (storageWarned) return;
    storageWarned = true;
    toast('Preglednik ne da spremanje (privatni prozor ili pun disk): igraj slobodno, ' +
          'ali rekord i pare se neće sačuvati.', 8);
  }
  let syncing = false;
  let syncAgain = false;
  function persist() {
    const FS = Module.FS;
    if (!FS || typeof indexedDB === 'undefined' || !indexedDB) return;
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    window.gulpo.saving = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      window.gulpo.saving = syncAgain;
      if (err) storageFailed(err.message || err);
      if (syncAgain) {
        syncAgain = false;
        persist();
      }
    });
  }
  function mountStorage() {
    const FS = Module.FS;
    let path = '';
    for (const part of DATA_DIR.split('/').slice(1)) {
      path += '/' + part;
      try { FS.mkdir(path); } catch (e) { /* already there */ }
    }
    // Without IndexedDB the folder stays in memory: the game plays, nothing is kept.
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      storageFailed('no IndexedDB');
      return;
    }
    try {
      FS.mount(Module.IDBFS, {}, DATA_DIR);
    } catch (e) {
      storageFailed(e.message || e);
      return;
    }
    Module.addRunDependency('gulpo-saves');
    FS.syncfs(true, (err) => {
      if (err) storageFailed(err.message || err);
      Module.removeRunDependency('gulpo-saves');
    });
  }

  // The leaderboard's address: ?leaderboard=URL (for tests), else leaderboard.json beside the page
  // (the host's, changed without a rebuild; asked of the network every time), else none, and the
  // game uses the one its saves keep. Asked for while the game downloads; a relative address is
  // taken from the page's ("/" for a service on the page's own host).
  const leaderboardUrl = (() => {
    const given = new URLSearchParams(location.search).get('leaderboard');
    if (given) return Promise.resolve(given);
    // Offline the saves' address serves (and the browser would only log a failed request).
    if (typeof fetch !== 'function' || navigator.onLine === false) return Promise.resolve('');
    const abort = typeof AbortController === 'function' ? new AbortController() : null;
    const timer = setTimeout(() => abort && abort.abort(), 4000);
    return fetch('leaderboard.json', { cache: 'no-store', signal: abort ? abort.signal : undefined })
      .then((r) => (r.ok ? r.json() : {}))
      .then((c) => (c && typeof c.url === 'string' ? c.url.trim() : ''))
      .catch(() => '')
      .finally(() => clearTimeout(timer));
  })();
  // The sprite pages, made at build time: fetched and decoded (off the main thread, by
  // createImageBitmap) while the game downloads, each in strips of about half a million pixels;
  // the game uploads one strip per refresh, so no upload holds the page for long. Without them
  // (an old browser, a failed fetch) the game rasterises its sprites itself.
  const STRIP_PIXELS = 1 << 19;
  let atlas = Promise.resolve(null);
  const fetchAtlas = () => {
    if (typeof fetch !== 'function' || typeof createImageBitmap !== 'function') return Promise.resolve(null);
    return fetch('atlas.txt').then((r) => (r.ok ? r.text() : Promise.reject(new Error(r.status))))
      .then((text) => {
        const pages = (text.match(/^page \d+ \d+$/gm) || []).map((line, i) => {
          const [w, h] = line.split(' ').slice(1).map(Number);
          const rows = Math.max(1, Math.floor(STRIP_PIXELS / Math.max(1, w)));
          const page = { strips: [], ready: false, failed: false };
          for (let y = 0; y < h; y += rows) {
            page.strips.push({ y, rows: Math.min(rows, h - y), bitmap: null });
          }
          const options = { premultiplyAlpha: 'none', colorSpaceConversion: 'none' };
          fetch('atlas-' + i + '.png')
            .then((r) => (r.ok ? r.blob() : Promise.reject(new Error(r.status))))
            .then((b) => Promise.all(page.strips.map((s) =>
              createImageBitmap(b, 0, s.y, w, s.rows, options).then((bitmap) => { s.bitmap = bitmap; }))))
            .then(() => { page.ready = true; }, (e) => {
              page.failed = true;
              for (const s of page.strips) if (s.bitmap) s.bitmap.close();
              console.warn('Gulpo: sprite page ' + i + ': ' + e);
            });
          return page;
        });
        return { text, pages };
      })
      .catch((e) => { console.warn('Gulpo: no sprite pages: ' + e); return null; });
  };
  let atlasPages = [];
  function provideAtlas() {
    Module.addRunDependency('gulpo-atlas');
    atlas.then((a) => {
      if (a) {
        atlasPages = a.pages;
        try { Module.FS.mkdir('/atlas'); } catch (e) { /* already there */ }
        Module.FS.writeFile('/atlas/atlas.txt', a.text);
      }
      Module.removeRunDependency('gulpo-atlas');
    });
  }

  // The game's arguments: the loader keeps this very array and reads it when main starts, after
  // every run dependency (this one included) is done.
  const gameArguments = [];
  function configure() {
    Module.addRunDependency('gulpo-config');
    leaderboardUrl.then((url) => {
      if (url) {
        try {
          gameArguments.push('--leaderboard', new URL(url, location.href).href);
        } catch (e) {
          console.warn('Gulpo: the leaderboard address ' + url + ' is not one: ' + e);
        }
      }
      Module.removeRunDependency('gulpo-config');
    });
  }

  // The Android package's bridge (absent in a plain browser): the back key, the screen kept on
  // during a run, and the reminder scheduled by the phone.
  const host = window.GulpoAndroid || null;

  // Once the saves hold something worth keeping, the browser is asked not to clear them when it
  // runs short of room; a refusal is said once, in the game's words.
  function keepSaves() {
    const storage = navigator.storage;
    // Inside the Android app the saves are the app's own data, which no browser clears.
    if (host || !storage || typeof storage.persist !== 'function') return;
    window.gulpo.persistAsked = true;
    Promise.resolve(storage.persisted ? storage.persisted() : false)
      .then((already) => (already ? true : storage.persist()))
      .then((kept) => {
        window.gulpo.persistGranted = !!kept;
        if (kept) return;
        let told = false;
        try { told = localStorage.getItem('gulpo-storage-told') === '1'; } catch (e) { /* no storage */ }
        if (told) return;
        try { localStorage.setItem('gulpo-storage-told', '1'); } catch (e) { /* no storage */ }
        toast('Preglednik ne obećava da će čuvati rekord i pare: ako počisti podatke, nestanu. ' +
              'Dodaj Gulpa na početni ekran pa ga teže zaboravi.', 9);
      })
      .catch((e) => console.warn('Gulpo: the browser did not answer about keeping the saves: ' + e));
  }

  // A phone held upright: the run pauses and nothing is drawn behind the turn-the-phone message;
  // lying down again shows the pause panel.
  const upright = matchMedia('(orientation: portrait) and (pointer: coarse)');
  function applyUpright() {
    if (!window.gulpo.running) return;
    Module.ccall('gulpo_upright', null, ['number'], [upright.matches ? 1 : 0]);
  }
  if (upright.addEventListener) upright.addEventListener('change', applyUpright);
  else if (upright.addListener) upright.addListener(applyUpright);

  // The sound wakes at the first moment the browser allows: a mouse press, and for a finger its
  // start where the browser counts it (the Android app needs no gesture), else its end. Every
  // audio context the game makes is tried until all run.
  const audioContexts = [];
  const RealAudioContext = window.AudioContext || window.webkitAudioContext;
  if (RealAudioContext) {
    const Tracked = class extends RealAudioContext {
      constructor(...args) {
        super(...args);
        audioContexts.push(this);
      }
    };
    window.AudioContext = Tracked;
    if (window.webkitAudioContext) window.webkitAudioContext = Tracked;
  }
  const wakeEvents = ['touchstart', 'pointerdown', 'mousedown', 'keydown', 'pointerup', 'touchend'];
  function wakeSound() {
    let asleep = false;
    for (const c of audioContexts) {
      if (c.state === 'suspended') {
        asleep = true;
        c.resume().catch(() => {});
      }
    }
    if (!asleep && audioContexts.length > 0) {
      for (const e of wakeEvents) document.removeEventListener(e, wakeSound, true);
    }
  }
  for (const e of wakeEvents) document.addEventListener(e, wakeSound, { capture: true, passive: true });

  window.gulpo = {
    // Milliseconds from the start of the page's loading to the first drawn frame, once there is one.
    firstFrameMs: null,
    running: false,
    // True while a save is on its way to the browser's storage.
    saving: false,
    command(line) {
      if (!window.gulpo.running) return 'error: the game is still loading\n';
      return Module.ccall('gulpo_command', 'string', ['string'], [String(line)]);
    },
    stats() {
      return window.gulpo.running ? JSON.parse(Module.ccall('gulpo_stats', 'string', [], [])) : null;
    },
    // The phone's back key: true when the game used it (paused, closed a panel), false when the
    // app should leave (the menu, or a game not yet running).
    back() {
      return window.gulpo.running ? Module.ccall('gulpo_back', 'number', [], []) === 1 : false;
    },
    // What the screen shows: "run", "paused", "over" or "other" (GameScene::PlayState).
    playState: null,
    persistAsked: false,
    persistGranted: null,
  };

  window.Module = {
    canvas: $('canvas'),
    arguments: gameArguments,
    preRun: [mountStorage, configure, provideAtlas],
    print: (line) => console.log(line),
    // The game's log: error lines as errors, the rest as ordinary messages.
    printErr: (line) => (/^\S+ ERROR /.test(line) ? console.error : console.log)(line),
    setStatus(text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (!m) return;
      $('bar').firstElementChild.style.width = (80 * m[1] / m[2]).toFixed(1) + '%';
      $('bar').setAttribute('aria-valuenow', String(Math.round(80 * m[1] / m[2])));
    },
    onRuntimeInitialized() {
      window.gulpo.running = true;
    },
    onAbort(what) {
      showProblem('Gulpo se srušio (' + what + '). Osvježi stranicu.');
    },
    gulpoPersist: persist,
    gulpoWorthKeeping: keepSaves,
    // The host schedules the reminder where there is one; without it the game says "unavailable".
    gulpoReminders: host && typeof host.remind === 'function' ? host : null,
    gulpoPlayState(state) {
      window.gulpo.playState = state;
      if (!host) return;
      try {
        if (host.keepScreenOn) host.keepScreenOn(state === 'run');
        // After a run, when the reminder means something, Android 13+ asks for notifications.
        if (state === 'over' && host.askToRemind) host.askToRemind();
      } catch (e) {
        console.warn('Gulpo: the app did not answer: ' + e);
      }
    },
    postRun: [applyUpright],
    // The set-up after the download: the last part of the bar.
    gulpoLoading(done, total) {
      $('bar').firstElementChild.style.width = (80 + 20 * done / Math.max(1, total)).toFixed(1) + '%';
      $('bar').setAttribute('aria-valuenow', String(Math.round(80 + 20 * done / Math.max(1, total))));
    },
    // Page i's number of strips once it is decoded, 0 while it is not yet, -1 when it will not come.
    gulpoAtlasPage(i) {
      const p = atlasPages[i];
      return !p || p.failed ? -1 : p.ready ? p.strips.length : 0;
    },
    // Strip s of page i into the texture the game has bound, byte for byte (straight alpha), and
    // then let go; each is asked for once only.
    gulpoAtlasUpload(i, s) {
      const p = atlasPages[i];
      const strip = p && p.ready && !p.failed ? p.strips[s] : null;
      const gl = Module.ctx || (typeof GLctx !== 'undefined' ? GLctx : null);
      if (!strip || !strip.bitmap || !gl) return 0;
      try {
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, strip.y, gl.RGBA, gl.UNSIGNED_BYTE, strip.bitmap);
        return 1;
      } catch (e) {
        console.warn('Gulpo: sprite page ' + i + ' cannot be uploaded: ' + e);
        p.failed = true;
        return 0;
      } finally {
        strip.bitmap.close();
        strip.bitmap = null;
        if (p.failed || s === p.strips.length - 1) {
          for (const t of p.strips) if (t.bitmap) t.bitmap.close();
          p.failed = true;
        }
      }
    },
    gulpoFirstFrame() {
      window.gulpo.firstFrameMs = performance.now();
      $('loading').hidden = true;
      offlineCopy();
    },
  };

  if (!hasWasm()) {
    showProblem('Tvoj preglednik ne zna za WebAssembly, pa Gulpo ne može poletjeti. ' +
                'Probaj novi Chrome, Firefox ili Safari.');
    return;
  }

  // A lost drawing context comes back by reloading: every save is already in storage.
  const canvas = $('canvas');
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    toast('Slika se izgubila, vraćam je…', 4);
    setTimeout(() => location.reload(), 1500);
  });

  // Phones: the first touch asks for the full screen, lying down (not for automated browsers).
  if (matchMedia('(pointer: coarse)').matches && !navigator.webdriver) {
    document.addEventListener('touchend', () => {
      const el = document.documentElement;
      if (document.fullscreenElement || !el.requestFullscreen ||
          matchMedia('(display-mode: fullscreen)').matches) return;
      el.requestFullscreen({ navigationUI: 'hide' })
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
        .catch(() => {});
    }, { once: true });
  }

  // Offline start after the first visit; needs a secure context (localhost or HTTPS). Registered
  // once the game runs, so its copy is made from what the page has just fetched (sw.js) and the
  // first visit downloads once. Inside the Android app every file is in the package already: no
  // worker there (one left by an older version is removed with its copy).
  function offlineCopy() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    if (host) {
      navigator.serviceWorker.getRegistrations()
        .then((all) => Promise.all(all.map((r) => r.unregister())))
        .then(() => (window.caches ? caches.keys() : []))
        .then((names) => Promise.all(names.filter((n) => n.startsWith('gulpo-')).map((n) => caches.delete(n))))
        .catch(() => {});
      return;
    }
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('Gulpo: no offline copy: ' + e));
  }

  // The loading screen is painted first: the drawing context (a long task of its own) and the
  // game's large downloads come after it, so on a slow network its picture does not wait behind
  // megabytes of game. A hidden page paints nothing, so a timer starts it there.
  let started = false;
  function start() {
    if (started) return;
    started = true;
    if (!hasWebGL()) {
      showProblem('Tvoj preglednik ne da WebGL (crtanje), pa Gulpo ne može poletjeti. ' +
                  'Upali hardversko ubrzanje ili probaj drugi preglednik.');
      return;
    }
    atlas = fetchAtlas();
    const script = document.createElement('script');
    script.src = 'gulpo.js';
    script.async = true;
    script.onerror = () => showProblem('Gulpo se nije skinuo do kraja. Provjeri internet i osvježi stranicu.');
    document.body.appendChild(script);
  }
  requestAnimationFrame(() => setTimeout(start, 0));
  setTimeout(start, 200);
})();
