// The page: one tab per analysis (life.js, growth.js, alt.js, mcf.js; a further
// analysis is one more module in `pages` below). Each tab has the data
// (pasted, opened or dropped as a file, or edited in a grid), the choices,
// and the server's results: its table, its SVG plot, its exports. The page
// computes nothing: every figure shown is the server's, as the tool gives it.
import {analyse} from './api.js';
import {exportBar} from './export.js';
import {initProject} from './project.js';
import life from './life.js';
import growth from './growth.js';
import alt from './alt.js';
import mcf from './mcf.js';

const pages = [life, growth, alt, mcf];
const views = {};
let current = null;

export function el(tag, attrs = {}, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (v === false || v === null || v === undefined) continue;
    if (k === 'text') e.textContent = v;
    else if (k.startsWith('on')) e.addEventListener(k.slice(2), v);
    else e.setAttribute(k, v === true ? '' : v);
  }
  for (const c of children) if (c !== null && c !== undefined) e.append(c);
  return e;
}

export function say(message) {
  document.getElementById('status').textContent = message;
}

// ---- the data: text, file, drop, grid ---------------------------------------

function dataSection(page, view) {
  const id = page.id;
  const area = el('textarea', {id: id + '-data', rows: 12, spellcheck: 'false', 'aria-describedby': id + '-data-help'});
  const name = el('input', {id: id + '-name', type: 'text', value: 'pasted data', size: 24});
  const file = el('input', {id: id + '-file', type: 'file', accept: '.csv,.tsv,.txt,text/csv,text/plain',
                            class: 'visually-hidden'});
  const read = (f) => f.text().then((t) => {
    area.value = t;
    name.value = f.name;
    say('Read ' + f.name);
  });
  file.addEventListener('change', () => { if (file.files[0]) read(file.files[0]); });
  area.addEventListener('dragover', (e) => { e.preventDefault(); area.classList.add('drop'); });
  area.addEventListener('dragleave', () => area.classList.remove('drop'));
  area.addEventListener('drop', (e) => {
    e.preventDefault();
    area.classList.remove('drop');
    if (e.dataTransfer.files[0]) read(e.dataTransfer.files[0]);
  });
  view.data = area;
  view.name = name;
  const section = el('section', {class: 'data', 'aria-labelledby': id + '-data-title'},
    el('h2', {id: id + '-data-title', text: 'Data'}),
    el('label', {for: id + '-data', text: page.dataLabel}),
    el('p', {id: id + '-data-help', class: 'help', text: page.dataHelp}),
    area,
    el('div', {class: 'row'},
      file, el('label', {for: id + '-file', class: 'button', text: 'Open a CSV file…'}),
      el('label', {for: id + '-name', text: 'Name in the report'}), name));
  if (page.grid) section.append(gridEditor(page, area));
  return section;
}

// A grid of rows, written into the data as CSV with a header.
function gridEditor(page, area) {
  const id = page.id;
  const layouts = page.grid;
  let columns = layouts[0];
  const body = el('tbody');
  const head = el('tr');
  const table = el('table', {class: 'grid', 'aria-label': 'Data grid'}, el('thead', {}, head), body);
  const drawHead = () => {
    head.replaceChildren(...columns.map((c) => el('th', {scope: 'col', text: c})), el('th', {scope: 'col', text: ''}));
  };
  const addRow = (values = []) => {
    const tr = el('tr');
    const n = body.children.length + 1;
    columns.forEach((c, k) => tr.append(el('td', {}, el('input', {type: 'text', size: 10, value: values[k] || '',
                                                                   'aria-label': c + ', row ' + n}))));
    tr.append(el('td', {}, el('button', {type: 'button', 'aria-label': 'Remove row ' + n, text: '×',
                                         onclick: () => tr.remove()})));
    body.append(tr);
  };
  const select = el('select', {id: id + '-grid-layout', onchange: () => {
    columns = layouts[Number(select.value)];
    drawHead();
  }}, ...layouts.map((l, k) => el('option', {value: k, text: l.join(', ')})));
  drawHead();
  for (let k = 0; k < 3; ++k) addRow();
  const write = () => {
    const rows = [...body.children].map((tr) => [...tr.querySelectorAll('input')].map((i) => i.value.trim()))
      .filter((r) => r.some((v) => v !== ''));
    area.value = [columns.join(',')].concat(rows.map((r) => r.join(','))).join('\n') + '\n';
    say('The grid\'s ' + rows.length + ' rows are now the data');
  };
  return el('details', {class: 'grid-editor'},
    el('summary', {text: 'Edit a grid of rows'}),
    el('div', {class: 'row'}, el('label', {for: id + '-grid-layout', text: 'Columns'}), select,
      el('button', {type: 'button', text: 'Add row', onclick: () => addRow()}),
      el('button', {type: 'button', text: 'Use the grid as the data', onclick: write})),
    table);
}

