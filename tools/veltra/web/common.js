// common.js: what every page of veltra serve shares: elements built from text (dictionary text
// always goes into text nodes, never into markup), calls to the JSON API, the page header,
// and records, DEFs and groups as the pages show them.

// An element with attributes ("on..." ones are event handlers) and children (strings become
// text nodes; arrays are flattened; null, undefined and false are left out).
export function h(tag, attributes = {}, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === null || value === undefined || value === false) continue;
    if (name.startsWith('on')) {
      element.addEventListener(name.slice(2), value);
    } else {
      element.setAttribute(name, value === true ? '' : String(value));
    }
  }
  for (const child of children.flat(Infinity)) {
    if (child !== null && child !== undefined && child !== false) element.append(child);
  }
  return element;
}

// Replaces the children of an element.
export function show(element, ...children) {
  element.replaceChildren();
  for (const child of children.flat(Infinity)) {
    if (child !== null && child !== undefined && child !== false) element.append(child);
  }
}

export class ApiFailure extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// A path with its query: apiPath('/api/search', {q: '汽车'}) (empty values are left out).
export function apiPath(path, params = {}) {
  const query = new URLSearchParams();
  for (const [name, value] of Object.entries(params)) {
    if (value !== undefined && value !== null && value !== '') query.set(name, value);
  }
  const text = query.toString();
  return text ? `${path}?${text}` : path;
}

// Calls the API; gives {status, document}. A refusal (other than 422, which carries a
// document of refused units) throws an ApiFailure with the server's message.
export async function api(path, {method = 'GET', body, token} = {}) {
  const headers = {Accept: 'application/json'};
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (token) headers['X-Veltra-Token'] = token;
  let response;
  try {
    response = await fetch(path, {
      method,
      headers,
      body: body !== undefined ? JSON.stringify(body) : method === 'GET' ? undefined : '',
      cache: 'no-store',
      credentials: 'omit',
    });
  } catch {
    throw new ApiFailure(0, 'The server cannot be reached: is veltra serve still running?');
  }
  let document = null;
  try {
    document = await response.json();
  } catch {
    document = null;
  }
  if (!response.ok && response.status !== 422) {
    const message = document && typeof document.error === 'string'
        ? document.error : `${response.status} ${response.statusText}`;
    throw new ApiFailure(response.status, message);
  }
  return {status: response.status, document};
}

// A message that says what went wrong, for screen readers too.
export function failure(error) {
  return h('p', {class: 'error', role: 'alert'}, error instanceof Error ? error.message : String(error));
}

export function params() {
  return new URLSearchParams(window.location.search);
}

// Text that may hold Chinese, marked so that the browser picks Chinese glyphs.
export function chinese(text) {
  return h('span', {lang: 'zh-Hans'}, text);
}

export function recordHref(id) {
  return `/record/${id}`;
}

export function sememeHref(name) {
  return apiPath('/', {q: name, mode: 'sememe'});
}

