// The accessible mirror of the scene: each shown object a screen reader should
// hear or a keyboard reach, as a real element with its role and caption, in
// scene order, kept in step with the game (the list comes from
// frontends/web/scene_mirror.cpp). Buttons press with Enter or Space, sliders
// move with the arrow keys, text fields take typing; each goes to the game
// through the same rule as a tap.
'use strict';
(function () {
  const root = document.getElementById('mirror');
  const elements = new Map();  // path -> element
  let items = [];

  const call = (name, types, args) => window.Module.ccall(name, 'string', types, args);

  function make(item) {
    let element;
    switch (item.r) {
      case 'button':
        element = document.createElement('button');
        element.type = 'button';
        element.addEventListener('click', () => call('pfand_mirror_press', ['string'], [item.p]));
        break;
      case 'slider':
        element = document.createElement('input');
        element.type = 'range';
        element.addEventListener('input', () =>
          call('pfand_mirror_slide', ['string', 'number'], [element.dataset.path, Number(element.value)]));
        break;
      case 'bar':
        element = document.createElement('div');
        element.setAttribute('role', 'progressbar');
        break;
      case 'input':
        element = document.createElement('input');
        element.type = 'text';
        element.autocomplete = 'off';
        element.addEventListener('input', () =>
          call('pfand_mirror_type', ['string', 'string'], [element.dataset.path, element.value]));
        element.addEventListener('keydown', (event) => { if (event.key === 'Enter') element.blur(); });
        break;
      default:
        element = document.createElement('p');
    }
    element.dataset.path = item.p;
    element.dataset.role = item.r;
    return element;
  }

  function apply(element, item) {
    switch (item.r) {
      case 'button':
        if (element.textContent !== item.t) element.textContent = item.t;
        element.setAttribute('aria-disabled', item.on ? 'false' : 'true');
        break;
      case 'slider': {
        element.setAttribute('aria-label', item.t);
        element.min = item.min;
        element.max = item.max;
        element.step = item.max - item.min > 100 ? 1 : 'any';
        if (document.activeElement !== element) element.value = item.v;
        element.disabled = !item.on;
        break;
      }
      case 'bar':
        element.setAttribute('aria-label', item.t);
        element.setAttribute('aria-valuemin', item.min);
        element.setAttribute('aria-valuemax', item.max);
        element.setAttribute('aria-valuenow', item.v);
        break;
      case 'input':
        element.setAttribute('aria-label', item.hint || item.p.split('/').pop());
        element.placeholder = item.hint || '';
        if (item.limit > 0) element.maxLength = item.limit; else element.removeAttribute('maxlength');
        if (document.activeElement !== element && element.value !== item.t) element.value = item.t;
        element.disabled = !item.on;
        element.dataset.box = item.box.join(',');
        break;
      default:
        if (element.textContent !== item.t) element.textContent = item.t;
    }
  }

  function update(list) {
    items = list;
    const seen = new Set();
    let previous = null;
    for (const item of list) {
      const key = item.p + '|' + item.r;
      seen.add(key);
      let element = elements.get(key);
      if (!element) {
        element = make(item);
        elements.set(key, element);
      }
      apply(element, item);
      // In scene order; an element already in place is not moved (keeps focus).
      const wanted = previous ? previous.nextSibling : root.firstChild;
      if (wanted !== element) root.insertBefore(element, wanted);
      previous = element;
    }
    for (const [key, element] of elements) {
      if (seen.has(key)) continue;
      element.remove();
      elements.delete(key);
    }
  }

  // The text field of the canvas under a tap at (x, y) in page pixels, through
  // the same fit as the game's: the 540 x 960 canvas scaled to fit, centred.
  function focusFieldAt(x, y) {
    const canvas = document.getElementById('canvas');
    const rect = canvas.getBoundingClientRect();
    const scale = Math.min(rect.width / 540, rect.height / 960);
    const cx = (x - rect.left - (rect.width - 540 * scale) / 2) / scale;
    const cy = (y - rect.top - (rect.height - 960 * scale) / 2) / scale;
    for (const item of items) {
      if (item.r !== 'input' || !item.on) continue;
      const [bx, by, bw, bh] = item.box;
      if (cx >= bx && cy >= by && cx < bx + bw && cy < by + bh) {
        elements.get(item.p + '|input').focus();
        return true;
      }
    }
    return false;
  }

  window.pfandMirror = { update, focusFieldAt };
})();
