// One paired connection's messages after the key confirmation: AES-256-GCM through
// WebCrypto with one non-extractable key per direction, the nonce four zero bytes
// and the big-endian count of the messages sealed in that direction before, no
// additional data; a message is the ciphertext followed by the 16-byte tag. Once a
// message does not open, none does. Seals and opens finish in the order they were
// asked for, whatever WebCrypto's order. Each reads its message when it is asked
// for: a caller may reuse its buffer at once.

import { wipe } from './bytes';

export const sealTagSize = 16;

function nonce(count: number): Uint8Array {
  const bytes = new Uint8Array(12);
  new DataView(bytes.buffer).setBigUint64(4, BigInt(count));
  return bytes;
}

async function aesKey(raw: Uint8Array, usage: 'encrypt' | 'decrypt'): Promise<CryptoKey> {
  return globalThis.crypto.subtle.importKey('raw', raw, 'AES-GCM', false, [usage]);
}

export class SealedChannel {
  readonly #sealKey: CryptoKey;
  readonly #openKey: CryptoKey;
  #sealed = 0;
  #opened = 0;
  #failed = false;
  #lastSeal: Promise<unknown> = Promise.resolve();
  #lastOpen: Promise<unknown> = Promise.resolve();

  private constructor(sealKey: CryptoKey, openKey: CryptoKey) {
    this.#sealKey = sealKey;
    this.#openKey = openKey;
  }

  // The raw keys are wiped once WebCrypto holds them.
  static async create(sealKey: Uint8Array, openKey: Uint8Array): Promise<SealedChannel> {
    try {
      return new SealedChannel(await aesKey(sealKey, 'encrypt'), await aesKey(openKey, 'decrypt'));
    } finally {
      wipe(sealKey, openKey);
    }
  }

  get failed(): boolean {
    return this.#failed;
  }

  // The next outgoing message.
  seal(plain: Uint8Array): Promise<Uint8Array> {
    const iv = nonce(this.#sealed++);
    const data = plain.slice();
    const sealed = this.#lastSeal.then(async () => {
      const message = await globalThis.crypto.subtle.encrypt(
        { name: 'AES-GCM', iv, tagLength: 128 },
        this.#sealKey,
        data,
      );
      return new Uint8Array(message);
    });
    this.#lastSeal = sealed.catch(() => undefined);
    return sealed;
  }

  // The next incoming message's plaintext; rejects when it does not open (a changed,
  // replayed or reordered message) and for every message after that.
  open(message: Uint8Array): Promise<Uint8Array> {
    const data = message.slice();
    const opened = this.#lastOpen.then(async () => {
      if (this.#failed || data.length < sealTagSize) {
        this.#failed = true;
        throw new Error('the message does not open');
      }
      try {
        const plain = await globalThis.crypto.subtle.decrypt(
          { name: 'AES-GCM', iv: nonce(this.#opened), tagLength: 128 },
          this.#openKey,
          data,
        );
        this.#opened++;
        return new Uint8Array(plain);
      } catch {
        this.#failed = true;
        throw new Error('the message does not open');
      }
    });
    this.#lastOpen = opened.catch(() => undefined);
    return opened;
  }
}
