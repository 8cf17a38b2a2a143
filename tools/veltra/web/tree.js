// tree.js: the tree browser: the eleven trees, their nodes to expand and collapse, a node
// found by name with its position path, and each sememe linked to its records.
import {api, apiPath, chinese, failure, h, params, plural, sememeHref, show, startPage}
  from './common.js';

const kTreeCount = 11;
const kRoleTree = 6;  // its nodes are role names, which no record names as a sememe

const main = document.getElementById('main');
const query = params();
const tree = Math.min(kTreeCount - 1, Math.max(0, Number.parseInt(query.get('n') ?? '0', 10) || 0));
let nodes = [];
let items = [];  // the list item of each node, by index

startPage('/tree');
load();

function nodeName(name) {
  const bar = name.indexOf('|');
  if (bar < 0) return h('span', {class: 'name'}, name);
  return h('span', {class: 'name'}, name.slice(0, bar), h('span', {class: 'muted'}, '|'),
      chinese(name.slice(bar + 1)));
}

function setOpen(item, open) {
  const children = item.querySelector(':scope > ul');
  const toggle = item.querySelector(':scope > .node > .toggle');
  if (!children || !toggle) return;
  children.hidden = !open;
  toggle.setAttribute('aria-expanded', String(open));
  toggle.textContent = open ? '−' : '+';
}

// Nested lists from the nodes' depths (depth first, each node followed by its descendants).
function treeView() {
  const root = h('ul', {class: 'tree', 'aria-label': `Tree ${tree}`});
  const open = [root];  // the list of each depth's parent
  items = nodes.map((node, index) => {
    const hasChildren = index + 1 < nodes.length && nodes[index + 1].depth > node.depth;
    const label = `${node.name}`;
    const linked = tree !== kRoleTree && node.name.includes('|');
    const parts = [
      hasChildren
        ? h('button', {type: 'button', class: 'toggle', 'aria-expanded': 'true',
          'aria-label': `Expand or collapse ${label}`,
          onclick: (event) => {
            const item = event.target.closest('li');
            setOpen(item, item.querySelector(':scope > ul').hidden);
          }}, '−')
        : h('span', {class: 'leaf', 'aria-hidden': 'true'}),
      linked
        ? h('a', {class: 'node-records', href: sememeHref(node.name), title: `Records of ${label}`},
            nodeName(node.name))
        : nodeName(node.name),
    ];
    const item = h('li', {id: `node-${index}`}, h('span', {class: 'node'}, parts));
    open.length = Math.min(open.length, node.depth + 1);
    open[open.length - 1].append(item);
    if (hasChildren) {
      const children = h('ul', {});
      item.append(children);
      open.push(children);
    }
    return item;
  });
  items.forEach((item, index) => setOpen(item, nodes[index].depth < 2));
  return root;
}

// The index of the node at the positions VLocateNode reports (its place among its siblings at
// each depth), or -1.
function indexOf(positions) {
  const count = [];
  for (let i = 0; i < nodes.length; i++) {
    const depth = nodes[i].depth;
    count[depth] = (count[depth] ?? 0) + 1;
    count.length = depth + 1;
    if (depth + 1 !== positions.length) continue;
    if (positions.every((place, d) => count[d] - 1 === place)) return i;
  }
  return -1;
}

function reveal(index) {
  for (const item of items) item.querySelector(':scope > .node').classList.remove('found');
  const item = items[index];
  for (let parent = item.parentElement.closest('li'); parent; parent = parent.parentElement.closest('li')) {
    setOpen(parent, true);
  }
  const node = item.querySelector(':scope > .node');
  node.classList.add('found');
  item.scrollIntoView({block: 'center'});
  (node.querySelector('a, button') ?? node).focus();
}

function matchView(match, name) {
  const here = match.tree === tree;
  const index = here ? indexOf(match.positions) : -1;
  return h('li', {},
      h('div', {}, h('strong', {}, `Tree ${match.tree}`), ` · depth ${match.depth} · position `,
          h('code', {}, match.positions.join('.'))),
      h('ol', {class: 'path', 'aria-label': 'Position path'},
          match.path.map((step) => h('li', {}, nodeName(step)))),
      here && index >= 0
        ? h('button', {type: 'button', class: 'secondary', onclick: () => reveal(index)}, 'Show in the tree')
        : h('a', {href: apiPath('/tree', {n: match.tree, find: name})}, `Open tree ${match.tree} at this node`));
}

