// The browser pairing's known answers (tests/web/cpace-vectors.json): the gateway's
// C++ and an independent script compute the same.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

const vectors = JSON.parse(
  readFileSync(resolve(process.cwd(), '../../tests/web/cpace-vectors.json'), 'utf8'),
) as Record<string, string>;

export function unhex(text: string): Uint8Array {
  return Uint8Array.from(text.match(/../g) ?? [], (pair) => parseInt(pair, 16));
}

export function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

export function vector(name: string): Uint8Array {
  const value = vectors[name];
  if (value === undefined) throw new Error(`no vector ${name}`);
  return unhex(value);
}
