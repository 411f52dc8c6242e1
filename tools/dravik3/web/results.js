// What the pages share to show the server's results: numbers exactly as
// the report has them (each marked with its place in the report, so that a
// reader or a test can trace it), tables of them, and the tool's SVG plot.
import {el} from './app.js';

// A number of the report, as JavaScript writes the double the report holds:
// the shortest text that reads back to the same double.
export function num(value, path) {
  if (value === null || value === undefined) return el('span', {class: 'none', text: '–'});
  if (typeof value !== 'number') return el('span', {text: String(value)});
  return el('span', {class: 'num', 'data-path': path, text: String(value)});
}

export function get(report, path) {
  if (!path) return report;
  return path.split('.').reduce((o, k) => (o === null || o === undefined ? undefined : o[k]), report);
}

// A bound: [lower, upper], or one number for a one-sided bound.
export function bound(value, path) {
  if (Array.isArray(value))
    return el('span', {}, '[', num(value[0], path + '.0'), ', ', num(value[1], path + '.1'), ']');
  return num(value, path);
}

// A row that is {heading: TEXT} heads the rows after it across the table.
export function table(caption, head, rows, cls = '') {
  const row = (r) => (Array.isArray(r)
    ? el('tr', {}, ...r.map((c, k) => (k === 0 ? el('th', {scope: 'row'}, c) : el('td', {}, c))))
    : el('tr', {class: 'group'}, el('th', {scope: 'colgroup', colspan: head.length, text: r.heading})));
  return el('table', {class: 'data-table ' + cls},
    el('caption', {}, caption),
    el('thead', {}, el('tr', {}, ...head.map((h) => el('th', {scope: 'col', text: h})))),
    el('tbody', {}, ...rows.map(row)));
}

// The server's label of the value at a place of the report, else `fallback`.
export function label(reply, place, fallback) {
  const labels = (reply && reply.labels) || {};
  return labels[place] ?? fallback;
}

// Every number and text of an object, one row each, by its place in it,
// labelled by `labels` (the server's, by the place) where it has one; an
// object with a label heads its rows with it. Lists longer than `longest`
// are left to the JSON export.
export function flat(caption, report, root, longest = 60, labels = {}) {
  const rows = [];
  const walk = (value, path, label) => {
    if (Array.isArray(value) && value.length > longest) {
      rows.push([label, el('span', {class: 'help', text: value.length + ' rows: in the JSON export'})]);
    } else if (Array.isArray(value) && value.length === 2 && value.every((v) => typeof v === 'number' || v === null)) {
      rows.push([label, bound(value, path)]);
    } else if (Array.isArray(value) && value.every((v) => typeof v !== 'object' || v === null)) {
      rows.push([label, el('span', {}, ...value.flatMap((v, k) => [k ? ', ' : '', num(v, path + '.' + k)]))]);
    } else if (value !== null && typeof value === 'object') {
      const heading = path ? labels[path] : undefined;
      if (heading !== undefined) rows.push({heading});
      for (const [k, v] of Object.entries(value)) {
        const place = path ? path + '.' + k : k;
        walk(v, place, labels[place] ?? (heading !== undefined || !label ? k : label + ' ' + k));
      }
    } else if (typeof value === 'boolean') {
      rows.push([label, el('span', {text: value ? 'yes' : 'no'})]);
    } else {
      rows.push([label, num(value, path)]);
    }
  };
  walk(get(report, root), root, '');
  return table(caption, ['Quantity', 'Value'], rows, 'flat');
}

// The tool's SVG in the page, with the choice of paper (one panel or all)
// and of the bands when asked for.
export function plot(svgText, label, {papers = false, bands = null} = {}) {
  const doc = new DOMParser().parseFromString(svgText, 'image/svg+xml');
  const svg = document.importNode(doc.documentElement, true);
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', label);
  svg.removeAttribute('width');
  svg.removeAttribute('height');
  const figure = el('figure', {class: 'plot'});
  const controls = el('div', {class: 'row plot-controls'});
  const whole = svg.getAttribute('viewBox');
  const panels = [...svg.querySelectorAll('g.panel')];
  if (papers && panels.length > 1) {
    const id = 'paper-' + Math.random().toString(36).slice(2);
    const select = el('select', {id}, el('option', {value: '', text: 'every paper'}),
      ...panels.map((p) => el('option', {value: p.id, text: p.id.replace(/^panel-/, '')})));
    select.addEventListener('change', () => {
      for (const p of panels) p.style.display = select.value && p.id !== select.value ? 'none' : '';
      svg.setAttribute('viewBox', whole);
      figure.classList.toggle('one-paper', !!select.value);
      if (select.value) {
        const b = document.getElementById(select.value).getBBox();
        svg.setAttribute('viewBox', [b.x - 4, 0, b.width + 8, Number(whole.split(' ')[3])].join(' '));
      }
    });
    controls.append(el('label', {for: id, text: 'Paper'}), select);
  }
  if (bands !== null) {
    const id = 'bands-' + Math.random().toString(36).slice(2);
    const box = el('input', {type: 'checkbox', id});
    box.checked = bands;
    const apply = () => figure.classList.toggle('no-bands', !box.checked);
    box.addEventListener('change', apply);
    apply();
    controls.append(el('span', {class: 'check'}, box, el('label', {for: id, text: 'Show the bands'})));
  }
  figure.append(controls, el('div', {class: 'svg'}, svg), el('figcaption', {text: label}));
  return figure;
}
