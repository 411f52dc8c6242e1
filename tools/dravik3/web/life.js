// The life-data page: dravik3 fit.
import {el} from './app.js';
import {bound, label, num, plot, table} from './results.js';

const models = [
  ['weibull', 'Weibull'], ['weibull3', '3-parameter Weibull'], ['exponential', 'Exponential'],
  ['normal', 'Normal'], ['lognormal', 'Lognormal'], ['loglogistic', 'Log-logistic'], ['gumbel', 'Gumbel'],
  ['lognormal3', '3-parameter lognormal'], ['exponential2', '2-parameter exponential'], ['gamma', 'Gamma'],
  ['weibull_mixture', 'Weibull mixture'], ['weibull_competing', 'Competing Weibull'],
  ['weibull_defective', 'Defective Weibull'], ['lognormal_defective', 'Defective lognormal'],
];
const allModels = 'weibull,weibull3,exponential,normal,lognormal';

export default {
  id: 'life',
  title: 'Life data',
  analysis: 'fit',
  intro: 'Life distributions fitted to failure and suspension times, ranked, with their bounds and probability plot.',
  dataLabel: 'Times: paste columns from a spreadsheet, type them, or drop a CSV file here',
  dataHelp: 'One column of times (a time ≤ 0 is a suspension); time and state (F/S); time, state and count; or a ' +
    'header naming lower and upper columns for intervals. Comma, semicolon or tab separated.',
  grid: [['time', 'state', 'count'], ['lower', 'upper', 'count']],
  fields: [
    {key: 'method', label: 'Method', type: 'select', def: 'rr',
     choices: [['rr', 'Rank regression'], ['mle', 'Maximum likelihood']]},
    {key: 'rr', label: 'Regression', type: 'select', def: 'x', choices: [['x', 'on X'], ['y', 'on Y']]},
    {key: 'dist', label: 'Models', type: 'checks', def: allModels, choices: models},
    {key: 'rank_by', label: 'Rank by', type: 'select', def: '',
     choices: [['', 'the method\'s default'], ['r', 'r'], ['loglik', 'log-likelihood'], ['aicc', 'AICc'],
               ['bic', 'BIC'], ['ad', 'Anderson-Darling']]},
    {key: 'bounds', label: 'Bounds', type: 'select', def: 'fisher',
     choices: [['fisher', 'Fisher matrix'], ['lr', 'Likelihood ratio']]},
    {key: 'sides', label: 'Sides', type: 'select', def: 'two',
     choices: [['two', 'two-sided'], ['lower', 'lower'], ['upper', 'upper']]},
    {key: 'ci', label: 'Confidence level', type: 'text', def: '0.9', size: 6},
    {key: 'b', label: 'B lives (%)', type: 'text', def: '1,10,50', size: 10},
    {key: 'bands', label: 'Bands on the plot', type: 'check', def: false},
    {key: 'km', label: 'Kaplan–Meier estimate', type: 'check', def: false},
  ],
  enable: (v) => ({
    rr: v.method === 'rr', bounds: v.method === 'mle', sides: v.method === 'mle' || v.bands,
  }),
  // The command line's options: only those chosen away from its defaults
  // (an option that would change nothing is refused by the command).
  options(v) {
    const o = {method: v.method};
    if (v.method === 'rr' && v.rr !== 'x') o.rr = v.rr;
    if (v.dist !== allModels) o.dist = v.dist || 'all';
    if (v.rank_by) o['rank-by'] = v.rank_by;
    if (v.method === 'mle' && v.bounds !== 'fisher') o.bounds = v.bounds;
    if ((v.method === 'mle' || v.bands) && v.sides !== 'two') o.sides = v.sides;
    if (v.bands || (v.method === 'mle' && v.ci !== '0.9')) o.ci = v.ci;
    if (v.b !== '1,10,50') o.b = v.b;
    if (v.km) o.km = true;
    return o;
  },
  plots: () => ['probability'],
  render(reply, out, v) {
    const r = reply.report;
    const s = r.sample;
    const word = (k, fallback) => label(reply, 'sample.' + k, fallback);
    out.append(el('p', {class: 'summary'}, word('source', 'Sample') + ': ' + s.source + ' — ',
      word('units', 'Units') + ': ', num(s.units, 'sample.units'), ' (', num(s.failures, 'sample.failures'),
      ' ' + word('failures', 'failures'),
      s.censored_failures !== undefined
        ? el('span', {}, ', of them ', num(s.censored_failures, 'sample.censored_failures'),
             ' ' + word('censored_failures', 'censored')) : null,
      ', ', num(s.suspensions, 'sample.suspensions'),
      ' ' + word('suspensions', 'suspensions') + '). ' + s.layout + '.'));
    // The method's sentence and the ranking's, in the text report's words.
    out.append(el('p', {class: 'summary method'}, 'Method: ' + label(reply, 'method',
      Object.entries(r.method).map(([k, x]) => k + ' ' + x).join(', '))));
    if (reply.labels && reply.labels.ranked_by)
      out.append(el('p', {class: 'summary ranked-by', text: reply.labels.ranked_by}));
    const bKeys = [...new Set(r.fits.flatMap((f) => Object.keys(f).filter((k) => /^B[0-9.]+$/.test(k))))];
    const crit = ['r', 'r2', 'loglik', 'aicc', 'bic', 'ad'].filter((k) => r.fits.some((f) => k in f));
    const rows = r.fits.map((f, i) => {
      const p = 'fits.' + i;
      const model = label(reply, p + '.distribution', f.distribution);
      if (!f.fit) return [String(f.rank ?? ''), model, el('span', {class: 'problem', text: f.problem || 'no fit'})];
      const lines = (keys, at) => el('span', {}, ...keys.flatMap((k, j) =>
        [j ? el('br') : '', label(reply, p + '.' + k, k) + ' = ', num(at(k), p + '.' + k)]));
      return [num(f.rank, p + '.rank'), model,
        el('span', {}, ...Object.entries(f.parameters).flatMap(([k, x], j) =>
          [j ? el('br') : '', label(reply, p + '.parameters.' + k, k) + ' = ', num(x, p + '.parameters.' + k)])),
        lines(bKeys.filter((k) => k in f), (k) => f[k]), lines(crit.filter((k) => k in f), (k) => f[k])];
    });
    out.append(table('Ranked fits', ['Rank', 'Model', 'Parameters', 'B lives', 'Goodness of fit'], rows, 'ranked'));
    const plotAt = out.childNodes.length;
    const bounded = r.fits.map((f, i) => [f, i]).filter(([f]) => f.fit && f.bounds);
    for (const [f, i] of bounded) {
      const b = f.bounds;
      const at = 'fits.' + i + '.bounds';
      const model = label(reply, 'fits.' + i + '.distribution', f.distribution);
      // The text report's sentence of the bounds; the level's double a row.
      const entries = Object.entries(b).filter(([k]) => !['type', 'sides'].includes(k));
      out.append(table(model + ': ' + label(reply, at, b.sides + '-sided ' + b.type + ' bounds'), ['Quantity', 'Bound'],
        entries.map(([k, x]) => [label(reply, at + '.' + k, k), bound(x, at + '.' + k)]), 'bounds'));
    }
    if (reply.plots.probability)
      out.insertBefore(plot(reply.plots.probability, 'Probability plot of ' + s.source,
                      {papers: true, bands: v.bands || v.method === 'mle' ? v.bands : null}),
                       out.childNodes[plotAt] || null);
    if (r.kaplan_meier) {
      const km = r.kaplan_meier;
      const steps = Array.isArray(km) ? km : km.steps || [];
      if (steps.length && steps.length <= 200 && typeof steps[0] === 'object') {
        const keys = Object.keys(steps[0]);
        out.append(table(label(reply, 'kaplan_meier', 'Kaplan–Meier estimate'),
          keys.map((k) => label(reply, 'kaplan_meier.' + k, k)), steps.map((st, j) =>
          keys.map((k) => num(st[k], 'kaplan_meier' + (Array.isArray(km) ? '' : '.steps') + '.' + j + '.' + k))),
        'km'));
      }
    }
  },
};
