// The pairing key from a typed code, as every headset derives it: the code
// normalised (upper-cased the Unicode way, then per user-perceived character only
// the alphabet's characters or their canonical equivalents, the first eight), then
// PBKDF2-HMAC-SHA-256 with the project's label, 600,000 rounds, 32 bytes, through
// WebCrypto. Neither the code nor the key is stored anywhere.

import { utf8 } from './bytes';

export const pairingAlphabet = 'ABCDEFGHJKMNPQRSTUVWXYZ23456789';
export const pairingCodeLength = 8;
const keyLabel = 'kestrow-pairing-v1';
const keyIterations = 600_000;

const characters = new Intl.Segmenter('und', { granularity: 'grapheme' });

// The alphabet character a user-perceived character stands for: the character
// itself or one that canonically decomposes to it (the Kelvin sign is K); a letter
// with a combining mark decomposes to more than one.
function alphabetCharacter(character: string): string | undefined {
  const decomposed = character.normalize('NFD');
  return decomposed.length === 1 && pairingAlphabet.includes(decomposed) ? decomposed : undefined;
}

// The code in text, at most eight characters; fewer means text holds no complete code.
export function normalisePairingCode(text: string): string {
  let code = '';
  for (const { segment } of characters.segment(text.toUpperCase())) {
    if (code.length === pairingCodeLength) break;
    code += alphabetCharacter(segment) ?? '';
  }
  return code;
}

// Rejects when the text holds no complete code.
export async function derivePairingKey(code: string): Promise<Uint8Array> {
  const normalised = normalisePairingCode(code);
  if (normalised.length !== pairingCodeLength) throw new Error('The pairing code has 8 characters');
  const subtle = globalThis.crypto.subtle;
  const password = await subtle.importKey('raw', utf8(normalised), 'PBKDF2', false, ['deriveBits']);
  const bits = await subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: utf8(keyLabel), iterations: keyIterations },
    password,
    256,
  );
  return new Uint8Array(bits);
}
