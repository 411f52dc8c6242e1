// The reliability-growth page: dravik3 growth.
import {flat, plot} from './results.js';

export default {
  id: 'growth',
  title: 'Growth',
  analysis: 'growth',
  intro: 'Reliability growth: the Crow-AMSAA maximum-likelihood fit with its bounds and tests, and the Duane line; ' +
    'or, with a system column, the recurrence model of a fleet of repaired systems and its trend tests.',
  dataLabel: 'Cumulative failure times (or times between failures, or counts per interval): paste, type or drop a file',
  dataHelp: 'One column of cumulative times in ascending order; with "times between failures" the gaps; with ' +
    '"grouped" two columns, the end of each interval and the failures in it.',
  grid: [['time'], ['time', 'count']],
  fields: [
    {key: 'method', label: 'Method', type: 'select', def: 'crow',
     choices: [['crow', 'Crow-AMSAA'], ['duane', 'Duane'], ['all', 'both']]},
    {key: 'intervals', label: 'Times between failures', type: 'check', def: false},
    {key: 'grouped', label: 'Grouped (counts per interval)', type: 'check', def: false},
    {key: 'end', label: 'Test end (time-terminated)', type: 'text', def: '', size: 10},
    {key: 'at', label: 'Values at time', type: 'text', def: '', size: 10},
    {key: 'ci', label: 'Confidence level', type: 'text', def: '0.9', size: 6},
    {key: 'significance', label: 'Significance of the tests', type: 'text', def: '0.1', size: 6},
    {key: 'system', label: 'System column (a fleet of repaired systems)', type: 'text', def: '', size: 12,
     help: 'With a system column the data are a recurrence table (as on the Repairable systems page) and the ' +
       'test end above names the column of each system\'s end (default: end).'},
    {key: 'age', label: 'Age column (fleet)', type: 'text', def: '', size: 10},
    {key: 'start', label: 'Start column (fleet)', type: 'text', def: '', size: 10},
    {key: 'model', label: 'Recurrence model (fleet)', type: 'select', def: 'powerlaw',
     choices: [['powerlaw', 'power law'], ['loglinear', 'log-linear']]},
    {key: 'failure_truncated', label: 'Each system observed to its last event (fleet)', type: 'check', def: false},
  ],
  enable: (v) => {
    const fleet = !!v.system;
    return {end: !v.grouped, ci: !v.grouped, intervals: !v.grouped && !fleet, grouped: !v.intervals && !fleet,
            method: !fleet, at: !fleet, age: fleet, start: fleet, model: fleet, failure_truncated: fleet};
  },
  options(v) {
    const o = {};
    if (v.system) {
      // A fleet: the recurrence model and the fleet's trend tests.
      o.system = v.system;
      for (const k of ['age', 'start', 'end']) if (v[k]) o[k] = v[k];
      if (v.model !== 'powerlaw') o.model = v.model;
      if (v.failure_truncated) o.failure_truncated = true;
      if (v.ci !== '0.9') o.ci = v.ci;
      if (v.significance !== '0.1') o.significance = v.significance;
      return o;
    }
    if (v.method !== 'crow') o.method = v.method;
    if (v.intervals) o.intervals = true;
    if (v.grouped) o.grouped = true;
    if (v.end) o.end = v.end;
    if (v.at) o.at = v.at;
    if (v.ci !== '0.9') o.ci = v.ci;
    if (v.significance !== '0.1') o.significance = v.significance;
    return o;
  },
  // A fleet has no Duane plot.
  plots: (v) => (v.system ? [] : ['duane']),
  render(reply, out) {
    out.append(flat('Growth fit', reply.report, '', 60, reply.labels || {}));
    if (reply.plots.duane) out.append(plot(reply.plots.duane, 'Duane plot of ' + ((reply.report.sample && reply.report.sample.source) || 'the data')));
  },
};
