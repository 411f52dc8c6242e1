// The reliability-growth page: dravik3 growth.
import {flat, plot} from './results.js';

export default {
  id: 'growth',
  title: 'Growth',
  analysis: 'growth',
  intro: 'Reliability growth: the Crow-AMSAA maximum-likelihood fit with its bounds and tests, and the Duane line.',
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
  ],
  enable: (v) => ({end: !v.grouped, ci: !v.grouped, intervals: !v.grouped, grouped: !v.intervals}),
  options(v) {
    const o = {};
    if (v.method !== 'crow') o.method = v.method;
    if (v.intervals) o.intervals = true;
    if (v.grouped) o.grouped = true;
    if (v.end) o.end = v.end;
    if (v.at) o.at = v.at;
    if (v.ci !== '0.9') o.ci = v.ci;
    if (v.significance !== '0.1') o.significance = v.significance;
    return o;
  },
  plots: () => ['duane'],
  render(reply, out) {
    out.append(flat('Growth fit', reply.report, ''));
    if (reply.plots.duane) out.append(plot(reply.plots.duane, 'Duane plot of ' + ((reply.report.sample && reply.report.sample.source) || 'the data')));
  },
};