// ---- the choices ------------------------------------------------------------

function field(page, f, view) {
  const id = page.id + '-' + f.key;
  let input;
  if (f.type === 'select') {
    input = el('select', {id}, ...f.choices.map(([v, t]) => el('option', {value: v, text: t})));
    input.value = f.def;
  } else if (f.type === 'check') {
    input = el('input', {id, type: 'checkbox'});
    input.checked = !!f.def;
  } else if (f.type === 'checks') {
    const box = el('fieldset', {id, class: 'checks'}, el('legend', {text: f.label}));
    for (const [v, t] of f.choices) {
      const c = el('input', {type: 'checkbox', id: id + '-' + v, value: v});
      c.checked = f.def.split(',').includes(v);
      box.append(el('span', {class: 'check'}, c, el('label', {for: id + '-' + v, text: t})));
    }
    view.inputs[f.key] = box;
    box.addEventListener('change', () => view.update());
    return el('div', {class: 'field wide'}, box, f.help ? el('p', {class: 'help', text: f.help}) : null);
  } else {
    input = el('input', {id, type: 'text', value: f.def || '', size: f.size || 12,
                         placeholder: f.placeholder || false});
  }
  view.inputs[f.key] = input;
  input.addEventListener('change', () => view.update());
  const help = f.help ? el('p', {class: 'help', id: id + '-help', text: f.help}) : null;
  if (help) input.setAttribute('aria-describedby', id + '-help');
  if (f.type === 'check')
    return el('div', {class: 'field check'}, input, el('label', {for: id, text: f.label}), help);
  return el('div', {class: 'field'}, el('label', {for: id, text: f.label}), input, help);
}

function valuesOf(page, view) {
  const out = {};
  for (const f of page.fields) {
    const input = view.inputs[f.key];
    if (f.type === 'check') out[f.key] = input.checked;
    else if (f.type === 'checks')
      out[f.key] = [...input.querySelectorAll('input:checked')].map((c) => c.value).join(',');
    else out[f.key] = input.value.trim();
  }
  return out;
}

function setValues(page, view, values) {
  for (const f of page.fields) {
    if (!(f.key in values)) continue;
    const input = view.inputs[f.key];
    const v = values[f.key];
    if (f.type === 'check') input.checked = v === true || v === 'true' || v === '1';
    else if (f.type === 'checks')
      for (const c of input.querySelectorAll('input')) c.checked = String(v).split(',').includes(c.value);
    else input.value = v;
  }
  view.update();
}

// ---- one page ---------------------------------------------------------------

