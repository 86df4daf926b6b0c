// Landmark cards: a name, a value's text and what it rests on.
function landmarkCards(landmarks) {
  return el('div', { class: 'landmarks' }, ...landmarks.map((m) =>
    el('div', { class: 'landmark' },
      el('div', { class: 'name' }, m.name),
      el('div', { class: 'value' }, m.text),
      el('div', { class: 'detail' }, m.detail || ''))));
}
