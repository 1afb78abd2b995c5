// The embedding contract, version 1: what the page tells the page that holds it in a frame, and
// the commands it takes from it (docs/embedding.md).
'use strict';

(function () {
  const Version = 1;
  const page = window.wanderPage;
  const params = new URLSearchParams(location.search);

  if (params.get('embed') === '1') document.documentElement.classList.add('embedded');
  if (window.parent === window) return;  // not in a frame: nobody to talk to

  // The one origin that events go to and commands are taken from: ?parent=ORIGIN, else this
  // page's own, so that a page of another site hears nothing and commands nothing unless the
  // address names it.
  function Partner() {
    const named = params.get('parent');
    if (named === null) return location.origin !== 'null' ? location.origin : null;
    try {
      const origin = new URL(named).origin;
      if (origin !== 'null' && origin === named.replace(/\/$/, '')) return origin;
    } catch (error) {
      // Said below.
    }
    console.warn('wander: ?parent= wants an origin such as https://example.org; "' + named +
                 '" is none, and the page talks to no one');
    return null;
  }
  const partner = Partner();
  if (partner === null) return;

  function Post(message, transfer) {
    window.parent.postMessage(Object.assign({ wander: Version }, message), partner, transfer || []);
  }

  page.api.listen(function (event, fields) {
    Post(Object.assign({ event: event }, fields));
  });

  // Each command as a promise that settles once it has been carried out.
  const Commands = {
    keys: function (data) {
      if (!Array.isArray(data.keys)) throw new Error('keys wants a list of key names');
      return page.api.pressKeys(data.keys);
    },
    load: function (data) {
      if (data.bytes instanceof ArrayBuffer) {
        const name = typeof data.name === 'string' && data.name !== '' ? data.name : 'the world';
        return page.api.loadBytes(new Uint8Array(data.bytes), name);
      }
      if (typeof data.url === 'string') return page.api.loadUrl(data.url);
      throw new Error('load wants a url or bytes (an ArrayBuffer)');
    },
    clock: function (data) {
      page.api.setClock(data.clock);
    },
    restart: function () {
      return page.api.restart();
    },
    screenshot: async function () {
      const png = await page.api.screenshot();
      const buffer = png ? png.buffer.slice(png.byteOffset, png.byteOffset + png.byteLength) : null;
      Post({ event: 'screenshot', png: buffer }, buffer ? [buffer] : []);
    },
  };

  // Commands are carried out one after another, in the order they came: keys sent after a load
  // go to the world loaded.
  let queue = Promise.resolve();
  window.addEventListener('message', function (event) {
    if (event.source !== window.parent || event.origin !== partner) return;
    const data = event.data;
    if (!data || typeof data !== 'object' || data.wander !== Version) return;
    const command = Object.prototype.hasOwnProperty.call(Commands, data.command)
      ? Commands[data.command] : null;
    if (command === null) {
      console.warn('wander: no command "' + data.command + '" in version ' + Version);
      return;
    }
    queue = queue.then(function () { return command(data); }).catch(function (error) {
      console.warn('wander: the command "' + data.command + '" is refused: ' +
                   ((error && error.message) || error));
    });
  });
})();
