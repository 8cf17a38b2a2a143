// edit.js: the edit page: append, modify and delete records, the list of staged edits, and the
// commit. Every request carries the token printed at start-up, in a header; the token is kept
// for this tab only.
import {api, chinese, defView, failure, h, params, plural, recordHref, show, startPage}
  from './common.js';

const kFields = [
  ['w_c', 'W_C', 'Chinese word'], ['g_c', 'G_C', 'its category'], ['e_c', 'E_C', 'Chinese example'],
  ['w_e', 'W_E', 'English word'], ['g_e', 'G_E', 'its category'], ['e_e', 'E_E', 'English example'],
  ['def', 'DEF', 'definition'],
];
const kTokenKey = 'veltra-token';

const main = document.getElementById('main');
const query = params();
const outcome = h('section', {id: 'outcome', 'aria-live': 'polite'});
const staged = h('section', {id: 'staged', 'aria-labelledby': 'staged-heading'});

function token() {
  return window.sessionStorage.getItem(kTokenKey) ?? '';
}

function unitFields(prefix) {
  const inputs = {};
  const grid = h('div', {class: 'unit-fields'}, kFields.map(([field, tag, what]) => {
    inputs[field] = h('input', {id: `${prefix}-${field}`, name: field, autocomplete: 'off',
      lang: field.endsWith('_c') || field === 'def' ? 'zh-Hans' : null});
    return h('label', {class: field === 'def' ? 'field wide' : 'field', for: `${prefix}-${field}`},
        `${tag} (${what})`, inputs[field]);
  }));
  return {grid, inputs};
}

function values(inputs, skipEmpty) {
  const unit = {};
  for (const [field, input] of Object.entries(inputs)) {
    if (!skipEmpty || input.value !== '') unit[field] = input.value;
  }
  return unit;
}

function unitsTable(units) {
  return h('div', {class: 'table-wrap'}, h('table', {},
      h('thead', {}, h('tr', {}, ['Unit', 'W_C', 'W_E', 'Result'].map((label) => h('th', {scope: 'col'}, label)))),
      h('tbody', {}, units.map((unit) => h('tr', {class: unit.accepted ? null : 'refused'},
          h('td', {}, unit.source),
          h('td', {}, chinese(unit.record.w_c)),
          h('td', {}, unit.record.w_e),
          h('td', {}, unit.accepted ? 'accepted' : `refused: ${unit.reason}`,
              unit.id ? [', now ', h('a', {href: recordHref(unit.id)}, `#${unit.id}`)] : null,
              unit.warning ? h('span', {class: 'note'}, ` (${unit.warning})`) : null))))));
}

async function stage(operation, units, keepGoing = false) {
  show(outcome, h('p', {class: 'muted'}, 'Staging…'));
  try {
    const {status, document: doc} = await api('/api/edits', {
      method: 'POST', token: token(), body: {operation, units, keep_going: keepGoing}});
    const said = status === 200
      ? h('p', {class: 'ok'}, `Staged ${plural(doc.staged, 'unit')}. Commit to write them.`)
      : h('p', {class: 'error', role: 'alert'}, doc.staged > 0
        ? `Staged ${plural(doc.staged, 'unit')}; the others were refused.`
        : 'Refused: nothing was staged.');
    show(outcome, h('h2', {}, `${operation}: ${plural(doc.units.length, 'unit')}`), said, unitsTable(doc.units));
    await listStaged();
    return status === 200;
  } catch (error) {
    show(outcome, failure(error));
    return false;
  }
}

async function discard(number) {
  try {
    await api(number ? `/api/edits/${number}` : '/api/edits', {method: 'DELETE', token: token()});
    show(outcome, h('p', {class: 'ok'}, number ? `Discarded staged unit ${number}.` : 'Discarded every staged edit.'));
    await listStaged();
  } catch (error) {
    show(outcome, failure(error));
  }
}

async function commit() {
  show(outcome, h('p', {class: 'muted'}, 'Committing…'));
  try {
    const {document: doc} = await api('/api/commit', {method: 'POST', token: token()});
    show(outcome, h('h2', {}, 'Committed'),
        h('p', {class: 'ok', role: 'status'}, `The dictionary holds ${plural(doc.record_count, 'record')}. Record ids have changed.`),
        unitsTable(doc.units));
  } catch (error) {
    show(outcome, failure(error));
  }
  // A refused commit may have dropped the staged edits (another process changed the file).
  await listStaged();
}

