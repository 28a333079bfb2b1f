import assert from 'node:assert/strict';
import { test } from 'node:test';

import { derivePairingKey, normalisePairingCode } from '../src/crypto/pairingKey';
import { hex } from './cpaceVectors';

test("the key of the protocol's test vector, however the code is typed", async () => {
  const key = 'b57476a9cedd66ea271d2323b4fd06029672f544ca7b9b397d6cc9a103d2ce0e';
  assert.equal(hex(await derivePairingKey('ABCD2345')), key);
  assert.equal(hex(await derivePairingKey(' abcd-2345 ')), key);
  await assert.rejects(derivePairingKey('ABCD234'));
  await assert.rejects(derivePairingKey('ABCD 0O1I'));
});

test('normalising keeps alphabet characters upper-cased, per character, at most eight', () => {
  const cases: [string, string][] = [
    ['abcd efgh', 'ABCDEFGH'],
    ['  ABCD-EFGH\n', 'ABCDEFGH'],
    ['ABCDEFGHJK', 'ABCDEFGH'],
    ['O0I1L', ''],
    ['o0i1l', ''],
    ['2345 6789', '23456789'],
    ['straße', 'STRASSE'],
    ['\u017Fx', 'SX'],
    ['\uFB01\uFB00', 'FFF'],
    ['\uFB06', 'ST'],
    ['\u00E9t\u00E9', 'T'],
    ['A\u0301B', 'B'],
    ['\u212A2', 'K2'],
    ['\uFF21\uFF22', ''],
    ['\u0131', ''],
  ];
  for (const [text, code] of cases) assert.equal(normalisePairingCode(text), code, text);
});
