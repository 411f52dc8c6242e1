// The accelerated-life page: dravik3 alt.
import {flat, plot} from './results.js';

export default {
  id: 'alt',
  title: 'Accelerated life',
  analysis: 'alt',
  intro: 'Accelerated life tests: a life-stress relationship fitted to units tested at several stress levels.',
  dataLabel: 'Units with their stresses: paste columns with a header, type them, or drop a CSV file',
  dataHelp: 'A header naming the stress columns (given below) beside the life-data columns: time and state, ' +
    'counts, or lower and upper times.',
  grid: [['time', 'state', 'stress'], ['time', 'state', 'count', 'stress']],
  fields: [
    {key: 'stress', label: 'Stress columns', type: 'text', def: 'stress', size: 18},
    {key: 'model', label: 'Relationship', type: 'select', def: 'arrhenius',
     choices: [['arrhenius', 'Arrhenius'], ['eyring', 'Eyring'], ['power', 'inverse power'],
               ['exponential', 'exponential'], ['loglinear', 'log-linear'], ['peck', 'Peck'],
               ['tnt', 'temperature–non-thermal'], ['all', 'every one that fits the stresses']]},
    {key: 'dist', label: 'Distribution', type: 'select', def: 'weibull',
     choices: [['weibull', 'Weibull'], ['lognormal', 'lognormal'], ['exponential', 'exponential'],
               ['normal', 'normal'], ['all', 'all']]},
    {key: 'use', label: 'Use stress', type: 'text', def: '', size: 12},
    {key: 'units', label: 'Temperatures in', type: 'select', def: 'C', choices: [['C', '°C'], ['K', 'K']]},
    {key: 'at', label: 'Reliability at time', type: 'text', def: '', size: 10},
    {key: 'b', label: 'B lives (%)', type: 'text', def: '10,50', size: 10},
    {key: 'bounds', label: 'Bounds', type: 'select', def: 'fisher',
     choices: [['fisher', 'Fisher matrix'], ['lr', 'Likelihood ratio']]},
    {key: 'sides', label: 'Sides', type: 'select', def: 'two',
     choices: [['two', 'two-sided'], ['lower', 'lower'], ['upper', 'upper']]},
    {key: 'ci', label: 'Confidence level', type: 'text', def: '0.9', size: 6},
    {key: 'transform', label: 'Log-linear transforms', type: 'text', def: '', size: 14},
  ],
  options(v) {
    const o = {stress: v.stress};
    for (const [k, d] of [['model', 'arrhenius'], ['dist', 'weibull'], ['units', 'C'], ['b', '10,50'],
                          ['bounds', 'fisher'], ['sides', 'two'], ['ci', '0.9']])
      if (v[k] !== d) o[k] = v[k];
    for (const k of ['use', 'at', 'transform']) if (v[k]) o[k] = v[k];
    return o;
  },
  // The life-stress plot has one stress on its axis.
  plots: (v) => (v.stress.includes(',') ? ['probability'] : ['probability', 'life-stress']),
  render(reply, out) {
    out.append(flat('Accelerated-life fit', reply.report, '', 60, reply.labels || {}));
    if (reply.plots.probability) out.append(plot(reply.plots.probability, 'Probability plot by stress level'));
    if (reply.plots['life-stress']) out.append(plot(reply.plots['life-stress'], 'Life-stress plot'));
  },
};
