import assert from 'node:assert/strict';
import { test } from 'node:test';

import { BrowserPairing } from '../src/crypto/browserPairing';
import { scalarFromBytes } from '../src/crypto/cpace';
import { pairingKeys } from '../src/crypto/keySchedule';
import { hex, vector } from './cpaceVectors';

const service = new TextDecoder().decode(vector('ADa'));

function knownPairing(): BrowserPairing {
  return new BrowserPairing(vector('PRS'), service, scalarFromBytes(vector('ya')));
}

test('the browser reproduces the known start, confirm and sealed messages', async () => {
  const keys = pairingKeys(vector('ISK'), vector('sid'));
  assert.equal(hex(keys.confirmBrowser), hex(vector('kA')));
  assert.equal(hex(keys.confirmGateway), hex(vector('kB')));
  assert.equal(hex(keys.sealBrowserToGateway), hex(vector('kAB')));
  assert.equal(hex(keys.sealGatewayToBrowser), hex(vector('kBA')));

  const pairing = knownPairing();
  assert.equal(hex(pairing.start(vector('offer'))), hex(vector('start')));
  const finished = await pairing.finish(vector('answer'));
  assert.equal(finished.gatewayProved, true);
  assert.equal(hex(finished.confirm), hex(vector('confirm')));
  const channel = finished.channel;
  assert.ok(channel);
  assert.equal(hex(await channel.seal(vector('plaintext'))), hex(vector('sealedAB')));
  assert.equal(hex(await channel.open(vector('sealedBA'))), hex(vector('plaintext')));
});

test("an answer with another proof still gives a confirm, and says the gateway did not prove the key", async () => {
  const pairing = knownPairing();
  pairing.start(vector('offer'));
  const answer = vector('answer');
  answer[40]! ^= 0x01; // inside Tb
  const finished = await pairing.finish(answer);
  assert.equal(finished.gatewayProved, false);
  assert.equal(hex(finished.confirm), hex(vector('confirm')));
  assert.equal(finished.channel, undefined, 'no channel to a gateway that did not prove the key');
});

test('a man in the middle who changes the sid, service or gateway name gets no proof, no channel', async () => {
  const changed = (name: string, change: (copy: Uint8Array) => void) => {
    const bytes = vector(name).slice();
    change(bytes);
    return bytes;
  };
  // The answer is the one the gateway gave to the start it saw, with the vector's
  // sid and service.
  const cases: [string, string, Uint8Array, Uint8Array][] = [
    ['another sid', service, changed('offer', (m) => (m[5]! ^= 1)), vector('answer')],
    ['another service (ADa)', 'hub', vector('offer'), vector('answer')],
    [
      'another gateway name (ADb)',
      service,
      vector('offer'),
      changed('answer', (m) => (m[m.length - 1]! ^= 1)),
    ],
  ];
  for (const [what, browserService, offer, answer] of cases) {
    const pairing = new BrowserPairing(vector('PRS'), browserService, scalarFromBytes(vector('ya')));
    pairing.start(offer);
    const finished = await pairing.finish(answer);
    assert.equal(finished.gatewayProved, false, what);
    assert.equal(finished.channel, undefined, what);
    assert.notEqual(hex(finished.confirm), hex(vector('confirm')), `${what}: a confirm refused`);
  }
});

test('a pairing starts once: not again after it finished, nor after a start that failed', async () => {
  const finished = knownPairing();
  finished.start(vector('offer'));
  await finished.finish(vector('answer'));
  assert.throws(() => finished.start(vector('offer')), /has started/);
  await assert.rejects(finished.finish(vector('answer')), /has not started, or has finished/);

  const failed = knownPairing();
  assert.throws(() => failed.start(vector('offer').subarray(0, 17)));
  assert.throws(() => failed.start(vector('offer')), /has started/);
  await assert.rejects(failed.finish(vector('answer')));
});

test('an offer or answer of another form ends the pairing', async () => {
  const offer = vector('offer');
  const changed = (bytes: Uint8Array, change: (copy: Uint8Array) => Uint8Array) => change(bytes.slice());
  for (const bad of [
    new Uint8Array(),
    offer.subarray(0, 17),
    changed(offer, (m) => ((m[0] = 3), m)),
    changed(offer, (m) => ((m[1] = 2), m)),
  ])
    assert.throws(() => knownPairing().start(bad), Error, hex(bad));

  const answer = vector('answer');
  const cases: [string, Uint8Array][] = [
    ['type 4', changed(answer, (m) => ((m[0] = 4), m))],
    ['no name', answer.subarray(0, 65)],
    ['a name of 65 bytes', Uint8Array.from([...answer.subarray(0, 65), ...new Uint8Array(65).fill(0x6e)])],
    ['larger than 1,024 bytes', Uint8Array.from([...answer, ...new Uint8Array(1000)])],
    ['identity Yb', changed(answer, (m) => (m.fill(0, 1, 33), m))],
    ['Yb no element', changed(answer, (m) => (m.fill(0xff, 1, 33), m))],
  ];
  for (const [what, bad] of cases) {
    const pairing = knownPairing();
    pairing.start(offer);
    await assert.rejects(pairing.finish(bad), Error, what);
    await assert.rejects(pairing.finish(answer), Error, `${what}: no second try`);
  }
  assert.throws(() => new BrowserPairing(vector('PRS'), 'hu'));
  assert.throws(() => new BrowserPairing(vector('PRS'), 's'.repeat(201)));
});

test('random scalars give other starts', () => {
  const a = new BrowserPairing(vector('PRS'), 'hub').start(vector('offer'));
  const b = new BrowserPairing(vector('PRS'), 'hub').start(vector('offer'));
  assert.equal(a.length, 1 + 32 + 3);
  assert.notEqual(hex(a), hex(b));
});
