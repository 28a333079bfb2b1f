// The browser pairing's messages before the key confirmation, each one WebSocket
// binary message whose first byte is its type:
//   offer   (gateway) 1, protocol version 1, sid (16)
//   start   (browser) 2, Ya (32), ADa: the service (3 to 200 bytes)
//   answer  (gateway) 3, Yb (32), Tb (32), ADb: the gateway's name (1 to 64 bytes)
//   confirm (browser) 4, Ta (32)

export const PairingMessage = { offer: 1, start: 2, answer: 3, confirm: 4 } as const;
export const pairingVersion = 1;
export const pairingChannel = 'kestrow-web'; // CPace's channel identifier
export const sidSize = 16;
export const minServiceSize = 3;
export const maxServiceSize = 200;
export const minNameSize = 1;
export const maxNameSize = 64;

// The message's body after its type byte; throws unless it has that type and a body
// of minBody to maxBody bytes. Every layout is far below the 1,024 bytes that no
// message before the confirmation may pass.
export function pairingBody(
  message: Uint8Array,
  type: number,
  minBody: number,
  maxBody: number,
): Uint8Array {
  if (
    message.length === 0 ||
    message[0] !== type ||
    message.length - 1 < minBody ||
    message.length - 1 > maxBody
  )
    throw new Error(`not a pairing message of type ${type}`);
  return message.subarray(1);
}
