// What a browser pairing derives from CPace's session key (the ISK): two
// confirmation MAC keys and two sealing keys, each HKDF-SHA-256 with the
// connection's sid as salt.

import { hkdf } from '@noble/hashes/hkdf';
import { hmac } from '@noble/hashes/hmac';
import { sha256 } from '@noble/hashes/sha2';

import { utf8 } from './bytes';

export interface PairingKeys {
  confirmGateway: Uint8Array; // kB
  confirmBrowser: Uint8Array; // kA
  sealBrowserToGateway: Uint8Array; // kAB
  sealGatewayToBrowser: Uint8Array; // kBA
}

export function pairingKeys(isk: Uint8Array, sid: Uint8Array): PairingKeys {
  const derive = (info: string) => hkdf(sha256, isk, sid, utf8(info), 32);
  return {
    confirmGateway: derive('kestrow-web confirm gateway'),
    confirmBrowser: derive('kestrow-web confirm browser'),
    sealBrowserToGateway: derive('kestrow-web seal browser to gateway'),
    sealGatewayToBrowser: derive('kestrow-web seal gateway to browser'),
  };
}

export function confirmationTag(key: Uint8Array, transcript: Uint8Array): Uint8Array {
  return hmac(sha256, key, transcript);
}
