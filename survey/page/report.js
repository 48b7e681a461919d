// The survey's report: charts of each measure against the scale, the
// summary's tables, and a viewer of the round trips that the survey
// rendered into views/. Everything it shows is in this folder.
"use strict";

const data = JSON.parse(document.getElementById("survey-data").textContent);
const SVG = "http://www.w3.org/2000/svg";
// Each method's colour and line come with the data, the same as in the
// PNG plots: a colour of its own, libyuv's dashed, bresenham thicker.
const LABELS = {
  sad: "Total of absolute differences (sad)",
  mae: "Mean absolute difference (mae)",
  max_error: "Largest absolute difference (max_error)",
  psnr: "PSNR (dB)",
  ssim: "SSIM",
  butteraugli: "Butteraugli distance (max-norm)",
  butteraugli_3norm: "Butteraugli 3-norm",
};
const HIGHER_IS_BETTER = { psnr: true, ssim: true };

const shown = new Set(data.methods);
const colour = (method) => data.styles[method].colour;

function element(tag, attributes, text) {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) made.setAttribute(name, value);
  if (text !== undefined) made.textContent = text;
  return made;
}

function svgElement(tag, attributes) {
  const made = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes || {})) made.setAttribute(name, value);
  return made;
}

function formatValue(value) {
  if (value === null || value === undefined) return "–";
  if (value === "inf") return "inf (exact)";
  if (Math.abs(value) >= 1000) return Math.round(value).toString();
  return Number(value.toPrecision(5)).toString();
}

function baseName(name) {
  return name.startsWith("pattern:") ? name : name.substring(name.lastIndexOf("/") + 1);
}

// --- Overview -------------------------------------------------------------

function showOverview() {
  const s = data.scales;
  const range = s.length === 1 ? `${s[0]} %` : `${s[0]} to ${s[s.length - 1]} % (${s.length} scales)`;
  document.getElementById("overview").textContent =
      `${data.summary.inputs} input(s), ${data.methods.length} method(s), ${range}; ` +
      `measured: ${data.series.columns.join(", ")}.`;
}

// --- Charts ---------------------------------------------------------------

const chartInput = document.getElementById("chart-input");
const W = 640, H = 320, LEFT = 64, RIGHT = 12, TOP = 10, BOTTOM = 34;

function seriesOf(column) {
  const choice = chartInput.value;
  if (choice === "all") return data.series.all[column];
  return data.series.inputs[Number(choice)].values[column];
}

function niceTicks(low, high, count) {
  const span = high - low || Math.abs(high) || 1;
  const step0 = span / count;
  const magnitude = Math.pow(10, Math.floor(Math.log10(step0)));
  const step = [1, 2, 5, 10].map((f) => f * magnitude).find((f) => f >= step0);
  const ticks = [];
  for (let t = Math.ceil(low / step) * step; t <= high + step * 1e-9; t += step)
    ticks.push(Number(t.toPrecision(12)));
  return ticks;
}

