// The repairable-systems page: dravik3 mcf, Nelson's mean cumulative
// function of a fleet, and a recurrence model fitted over it.
import {el} from './app.js';
import {flat, num, plot, table} from './results.js';

// A list of objects of the report as a table: a row per entry, a column
// per key, every number marked with its place.
function rows(caption, list, path, columns, cls = '') {
  return table(caption, columns.map(([, h]) => h),
    list.map((r, k) => columns.map(([key]) => (typeof r[key] === 'number' ? num(r[key], path + '.' + k + '.' + key)
                                                                            : el('span', {text: String(r[key])})))), cls);
}

const STEPS = [['age', 'Age'], ['events', 'Events'], ['at_risk', 'At risk'], ['mcf', 'MCF'], ['se', 'Std. error'],
  ['lower', 'Lower'], ['upper', 'Upper'], ['rate', 'Rate']];
const VARIANCES = [['age', 'Age'], ['naive_variance', 'Naive variance'], ['robust_variance', 'Robust variance']];
const COSTS = [['age', 'Age'], ['cost', 'Cost'], ['cost_mcf', 'Cost MCF'], ['cost_se', 'Std. error'],
  ['cost_lower', 'Lower'], ['cost_upper', 'Upper']];
const COST_VARIANCES = [['age', 'Age'], ['cost_naive_variance', 'Naive variance'],
  ['cost_robust_variance', 'Robust variance']];

function folded(summary, content) {
  return el('details', {class: 'more'}, el('summary', {text: summary}), content);
}

export default {
  id: 'mcf',
  title: 'Repairable systems',
  analysis: 'mcf',
  intro: 'Recurrent events of a fleet of repairable systems: Nelson\'s mean cumulative function with its ' +
    'pointwise bounds, and a power-law or log-linear recurrence model fitted over it.',
  dataLabel: 'Events of the systems: paste columns with a header, type them, or drop a CSV file',
  dataHelp: 'A header and a row per event: its system, its age and the system\'s end of observation; a row with ' +
    'an empty age for a system without events. Columns of start ages and event costs are optional.',
  grid: [['system', 'age', 'end'], ['system', 'age', 'end', 'cost']],
  fields: [
    {key: 'system', label: 'System column', type: 'text', def: 'system', size: 12},
    {key: 'age', label: 'Age column', type: 'text', def: 'age', size: 12},
    {key: 'end', label: 'End column', type: 'text', def: 'end', size: 12},
    {key: 'start', label: 'Start column (optional)', type: 'text', def: '', size: 12},
    {key: 'cost', label: 'Cost column (optional)', type: 'text', def: '', size: 12},
    {key: 'variance', label: 'Variance of the bounds', type: 'select', def: 'robust',
     choices: [['robust', 'robust (Lawless–Nadeau)'], ['naive', 'naive (Poisson)']]},
    {key: 'model', label: 'Recurrence model', type: 'select', def: '',
     choices: [['', 'none'], ['powerlaw', 'power law'], ['loglinear', 'log-linear']]},
    {key: 'ci', label: 'Confidence level', type: 'text', def: '0.9', size: 6},
  ],
  options(v) {
    const o = {};
    for (const [k, d] of [['system', 'system'], ['age', 'age'], ['end', 'end'], ['variance', 'robust'], ['ci', '0.9']])
      if (v[k] !== d) o[k] = v[k];
    for (const k of ['start', 'cost', 'model']) if (v[k]) o[k] = v[k];
    return o;
  },
  plots: () => ['mcf'],
  render(reply, out) {
    const r = reply.report;
    const scalars = {};
    for (const [k, v] of Object.entries(r)) if (v === null || typeof v !== 'object') scalars[k] = v;
    const labels = reply.labels || {};
    out.append(flat('Mean cumulative function', scalars, '', 60, labels));
    if (reply.plots.mcf) out.append(plot(reply.plots.mcf, 'Mean cumulative function of ' + (r.sample || 'the data')));
    out.append(rows('The MCF at each event age', r.steps, 'steps', STEPS, 'main'));
    out.append(folded('The variances at each event age', rows('Variances', r.steps, 'steps', VARIANCES)));
    if (r.costs) {
      out.append(rows('The cost MCF at each event age', r.steps, 'steps', COSTS));
      out.append(folded('The cost MCF\'s variances', rows('Cost variances', r.steps, 'steps', COST_VARIANCES)));
    }
    if (r.model) {
      const m = {};
      for (const [k, v] of Object.entries(r.model)) if (k !== 'fitted_mcf') m[k] = v;
      out.append(flat('Fitted ' + r.model.model + ' model', {model: m}, '', 60, labels));
      if (r.model.fitted_mcf)
        out.append(folded('The fitted MCF (' + r.model.fitted_mcf.length + ' ages)',
          rows('Fitted MCF', r.model.fitted_mcf, 'model.fitted_mcf',
            [['age', 'Age'], ['mcf', 'MCF'], ['se', 'Std. error'], ['lower', 'Lower'], ['upper', 'Upper'],
             ['intensity', 'Intensity']])));
    }
    out.append(folded('The systems (' + r.system_windows.length + ')',
      rows('Systems', r.system_windows, 'system_windows',
        [['name', 'System'], ['start', 'Start'], ['end', 'End'], ['events', 'Events']]
          .concat(r.costs ? [['cost', 'Cost']] : []))));
  },
};
