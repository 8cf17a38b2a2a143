// record.js: the record page: every field, the DEF item by item with each sememe linking to
// its records, and the records related to this one beside them.
import {api, chinese, defView, failure, h, recordHref, show, startPage} from './common.js';

const kRelations = [
  ['synonyms', 'Synonyms', 'the same DEF'],
  ['antonyms', 'Antonyms', 'the opposite attribute value'],
  ['converse', 'Converse', 'the counterpart head'],
  ['parts', 'Parts'], ['attributes', 'Attributes'], ['materials', 'Materials'],
  ['agents', 'Agents'], ['tools', 'Tools'], ['places', 'Places'], ['times', 'Times'],
  ['repeats', 'Repeats', 'the same word and DEF'],
  ['same_def', 'Same DEF', 'every record with this DEF text'],
];
const kFields = [
  ['no', 'NO.'], ['w_c', 'W_C'], ['g_c', 'G_C'], ['e_c', 'E_C'],
  ['w_e', 'W_E'], ['g_e', 'G_E'], ['e_e', 'E_E'],
];

const main = document.getElementById('main');
const id = Number.parseInt(window.location.pathname.split('/').pop(), 10);
const started = startPage('');
load();

// The items of a DEF: split at the commas that stand outside braces and parentheses.
function items(def) {
  const found = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < def.length; i++) {
    const c = def[i];
    if (c === '{' || c === '(') depth++;
    if ((c === '}' || c === ')') && depth > 0) depth--;
    if (c === ',' && depth === 0) {
      found.push(def.slice(start, i));
      start = i + 1;
    }
  }
  found.push(def.slice(start));
  return found.filter((item) => item !== '');
}

function fields(record) {
  const list = h('dl', {class: 'fields'});
  for (const [field, label] of kFields) {
    const value = record[field];
    list.append(h('dt', {}, label),
        h('dd', {}, !value ? h('span', {class: 'muted'}, '—')
            : field === 'w_c' || field === 'e_c' ? chinese(value) : value));
  }
  list.append(h('dt', {}, 'DEF'), h('dd', {}, defView(record.def)));
  return list;
}

function defItems(record) {
  return h('section', {},
      h('h2', {}, 'DEF items'),
      h('p', {class: 'muted'}, 'Each sememe links to the records that name it.'),
      h('ol', {class: 'def-items'}, items(record.def).map((item) => h('li', {}, defView(item)))));
}

// The records of a relation's groups, without this record.
function relationList(groups) {
  const seen = new Set([id]);
  const records = [];
  let full = false;
  for (const group of groups ?? []) {
    full = full || group.limit_reached;
    for (const record of group.records) {
      if (!seen.has(record.id)) records.push(record);
      seen.add(record.id);
    }
  }
  if (records.length === 0) return h('p', {class: 'muted'}, 'none');
  return [h('ul', {}, records.map((record) => h('li', {},
      h('a', {href: recordHref(record.id)}, chinese(record.w_c), ' ', record.w_e),
      h('span', {class: 'muted'}, ` #${record.id}`)))),
  full ? h('p', {class: 'note'}, 'The library gives at most 255: there may be more.') : null];
}

function relations(doc) {
  const all = {...doc, ...doc.related};
  return h('aside', {class: 'relations', 'aria-labelledby': 'relations-heading'},
      h('h2', {id: 'relations-heading'}, 'Related records'),
      kRelations.map(([field, label, what]) => h('section', {},
          h('h3', {}, label, what ? h('span', {class: 'muted'}, ` · ${what}`) : null),
          relationList(all[field]))));
}

async function load() {
  show(main, h('p', {class: 'muted'}, 'Loading…'));
  try {
    const [{document: shown}, {document: related}] = await Promise.all([
      api(`/api/record/${id}`), api(`/api/record/${id}/relations`)]);
    const info = await started;
    const record = shown.records[0];
    document.title = `Veltra: ${record.w_c} ${record.w_e}`;
    const badge = record.staged ? h('span', {class: `badge badge-${record.staged}`},
        record.staged === 'delete' ? 'staged for deletion' : 'staged change') : null;
    const last = info ? info.records : id;
    const navigation = h('nav', {class: 'record-nav', 'aria-label': 'Records'},
        id > 1 ? h('a', {href: recordHref(id - 1), rel: 'prev'}, `← #${id - 1}`) : null,
        id < last ? h('a', {href: recordHref(id + 1), rel: 'next'}, `#${id + 1} →`) : null,
        info && info.allow_edit ? [
          h('a', {href: `/edit?modify=${id}`}, 'Modify this record'),
          h('a', {href: `/edit?delete=${id}`}, 'Delete this record')] : null);
    show(main,
        h('h1', {}, chinese(record.w_c), h('span', {class: 'muted'}, ' · '), record.w_e),
        h('p', {class: 'muted'}, `Record #${record.id}`, badge),
        navigation,
        h('div', {class: 'record-layout'},
            h('div', {}, h('h2', {}, 'Fields'), fields(record), defItems(record)),
            relations(related)));
  } catch (error) {
    show(main, h('h1', {}, `Record ${Number.isNaN(id) ? '' : id}`), failure(error));
  }
}