function drawChart(container, column) {
  container.textContent = "";
  container.appendChild(element("h3", {}, LABELS[column] || column));
  const table = seriesOf(column);
  const scales = data.scales;
  const methods = data.methods.filter((m) => shown.has(m));
  const values = [];
  for (const m of methods)
    for (const v of table[data.methods.indexOf(m)]) if (typeof v === "number") values.push(v);
  let low = values.length ? Math.min(...values) : 0, high = values.length ? Math.max(...values) : 1;
  if (low === high) { low -= 1; high += 1; }
  const pad = (high - low) * 0.04;
  low -= pad; high += pad;

  const lx0 = Math.log(scales[0]), lx1 = Math.log(Math.max(scales[scales.length - 1], scales[0] + 1));
  const x = (s) => LEFT + (Math.log(s) - lx0) / (lx1 - lx0) * (W - LEFT - RIGHT);
  const y = (v) => TOP + (high - v) / (high - low) * (H - TOP - BOTTOM);
  const svg = svgElement("svg", { viewBox: `0 0 ${W} ${H}`, role: "img",
                                  "aria-label": `${column} against the scale` });
  svg.dataset.column = column;
  const grid = svgElement("g", { class: "grid" }), axis = svgElement("g", { class: "axis" });
  for (const t of [1, 2, 5, 10, 20, 50, 100, 200, 499]) {
    if (t < scales[0] || t > scales[scales.length - 1]) continue;
    grid.appendChild(svgElement("line", { x1: x(t), x2: x(t), y1: TOP, y2: H - BOTTOM }));
    const label = svgElement("text", { x: x(t), y: H - BOTTOM + 14, "text-anchor": "middle" });
    label.textContent = t;
    axis.appendChild(label);
  }
  const xLabel = svgElement("text", { x: (LEFT + W - RIGHT) / 2, y: H - 4, "text-anchor": "middle" });
  xLabel.textContent = "scale (%)";
  axis.appendChild(xLabel);
  for (const t of niceTicks(low, high, 5)) {
    grid.appendChild(svgElement("line", { x1: LEFT, x2: W - RIGHT, y1: y(t), y2: y(t) }));
    const label = svgElement("text", { x: LEFT - 4, y: y(t) + 4, "text-anchor": "end" });
    label.textContent = formatValue(t);
    axis.appendChild(label);
  }
  svg.append(grid, axis);
  // The method judged last, on top of the others.
  const judgedLast = [...methods.filter((m) => !data.styles[m].judged),
                      ...methods.filter((m) => data.styles[m].judged)];
  for (const m of judgedLast) {
    let d = "", pen = "M";
    table[data.methods.indexOf(m)].forEach((v, i) => {
      if (typeof v !== "number") { pen = "M"; return; }
      d += `${pen}${x(scales[i]).toFixed(1)},${y(v).toFixed(1)}`;
      pen = "L";
    });
    const style = data.styles[m];
    svg.appendChild(svgElement("path", {
      class: style.judged ? "line judged" : "line", "data-method": m, d: d || "M0,0",
      stroke: colour(m), ...(style.dashed ? { "stroke-dasharray": "6 3" } : {}) }));
  }
  const rule = svgElement("line", { class: "rule", y1: TOP, y2: H - BOTTOM, visibility: "hidden" });
  svg.appendChild(rule);
  container.appendChild(svg);
  const readout = element("div", { class: "readout" });
  container.appendChild(readout);

  svg.addEventListener("mousemove", (event) => {
    const box = svg.getBoundingClientRect();
    const px = (event.clientX - box.left) / box.width * W;
    let nearest = 0;
    scales.forEach((s, i) => { if (Math.abs(x(s) - px) < Math.abs(x(scales[nearest]) - px)) nearest = i; });
    rule.setAttribute("x1", x(scales[nearest]));
    rule.setAttribute("x2", x(scales[nearest]));
    rule.setAttribute("visibility", "visible");
    readout.textContent = "";
    readout.appendChild(element("strong", {}, `${scales[nearest]} %`));
    const rows = methods.map((m) => [m, table[data.methods.indexOf(m)][nearest]]);
    const rank = (v) => (typeof v === "number" ? v : v === "inf" ? Infinity : NaN);
    rows.sort((a, b) => (HIGHER_IS_BETTER[column] ? rank(b[1]) - rank(a[1]) : rank(a[1]) - rank(b[1])) || 0);
    for (const [m, v] of rows) {
      const line = element("div", { "data-method": m });
      const swatch = element("span", { class: "swatch" });
      swatch.style.background = colour(m);
      line.append(swatch, `${m}: ${formatValue(v)}`);
      readout.appendChild(line);
    }
    readout.style.display = "block";
    const inside = (event.clientX - box.left) / box.width;
    readout.style.left = inside < 0.6 ? `${event.clientX - box.left + 24}px` : "auto";
    readout.style.right = inside < 0.6 ? "auto" : `${box.right - event.clientX + 24}px`;
    readout.style.top = "36px";
  });
  svg.addEventListener("mouseleave", () => {
    rule.setAttribute("visibility", "hidden");
    readout.style.display = "none";
  });
}

function drawCharts() {
  for (const chart of document.querySelectorAll("#charts .chart")) drawChart(chart, chart.dataset.column);
}

function setUpCharts() {
  chartInput.appendChild(element("option", { value: "all" }, "All inputs (mean)"));
  data.series.inputs.forEach((input, i) =>
    chartInput.appendChild(element("option", { value: String(i) }, baseName(input.name))));
  chartInput.addEventListener("change", drawCharts);
  const toggles = document.getElementById("method-toggles");
  for (const m of data.methods) {
    const button = element("button", { type: "button", class: "toggle", "data-method": m,
                                       "aria-pressed": "true" });
    const swatch = element("span", { class: "swatch" });
    swatch.style.background = colour(m);
    button.append(swatch, m);
    button.addEventListener("click", () => {
      if (shown.has(m)) shown.delete(m); else shown.add(m);
      button.setAttribute("aria-pressed", String(shown.has(m)));
      drawCharts();
    });
    toggles.appendChild(button);
  }
  const charts = document.getElementById("charts");
  for (const column of data.series.columns)
    charts.appendChild(element("div", { class: "chart", "data-column": column }));
  drawCharts();
}

// --- Tables ---------------------------------------------------------------

// The summary's Markdown tables, as HTML.
function markdownTable(text) {
  const table = element("table");
  const lines = text.trim().split("\n").filter((line) => !/^\|[-:|]+\|$/.test(line));
  lines.forEach((line, i) => {
    const row = element("tr");
    for (const cell of line.slice(1, -1).split("|").map((c) => c.trim())) {
      const number = i > 0 && /^[-\d.inf]/.test(cell) && cell !== "-" ? " number" : "";
      row.appendChild(element(i === 0 ? "th" : "td", number ? { class: "number" } : {}, cell));
    }
    table.appendChild(row);
  });
  return table;
}

