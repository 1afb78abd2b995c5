// The page's side of the browser backend: worlds, keys, the canvas, and the buttons.
'use strict';

(function () {
  const ScreenWidth = 320;
  const ScreenHeight = 200;

  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const play = document.getElementById('play');  // the picture and its touch controls
  const statusLine = document.getElementById('status');
  const message = document.getElementById('message');
  const context = canvas.getContext('2d', { alpha: false });
  const picture = context.createImageData(ScreenWidth, ScreenHeight);
  const params = new URLSearchParams(location.search);

  // The program is fetched and compiled from the first moment, side by side with the world, so
  // that the start waits for the slower of the two and no more.
  // A page published as one file (wander-tools publish --single-file) carries the program and
  // its world inside it, since a page opened from disk can fetch nothing.
  const inline = window.wanderInline;
  function FromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  const inlineWorld = inline && !params.get('world');

  const programModule = inline ? WebAssembly.compile(FromBase64(inline.wasm)) : (function () {
    const compiled = WebAssembly.compileStreaming
      ? WebAssembly.compileStreaming(fetch('wander.wasm'))
      : Promise.reject(new Error('no streaming compile'));
    // A server that does not say application/wasm: compiled from the bytes.
    return compiled.catch(function () {
      return fetch('wander.wasm').then(function (response) {
        if (!response.ok) throw new Error('wander.wasm: ' + response.status + ' ' + response.statusText);
        return response.arrayBuffer();
      }).then(WebAssembly.compile);
    });
  })();
  programModule.catch(function () {});  // the program's start says so
  // The first world is asked for at once too (see the end of this file).
  const worldAddress = params.get('world') || 'world.zip';
  const firstWorld = inlineWorld ? null : FetchWorld(worldAddress);
  if (firstWorld) firstWorld.catch(function () {});  // its load says so

  // What the tests and the curious can read: the page's state, the console's lines, timings.
  const page = {
    state: 'loading',  // loading, playing, waiting, ended, failed
    frames: 0,         // frames drawn on the canvas
    firstFrameMs: null,
    output: '',        // what the game wrote on its console
    worldName: '',
    tileListOrder: null,
    ending: null,      // how the last run ended: {end, errorNumber}
    canvasDrawn: function () {},  // after every change of the canvas (the page's layout shows it)
  };
  window.wanderPage = page;

  function Say(text) {
    statusLine.textContent = text;
  }

  function ShowMessage(text) {
    message.textContent = text;
    message.hidden = !text;
  }

  // ---- The canvas -------------------------------------------------------------------------

  function ClearCanvas() {
    context.fillStyle = '#000';
    context.fillRect(0, 0, ScreenWidth, ScreenHeight);
    page.canvasDrawn();
  }
  ClearCanvas();

  // frame: address of the 64,000 attribute bytes; dac: of the 768 6-bit colour components.
  function Present(frame, dac) {
    const heap = Module.HEAPU8;
    const colours = new Uint32Array(256);
    const little = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;
    for (let i = 0; i < 256; ++i) {
      const r = heap[dac + i * 3] & 63, g = heap[dac + i * 3 + 1] & 63, b = heap[dac + i * 3 + 2] & 63;
      const r8 = (r << 2) | (r >> 4), g8 = (g << 2) | (g >> 4), b8 = (b << 2) | (b >> 4);
      colours[i] = little ? ((255 << 24) | (b8 << 16) | (g8 << 8) | r8) >>> 0
                          : ((r8 << 24) | (g8 << 16) | (b8 << 8) | 255) >>> 0;
    }
    const pixels = new Uint32Array(picture.data.buffer);
    for (let i = 0; i < ScreenWidth * ScreenHeight; ++i) {
      pixels[i] = colours[heap[frame + i]];
    }
    context.putImageData(picture, 0, 0);
    page.canvasDrawn();
    page.frames += 1;
    if (page.firstFrameMs === null) {
      page.firstFrameMs = performance.now();
    }
    Shown();
  }

  // ---- What the page tells (the embedding, the recording) ----------------------------------

  // Who listens to the runs: listener(event, fields) for "ready" (the first frame of a run is
  // shown), "map" ({map}: the game is on another map) and "end" ({status}: the run ended by
  // itself, status 0 or the error number).
  const listeners = [];
  function Tell(event, fields) {
    for (const listener of listeners) listener(event, fields || {});
  }

  let runShown = false;  // whether the run on has shown a frame
  let runStarted = null; // resolves the promise of the run on once it has shown its first frame
  let runMap = null;     // the map last told of in this run

  // The name of the map the game is on, each byte as the character of its code; '' outside a
  // game.
  function MapName() {
    const lengthAddress = Module._malloc(4);
    const address = Module._WanderMapName(lengthAddress);
    const length = Module.HEAP32[lengthAddress >> 2];
    Module._free(lengthAddress);
    return String.fromCharCode.apply(null, Module.HEAPU8.subarray(address, address + length));
  }

  function Shown() {
    if (!runShown) {
      runShown = true;
      Tell('ready');
      StartedRun();
    }
    CheckMap();
  }

  function StartedRun() {
    if (runStarted) runStarted(true);
    runStarted = null;
  }

  // Called as each frame is shown and each key is taken: the game takes the next key once the
  // last one's step (and portal) is done.
  function CheckMap() {
    if (!runShown) return;
    const map = MapName();
    if (map !== '' && map !== runMap) {
      runMap = map;
      Tell('map', { map: map });
    }
  }

  // ---- Keys ----------------------------------------------------------------------------------

  // KeyboardEvent.code to the USB key numbers the keyboard tables use.
  const UsbKeys = (function () {
    const keys = {
      Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
      BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53,
      Comma: 54, Period: 55, Slash: 56, PrintScreen: 70, Insert: 73, Home: 74, PageUp: 75,
      Delete: 76, End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81,
      ArrowUp: 82, NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87,
      NumpadEnter: 88, Numpad0: 98, NumpadDecimal: 99,
    };
    for (let i = 0; i < 26; ++i) keys['Key' + String.fromCharCode(65 + i)] = 4 + i;
    for (let i = 1; i <= 9; ++i) keys['Digit' + i] = 29 + i;
    keys.Digit0 = 39;
    for (let i = 1; i <= 12; ++i) keys['F' + i] = 57 + i;
    for (let i = 1; i <= 9; ++i) keys['Numpad' + i] = 88 + i;
    return keys;
  })();

  const ShiftBit = 256, CtrlBit = 512, AltBit = 1024, CapsLockBit = 2048, NumLockBit = 4096;

  let keys = [];          // keys typed and not yet taken, as USB number and shift bits
  let keyWaiter = null;   // resolves the game's wait for a key: 0 a key came, 1 the run is to end
  let endRequested = false;
  let worldWaiter = null; // resolves the program's wait for a world
  let world = null;       // the world to play: [{path, bytes, timeUs}]
  let pendingWorld = null;
  let consoleLine = '';   // the console's text since its last line break, for the browser's log

  // A key the program has given by name goes into the queue as the game's keystroke itself.
  const KeystrokeBit = 65536;

  // The keystrokes [[charCode, scanCode], ...] as the queue holds them.
  function KeystrokeCodes(keystrokes) {
    return keystrokes.map(function (key) { return KeystrokeBit | (key[1] << 8) | key[0]; });
  }

  // The JSON answer of one of the program's readers, handed text (a C string) to read.
  function AskProgram(call, text) {
    const bytes = new TextEncoder().encode(text);
    const address = Module._malloc(bytes.length + 1);
    if (!address) throw new Error('there is no memory left to read it');
    try {
      Module.HEAPU8.set(bytes, address);
      Module.HEAPU8[address + bytes.length] = 0;
      return call(address, bytes.length);
    } finally {
      Module._free(address);
    }
  }

  // Who waits for the keys typed to be played: each resolves once the game has taken every key
  // and waits for the next, or the run has ended.
  let drainWaiters = [];
  function Drained() {
    const waiters = drainWaiters;
    drainWaiters = [];
    for (const resolve of waiters) resolve();
  }

  // Types the keys named as --keys names them (["right", "up", "x"]) into the game on, and
  // resolves once they are played; throws on a name the program does not know. Keys typed while
  // no game is on are dropped.
  function PressNamedKeys(names) {
    if (!Module.calledRun) throw new Error('the program has not started yet');
    for (const name of names) {
      if (typeof name !== 'string' || name === '' || /[, ]/.test(name)) {
        throw new Error('"' + name + '" is no key name');
      }
    }
    const read = AskProgram(function (address) {
      return ProgramJson(Module._WanderParseKeys(address));
    }, names.join(','));
    if (read.problem) throw new Error(read.problem);
    if (page.state !== 'playing' && page.state !== 'waiting') return Promise.resolve();
    keys.push.apply(keys, KeystrokeCodes(read.keys));
    const played = new Promise(function (resolve) { drainWaiters.push(resolve); });
    Wake(0);
    return played;
  }

  function Wake(outcome) {
    if (keyWaiter) {
      const resolve = keyWaiter;
      keyWaiter = null;
      page.state = 'playing';
      resolve(outcome);
    }
  }

  function ToggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (play.requestFullscreen) {
      play.requestFullscreen().catch(function (error) { Say('No full screen: ' + error.message); });
    }
  }

  window.addEventListener('keydown', function (event) {
    if (event.target instanceof HTMLInputElement || event.target instanceof HTMLButtonElement) {
      if (event.code === 'Enter' || event.code === 'Space') return;  // the button's own keys
    }
    // Tab moves the focus among the page's controls, as on any page, so that none is out of
    // reach of the keyboard; the game does without it.
    if (event.code === 'Tab') return;
    const usb = UsbKeys[event.code];
    if (usb === undefined) return;
    if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
      event.preventDefault();
      if (!event.repeat) ToggleFullscreen();
      return;
    }
    if (event.code === 'PrintScreen') {
      if (!event.repeat) Screenshot();
      return;
    }
    event.preventDefault();
    const caps = event.getModifierState && event.getModifierState('CapsLock');
    const num = event.getModifierState && event.getModifierState('NumLock');
    TypeKey(usb | (event.shiftKey ? ShiftBit : 0) | (event.ctrlKey ? CtrlBit : 0) |
            (event.altKey ? AltBit : 0) | (caps ? CapsLockBit : 0) | (num ? NumLockBit : 0),
            event.repeat);
  });

  // key: USB number and shift bits; repeat: whether it is a held key's repeat, which does not
  // start an ended game again.
  function TypeKey(key, repeat) {
    if (page.state === 'ended') {
      if (!repeat) Restart();
      return;
    }
    if (page.state !== 'playing' && page.state !== 'waiting') return;
    keys.push(key);
    Wake(0);
  }

  // For the touch controls and game controllers: types the key of a KeyboardEvent.code, without
  // shift states, as the keyboard does.
  page.typeKey = function (code, repeat) { TypeKey(UsbKeys[code], repeat); };

  // ---- Worlds --------------------------------------------------------------------------------

  // A DOS date and time (local time, two-second steps) in microseconds since the epoch.
  function DosTimeUs(date, time) {
    const when = new Date(1980 + (date >> 9), ((date >> 5) & 15) - 1, date & 31,
                          time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return when.getTime() * 1000;
  }

  // The program reads archives and knows a world's limits once its run-time is up; a world that
  // arrives before that waits for it.
  let programUp, programDown;
  const programReady = new Promise(function (resolve, reject) {
    programUp = resolve;
    programDown = reject;
  });
  programReady.catch(function () {});  // each world that waits for it says so

  // The text (a C string) at address in the program's memory.
  function ProgramText(address) {
    const heap = Module.HEAPU8;
    let end = address;
    while (heap[end] !== 0) ++end;
    return new TextDecoder().decode(heap.subarray(address, end));
  }

  // The JSON text at address in the program's memory, as an object.
  function ProgramJson(address) {
    return JSON.parse(ProgramText(address));
  }

  let limits = null;
  // {entries, entryBytes, worldBytes, archiveBytes}: the most a world may hold.
  async function Limits() {
    await programReady;
    if (limits === null) limits = ProgramJson(Module._WanderWorldLimits());
    return limits;
  }

  function Megabytes(bytes) {
    return Math.floor(bytes / 1048576) + ' MB';
  }

  function TooLargeArchive(bytes, limit) {
    return new Error('the archive is ' + Megabytes(bytes) + ', above the limit of ' +
                     Megabytes(limit.archiveBytes) + ' for a world');
  }

  // The program's reading of an archive's directory: {files: [...]} or {problem}.
  function ReadDirectory(bytes) {
    const address = Module._malloc(Math.max(bytes.length, 1));
    if (!address) throw new Error('there is no memory left to read it');
    try {
      Module.HEAPU8.set(bytes, address);
      return ProgramJson(Module._WanderZipDirectory(address, bytes.length));
    } finally {
      Module._free(address);
    }
  }

  // Deflate packs at most about 1,000 to 1, so inflating a slice of this many packed bytes gives
  // at most 2 MB, a few milliseconds of work.
  const InflateSliceBytes = 2048;

  // Chunks of a stream that are ready follow one another without a break, so that unpacking
  // a world would hold the page for as long as it takes. It stops now and then to let the page
  // handle its events: when the work since the last stop took longer than this.
  const WorkMs = 10;
  let workStart = 0;
  function NextTurn() {
    return new Promise(function (resolve) { setTimeout(resolve, 0); });
  }
  async function LetThePageGoOn() {
    if (performance.now() - workStart < WorkMs) return;
    // Two turns: a browser may queue the page's timers that came due meanwhile only behind the
    // first, and then runs them before the second.
    await NextTurn();
    await NextTurn();
    workStart = performance.now();
  }

  // The size bytes that packed inflates to, read chunk by chunk and given up as soon as the data
  // goes beyond them, so that no archive gets the page to inflate more than its directory says.
  async function Inflate(packed, size, name) {
    const stream = new DecompressionStream('deflate-raw');
    const writer = stream.writable.getWriter();
    const reader = stream.readable.getReader();
    // Each slice waits until the one before has been read, so that nothing is inflated ahead.
    const feeding = (async function () {
      for (let at = 0; at < packed.length; at += InflateSliceBytes) {
        await writer.write(packed.subarray(at, at + InflateSliceBytes));
      }
      await writer.close();
    })();
    feeding.catch(function () {});  // a stream that fails says so to the reader below
    const output = new Uint8Array(size);
    let length = 0;
    let tooLong = false;
    try {
      for (;;) {
        const chunk = await reader.read();
        if (chunk.done) break;
        if (chunk.value.length > size - length) {
          tooLong = true;
          break;
        }
        output.set(chunk.value, length);
        length += chunk.value.length;
        await LetThePageGoOn();
      }
    } catch (error) {
      throw new Error('the packed data of "' + name + '" is damaged');
    }
    if (tooLong) {
      reader.cancel().catch(function () {});
      throw new Error('"' + name + '" unpacks to more than the ' + size +
                      ' bytes its entry in the archive gives');
    }
    if (length !== size) {
      throw new Error('"' + name + '" unpacks to ' + length + ' bytes, not the ' + size +
                      ' its entry in the archive gives');
    }
    return output;
  }

  // The files of a .zip archive: [{path, bytes, timeUs}]; folders are left out.
  async function ReadZip(bytes) {
    workStart = performance.now();
    await programReady;
    const directory = ReadDirectory(bytes);
    if (directory.problem) throw new Error(directory.problem);
    const files = [];
    for (const entry of directory.files) {
      await LetThePageGoOn();
      const packed = bytes.subarray(entry.offset, entry.offset + entry.packedSize);
      files.push({
        path: entry.path,
        bytes: entry.deflated ? await Inflate(packed, entry.size, entry.path) : packed.slice(),
        timeUs: entry.timeUs !== null ? entry.timeUs : DosTimeUs(entry.dosDate, entry.dosTime),
      });
    }
    return files;
  }

  // The files as drive C sees them: the game folder, wherever it lies among the files, becomes
  // GD/WANDER. It is the folder of the shallowest "portal.dat", else of the shallowest "maps"
  // folder, else the files' common top folder.
  function AsDriveC(files) {
    let best = null;
    function Consider(folder, depth, rank) {
      if (best === null || rank < best.rank || (rank === best.rank && depth < best.depth)) {
        best = { folder: folder, depth: depth, rank: rank };
      }
    }
    for (const file of files) {
      const parts = file.path.split('/').filter(function (p) { return p !== ''; });
      const lower = parts.map(function (p) { return p.toLowerCase(); });
      if (lower[lower.length - 1] === 'portal.dat') Consider(parts.slice(0, -1), parts.length, 0);
      const maps = lower.indexOf('maps');
      if (maps >= 0 && maps < lower.length - 1) Consider(parts.slice(0, maps), maps, 1);
    }
    if (best === null) {
      const first = files.length ? files[0].path.split('/') : [];
      const top = first.length > 1 && files.every(function (f) { return f.path.split('/')[0] === first[0]; });
      best = { folder: top ? [first[0]] : [] };
    }
    const prefix = best.folder.length ? best.folder.join('/') + '/' : '';
    const drive = [];
    for (const file of files) {
      const path = file.path.split('/').filter(function (p) { return p !== ''; }).join('/');
      if (!path.startsWith(prefix)) continue;
      drive.push({ path: 'gd/wander/' + path.slice(prefix.length), bytes: file.bytes, timeUs: file.timeUs });
    }
    return drive;
  }

  // A world file (NAME.wander) holds at the root of its game folder world.json, which describes
  // it, and cover.png, its picture; neither is the game's. Takes them off the drive and returns
  // what world.json says ({name, hash}), or null when there is no valid one.
  function TakeWorldFileExtras(drive) {
    let info = null;
    for (let i = drive.length - 1; i >= 0; --i) {
      const path = drive[i].path;
      if (path !== 'gd/wander/world.json' && path !== 'gd/wander/cover.png') continue;
      if (path === 'gd/wander/world.json') info = WorldInfo(drive[i].bytes);
      drive.splice(i, 1);
    }
    return info;
  }

  function WorldInfo(bytes) {
    let info;
    try {
      info = JSON.parse(new TextDecoder().decode(bytes));
    } catch (error) {
      return null;
    }
    if (!info || info.format !== 'wander-world') return null;
    const name = typeof info.name === 'string'
      ? info.name.replace(/[\u0000-\u001f\u007f]+/g, ' ').trim().slice(0, 100) : '';
    const hash = typeof info.hash === 'string' && /^[0-9a-f]{64}$/.test(info.hash) ? info.hash : null;
    return { name: name, hash: hash };
  }

  // Plays the world given: {files, archive (whether it came in an archive), replay (a recording
  // to play: {keys, clock}, or none)}. Resolves true once its run has shown its first frame (or
  // ended without one), false when another world came first.
  function Play(given, name) {
    const drive = AsDriveC(given.files);
    const info = given.archive ? TakeWorldFileExtras(drive) : null;
    if (drive.length === 0) {
      Say('No world in ' + name + ': it holds no files');
      return Promise.resolve(false);
    }
    return Hand({ files: drive, name: info && info.name ? info.name : name, info: info,
                  replay: given.replay || null, notice: given.notice || '' });
  }

  // Hands the program the next world: at once when it waits for one; else the game on is ended,
  // and the program comes back for it.
  function Hand(next) {
    if (pendingWorld) pendingWorld.started(false);
    const started = new Promise(function (resolve) { next.started = resolve; });
    pendingWorld = next;
    if (worldWaiter) {
      const resolve = worldWaiter;
      worldWaiter = null;
      resolve();
      return started;
    }
    endRequested = true;
    Wake(1);
    return started;
  }

  // Plays the world on (or the last one) again from its start, with a recording if given.
  function Restart(replay) {
    if (world === null) return Promise.resolve(false);
    return Hand({ files: world, name: page.worldName, info: worldInfo, replay: replay || null,
                  notice: '' });
  }

  // The number of the latest world asked for: a world that arrives after a later one was asked
  // for is dropped.
  let latestLoad = 0;

  // Reads a world with read() and plays it under the name; read() gives the files, or {files,
  // archive, replay} as Play takes them. A failure is said on the status line after the
  // failure's words ("Cannot play NAME" unless given), and the world on the screen plays on.
  // Resolves as Play does, false on a failure.
  async function Load(name, read, failure) {
    const number = ++latestLoad;
    Say('Reading ' + name + '…');
    try {
      const got = await read();
      if (number !== latestLoad) return false;
      return await Play(Array.isArray(got) ? { files: got } : got, name);
    } catch (error) {
      if (number !== latestLoad) return false;
      if (page.state === 'loading') page.state = 'failed';
      Say((failure || 'Cannot play ' + name) + ': ' + ((error && error.message) || error));
      return false;
    }
  }

  // The bytes of a response, given up as soon as they pass the limit of an archive.
  async function ReadResponse(response) {
    const limit = await Limits();
    const declared = Number(response.headers.get('Content-Length'));
    if (declared > limit.archiveBytes) throw TooLargeArchive(declared, limit);
    const reader = response.body.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      const chunk = await reader.read();
      if (chunk.done) break;
      length += chunk.value.length;
      if (length > limit.archiveBytes) {
        reader.cancel().catch(function () {});
        throw TooLargeArchive(length, limit);
      }
      chunks.push(chunk.value);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  // The response for a world at url, from this site or from another that shares it with this
  // page (CORS). No cookies or other credentials go with it, not even to this site: the address
  // may come from a page that holds this one in a frame, which must not get a world that only
  // the visitor may see.
  async function FetchWorld(url) {
    const address = new URL(url, location.href);
    if (address.protocol !== 'http:' && address.protocol !== 'https:') {
      throw new Error('a world comes by http: or https:, not ' + address.protocol);
    }
    const here = address.origin === location.origin;
    let response;
    try {
      response = await fetch(address.href, { mode: 'cors', credentials: 'omit' });
    } catch (error) {
      throw new Error(here ? address.pathname + ' cannot be fetched'
                           : address.origin + ' does not answer, or does not share the world' +
                             ' with this page (CORS)');
    }
    if (!response.ok) throw new Error(address.pathname + ': ' + response.status + ' ' + response.statusText);
    return { address: address, response: response };
  }

  // fetching: the world's FetchWorld(url) if it is on its way already.
  async function ReadZipFromUrl(url, fetching) {
    const fetched = await (fetching || FetchWorld(url));
    const bytes = await ReadResponse(fetched.response);
    const files = await ReadZip(bytes);
    KeepForOffline(fetched.address.href, bytes);
    return files;
  }

  // The archive's bytes, as a file read or handed over, played under the name.
  function PlayZipBytes(name, bytesOf) {
    return Load(name, async function () {
      const bytes = await bytesOf();
      return { files: await ReadZip(bytes), archive: true };
    });
  }

  async function LimitedBytes(length, bytesOf) {
    const limit = await Limits();
    if (length > limit.archiveBytes) throw TooLargeArchive(length, limit);
    return bytesOf();
  }

  function PlayZipFile(file) {
    return PlayZipBytes(file.name, function () {
      return LimitedBytes(file.size, async function () { return new Uint8Array(await file.arrayBuffer()); });
    });
  }

  // The files of a folder chosen in the browser (a FileList), read only once the folder is seen
  // to keep to the limits of a world.
  async function ReadFolder(chosen) {
    const limit = await Limits();
    if (chosen.length > limit.entries) {
      throw new Error('it holds ' + chosen.length + ' files, above the limit of ' + limit.entries +
                      ' for a world');
    }
    let total = 0;
    for (const file of chosen) {
      if (file.size > limit.entryBytes) {
        throw new Error('"' + (file.webkitRelativePath || file.name) + '" is ' + file.size +
                        ' bytes, above the limit of ' + Megabytes(limit.entryBytes) + ' for one file');
      }
      total += file.size;
    }
    if (total > limit.worldBytes) {
      throw new Error('its files hold more than ' + Megabytes(limit.worldBytes) +
                      ' in all, the limit for a world');
    }
    return Promise.all(Array.from(chosen, async function (file) {
      return {
        path: file.webkitRelativePath || file.name,
        bytes: new Uint8Array(await file.arrayBuffer()),
        timeUs: file.lastModified * 1000,
      };
    }));
  }

  const folderInput = document.getElementById('folder-input');
  document.getElementById('open-folder').addEventListener('click', function () {
    folderInput.value = '';
    folderInput.click();
  });
  folderInput.addEventListener('change', function () {
    const chosen = folderInput.files;
    if (chosen.length === 0) return;
    const top = (chosen[0].webkitRelativePath || '').split('/')[0] || 'the folder';
    Load(top, function () { return ReadFolder(chosen); });
  });

  stage.addEventListener('dragover', function (event) {
    event.preventDefault();
    stage.classList.add('dropping');
  });
  stage.addEventListener('dragleave', function () { stage.classList.remove('dropping'); });
  // A world file or .zip is played; a recording is played on the world on.
  function OpenFile(file) {
    if (/\.keys$/i.test(file.name)) {
      ReplayFile(file);
      return;
    }
    if (!/\.(zip|wander)$/i.test(file.name)) {
      Say('Drop a world file (.wander), a .zip of a world or a recording (.keys), or open a' +
          ' world\'s folder with "Open a world…"');
      return;
    }
    PlayZipFile(file);
  }

  stage.addEventListener('drop', function (event) {
    event.preventDefault();
    stage.classList.remove('dropping');
    const file = event.dataTransfer.files[0];
    if (file) OpenFile(file);
  });

  const fileInput = document.getElementById('file-input');
  document.getElementById('open-file').addEventListener('click', function () {
    fileInput.value = '';
    fileInput.click();
  });
  fileInput.addEventListener('change', function () {
    if (fileInput.files.length) OpenFile(fileInput.files[0]);
  });

  // ---- Recordings ----------------------------------------------------------------------------

  let worldInfo = null;  // what the world on says of itself (world.json), or null

  // The keys of the game on (or of the last one) as a recording, with the world's hash when the
  // world has one.
  function RecordingText() {
    let text = ProgramText(Module._WanderRecordingText());
    if (worldInfo && worldInfo.hash && !/^world /m.test(text)) {
      const header = text.indexOf('\n') + 1;  // after the recording's first comment line
      text = text.slice(0, header) + 'world ' + worldInfo.hash + '\n' + text.slice(header);
    }
    return text;
  }

  page.recordingText = RecordingText;

  function SaveKeys() {
    if (!Module.calledRun || world === null) {
      Say('No keys to save: no game has been played yet');
      return;
    }
    Download(new Blob([RecordingText()], { type: 'text/plain' }),
             (page.worldName || 'wander').replace(/[^A-Za-z0-9._-]+/g, '-') + '-' + Stamp() + '.keys');
  }
  document.getElementById('save-keys').addEventListener('click', SaveKeys);

  // The keys and clock of a recording's text, read by the program's own reader: {keys (as the
  // queue holds them), clock (packed), world (the hash it names, or null)}.
  async function ReadRecording(text, name) {
    await programReady;
    // The world and version lines are the page's to weigh, not the reader's.
    const world = /^world ([0-9a-f]{64})\s*$/m.exec(text);
    const body = text.replace(/^(world|version) .*$/gm, '');
    const read = AskProgram(function (address, length) {
      return AskProgram(function (nameAddress) {
        return ProgramJson(Module._WanderParseRecording(address, length, nameAddress));
      }, name);
    }, body);
    if (read.problem) throw new Error(read.problem);
    const clock = read.clock === '' ? -1 : PackedClock(read.clock);
    if (clock === null) throw new Error(name + ': "clock ' + read.clock + '" is no time of day');
    return { keys: KeystrokeCodes(read.keys), clock: clock, world: world ? world[1] : null };
  }

  // Plays a recording on the world on, from its start; a recording of another world plays on
  // with a warning, as in the program.
  async function Replay(name, textOf) {
    try {
      const replay = await ReadRecording(await textOf(), name);
      if (world === null) throw new Error('no world is on to play it on');
      await Restart(replay);
    } catch (error) {
      Say('Cannot replay ' + name + ': ' + ((error && error.message) || error));
    }
  }

  const MaxRecordingBytes = 16 * 1048576;  // as the program reads at most

  function ReplayFile(file) {
    Replay(file.name, async function () {
      if (file.size > MaxRecordingBytes) throw new Error('it is larger than a recording can be');
      return file.text();
    });
  }

  // A recording from this site.
  async function FetchRecording(url) {
    const address = new URL(url, location.href);
    if (address.origin !== location.origin) {
      throw new Error('a recording must come from this site, not from ' + address.origin);
    }
    const response = await fetch(address.href, { credentials: 'omit' });
    if (!response.ok) throw new Error(address.pathname + ': ' + response.status + ' ' + response.statusText);
    const text = await response.text();
    if (text.length > MaxRecordingBytes) throw new Error('it is larger than a recording can be');
    return text;
  }

  // ---- Offline -------------------------------------------------------------------------------

  // The last world opened from an address is kept, so that the page plays it with the network
  // off; the site's own files are the service worker's.
  const WorldCache = 'wander-last-world';
  async function KeepForOffline(url, bytes) {
    if (!('caches' in window)) return;
    try {
      const cache = await caches.open(WorldCache);
      for (const request of await cache.keys()) {
        if (request.url !== url) await cache.delete(request);
      }
      await cache.put(url, new Response(bytes, { headers: { 'Content-Type': 'application/zip' } }));
    } catch (error) {
      console.warn('wander: the world is not kept for offline play: ' + error.message);
    }
  }

  let workerAsked = false;
  // The web manifest (which lets the page be installed) and the service worker are asked for
  // after the first frame, so that neither slows the start.
  function StartOffline() {
    // A page published as one file has no files beside it to keep or install.
    if (workerAsked || inline) return;
    workerAsked = true;
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'wander.webmanifest';
    document.head.appendChild(manifest);
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('wander_worker.js').catch(function (error) {
      console.warn('wander: no offline play: ' + error.message);
    });
  }
  listeners.push(function (event) { if (event === 'ready') StartOffline(); });

  // ---- The screenshot ------------------------------------------------------------------------

  function Stamp() {
    const now = new Date();
    const two = function (n) { return String(n).padStart(2, '0'); };
    return now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
           two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds());
  }

  // The screen as the indexed PNG the program makes of it.
  // The program's PNG keeps its picture in stored blocks (the web build has no compression
  // library); the page compresses them with the browser's own deflate, as small as the native
  // program's.
  const CrcTable = (function () {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function Crc32(bytes) {
    let crc = 0xFFFFFFFF;
    for (let i = 0; i < bytes.length; ++i) crc = CrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
    return (crc ^ 0xFFFFFFFF) >>> 0;
  }

  // The bytes of the zlib stream of stored blocks, unpacked.
  function StoredBlocks(zlib) {
    const parts = [];
    let at = 2;  // the zlib header
    for (;;) {
      const final = zlib[at] & 1;
      const length = zlib[at + 1] | (zlib[at + 2] << 8);
      parts.push(zlib.subarray(at + 5, at + 5 + length));
      at += 5 + length;
      if (final) break;
    }
    return new Uint8Array(parts.reduce(function (all, part) { return all.concat(Array.from(part)); }, []));
  }

  async function CompressedPng(png) {
    const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
    const chunks = [png.subarray(0, 8)];
    let idat = null;
    for (let at = 8; at < png.length;) {
      const length = view.getUint32(at);
      const type = String.fromCharCode.apply(null, png.subarray(at + 4, at + 8));
      if (type === 'IDAT') {
        idat = png.subarray(at + 8, at + 8 + length);
        chunks.push('IDAT');
      } else {
        chunks.push(png.subarray(at, at + 12 + length));
      }
      at += 12 + length;
    }
    const stream = new Blob([StoredBlocks(idat)]).stream().pipeThrough(new CompressionStream('deflate'));
    const data = new Uint8Array(await new Response(stream).arrayBuffer());
    const chunk = new Uint8Array(12 + data.length);
    const chunkView = new DataView(chunk.buffer);
    chunkView.setUint32(0, data.length);
    chunk.set([73, 68, 65, 84], 4);  // "IDAT"
    chunk.set(data, 8);
    chunkView.setUint32(8 + data.length, Crc32(chunk.subarray(4, 8 + data.length)));
    const parts = chunks.map(function (part) { return part === 'IDAT' ? chunk : part; });
    return new Uint8Array(await new Blob(parts).arrayBuffer());
  }

  // The screen as an indexed PNG, or null when the game is not on the screen.
  async function ScreenshotBytes() {
    if (!Module.calledRun) return null;
    const lengthAddress = Module._malloc(4);
    const address = Module._WanderScreenshotPng(lengthAddress);
    const length = Module.HEAP32[lengthAddress >> 2];
    Module._free(lengthAddress);
    return length > 0 ? CompressedPng(Module.HEAPU8.slice(address, address + length)) : null;
  }
  page.screenshotBytes = ScreenshotBytes;

  async function Screenshot() {
    const bytes = await ScreenshotBytes();
    if (!bytes) {
      Say('No screenshot: the game is not on the screen');
      return;
    }
    Download(new Blob([bytes], { type: 'image/png' }), 'wander-' + Stamp() + '.png');
  }

  function Download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }
  document.getElementById('screenshot').addEventListener('click', Screenshot);
  document.getElementById('fullscreen').addEventListener('click', ToggleFullscreen);

  // ---- The clock -----------------------------------------------------------------------------

  // HH:MM:SS or HH:MM:SS.hh packed as the program reads it, or null for another text.
  function PackedClock(text) {
    const match = /^(\d\d):(\d\d):(\d\d)(?:\.(\d\d))?$/.exec(text);
    if (!match || +match[1] > 23 || +match[2] > 59 || +match[3] > 59) return null;
    return ((+match[1] * 64 + +match[2]) * 64 + +match[3]) * 128 + (match[4] ? +match[4] : 0);
  }

  // ?clock=HH:MM:SS or HH:MM:SS.hh fixes the time of day.
  const addressClock = (function () {
    const text = params.get('clock');
    if (text === null) return -1;
    const packed = PackedClock(text);
    if (packed !== null) return packed;
    Say('?clock= wants a time of day as HH:MM:SS.hh, e.g. 21:30:00.00; the real clock is used');
    return -1;
  })();
  let nextClock = -1;  // the clock set for the next start only, or -1
  let runClock = -1;   // the clock of the run on, or -1 for the real one

  // Sets the clock of the next start (HH:MM:SS.hh); throws on another text.
  function SetNextClock(text) {
    const packed = typeof text === 'string' ? PackedClock(text) : null;
    if (packed === null) throw new Error('"' + text + '" is no time of day as HH:MM:SS.hh');
    nextClock = packed;
  }

  function FixedClock() {
    return runClock;
  }

  // ---- The program's side --------------------------------------------------------------------

  window.Module = {
    locateFile: function (name) { return name; },
    instantiateWasm: function (imports, receive) {
      programModule.then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) {
          receive(instance, module);
        });
      }).catch(function (error) {
        programDown(new Error('the program cannot start: ' + error.message));
        page.state = 'failed';
        Say('The program cannot start: ' + error.message);
      });
      return {};
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () { programUp(); },
    onAbort: function (what) {
      programDown(new Error('the program stopped: ' + what));
      page.state = 'failed';
      Say('The program stopped: ' + what);
    },
    wander: {
      takeKey: function () {
        CheckMap();
        return keys.length ? keys.shift() : -1;
      },
      waitForKey: function () {
        if (endRequested) return Promise.resolve(1);
        if (keys.length) return Promise.resolve(0);
        Drained();
        return new Promise(function (resolve) {
          keyWaiter = resolve;
          page.state = 'waiting';
        });
      },
      discardKeys: function () { keys = []; },
      endRequested: function () { return endRequested; },
      present: Present,
      graphicsMode: function (on) { if (!on) ClearCanvas(); },
      write: function (text) {
        page.output += text;
        consoleLine += text;
        const lines = consoleLine.split('\n');
        consoleLine = lines.pop();
        for (const line of lines) {
          if (line.trim() !== '') console.log('wander: ' + line.replace(/\r/g, ''));
        }
      },
      fixedClock: FixedClock,
      // Where the game stands before each key it takes, for whoever follows the game.
      step: function (step) { window.dispatchEvent(new CustomEvent('wanderstep', { detail: step })); },
      waitForWorld: function () {
        const take = function () {
          const taken = pendingWorld;
          world = taken.files;
          page.worldName = taken.name;
          worldInfo = taken.info;
          pendingWorld = null;
          endRequested = false;
          keys = taken.replay ? taken.replay.keys.slice() : [];
          runClock = taken.replay && taken.replay.clock >= 0 ? taken.replay.clock
                   : nextClock >= 0 ? nextClock : addressClock;
          nextClock = -1;
          runShown = false;
          runMap = null;
          page.state = 'playing';
          page.output = '';
          consoleLine = '';
          ShowMessage('');
          ShowTitle(worldInfo && worldInfo.name ? worldInfo.name : '');
          const recorded = taken.replay && taken.replay.world;
          Say(taken.notice || (recorded && worldInfo && worldInfo.hash && recorded !== worldInfo.hash
            ? 'Playing ' + page.worldName + ': the recording was made on another world'
            : 'Playing ' + page.worldName));
          canvas.focus();
          runStarted = taken.started;
        };
        if (pendingWorld) {
          take();
          return Promise.resolve();
        }
        return new Promise(function (resolve) {
          worldWaiter = function () { take(); resolve(); };
        });
      },
      get world() { return world; },
      get worldName() { return page.worldName; },
      // end: 0 Esc, 1 the input ran out, 2 a failure, 3 sources that do not build; status: the
      // exit status (the error number of a failure); words: the failure's message, or the
      // build's errors. The canvas shows the report, or the errors, as the program drew them.
      ended: function (end, status, words) {
        const kind = ['esc', 'input', 'error', 'not built'][end] || 'error';
        page.ending = { end: kind, errorNumber: status };
        Drained();
        StartedRun();
        if (pendingWorld) return;  // another world is on its way
        Tell('end', { status: status });
        page.state = 'ended';
        if (kind === 'not built') {
          ShowMessage(words + '. Mend the sources and open them again.');
          Say(page.worldName + ': the sources do not build');
          return;
        }
        ShowMessage(kind === 'error'
          ? 'The game ended with a failure. Press a key to play again.'
          : 'The game has ended. Press a key to play again.');
        Say(kind === 'error' ? 'Ended: ' + words + ' (' + status + ')' : page.worldName + ': ended');
      },
    },
  };

  // The world's own name (world.json's), or the page's when it has none.
  const pageTitle = document.title;
  function ShowTitle(name) {
    document.getElementById('title').textContent = name || pageTitle;
    document.title = name || pageTitle;
  }

  // What the page that holds this one in a frame may ask for (see wander_embed.js).
  page.api = {
    listen: function (listener) { listeners.push(listener); },
    pressKeys: PressNamedKeys,
    loadUrl: function (url) {
      return Load(String(url).split('/').pop() || 'the world', async function () {
        return { files: await ReadZipFromUrl(url), archive: true };
      }, 'Cannot load the world ' + url);
    },
    loadBytes: function (bytes, name) {
      return PlayZipBytes(name, function () { return LimitedBytes(bytes.length, function () { return bytes; }); });
    },
    setClock: SetNextClock,
    restart: function () { return Restart(); },
    screenshot: ScreenshotBytes,
  };

  // The bundled world, or a world published beside the page (or shared by another site), and
  // a recording to play on it (?keys=, from this site).
  const keysAddress = params.get('keys');
  Load(params.get('world') ? worldAddress.split('/').pop() : 'Wander', async function () {
    const replay = keysAddress === null ? null : FetchRecording(keysAddress).then(function (text) {
      return ReadRecording(text, keysAddress.split('/').pop());
    });
    if (replay) replay.catch(function () {});  // said below, once the world plays
    const files = inlineWorld ? await ReadZip(FromBase64(inline.world))
                              : await ReadZipFromUrl(worldAddress, firstWorld);
    let notice = '';
    let recording = null;
    try {
      recording = replay && await replay;
    } catch (error) {
      notice = 'Cannot replay ' + keysAddress + ': ' + ((error && error.message) || error);
    }
    return { files: files, archive: true, replay: recording, notice: notice };
  }, 'Cannot load the world ' + worldAddress);
})();