async function find(name, onlyHere, place) {
  show(place, h('p', {class: 'muted'}, 'Finding…'));
  try {
    const {document: doc} = await api(apiPath('/api/tree/find', {name, tree: onlyHere ? tree : ''}));
    if (doc.matches.length === 0) {
      show(place, h('p', {role: 'alert'}, `No node named “${name}”${onlyHere ? ` in tree ${tree}` : ''}.`));
      return;
    }
    const note = doc.converted ? h('p', {class: 'note'}, 'Searched as simplified ', chinese(doc.query), '.') : null;
    show(place, note, h('p', {}, plural(doc.matches.length, 'match', 'matches'), ' for ', chinese(name), ':'),
        h('ul', {class: 'matches'}, doc.matches.map((match) => matchView(match, name))));
    const first = doc.matches.find((match) => match.tree === tree);
    if (first) {
      const index = indexOf(first.positions);
      if (index >= 0) reveal(index);
    }
  } catch (error) {
    show(place, failure(error));
  }
}

async function load() {
  show(main, h('h1', {}, 'Ontology trees'), h('p', {class: 'muted'}, 'Loading…'));
  try {
    const [{document: list}, {document: walk}] = await Promise.all([
      api('/api/trees'), api(`/api/tree/${tree}`)]);
    nodes = walk.nodes;
    const trees = h('ul', {class: 'tree-list', 'aria-label': 'Trees'}, list.trees.map((each) =>
        h('li', {}, h('a', {href: apiPath('/tree', {n: each.tree}), 'aria-current': each.tree === tree ? 'true' : null},
            `${each.tree} `, each.roots.length ? nodeName(each.roots[0]) : 'empty',
            h('span', {class: 'muted'}, ` ${each.nodes}`)))));
    const input = h('input', {id: 'find', name: 'find', type: 'search', required: true, maxlength: 256,
      placeholder: 'vehicle, 车辆', value: query.get('find') ?? ''});
    const onlyHere = h('input', {type: 'checkbox', id: 'only-here'});
    const found = h('div', {id: 'found', 'aria-live': 'polite'});
    const finder = h('form', {role: 'search', onsubmit: (event) => {
      event.preventDefault();
      if (input.value.trim()) find(input.value.trim(), onlyHere.checked, found);
    }},
    h('div', {class: 'form-row'},
        h('label', {class: 'grow', for: 'find'}, 'Find a node by its English or Chinese name', input)),
    h('div', {class: 'form-row'}, h('label', {class: 'check'}, onlyHere, `In tree ${tree} only`),
        h('button', {type: 'submit'}, 'Find')));
    const view = treeView();
    const tools = h('div', {class: 'actions'},
        h('button', {type: 'button', class: 'secondary', onclick: () => items.forEach((item) => setOpen(item, true))}, 'Expand all'),
        h('button', {type: 'button', class: 'secondary', onclick: () => items.forEach((item, i) => setOpen(item, nodes[i].depth < 2))}, 'Collapse all'));
    show(main, h('h1', {}, 'Ontology trees'), trees,
        h('div', {class: 'tree-layout'},
            h('section', {'aria-labelledby': 'tree-heading'},
                h('h2', {id: 'tree-heading'}, `Tree ${tree}`, h('span', {class: 'muted'}, ` · ${plural(nodes.length, 'node')}`)),
                tools, nodes.length ? view : h('p', {class: 'muted'}, 'This tree is empty.')),
            h('aside', {class: 'find-panel', 'aria-label': 'Find a node'}, finder, found)));
    document.title = `Veltra: tree ${tree}`;
    if (input.value.trim()) find(input.value.trim(), false, found);
  } catch (error) {
    show(main, h('h1', {}, 'Ontology trees'), failure(error));
  }
}
