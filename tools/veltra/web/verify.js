// verify.js: the DEF checker: a DEF checked against the dictionary's names, its error span
// highlighted in place.
import {api, apiPath, chinese, defView, failure, h, params, show, startPage} from './common.js';

const kKinds = {
  'empty-item': 'an empty item (two commas)',
  'repeated-item': 'an item given twice',
  'unknown-name': 'a name the dictionary does not know',
};

const main = document.getElementById('main');
const def = params().get('def') ?? '';
document.title = 'Veltra: DEF checker';
startPage('/verify');

const input = h('textarea', {id: 'def', name: 'def', required: true, maxlength: 1024, rows: 3,
  spellcheck: 'false', lang: 'zh-Hans', placeholder: 'human|人,*cure|医治'});
input.value = def;
input.addEventListener('keydown', (event) => {
  // Enter checks, as in a one-line box; Shift+Enter still breaks the line.
  if (event.key === 'Enter' && !event.shiftKey) {
    event.preventDefault();
    input.form.requestSubmit();
  }
});
const result = h('div', {id: 'result', 'aria-live': 'polite'});
show(main, h('h1', {}, 'DEF checker'),
    h('p', {class: 'muted'}, 'Checks a DEF against the names of this dictionary, as an edit is checked.'),
    h('form', {action: '/verify', method: 'get'},
        h('div', {class: 'form-row'}, h('label', {class: 'grow', for: 'def'}, 'DEF', input),
            h('button', {type: 'submit'}, 'Check'))),
    result);
if (def) check(def);

// The DEF with the error's characters marked (an empty span marks the place itself).
function marked(text, error, title) {
  const characters = Array.from(text);
  const before = characters.slice(0, error.position).join('');
  const span = characters.slice(error.position, error.position + error.length).join('');
  const after = characters.slice(error.position + error.length).join('');
  return h('p', {class: 'checked-def', lang: 'zh-Hans'}, before,
      h('mark', {class: span ? null : 'empty', title}, span), after);
}

async function check(text) {
  show(result, h('p', {class: 'muted'}, 'Checking…'));
  try {
    const {document: doc} = await api(apiPath('/api/verify', {def: text}));
    if (doc.valid) {
      show(result, h('p', {class: 'ok'}, 'The DEF is sound.'),
          h('p', {class: 'checked-def'}, defView(doc.def)));
      return;
    }
    const error = doc.error;
    // A DEF the library would store otherwise than written: the first line of the message
    // staging gives says why, the others show the DEF as written and as it would be stored.
    const storedOtherwise = error.kind === 'stored-otherwise';
    const [what, ...forms] = storedOtherwise ? error.message.split('\n') :
      [kKinds[error.kind] ?? error.kind];
    show(result,
        h('p', {class: 'error', role: 'alert'}, `Error at character ${error.position + 1}: `,
            chinese(what), error.text && !storedOtherwise ? [': “', chinese(error.text), '”'] : null),
        marked(doc.def, error, what),
        forms.length ? h('pre', {class: 'def-forms', lang: 'zh-Hans'}, forms.join('\n')) : null);
  } catch (failed) {
    show(result, failure(failed));
  }
}