function showTables() {
  const tally = document.getElementById("tally");
  if (!data.summary.tally) {
    tally.appendChild(element("p", {}, "The survey did not include bresenham."));
  } else {
    const column = data.summary.tally.column;
    tally.appendChild(element("p", {}, column === "sad"
        ? "How often the Bresenham round trip has the smaller, the same or the larger total of " +
          "absolute differences, over every (input, scale)."
        : `How often the Bresenham round trip has the better, the same or the worse ${column}, ` +
          "over every (input, scale)."));
    tally.appendChild(markdownTable(data.summary.tally.table));
  }
  const bands = document.getElementById("bands");
  for (const band of data.summary.bands) {
    bands.appendChild(element("h3", {}, band.title));
    bands.appendChild(markdownTable(band.table));
  }
}

// --- Viewer ---------------------------------------------------------------

const view = {};
for (const id of ["input", "scale", "left", "right", "zoom", "layout", "slider", "stage", "note"])
  view[id] = document.getElementById("view-" + id);

function viewFile(input, choice, difference) {
  const folder = data.views.inputs[input].folder;
  if (choice === "original") return `${folder}/original.png`;
  return `${folder}/${choice}-${view.scale.value}${difference ? "-difference" : ""}.png`;
}

function describe(choice) {
  return choice === "original" ? "original" : `${choice} at ${view.scale.value} %`;
}

function setImage(image, source) {
  if (source) {
    image.src = source;
    image.hidden = false;
  } else {
    image.removeAttribute("src");
    image.hidden = true;
  }
}

function showViews() {
  const input = Number(view.input.value);
  const info = data.views.inputs[input];
  const zoom = Number(view.zoom.value);
  const width = info.crop.width * zoom, height = info.crop.height * zoom;
  const crop = info.crop;
  view.note.textContent = crop.width === info.width && crop.height === info.height
      ? `${info.name}: ${info.width} × ${info.height}, shown whole.`
      : `${info.name}: ${info.width} × ${info.height}; shown: a crop of ${crop.width} × ` +
        `${crop.height} at (${crop.x}, ${crop.y}) around its most detailed part.`;
  for (const side of ["left", "right"]) {
    const choice = view[side].value;
    const image = document.getElementById(`${side}-image`);
    setImage(image, viewFile(input, choice, false));
    image.width = width;
    image.height = height;
    document.getElementById(`${side}-tag`).textContent = describe(choice);
    const actual = document.getElementById(`${side}-actual`);
    setImage(actual, viewFile(input, choice, false));
    document.getElementById(`${side}-actual-caption`).textContent = describe(choice) + ", 1:1";
    const difference = document.getElementById(`${side}-difference`);
    const original = choice === "original";
    setImage(difference, original ? null : viewFile(input, choice, true));
    difference.width = width;
    difference.height = height;
    document.getElementById(`${side}-difference-caption`).textContent = original
        ? "the original: no differences"
        : `|${describe(choice)} − original| × ${data.views.gain}, the largest of the three channels`;
  }
  view.stage.className = view.layout.value;
  view.slider.style.width = `${width}px`;  // under the picture, end to end
  view.slider.hidden = view.layout.value !== "overlay";
  moveBoundary();
}

function moveBoundary() {
  const at = Number(view.slider.value);
  const right = document.getElementById("right-pane");
  right.style.clipPath = view.layout.value === "overlay" ? `inset(0 0 0 ${at}%)` : "none";
  document.getElementById("boundary").style.left = `${at}%`;
}

function setUpViewer() {
  const section = document.getElementById("viewer-section");
  if (data.views.inputs.length === 0) {
    section.appendChild(element("p", {}, "No input could be read for the views."));
    for (const part of section.querySelectorAll(".controls, .stage-frame, .pair, h3, #view-slider"))
      part.hidden = true;
    return;
  }
  data.views.inputs.forEach((input, i) =>
    view.input.appendChild(element("option", { value: String(i) }, baseName(input.name))));
  for (const s of data.views.scales) view.scale.appendChild(element("option", { value: String(s) }, `${s} %`));
  const middle = data.views.scales.reduce((best, s) => (Math.abs(s - 33) < Math.abs(best - 33) ? s : best));
  view.scale.value = String(middle);
  for (const side of ["left", "right"]) {
    view[side].appendChild(element("option", { value: "original" }, "original"));
    for (const m of data.methods) view[side].appendChild(element("option", { value: m }, m));
  }
  view.left.value = data.methods.includes("bresenham") ? "bresenham" : data.methods[0];
  view.right.value = data.methods.find((m) => m !== view.left.value) || "original";
  for (const z of [1, 2, 3, 4, 6, 8]) view.zoom.appendChild(element("option", { value: String(z) }, `${z}×`));
  view.zoom.value = "3";
  for (const id of ["input", "scale", "left", "right", "zoom", "layout"])
    view[id].addEventListener("change", showViews);
  view.slider.addEventListener("input", moveBoundary);
  showViews();
}

showOverview();
setUpCharts();
showTables();
setUpViewer();
