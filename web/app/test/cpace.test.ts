import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { utf8 } from '../src/crypto/bytes';
import { Cpace, generator, generatorString, lvCat, scalarFromBytes } from '../src/crypto/cpace';
import { hex, unhex, vector } from './cpaceVectors';

// The draft's test vector for ristretto255 and SHA-512.
const prs = utf8('Password');
const ci = unhex('0b415f696e69746961746f720b425f726573706f6e646572');
const sid = unhex('7e4b4791d6a8ef019b936c79fb7f2c57');
const ya = scalarFromBytes(unhex('da3d23700a9e5699258aef94dc060dfda5ebb61f02a5ea77fad53f4ff0976d08'));
const yb = scalarFromBytes(unhex('d2316b454718c35362d83d69df6320f38578ed5984651435e2949762d900b80d'));

describe("CPace against the draft's vector", () => {
  test('generator string and generator', () => {
    assert.equal(
      hex(generatorString(prs, ci, sid)),
      '11435061636552697374726574746f3235350850617373776f726464' +
        '0'.repeat(200) +
        '180b415f696e69746961746f720b425f726573706f6e646572107e4b4791d6a8ef019b936c79fb7f2c57',
    );
    assert.equal(
      hex(generator(prs, ci, sid).toBytes()),
      '222b6b195fe84b1652badb6f6a3ae3d24341e7306967f0b8115b40d5698c7e56',
    );
  });

  test('shares, K and the initiator-responder ISK', () => {
    const a = new Cpace(prs, ci, sid, ya);
    const b = new Cpace(prs, ci, sid, yb);
    assert.equal(hex(a.share), 'd6bac480f2c386c394efc7c47adb9925dcd2630b64f240c50f8d0eec482b9157');
    assert.equal(hex(b.share), '3ea7e0b19560d7c0b0f5734f63b955286dfa8232b5ebe63324e2d9e7433f7258');
    const k = '80b69a8a76457ab6a4d7f887a4bf6b55a2f80ac19c333f917a05fc9887c8b40f';
    assert.equal(hex(a.sharedPoint(b.share)), k);
    assert.equal(hex(b.sharedPoint(a.share)), k);
    assert.equal(
      hex(a.initiatorKey(utf8('ADa'), b.share, utf8('ADb'))),
      'b69effbf61b51d56401c0f65601abe428de8206feaaf0e32198896dcae7b35cd' +
        '2b38950a39dfd5d4a79164614c2984f7daa460b588c1e80c3fa2068af7900447',
    );
  });

  test('a share that is no element, the identity, or of the wrong size is refused', () => {
    const s = scalarFromBytes(unhex('7cd0e075fa7955ba52c02759a6c90dbbfc10e6d40aea8d283e407d88cf538a05'));
    const party = new Cpace(prs, ci, sid, s);
    assert.equal(
      hex(party.sharedPoint(unhex('2c3c6b8c4f3800e7aef6864025b4ed79bd599117e427c41bd47d93d654b4a51c'))),
      '7c13645fe790a468f62c39beb7388e541d8405d1ade69d1778c5fe3e7f6b600e',
    );
    for (const share of [
      '2b3c6b8c4f3800e7aef6864025b4ed79bd599117e427c41bd47d93d654b4a51c',
      '00'.repeat(32),
      '11'.repeat(31),
      '11'.repeat(33),
    ])
      assert.throws(() => party.sharedPoint(unhex(share)), Error, share);
  });

  test('length prefixes are LEB128', () => {
    for (const [size, prefix] of [[0, '00'], [127, '7f'], [128, '8001'], [300, 'ac02'], [16384, '808001']] as const)
      assert.equal(hex(lvCat(new Uint8Array(size))).slice(0, prefix.length), prefix, `${size}`);
  });
});

test('CPace agrees with the known answers of the gateway and the independent script', () => {
  const a = new Cpace(vector('PRS'), vector('CI'), vector('sid'), scalarFromBytes(vector('ya')));
  assert.equal(hex(generator(vector('PRS'), vector('CI'), vector('sid')).toBytes()), hex(vector('generator')));
  assert.equal(hex(a.share), hex(vector('Ya')));
  assert.equal(hex(a.sharedPoint(vector('Yb'))), hex(vector('K')));
  assert.equal(hex(a.initiatorKey(vector('ADa'), vector('Yb'), vector('ADb'))), hex(vector('ISK')));
});
