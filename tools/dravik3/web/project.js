// The project file: a page's data and choices as one JSON file, saved and
// opened again (the analysis is run anew on opening).
import {currentPage, openProject, say} from './app.js';

export function projectOf() {
  const {page, view} = currentPage();
  return {dravik3_project: 1, page: page.id, name: view.name.value, data: view.data.value, choices: view.values()};
}

export function initProject() {
  document.getElementById('project-save').addEventListener('click', () => {
    const project = projectOf();
    const url = URL.createObjectURL(new Blob([JSON.stringify(project, null, 1) + '\n'], {type: 'application/json'}));
    const a = document.createElement('a');
    a.href = url;
    a.download = (project.name || 'project').replace(/\.[A-Za-z0-9]+$/, '').replace(/[^A-Za-z0-9_.-]+/g, '_') +
      '.dravik3.json';
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  });
  const input = document.getElementById('project-open');
  input.addEventListener('change', async () => {
    const f = input.files[0];
    if (!f) return;
    try {
      const project = JSON.parse(await f.text());
      if (project.dravik3_project !== 1) throw new Error('it is not a dravik3 project file');
      await openProject(project);
      say('Opened ' + f.name);
    } catch (e) {
      say('Cannot open ' + f.name + ': ' + e.message);
      alert('Cannot open ' + f.name + ': ' + e.message);
    }
    input.value = '';
  });
}
