// Keys without a keyboard: the touch screen (a d-pad, an Esc button, swipes and taps on the
// picture) and game controllers, each typed into the page's queue of keys as the keyboard types.
'use strict';

(function () {
  const page = window.wanderPage;
  const params = new URLSearchParams(location.search);

  // ---- Held directions -----------------------------------------------------------------------

  // A held direction repeats as a held key does: at once, after this long, then this often.
  const RepeatDelayMs = 500;
  const RepeatIntervalMs = 40;

  // One direction is held at a time, from whichever control pressed it last.
  let held = null;  // the KeyboardEvent.code of the held direction
  let repeatTimer = 0;

  function Repeat() {
    page.typeKey(held, true);
    repeatTimer = setTimeout(Repeat, RepeatIntervalMs);
  }

  function Hold(code) {
    clearTimeout(repeatTimer);
    held = code;
    page.typeKey(code, false);
    repeatTimer = setTimeout(Repeat, RepeatDelayMs);
  }

  function Release(code) {
    if (held !== code) return;
    held = null;
    clearTimeout(repeatTimer);
  }

  // ---- The touch screen ----------------------------------------------------------------------

  // The touch controls show where the main pointer is a finger, or once the screen is touched.
  const coarse = window.matchMedia('(pointer: coarse)');
  let touched = false;
  function ShowTouchControls() {
    document.body.classList.toggle('touch', coarse.matches || touched);
  }
  coarse.addEventListener('change', ShowTouchControls);
  window.addEventListener('touchstart', function () {
    touched = true;
    ShowTouchControls();
  }, { capture: true, passive: true });
  ShowTouchControls();

  // A press of a button of the d-pad holds its direction until the finger (or mouse) lets go;
  // the Esc button types Esc once. From the keyboard a button types its key once.
  for (const button of document.querySelectorAll('#touch-pad button[data-key]')) {
    const code = button.dataset.key;
    button.addEventListener('pointerdown', function (event) {
      if (event.button !== 0) return;
      event.preventDefault();  // the focus stays where it is
      button.setPointerCapture(event.pointerId);
      if (code === 'Escape') {
        page.typeKey(code, false);
      } else {
        Hold(code);
      }
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      button.addEventListener(type, function () { Release(code); });
    }
    button.addEventListener('click', function (event) {
      if (event.detail === 0) page.typeKey(code, false);  // Enter or Space; a pointer's press typed it
    });
  }

  // On the picture a swipe is an arrow in its direction, and a tap is "any other key" (Space).
  // Only the first finger down counts.
  const SwipePx = 24;
  const stage = document.getElementById('stage');
  let swipe = null;  // {id, x, y} of the finger down
  stage.addEventListener('touchstart', function (event) {
    const touch = event.changedTouches[0];
    if (swipe === null && touch) swipe = { id: touch.identifier, x: touch.clientX, y: touch.clientY };
  }, { passive: true });
  stage.addEventListener('touchcancel', function () { swipe = null; });
  stage.addEventListener('touchend', function (event) {
    const touch = Array.from(event.changedTouches).find(function (t) {
      return swipe !== null && t.identifier === swipe.id;
    });
    if (!touch) return;
    event.preventDefault();  // no mouse events and click made up from the touch
    const dx = touch.clientX - swipe.x;
    const dy = touch.clientY - swipe.y;
    swipe = null;
    if (Math.max(Math.abs(dx), Math.abs(dy)) < SwipePx) {
      page.typeKey('Space', false);
    } else if (Math.abs(dx) > Math.abs(dy)) {
      page.typeKey(dx > 0 ? 'ArrowRight' : 'ArrowLeft', false);
    } else {
      page.typeKey(dy > 0 ? 'ArrowDown' : 'ArrowUp', false);
    }
  });

  // ---- Game controllers ----------------------------------------------------------------------

  // While a pad is connected its state is read this often: within a frame of 60 Hz. With none,
  // nothing runs: the browser's gamepadconnected starts the reading again.
  const PadPollMs = 16;
  // The stick counts as pushed beyond half its travel and as let go below a third, so that a
  // stick held near the edge does not chatter.
  const StickPushed = 1 / 2;
  const StickLetGo = 1 / 3;
  // The buttons of the browser's standard layout, under the names the window's --pad-esc takes.
  const PadButtons = {
    a: 0, b: 1, x: 2, y: 3, leftshoulder: 4, rightshoulder: 5, back: 8, start: 9,
    leftstick: 10, rightstick: 11, dpup: 12, dpdown: 13, dpleft: 14, dpright: 15, guide: 16,
    touchpad: 17,
  };
  const DirectionButtons = [[12, 'ArrowUp'], [13, 'ArrowDown'], [14, 'ArrowLeft'], [15, 'ArrowRight']];

  // ?pad-esc=BUTTON names the button that gives Esc, Back unless given.
  let padEscProblem = '';
  const escButton = (function () {
    const name = params.get('pad-esc');
    if (name === null) return PadButtons.back;
    const number = PadButtons[name.trim().toLowerCase()];
    if (number !== undefined) return number;
    padEscProblem = '?pad-esc= wants a controller button (a, b, x, y, back, start, leftshoulder, ' +
                    'rightshoulder, ...); Back gives Esc';
    return PadButtons.back;
  })();
  // A button of the d-pad stays an arrow.
  const escGives = !DirectionButtons.some(function (entry) { return entry[0] === escButton; });

  const pads = new Map();  // by the pad's index: {pressed: [...], stick}
  let pollTimer = 0;
  page.padsPolled = false;  // whether the pads are being read

  function MoveStick(pad, x, y) {
    const reach = Math.max(Math.abs(x), Math.abs(y));
    let now = pad.stick;
    if (pad.stick === null ? reach >= StickPushed : reach < StickLetGo) {
      now = null;
      if (reach >= StickPushed) {
        if (Math.abs(x) > Math.abs(y)) {
          now = x < 0 ? 'ArrowLeft' : 'ArrowRight';
        } else {
          now = y < 0 ? 'ArrowUp' : 'ArrowDown';
        }
      }
    }
    if (now === pad.stick) return;
    if (pad.stick !== null) Release(pad.stick);
    pad.stick = now;
    if (now !== null) Hold(now);
  }

  // A button's press and release count when they are seen; one already down when its pad is
  // first seen counts as pressed then.
  function ReadPad(gamepad) {
    let pad = pads.get(gamepad.index);
    if (!pad) {
      pad = { pressed: [], stick: null };
      pads.set(gamepad.index, pad);
    }
    const pressed = Array.from(gamepad.buttons, function (button) { return button.pressed; });
    for (const [number, code] of DirectionButtons) {
      if (pressed[number] && !pad.pressed[number]) Hold(code);
      if (!pressed[number] && pad.pressed[number]) Release(code);
    }
    if (escGives && pressed[escButton] && !pad.pressed[escButton]) page.typeKey('Escape', false);
    pad.pressed = pressed;
    MoveStick(pad, gamepad.axes[0] || 0, gamepad.axes[1] || 0);
  }

  function ReadPads() {
    pollTimer = 0;
    const connected = Array.from(navigator.getGamepads ? navigator.getGamepads() : [])
      .filter(function (gamepad) { return gamepad && gamepad.connected; });
    for (const gamepad of connected) ReadPad(gamepad);
    for (const index of pads.keys()) {
      if (connected.some(function (gamepad) { return gamepad.index === index; })) continue;
      // A pad unplugged lets go of what it held.
      const pad = pads.get(index);
      DirectionButtons.forEach(function (entry) { if (pad.pressed[entry[0]]) Release(entry[1]); });
      if (pad.stick !== null) Release(pad.stick);
      pads.delete(index);
    }
    if (connected.length) pollTimer = setTimeout(ReadPads, PadPollMs);
    page.padsPolled = pollTimer !== 0;
  }

  window.addEventListener('gamepadconnected', function () {
    if (padEscProblem) document.getElementById('status').textContent = padEscProblem;
    if (!pollTimer) ReadPads();
  });
})();