async function listStaged() {
  try {
    const {document: doc} = await api('/api/edits', {token: token()});
    const rows = doc.units.map((unit) => h('tr', {},
        h('td', {}, String(unit.unit)),
        h('td', {}, unit.operation),
        h('td', {}, unit.edited ? h('a', {href: recordHref(unit.edited)}, `#${unit.edited}`) : 'new'),
        h('td', {}, chinese(unit.record.w_c)),
        h('td', {}, unit.record.w_e),
        h('td', {}, defView(unit.record.def)),
        h('td', {}, h('button', {type: 'button', class: 'secondary', onclick: () => discard(unit.unit),
          'aria-label': `Discard staged unit ${unit.unit}`}, 'Discard'))));
    show(staged, h('h2', {id: 'staged-heading'}, `Staged edits (${doc.count})`),
        doc.count === 0 ? h('p', {class: 'muted'}, 'Nothing is staged.') : [
          h('div', {class: 'table-wrap'}, h('table', {},
              h('thead', {}, h('tr', {}, ['#', 'Operation', 'Record', 'W_C', 'W_E', 'DEF', ''].map((label) =>
                  h('th', {scope: 'col'}, label)))),
              h('tbody', {}, rows))),
          h('div', {class: 'actions'},
              h('button', {type: 'button', onclick: commit}, `Commit ${plural(doc.count, 'edit')}`),
              h('button', {type: 'button', class: 'danger', onclick: () => {
                if (window.confirm('Discard every staged edit?')) discard(0);
              }}, 'Discard all'))]);
  } catch (error) {
    show(staged, h('h2', {id: 'staged-heading'}, 'Staged edits'), failure(error));
  }
}

function tokenForm() {
  const input = h('input', {id: 'token', type: 'password', autocomplete: 'off', spellcheck: 'false',
    value: token(), size: 34});
  const status = h('span', {class: 'muted', role: 'status'}, token() ? 'A token is set for this tab.' : '');
  return h('form', {class: 'form-row', onsubmit: (event) => {
    event.preventDefault();
    window.sessionStorage.setItem(kTokenKey, input.value.trim());
    show(status, 'Token set for this tab.');
    listStaged();
  }},
  h('label', {for: 'token'}, 'Edit token (printed when veltra serve started)', input),
  h('button', {type: 'submit'}, 'Use this token'), status);
}

function appendForm() {
  const {grid, inputs} = unitFields('append');
  return h('form', {onsubmit: async (event) => {
    event.preventDefault();
    if (await stage('append', [values(inputs, true)])) event.target.reset();
  }}, h('fieldset', {}, h('legend', {}, 'Append a record'), grid,
      h('button', {type: 'submit'}, 'Stage the new record')));
}

function modifyForm() {
  const {grid, inputs} = unitFields('modify');
  const id = h('input', {id: 'modify-id', type: 'number', min: 1, required: true, value: query.get('modify') ?? ''});
  const loaded = h('span', {class: 'muted', role: 'status'});
  const load = async () => {
    try {
      const {document: doc} = await api(`/api/record/${Number.parseInt(id.value, 10)}`);
      for (const [field, input] of Object.entries(inputs)) input.value = doc.records[0][field];
      show(loaded, 'Loaded: change the fields, then stage.');
    } catch (error) {
      show(loaded, failure(error));
    }
  };
  if (id.value) load();
  return h('form', {onsubmit: (event) => {
    event.preventDefault();
    stage('modify', [{id: Number.parseInt(id.value, 10), ...values(inputs, false)}]);
  }}, h('fieldset', {}, h('legend', {}, 'Modify a record'),
      h('div', {class: 'form-row'}, h('label', {for: 'modify-id'}, 'Record', id),
          h('button', {type: 'button', class: 'secondary', onclick: load}, 'Load its fields'), loaded),
      grid, h('button', {type: 'submit'}, 'Stage the change')));
}

function deleteForm() {
  const ids = h('input', {id: 'delete-ids', required: true, inputmode: 'numeric', autocomplete: 'off',
    value: query.get('delete') ?? '', placeholder: '12 15 40'});
  const keepGoing = h('input', {type: 'checkbox', id: 'delete-keep-going'});
  return h('form', {onsubmit: (event) => {
    event.preventDefault();
    const units = ids.value.split(/[\s,]+/).filter(Boolean).map((id) => ({id}));
    stage('delete', units, keepGoing.checked);
  }}, h('fieldset', {}, h('legend', {}, 'Delete records'),
      h('div', {class: 'form-row'}, h('label', {class: 'grow', for: 'delete-ids'}, 'Record ids', ids),
          h('label', {class: 'check'}, keepGoing, 'Stage the others when some are refused'),
          h('button', {type: 'submit', class: 'danger'}, 'Stage the deletions'))));
}

async function load() {
  document.title = 'Veltra: edit';
  const info = await startPage('/edit');
  if (!info) return;
  if (!info.allow_edit) {
    show(main, h('h1', {}, 'Edit'), h('p', {}, 'This server is read-only. Start it with ',
        h('code', {}, 'veltra serve --allow-edit'), ' to edit the dictionary.'));
    return;
  }
  show(main, h('h1', {}, 'Edit the dictionary'),
      h('p', {class: 'muted'}, 'Edits are staged first, checked one by one, and written together by the commit, which renumbers the records.'),
      tokenForm(), outcome, staged, appendForm(), modifyForm(), deleteForm());
  if (token()) listStaged();
  if (query.has('modify')) document.getElementById('modify-id').focus();
  if (query.has('delete')) document.getElementById('delete-ids').focus();
}

load();
