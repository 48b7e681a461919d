// The sweep of scale-compare as a page: the same scaled sizes, the same
// round trips (OpenCV.js's cv.resize INTER_NEAREST on the colour image,
// the Bresenham scaler on each of its three planes), the same totals and
// the same report, line by line. The work runs on the page's own thread
// and yields to it after every scale, so the page stays responsive and
// works from file:// (where workers cannot be started).
'use strict';

(function () {
  const FIRST_PERCENT = 1;
  const LAST_PERCENT = 499;
  const REPORT_HEADER = 'The total difference between pixel values is given here:\n';
  const TITLES = { original: 'Original', nearest: 'Undo Nearest Neighbor', bresenham: 'Undo Bresenham' };

  const $ = (id) => document.getElementById(id);
  const input = $('image');
  const stopButton = $('stop');
  const download = $('download');
  const progress = $('progress');
  const status = $('status');
  const report = $('report');
  const tally = $('tally');
  let cv = null;
  let stopRequested = false;
  let reportText = '';
  let reportUrl = null;
  let shownWidth = 0;  // the width of the image in the canvases, once there is one

  function setState(state) { document.body.dataset.state = state; }

  // The harness's scaled size: the width rounded to the nearest multiple of
  // 4 (a remainder of 2 rounds down), neither side below 4 or 1.
  function scaledSizeFor(fullWidth, fullHeight, percent) {
    const unroundedWidth = Math.floor(fullWidth * percent / 100);
    const width = 4 * Math.floor((unroundedWidth + 1) / 4);
    const height = Math.floor(fullHeight * percent / 100);
    return { width: Math.max(width, 4), height: Math.max(height, 1) };
  }

  function verdictFor(bresenhamTotal, nearestTotal) {
    if (bresenhamTotal < nearestTotal) return 'Bresenham';
    if (bresenhamTotal > nearestTotal) return 'CV';
    return 'Same';
  }

  // In blocks small enough that the partial sum stays a small integer,
  // which keeps the loop on the engine's integer path.
  function totalAbsDifference(reference, candidate) {
    const BLOCK = 1 << 20;
    let total = 0;
    for (let start = 0; start < reference.length; start += BLOCK) {
      const end = Math.min(reference.length, start + BLOCK);
      let partial = 0;
      for (let i = start; i < end; ++i) {
        const difference = reference[i] - candidate[i];
        partial += difference < 0 ? -difference : difference;
      }
      total += partial;
    }
    return total;
  }

  // The decoded file's samples as they are: no colour conversion, no
  // premultiplication; alpha dropped, as OpenCV's IMREAD_COLOR drops it.
  async function decode(file) {
    const bitmap = await createImageBitmap(file, { colorSpaceConversion: 'none',
                                                   premultiplyAlpha: 'none' });
    const { width, height } = bitmap;
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    const rgba = context.getImageData(0, 0, width, height).data;
    const rgb = new Uint8Array(width * height * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
      rgb[j] = rgba[i];
      rgb[j + 1] = rgba[i + 1];
      rgb[j + 2] = rgba[i + 2];
    }
    return { width, height, rgb };
  }

  function drawRgb(canvas, rgb, width, height) {
    const image = new ImageData(width, height);
    const rgba = image.data;
    for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
      rgba[i] = rgb[j];
      rgba[i + 1] = rgb[j + 1];
      rgba[i + 2] = rgb[j + 2];
      rgba[i + 3] = 255;
    }
    canvas.getContext('2d').putImageData(image, 0, 0);
  }

  function drawPlanes(canvas, planes, width, height) {
    const image = new ImageData(width, height);
    const rgba = image.data;
    const [r, g, b] = planes;
    for (let p = 0, i = 0; p < r.length; ++p, i += 4) {
      rgba[i] = r[p];
      rgba[i + 1] = g[p];
      rgba[i + 2] = b[p];
      rgba[i + 3] = 255;
    }
    canvas.getContext('2d').putImageData(image, 0, 0);
  }

  // "Original (shown at 15.9%)" when the canvas is shown smaller than 1:1.
  function updateTitles(width) {
    for (const [id, title] of Object.entries(TITLES)) {
      const shown = $(id).clientWidth / width;
      $(`title-${id}`).textContent =
        shown < 1 ? `${title} (shown at ${(Math.floor(shown * 1000) / 10).toFixed(1)}%)` : title;
    }
  }

  // The report box follows the newest line, unless the user has scrolled
  // it up to read an earlier one (then it stays there until scrolled back
  // to the end).
  function appendLine(line) {
    const atEnd = report.scrollHeight - report.clientHeight - report.scrollTop <= 4;
    reportText += line;
    report.append(line);
    if (atEnd) report.scrollTop = report.scrollHeight;
    if (reportUrl) URL.revokeObjectURL(reportUrl);
    reportUrl = URL.createObjectURL(new Blob([reportText], { type: 'text/plain' }));
    download.href = reportUrl;
    download.setAttribute('aria-disabled', 'false');
  }

  // "Bresenham lies closer at 420 scales, CV at 70, the same at 9", and the
  // runs of one verdict, whose ends are where the verdict changes.
  const MOST_RUNS_SHOWN = 40;
  function tallyText(verdicts) {
    const count = (verdict) => verdicts.filter((v) => v.verdict === verdict).length;
    const runs = [];
    for (const { percent, verdict } of verdicts) {
      const last = runs[runs.length - 1];
      if (last && last.verdict === verdict) last.to = percent;
      else runs.push({ from: percent, to: percent, verdict });
    }
    const runText = ({ from, to, verdict }) =>
      `${from === to ? from : `${from}-${to}`} %: ${verdict}`;
    const shown = runs.slice(0, MOST_RUNS_SHOWN).map(runText).join('; ');
    const more = runs.length > MOST_RUNS_SHOWN ? `; and ${runs.length - MOST_RUNS_SHOWN} runs more` : '';
    const changes = runs.length - 1;
    return `Over ${verdicts.length} scales, Bresenham lies closer at ${count('Bresenham')}, ` +
           `CV (nearest neighbour) at ${count('CV')}, the same at ${count('Same')}. ` +
           `The verdict ${changes === 0 ? 'never changes' : changes === 1 ? 'changes once'
                                                   : `changes ${changes} times`}: ${shown}${more}.`;
  }

  // A message gives the browser its turn (input, painting) without the
  // 4 ms that nested timers wait.
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => waiting.shift()();
  const nextTask = () => new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(null);
  });

  // The canvases show what the latest scale made, redrawn ten times a
  // second and after the last scale: drawing every scale would take the
  // sweep longer than the scales themselves.
  const DRAW_INTERVAL_MS = 100;
  let lastDraw = -Infinity;
  function drawNowAndThen(draw, last) {
    const now = performance.now();
    if (!last && now - lastDraw < DRAW_INTERVAL_MS) return;
    lastDraw = now;
    draw();
  }

  async function sweep({ width, height, rgb }, verdicts) {
    const { scale } = self.bresenhamScaler;
    const pixels = width * height;
    const planes = [0, 1, 2].map((c) => {
      const plane = new Uint8Array(pixels);
      for (let p = 0; p < pixels; ++p) plane[p] = rgb[3 * p + c];
      return plane;
    });
    const enlarged = [0, 1, 2].map(() => new Uint8Array(pixels));
    // The scaled planes, in buffers made once for the largest scale.
    const largest = scaledSizeFor(width, height, LAST_PERCENT);
    const scaledPlanes = [0, 1, 2].map(() => new Uint8Array(largest.width * largest.height));
    const fullSize = { width, height, channels: 1 };
    for (const id of Object.keys(TITLES)) {
      $(id).width = width;
      $(id).height = height;
    }
    drawRgb($('original'), rgb, width, height);
    shownWidth = width;
    updateTitles(width);

    const source = new cv.Mat(height, width, cv.CV_8UC3);
    const scaled = new cv.Mat();
    const back = new cv.Mat();
    try {
      source.data.set(rgb);
      reportText = '';
      report.textContent = '';
      appendLine(REPORT_HEADER);
      for (let percent = FIRST_PERCENT; percent <= LAST_PERCENT; ++percent) {
        const size = scaledSizeFor(width, height, percent);
        cv.resize(source, scaled, new cv.Size(size.width, size.height), 0, 0, cv.INTER_NEAREST);
        cv.resize(scaled, back, new cv.Size(width, height), 0, 0, cv.INTER_NEAREST);
        const nearest = back.data;  // a view of OpenCV's memory: used before its next call
        const nearestTotal = totalAbsDifference(rgb, nearest);

        let bresenhamTotal = 0;
        for (let c = 0; c < 3; ++c) {
          const small = scale(planes[c], fullSize,
                              { ...size, out: scaledPlanes[c].subarray(0, size.width * size.height) });
          scale(small, { ...size, channels: 1 }, { width, height, out: enlarged[c] });
          bresenhamTotal += totalAbsDifference(planes[c], enlarged[c]);
        }
        drawNowAndThen(() => {
          drawRgb($('nearest'), nearest, width, height);
          drawPlanes($('bresenham'), enlarged, width, height);
        }, percent === LAST_PERCENT || stopRequested);

        const verdict = verdictFor(bresenhamTotal, nearestTotal);
        verdicts.push({ percent, verdict });
        appendLine(`Scale: ${percent}%\t Bresenham: ${bresenhamTotal}\t CVResize: ${nearestTotal}\t${verdict}\n`);
        status.textContent = `Scale: ${percent}%   Bresenham: ${bresenhamTotal}   ` +
                             `CVResize: ${nearestTotal}   ${verdict}`;
        progress.textContent = `${width} x ${height}: scale ${percent} % of ${LAST_PERCENT} %` +
                               ' (Esc or Stop ends the sweep)';
        await nextTask();
        if (stopRequested) return 'stopped';
      }
      return 'done';
    } finally {
      source.delete();
      scaled.delete();
      back.delete();
    }
  }

  async function run(file) {
    input.disabled = true;
    stopButton.disabled = false;
    stopRequested = false;
    setState('running');
    progress.textContent = `Decoding ${file.name}\u2026`;
    tally.textContent = '';
    try {
      const image = await decode(file);
      const verdicts = [];
      const ended = await sweep(image, verdicts);
      if (verdicts.length) tally.textContent = tallyText(verdicts);
      progress.textContent = ended === 'done'
        ? `${image.width} x ${image.height}: the sweep is done; the report holds every scale.`
        : `${image.width} x ${image.height}: stopped; the report holds every scale done so far.`;
      setState(ended);
    } catch (error) {
      progress.textContent = `Could not load image: ${error.message}`;
      setState('error');
    } finally {
      input.disabled = false;
      stopButton.disabled = true;
    }
  }

  function stop() { stopRequested = true; }

  async function start() {
    try {
      // OpenCV.js's module object has a then() of its own: it must not be
      // what a promise resolves to, or the promise never settles.
      const loaded = self.cv;
      if (!loaded.Mat) await new Promise((resolve) => { loaded.onRuntimeInitialized = () => resolve(); });
      cv = loaded;
      await self.bresenhamScaler.init();
    } catch (error) {
      progress.textContent = `Could not load OpenCV.js or the scaler: ${error.message}`;
      setState('error');
      return;
    }
    input.disabled = false;
    progress.textContent = `Ready (scaler ${self.bresenhamScaler.version()}, ` +
                           `${self.bresenhamScaler.simdLevel()}): pick or drop an image.`;
    setState('ready');
  }

  input.addEventListener('change', () => { if (input.files.length) run(input.files[0]); });
  stopButton.addEventListener('click', stop);
  document.addEventListener('keydown', (event) => { if (event.key === 'Escape') stop(); });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const file = event.dataTransfer.files[0];
    if (file && !input.disabled) run(file);
  });
  window.addEventListener('resize', () => { if (shownWidth) updateTitles(shownWidth); });
  start();
})();