function buildPage(page) {
  const view = {inputs: {}, reply: null};
  const form = el('form', {class: 'choices', 'aria-labelledby': page.id + '-choices-title'});
  const results = el('section', {class: 'results', 'aria-labelledby': page.id + '-results-title', 'aria-live': 'polite'});
  const error = el('div', {class: 'error', role: 'alert', id: page.id + '-error', hidden: true, tabindex: -1});
  const run = el('button', {type: 'submit', class: 'primary', id: page.id + '-run', text: 'Analyse'});
  view.update = () => {
    if (page.enable) {
      const v = valuesOf(page, view);
      for (const [key, on] of Object.entries(page.enable(v))) {
        const input = view.inputs[key];
        input.disabled = !on;
        input.closest('.field').classList.toggle('off', !on);
      }
    }
    if (current === page) writeHash();
  };
  view.values = () => valuesOf(page, view);
  view.setValues = (v) => setValues(page, view, v);
  view.run = async () => {
    error.hidden = true;
    run.disabled = true;
    say('Analysing…');
    const values = valuesOf(page, view);
    const started = performance.now();
    try {
      // The report without its per-unit listing (megabytes for a large
      // sample, shown nowhere): the JSON export asks for it whole.
      const request = {data: view.data.value, name: view.name.value.trim() || 'pasted data',
                       options: page.options(values), plots: page.plots(values), listing: false};
      const reply = await analyse(page.analysis, request);
      reply.request = request;
      view.reply = reply;
      results.replaceChildren(el('h2', {id: page.id + '-results-title', text: 'Results'}));
      page.render(reply, results, values);
      results.append(exportBar(page, view, reply));
      const seconds = ((performance.now() - started) / 1000).toFixed(2);
      results.dataset.seconds = seconds;
      say('Done: ' + page.title + ' in ' + seconds + ' s');
    } catch (e) {
      view.reply = null;
      results.replaceChildren();
      error.textContent = e.message;
      error.hidden = false;
      error.focus();
      error.scrollIntoView({block: 'nearest'});
      say('Refused: ' + e.message);
    } finally {
      run.disabled = false;
    }
  };
  form.addEventListener('submit', (e) => { e.preventDefault(); view.run(); });
  form.append(el('h2', {id: page.id + '-choices-title', text: 'Choices'}),
    el('div', {class: 'fields'}, ...page.fields.map((f) => field(page, f, view))), el('div', {class: 'row'}, run));
  const root = el('div', {class: 'page', id: 'page-' + page.id, role: 'tabpanel', 'aria-labelledby': 'tab-' + page.id,
                          hidden: true},
    el('p', {class: 'intro', text: page.intro}),
    el('div', {class: 'layout'}, el('div', {class: 'inputs'}, dataSection(page, view), form),
      el('div', {class: 'outputs'}, error, results)));
  root.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) { e.preventDefault(); view.run(); }
  });
  view.root = root;
  view.update();
  return view;
}

// ---- tabs and the address ---------------------------------------------------

function writeHash() {
  const params = new URLSearchParams();
  params.set('page', current.id);
  const values = views[current.id].values();
  for (const f of current.fields)
    if (String(values[f.key]) !== String(f.def ?? '')) params.set(f.key, values[f.key]);
  const hash = '#' + params.toString();
  if (location.hash !== hash) history.replaceState(null, '', location.pathname + location.search + hash);
}

export function show(id, values) {
  const page = pages.find((p) => p.id === id) || pages[0];
  current = page;
  for (const p of pages) {
    const tab = document.getElementById('tab-' + p.id);
    tab.setAttribute('aria-selected', p === page ? 'true' : 'false');
    tab.tabIndex = p === page ? 0 : -1;
    views[p.id].root.hidden = p !== page;
  }
  if (values) views[page.id].setValues(values);
  writeHash();
}

function readHash() {
  const params = new URLSearchParams(location.hash.slice(1));
  const values = {};
  for (const [k, v] of params) if (k !== 'page') values[k] = v;
  show(params.get('page') || pages[0].id, values);
}

export function currentPage() {
  return {page: current, view: views[current.id]};
}

export function openProject(project) {
  const page = pages.find((p) => p.id === project.page);
  if (!page) throw new Error('the project is of a page this server does not have: ' + project.page);
  const view = views[page.id];
  view.data.value = project.data || '';
  view.name.value = project.name || 'pasted data';
  show(page.id, project.choices || {});
  return view.run();
}

function init() {
  const tabs = document.getElementById('tabs');
  const main = document.getElementById('main');
  for (const page of pages) {
    views[page.id] = buildPage(page);
    main.append(views[page.id].root);
    tabs.append(el('li', {role: 'presentation'}, el('button', {
      type: 'button', role: 'tab', id: 'tab-' + page.id, 'aria-controls': 'page-' + page.id, text: page.title,
      onclick: () => show(page.id),
      onkeydown: (e) => {
        const k = pages.indexOf(page);
        const to = e.key === 'ArrowRight' ? k + 1 : e.key === 'ArrowLeft' ? k - 1 : null;
        if (to === null) return;
        const next = pages[(to + pages.length) % pages.length];
        show(next.id);
        document.getElementById('tab-' + next.id).focus();
      },
    })));
  }
  initProject();
  readHash();
  window.addEventListener('hashchange', readHash);
}

init();
