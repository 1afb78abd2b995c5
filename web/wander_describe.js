// The Describe switch: the map entered and a step that did not move, said in words for a
// screen reader.
'use strict';

(function () {
  const Facings = { 1: 'up', 2: 'right', 3: 'down', 4: 'left' };
  // The last lines said stay in the region; older ones go.
  const KeptLines = 3;
  const StoredAs = 'wander-describe';

  const button = document.getElementById('describe');
  const region = document.getElementById('description');
  let on = false;
  let last = null;  // the game's last step: {run, map, row, column, facing, passes, arrow}

  // A line of its own for each, so that the same words twice are said twice.
  function Tell(text) {
    if (!on) return;
    const line = document.createElement('p');
    line.textContent = text;
    region.appendChild(line);
    while (region.children.length > KeptLines) region.firstElementChild.remove();
  }

  function Switch(value) {
    on = value;
    button.setAttribute('aria-checked', String(on));
    try {
      localStorage.setItem(StoredAs, on ? '1' : '0');
    } catch (error) {
      // A browser that keeps nothing forgets the switch with the page.
    }
    if (on && last !== null) Tell('Map ' + last.map);
  }

  let stored = null;
  try {
    stored = localStorage.getItem(StoredAs);
  } catch (error) {
    // As above.
  }
  Switch(stored === '1');
  button.addEventListener('click', function () { Switch(!on); });

  // A new run or another map is a map entered; a key's pass that was an arrow and left the
  // hero where it stood on the same map is a blocked step (a blocking tile or the grid's edge).
  window.addEventListener('wanderstep', function (event) {
    const step = event.detail;
    const before = last;
    last = step;
    if (before === null || step.run !== before.run || step.map !== before.map) {
      Tell('Map ' + step.map);
      return;
    }
    if (step.passes === before.passes + 1 && step.arrow && step.row === before.row &&
        step.column === before.column) {
      Tell('Blocked going ' + Facings[step.facing]);
    }
  });
})();
