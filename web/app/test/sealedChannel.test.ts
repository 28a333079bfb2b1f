import assert from 'node:assert/strict';
import { test } from 'node:test';

import { SealedChannel } from '../src/crypto/sealedChannel';
import { hex, vector } from './cpaceVectors';

// Both ends of the known answers' channel.
async function ends(): Promise<{ browser: SealedChannel; gateway: SealedChannel }> {
  return {
    browser: await SealedChannel.create(vector('kAB'), vector('kBA')),
    gateway: await SealedChannel.create(vector('kBA'), vector('kAB')),
  };
}

test('each message gets the next nonce, and seals finish in the order asked', async () => {
  const { browser, gateway } = await ends();
  const plain = Uint8Array.of(1, 2, 3);
  const [first, second] = await Promise.all([browser.seal(vector('plaintext')), browser.seal(plain)]);
  assert.equal(hex(first!), hex(vector('sealedAB')));
  assert.equal(hex(await gateway.open(first!)), hex(vector('plaintext')));
  assert.equal(hex(await gateway.open(second!)), hex(plain));
  assert.equal(hex(await browser.open(await gateway.seal(new Uint8Array()))), '');
});

test('a changed, replayed, reordered or dropped message does not open, and nothing after it', async () => {
  const cases: [string, (m: Uint8Array[]) => Uint8Array[], number][] = [
    ['a flipped bit in the ciphertext', (m) => ((m[1]![2]! ^= 1), m), 1],
    ['a flipped bit in the tag', (m) => ((m[0]![m[0]!.length - 1]! ^= 0x80), m), 0],
    ['a replayed message', (m) => [m[0]!, m[0]!, m[1]!, m[2]!], 1],
    ['a reordered pair', (m) => [m[0]!, m[2]!, m[1]!], 1],
    ['a dropped message', (m) => [m[1]!, m[2]!], 0],
    ['shorter than a tag', (m) => [m[0]!.subarray(0, 15)], 0],
  ];
  for (const [what, received, opens] of cases) {
    const { browser, gateway } = await ends();
    const sent = [];
    for (let i = 0; i < 3; i++) sent.push(await browser.seal(new Uint8Array(40).fill(i)));
    let opened = 0;
    for (const message of received(sent.map((m) => m.slice()))) {
      try {
        await gateway.open(message);
        opened++;
      } catch {
        break;
      }
    }
    assert.equal(opened, opens, what);
    assert.equal(gateway.failed, true, what);
    for (const message of sent) await assert.rejects(gateway.open(message), Error, what);
  }
});

test('a seal or open reads its buffer when asked, so the caller may reuse it at once', async () => {
  const { browser, gateway } = await ends();
  const buffer = vector('plaintext');
  const sealing = browser.seal(buffer);
  buffer.fill(0);
  const sealed = await sealing;
  assert.equal(hex(sealed), hex(vector('sealedAB')));
  const opening = gateway.open(sealed);
  sealed.fill(0);
  assert.equal(hex(await opening), hex(vector('plaintext')));
});
