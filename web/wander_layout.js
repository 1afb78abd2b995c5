// The picture's size on the page: sharp at any size, in the 4:3 shape of the screens of its day.
'use strict';

(function () {
  const ScreenWidth = 320;
  const ScreenHeight = 200;
  // The picture's shape on screen: the 4:3 of the monitors the mode was made for.
  const ShapeHeight = 240;
  // A whole multiple is used when it fills at least this share of what the stage could show;
  // below that the sharp scaler fills it all.
  const WholeShare = 0.9;

  const page = window.wanderPage;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  // Over the canvas when the picture is not a whole multiple: the canvas scaled to a whole
  // multiple without smoothing, then down to its size on the screen with one smooth step, so
  // that every pixel keeps its edges to within a device pixel. The canvas under it stays what
  // the game draws on, takes the focus and the touches.
  const view = document.getElementById('view');
  const viewContext = view.getContext('2d', { alpha: false });
  const whole = document.createElement('canvas');
  const wholeContext = whole.getContext('2d', { alpha: false });
  let scaled = false;

  function Draw() {
    if (!scaled) return;
    wholeContext.imageSmoothingEnabled = false;
    wholeContext.drawImage(canvas, 0, 0, whole.width, whole.height);
    viewContext.imageSmoothingEnabled = true;
    viewContext.drawImage(whole, 0, 0, view.width, view.height);
  }

  // The largest whole multiple of 320 x 240 device pixels that fits the stage, if it fills it
  // well; else the whole stage, through the scaler.
  function Layout() {
    const ratio = window.devicePixelRatio || 1;
    const fit = Math.min(stage.clientWidth * ratio / ScreenWidth,
                         stage.clientHeight * ratio / ShapeHeight);
    if (!(fit > 0)) return;  // not laid out yet
    const multiple = Math.floor(fit);
    scaled = multiple < 1 || multiple < fit * WholeShare;
    const factor = scaled ? fit : multiple;
    const width = Math.floor(ScreenWidth * factor);
    const height = Math.floor(ShapeHeight * factor);
    canvas.style.width = view.style.width = width / ratio + 'px';
    canvas.style.height = view.style.height = height / ratio + 'px';
    view.hidden = !scaled;
    if (!scaled) return;
    view.width = width;
    view.height = height;
    whole.width = ScreenWidth * Math.ceil(width / ScreenWidth);
    whole.height = ScreenHeight * Math.ceil(height / ScreenHeight);
    Draw();
  }

  page.canvasDrawn = Draw;
  // The stage changes size with the window, full screen, the bar's rows and the touch controls.
  new ResizeObserver(Layout).observe(stage);
  window.addEventListener('resize', Layout);  // a change of zoom changes the device pixels only
  Layout();
})();
