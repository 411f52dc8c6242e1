// Exports of a page's results: the tool's SVG, its PNG (rendered by the
// server's own renderer), the JSON report as the tool wrote it, the tables
// as CSV, and a one-page HTML report that prints well.
import {analyse} from './api.js';
import {el, say} from './app.js';

function download(name, type, content) {
  const url = URL.createObjectURL(new Blob([content], {type}));
  const a = el('a', {href: url, download: name});
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function stem(view) {
  const name = (view.name.value.trim() || 'data').replace(/\.[A-Za-z0-9]+$/, '');
  return name.replace(/[^A-Za-z0-9_.-]+/g, '_') || 'data';
}

// A table of the page as CSV: its header and rows, the cells' text.
export function tableCsv(table) {
  const quote = (t) => (/[",\n]/.test(t) ? '"' + t.replace(/"/g, '""') + '"' : t);
  return [...table.querySelectorAll('tr')].map((tr) =>
    [...tr.children].map((c) => quote(c.textContent.replace(/\s+/g, ' ').trim())).join(',')).join('\n') + '\n';
}

const reportStyle = `body{font-family:DejaVu Sans,Arial,sans-serif;color:#111;margin:1.5cm;max-width:26cm}
h1{font-size:16pt;margin:0 0 .3em}p{margin:.2em 0}table{border-collapse:collapse;margin:.6em 0;font-size:8.5pt}
caption{text-align:left;font-weight:bold;padding:.2em 0}th,td{border:1px solid #999;padding:2px 5px;text-align:left;vertical-align:top}
.columns2{display:grid;grid-template-columns:auto minmax(0,1fr);gap:.6cm;align-items:start}
svg{width:100%;height:auto;max-height:14cm}figure{margin:.5em 0}.plot-controls,figcaption{display:none}
table.columns tbody{columns:3;display:block}table.columns tr{display:table;width:100%;break-inside:avoid}
@media print{body{margin:0}@page{size:A4 landscape;margin:1cm}}`;

function escapeHtml(t) {
  return t.replace(/[&<>"]/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'}[c]));
}

// The results section as a standalone HTML page, with the command line of
// the request the results came from.
export function reportHtml(page, view, results, request) {
  const copy = results.cloneNode(true);
  copy.querySelectorAll('.exports, .plot-controls').forEach((e) => e.remove());
  copy.querySelectorAll('h2').forEach((e) => e.remove());
  // One page: the summary, the ranked table, the best fit's bounds and the
  // plot; the rest of the report is in its JSON and CSV exports.
  copy.querySelectorAll('table.km, table.bounds ~ table.bounds').forEach((e) => e.remove());
  copy.querySelectorAll('table.flat').forEach((t) => t.classList.add('columns'));
  // Tables on the left, plots on the right, below the summary.
  const left = document.createElement('div');
  const right = document.createElement('div');
  for (const e of [...copy.children]) {
    if (e.matches('table')) left.append(e);
    else if (e.matches('figure')) right.append(e);
  }
  const columns = document.createElement('div');
  columns.className = 'columns2';
  columns.append(left, right);
  copy.append(columns);
  const choices = Object.entries(request.options).map(([k, v]) => '--' + k + (v === true ? '' : ' ' + v));
  return '<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>' +
    escapeHtml(page.title + ': ' + request.name) + '</title><style>' + reportStyle +
    '</style></head><body><h1>' + escapeHtml(page.title + ': ' + request.name) + '</h1><p>dravik3 ' +
    escapeHtml(page.analysis + ' ' + choices.join(' ')) + '</p>' + copy.innerHTML + '</body></html>\n';
}

export function exportBar(page, view, reply) {
  const bar = el('div', {class: 'exports row', role: 'group', 'aria-label': 'Export'});
  const plots = Object.keys(reply.plots);
  const results = () => bar.closest('section');
  for (const key of plots) {
    const name = stem(view) + (plots.length > 1 ? '-' + key : '');
    bar.append(el('button', {type: 'button', class: 'export-svg', 'data-plot': key, text: 'SVG' + (plots.length > 1 ? ' (' + key + ')' : ''),
                             onclick: () => download(name + '.svg', 'image/svg+xml', reply.plots[key])}));
    bar.append(el('button', {type: 'button', class: 'export-png', 'data-plot': key, text: 'PNG' + (plots.length > 1 ? ' (' + key + ')' : ''),
      onclick: async () => {
        say('Drawing the PNG…');
        try {
          const r = await analyse(page.analysis, {...reply.request, plots: [key], png: true});
          const bytes = Uint8Array.from(atob(r.png[key]), (c) => c.charCodeAt(0));
          download(name + '.png', 'image/png', bytes);
          say('PNG ready');
        } catch (e) {
          say('No PNG: ' + e.message);
        }
      }}));
  }
  // The report whole, as the command line prints it: asked for again when
  // the page's reply left its listing out.
  bar.append(el('button', {type: 'button', class: 'export-json', text: 'JSON', onclick: async () => {
    if (!reply.without) {
      download(stem(view) + '.json', 'application/json', reply.json);
      return;
    }
    say('Preparing the JSON report…');
    try {
      const whole = await analyse(page.analysis, {...reply.request, plots: [], listing: true});
      download(stem(view) + '.json', 'application/json', whole.json);
      say('JSON report ready');
    } catch (e) {
      say('No JSON report: ' + e.message);
    }
  }}));
  bar.append(el('button', {type: 'button', class: 'export-csv', text: 'Table (CSV)', onclick: () => {
    const t = results().querySelector('table.main') || results().querySelector('table');
    if (t) download(stem(view) + '-table.csv', 'text/csv', tableCsv(t));
  }}));
  bar.append(el('button', {type: 'button', class: 'export-html', text: 'Report (HTML)', onclick: () =>
    download(stem(view) + '-report.html', 'text/html', reportHtml(page, view, results(), reply.request))}));
  bar.append(el('button', {type: 'button', text: 'Print', onclick: () => window.print()}));
  return bar;
}
