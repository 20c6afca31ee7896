// The accessible mirror: every pressable object of the main screen is found by
// its role and its caption, as a screen reader or a keyboard finds it, and
// pressed through it (Enter on the focused element); a slider moves with the
// arrow keys and a text field takes typing. Each reaches the game as a tap would.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const support = require('./support.js');

const mirror = (page) => page.locator('#mirror');
const shown = async (page, path) => /active=true/.test(await support.command(page, 'print ' + path));

test('the main screen through its accessible mirror', async () => {
  const server = await support.serve();
  const chrome = await support.launch(support.freshProfile('mirror'));
  try {
    const page = await support.openGame(chrome.context, server.url, '?test&nosw');
    await support.command(page, 'frames 2');
    await support.command(page, 'set FirstSteps.Anleitunggesehen true');  // the first steps' guide: seen
    await mirror(page).getByRole('button', { name: 'English', exact: true }).press('Enter');
    await support.command(page, 'frames 2');
    assert.ok(await shown(page, 'Canvas/Main'), 'the language button of the mirror chose the language');

    const names = await page.$$eval('#mirror button[aria-disabled="false"]', (buttons) => buttons.map((b) => b.textContent));
    assert.ok(names.length >= 10, `the main screen offers ${names.length} buttons: ${names.join(', ')}`);
    const pressed = [];
    const mainButtons = () => page.$$eval('#mirror button[aria-disabled="false"]', (buttons) => buttons.map((b) => b.textContent));
    let main = names;
    for (const name of names) {
      const before = await support.command(page, 'screen');
      const button = mirror(page).getByRole('button', { name, exact: true });
      if (await button.count() === 0 && !main.includes(name)) continue;  // gone with a press before (a found head)
      assert.ok(await button.count() >= 1, `no button named ${name}`);
      await button.first().press('Enter');
      await support.command(page, 'frames 2');
      const after = await support.command(page, 'screen');
      assert.notStrictEqual(after, before, `pressing ${name} through the mirror changed nothing`);
      pressed.push(name);
      // Back to the main screen the way a player would: its Back button
      // (some screens lie over the main screen, which stays shown below).
      const back = mirror(page).getByRole('button', { name: 'Back', exact: true });
      if ((await mainButtons()).join('|') !== main.join('|') && await back.count() > 0) {
        await back.first().press('Enter');
        await support.command(page, 'frames 2');
        assert.deepStrictEqual(await mainButtons(), main, `back on the main screen after ${name}`);
      } else {
        main = await mainButtons();  // a press that changes the main screen itself
      }
    }
    console.log(`pressed through the mirror: ${pressed.join(', ')}`);

    // A slider with the keyboard: the bank's deposit, once there is cash to deposit.
    for (const line of ['set Stats.Geld 2000000', 'press Canvas/Main/Menu/ZumHaendler', 'press Canvas/Haendler/Fahrad',
                        'frames 2', 'press Canvas/Haendler/Zurueck', 'press Canvas/Main/Menu/ZurKarte', 'press Canvas/Karte/Bank',
                        'frames 12'])
      await support.command(page, line);
    const slider = mirror(page).getByRole('slider').first();
    const path = await slider.getAttribute('data-path');
    await slider.focus();
    for (let i = 0; i < 5; ++i) await slider.press('ArrowRight');
    await support.command(page, 'frames 1');
    assert.match(await support.command(page, 'print ' + path), /value=[1-9]/, 'the arrow keys moved the slider');
    await mirror(page).getByRole('button', { name: 'Back', exact: true }).first().press('Enter');
    await mirror(page).getByRole('button', { name: 'Back', exact: true }).first().press('Enter');
    await support.command(page, 'frames 12');

    // A text field: the redeem code.
    await mirror(page).getByRole('button', { name: 'Codes', exact: true }).press('Enter');
    await support.command(page, 'frames 12');
    const field = mirror(page).getByRole('textbox').first();
    await field.fill('Sommer');
    const fieldPath = await field.getAttribute('data-path');
    assert.match(await support.command(page, 'print ' + fieldPath), /text="Sommer"/);
    assert.deepStrictEqual(page.problems, []);
  } finally {
    await chrome.close();
    server.stop();
  }
});
