// CPace over ristretto255 with SHA-512 (the ciphersuite CPACE-RISTR255-SHA512) with
// the initiator-responder transcript; the curve arithmetic is @noble/curves'.

import { RistrettoPoint } from '@noble/curves/ed25519';
import { sha512 } from '@noble/hashes/sha2';

import { concat, utf8, wipe } from './bytes';

export const cpaceDsi = utf8('CPaceRistretto255');
const hashBlock = 128; // SHA-512's input block
type Point = InstanceType<typeof RistrettoPoint>;

const groupOrder = 2n ** 252n + 27742317777372353535851937790883648493n;

function lengthPrefix(length: number): Uint8Array {
  const prefix: number[] = [];
  for (; length >= 0x80; length = Math.floor(length / 0x80)) prefix.push((length & 0x7f) | 0x80);
  prefix.push(length);
  return Uint8Array.from(prefix);
}

// Each part with its length in front, in LEB128.
export function lvCat(...parts: Uint8Array[]): Uint8Array {
  return concat(...parts.flatMap((part) => [lengthPrefix(part.length), part]));
}

// lv_cat(DSI, PRS, zero padding, CI, sid): the padding fills SHA-512's first block.
export function generatorString(prs: Uint8Array, ci: Uint8Array, sid: Uint8Array): Uint8Array {
  const used =
    1 + lengthPrefix(prs.length).length + prs.length + lengthPrefix(cpaceDsi.length).length + cpaceDsi.length;
  return lvCat(cpaceDsi, prs, new Uint8Array(Math.max(0, hashBlock - used)), ci, sid);
}

// As secret as the password: it lets a holder test guesses.
export function generator(prs: Uint8Array, ci: Uint8Array, sid: Uint8Array): Point {
  const text = generatorString(prs, ci, sid);
  const hash = sha512(text);
  const point = RistrettoPoint.hashToCurve(hash);
  wipe(text, hash);
  return point;
}

export function scalarFromBytes(littleEndian: Uint8Array): bigint {
  let value = 0n;
  for (let i = littleEndian.length - 1; i >= 0; i--) value = (value << 8n) | BigInt(littleEndian[i]!);
  return value;
}

// A uniformly random scalar in [1, order): 64 random bytes reduced.
export function randomScalar(): bigint {
  for (;;) {
    const bytes = globalThis.crypto.getRandomValues(new Uint8Array(64));
    const scalar = scalarFromBytes(bytes) % groupOrder;
    wipe(bytes);
    if (scalar !== 0n) return scalar;
  }
}

// lv_cat(Ya, ADa) || lv_cat(Yb, ADb).
export function initiatorResponderTranscript(
  ya: Uint8Array,
  ada: Uint8Array,
  yb: Uint8Array,
  adb: Uint8Array,
): Uint8Array {
  return concat(lvCat(ya, ada), lvCat(yb, adb));
}

// One party's side of a run: its scalar and its share on the session's generator.
export class Cpace {
  readonly share: Uint8Array;
  readonly #sid: Uint8Array;
  readonly #y: bigint;

  constructor(prs: Uint8Array, ci: Uint8Array, sid: Uint8Array, y: bigint = randomScalar()) {
    if (y <= 0n || y >= groupOrder) throw new RangeError('a scalar in [1, order)');
    const g = generator(prs, ci, sid);
    this.share = g.multiply(y).toBytes();
    this.#sid = sid.slice();
    this.#y = y;
  }

  // K = y·X; throws when X is no group element's encoding or K is the identity.
  sharedPoint(peerShare: Uint8Array): Uint8Array {
    if (peerShare.length !== 32) throw new Error('a share is 32 bytes');
    const k = RistrettoPoint.fromHex(peerShare).multiply(this.#y);
    if (k.equals(RistrettoPoint.ZERO)) throw new Error('the shared point is the identity');
    return k.toBytes();
  }

  // The ISK, this party being the initiator A.
  initiatorKey(ownData: Uint8Array, peerShare: Uint8Array, peerData: Uint8Array): Uint8Array {
    const k = this.sharedPoint(peerShare);
    const prefix = lvCat(concat(cpaceDsi, utf8('_ISK')), this.#sid, k);
    const input = concat(prefix, initiatorResponderTranscript(this.share, ownData, peerShare, peerData));
    const isk = sha512(input);
    wipe(k, prefix, input);
    return isk;
  }
}
