'use strict';
// What the pages are made of: their data and elements. Every text from a report reaches the page as a text
// node (append of a string, textContent), never as markup.
const data = JSON.parse(document.getElementById('psp-data').textContent);
const page = document.getElementById('page');

// el('td', {class: 'num'}, 'text', child, ...): attribute names and values
// come from this script; the children may be report text.
function el(tag, attributes, ...children) {
  const e = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) e.setAttribute(name, value);
  e.append(...children);
  return e;
}

const SVG = 'http://www.w3.org/2000/svg';
function svgEl(tag, attributes, ...children) {
  const e = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes || {})) e.setAttribute(name, value);
  e.append(...children);
  return e;
}

// The tool writes every text a person reads (text/value_text): the page
// formats no number itself.
const NA = data.notAvailable;
const isNA = (v) => v === null || v === undefined;
// A counter's noun ("row", "process") in the number the tool gives it for n,
// for counts made as the reader filters or folds: "row" for 1, else "rows".
const counterNoun = (n, noun) => data.counterNouns[noun][n === 1 ? 'one' : 'many'];

// A table as the tool sends it, {keys, rows}: each row an object of those keys.
function rowObjects({ keys, rows }) {
  return rows.map((row) => {
    const o = {};
    for (let i = 0; i < keys.length; ++i) o[keys[i]] = row[i];
    return o;
  });
}

// A link the tool wrote, as an href: each part of its path escaped.
const pageHref = (link) => link.split('/').map(encodeURIComponent).join('/');

function button(label, action) {
  const b = el('button', { type: 'button' }, label);
  b.addEventListener('click', action);
  return b;
}

function section(id, title, ...children) {
  return el('section', { id }, el('h2', {}, title), ...children);
}

