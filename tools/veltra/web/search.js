// search.js: the search page: records by word or sememe, in the library's order, grouped by
// word and paged; relations and repeats in the groups the library makes.
import {api, apiPath, chinese, failure, groupedRecordTable, groupView, h, params, plural, show,
  startPage}
  from './common.js';

const kPageSize = 50;
const kRecordModes = ['exact', 'prefix', 'suffix', 'contains', 'word', 'sememe'];
const kRelations = ['parts', 'attributes', 'materials', 'agents', 'tools', 'places', 'times'];

const query = params();
const form = {
  q: document.getElementById('q'),
  mode: document.getElementById('mode'),
  language: document.getElementById('language'),
  convert: document.getElementById('convert'),
};
const results = document.getElementById('results');

startPage('/');
form.q.value = query.get('q') ?? '';
if (query.has('mode')) form.mode.value = query.get('mode');
if (query.has('language')) form.language.value = query.get('language');
form.convert.checked = query.get('convert') === '0';
if (form.mode.selectedIndex < 0) form.mode.value = 'exact';

const search = {
  q: form.q.value.trim(),
  mode: form.mode.value,
  language: form.language.value,
  convert: form.convert.checked ? '0' : '',
};
if (search.q) run();

async function run() {
  document.title = `Veltra: ${search.q}`;
  show(results, h('p', {class: 'muted'}, 'Searching…'));
  try {
    if (kRecordModes.includes(search.mode)) {
      await showRecords();
    } else {
      await showGroups();
    }
  } catch (error) {
    show(results, failure(error));
  }
}

function describe(doc) {
  const language = doc.language === 'sememe' ? 'sememe' : doc.language === 'english' ? 'English' : 'Chinese';
  return [h('strong', {}, chinese(doc.query)), ` (${language})`];
}

function conversionNote(doc) {
  if (!doc.converted) return null;
  return h('p', {class: 'note'}, 'Traditional ', chinese(doc.input), ' was searched as simplified ',
      chinese(doc.query), '; “Keep traditional characters” searches it as typed.');
}

// A link to this search on another page of its results.
function pageLink(page, label, rel) {
  const link = apiPath('/', {...search, page: page > 1 ? page : ''});
  return h('a', {href: link, rel}, label);
}

// The library orders hits by word, then by DEF: consecutive records of one word form a group.
function byWord(records, english) {
  const groups = [];
  for (const record of records) {
    const word = english ? record.w_e : record.w_c;
    if (groups.length === 0 || groups[groups.length - 1].word !== word) groups.push({word, records: []});
    groups[groups.length - 1].records.push(record);
  }
  return groups;
}

async function showRecords() {
  const page = Math.max(1, Number.parseInt(query.get('page') ?? '1', 10) || 1);
  const {document: doc} = await api(apiPath('/api/search', {
    ...search, offset: (page - 1) * kPageSize, limit: kPageSize,
  }));
  const pages = Math.max(1, Math.ceil(doc.count / kPageSize));
  const summary = h('p', {class: 'summary'}, `${plural(doc.count, 'record')} for `, describe(doc),
      `, ${doc.mode}`, pages > 1 ? ` · page ${page} of ${pages}` : '');
  if (doc.count === 0) {
    show(results, conversionNote(doc), summary,
        h('p', {}, 'Nothing found. Another mode (“words containing it”, “words starting with it”) may find more.'));
    return;
  }
  const english = doc.language === 'english';
  const words = groupedRecordTable(byWord(doc.records, english).map((group) => ({
    heading: [h('a', {href: apiPath('/', {q: group.word, mode: 'exact', language: english ? 'english' : 'chinese'})},
        chinese(group.word)), h('span', {class: 'muted'}, ` · ${plural(group.records.length, 'record')}`)],
    records: group.records,
  })));
  const pager = pages > 1 ? h('nav', {class: 'pager', 'aria-label': 'Pages of results'},
      page > 1 ? pageLink(page - 1, '← Previous page', 'prev') : null,
      h('span', {}, `Page ${page} of ${pages}`),
      page < pages ? pageLink(page + 1, 'Next page →', 'next') : null) : null;
  show(results, conversionNote(doc), summary, words, pager);
}

function groupsPath() {
  const common = {q: search.q, language: search.language, convert: search.convert};
  if (kRelations.includes(search.mode)) return apiPath('/api/related', {...common, relation: search.mode});
  return apiPath(`/api/${search.mode}`, common);
}

async function showGroups() {
  const {document: doc} = await api(groupsPath());
  const label = doc.relation ?? doc.command;
  const summary = h('p', {class: 'summary'}, `${label} of `, describe(doc), ': ',
      plural(doc.groups.length, 'group'), ', one for each record of the word');
  if (doc.groups.length === 0) {
    show(results, conversionNote(doc), summary, h('p', {}, 'The word has no records.'));
    return;
  }
  show(results, conversionNote(doc), summary, doc.groups.map((group) => groupView(group, 'h2')));
}
