// page.js: the pages built wholly in the browser share one document; this picks the script
// of the page the address names.
const kPages = [
  [/^\/record\/\d+$/, './record.js'],
  [/^\/tree$/, './tree.js'],
  [/^\/verify$/, './verify.js'],
  [/^\/edit$/, './edit.js'],
];

const page = kPages.find(([pattern]) => pattern.test(window.location.pathname));
if (page) import(page[1]);