// A DEF with each sememe ("english|中文") a link to the records of that sememe; the rest of
// the text (roles, marks, punctuation) as it stands.
export function defView(def) {
  const view = h('span', {class: 'def', lang: 'zh-Hans'});
  const sememe = /([A-Za-z][A-Za-z0-9_-]*)\|([^,(){}=|\s"']+)/g;
  let at = 0;
  for (const match of def.matchAll(sememe)) {
    view.append(def.slice(at, match.index));
    view.append(h('a', {href: sememeHref(match[0]), title: `Records of the sememe ${match[0]}`},
        match[0]));
    at = match.index + match[0].length;
  }
  view.append(def.slice(at));
  return view;
}

function stagedBadge(record) {
  if (!record.staged) return null;
  const text = record.staged === 'delete' ? 'staged for deletion' : 'staged change';
  return h('span', {class: `badge badge-${record.staged}`}, text);
}

const kColumns = [
  ['id', 'Record'], ['w_c', 'W_C'], ['g_c', 'G_C'], ['w_e', 'W_E'], ['g_e', 'G_E'], ['def', 'DEF'],
];

function cell(record, field) {
  if (field === 'id') return [h('a', {href: recordHref(record.id)}, `#${record.id}`), stagedBadge(record)];
  if (field === 'w_c') return h('a', {href: recordHref(record.id), class: 'word'}, chinese(record.w_c));
  if (field === 'def') return defView(record.def);
  return record[field];
}

function recordRows(records, current) {
  return records.map((record) =>
      h('tr', {class: record.id === current ? 'current' : null},
          kColumns.map(([field, label]) => h('td', {'data-label': label}, cell(record, field)))));
}

function table(...bodies) {
  const head = h('tr', {}, kColumns.map(([, label]) => h('th', {scope: 'col'}, label)));
  return h('div', {class: 'table-wrap'}, h('table', {class: 'records'}, h('thead', {}, head), bodies));
}

// Records as a table (on a narrow screen, one block per record); current: an id to mark.
export function recordTable(records, {current} = {}) {
  return table(h('tbody', {}, recordRows(records, current)));
}

// Groups of records in one table, each under its heading row: [{heading, records}].
export function groupedRecordTable(groups) {
  return table(groups.map((group) => h('tbody', {class: 'word-group'},
      h('tr', {class: 'group-row'}, h('th', {scope: 'rowgroup', colspan: kColumns.length}, group.heading)),
      recordRows(group.records))));
}

// At most limit records at first, and a button that shows the rest.
export function longRecordTable(records, limit = 50, options = {}) {
  if (records.length <= limit) return recordTable(records, options);
  const place = h('div', {});
  const more = h('button', {type: 'button', class: 'more', onclick: () => {
    show(place, recordTable(records, options));
    place.querySelector('a')?.focus();
  }}, `Show all ${records.length} records`);
  show(place, recordTable(records.slice(0, limit), options), more);
  return place;
}

// "#5751 汽车 automobile"
export function recordName(record) {
  return [h('a', {href: recordHref(record.id)}, `#${record.id}`), ' ', chinese(record.w_c), ' ',
    record.w_e];
}

// One group of a grouped result: the record it comes from, then its records.
export function groupView(group, level = 'h3') {
  const heading = h(level, {class: 'group-source'}, 'From ', recordName(group.source),
      h('span', {class: 'muted'}, ' · '), defView(group.source.def),
      group.sememe ? h('span', {class: 'muted'}, ` (through ${group.sememe})`) : null);
  const body = group.records.length === 0 ? h('p', {class: 'muted'}, 'No records.')
      : longRecordTable(group.records);
  const full = group.limit_reached
      ? h('p', {class: 'note'}, 'This group holds the most records a group can hold: there may be more.')
      : null;
  return h('section', {class: 'group'}, heading, body, full);
}

export function plural(count, one, many = `${one}s`) {
  return `${count} ${count === 1 ? one : many}`;
}

const kPages = [
  ['/', 'Search'], ['/tree', 'Trees'], ['/verify', 'DEF checker'], ['/edit', 'Edit'],
];

// Builds the header (navigation and a search box) and the footer; gives the server's info.
export async function startPage(current) {
  const search = h('input', {type: 'search', name: 'q', 'aria-label': 'Search a word',
    placeholder: '汽车, car, car|汽车', maxlength: 256, id: 'header-q'});
  const nav = h('nav', {'aria-label': 'Pages'}, h('ul', {}, kPages.map(([href, label]) =>
      h('li', {class: href === '/edit' ? 'edit-link' : null},
          h('a', {href, 'aria-current': href === current ? 'page' : null}, label)))));
  show(document.querySelector('header.top'),
      h('a', {class: 'brand', href: '/'}, 'Veltra'), nav,
      h('form', {class: 'header-search', action: '/', method: 'get', role: 'search'}, search,
          h('button', {type: 'submit'}, 'Search')));
  document.addEventListener('keydown', (event) => {
    const typing = event.target.closest('input, textarea, select, [contenteditable]');
    if (event.key === '/' && !typing && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      (document.getElementById('q') ?? search).focus();
    }
  });
  const footer = document.querySelector('footer');
  try {
    const {document: info} = await api('/api/info');
    document.body.classList.toggle('edits-allowed', info.allow_edit);
    show(footer, `${plural(info.records, 'record')} in `, h('code', {}, info.dictionary), ' · ',
        info.allow_edit ? `edits allowed, ${plural(info.staged, 'edit')} staged` : 'read-only',
        ' · press / to search');
    return info;
  } catch (error) {
    show(footer, failure(error));
    return null;
  }
}
