// The browser's side of the pairing (CPace's initiator A): start answers the
// gateway's offer, finish its answer; each once and in that order, and a step that
// fails ends the pairing. The confirm is sent whether or not the gateway proved it
// has the key, so that the gateway counts a wrong code; only a gateway that proved
// it gets a channel.

import { concat, sameBytes, utf8, wipe } from './bytes';
import { Cpace, initiatorResponderTranscript } from './cpace';
import { confirmationTag, pairingKeys } from './keySchedule';
import {
  PairingMessage,
  maxNameSize,
  maxServiceSize,
  minNameSize,
  minServiceSize,
  pairingBody,
  pairingChannel,
  pairingVersion,
  sidSize,
} from './pairingMessages';
import { SealedChannel } from './sealedChannel';

export interface Finished {
  confirm: Uint8Array;
  gatewayProved: boolean;
  channel?: SealedChannel; // only when the gateway proved the key
}

type Step = 'new' | 'started' | 'done';

export class BrowserPairing {
  readonly #key: Uint8Array;
  readonly #service: Uint8Array;
  #scalar: bigint | undefined;
  #cpace: Cpace | undefined;
  #step: Step = 'new';
  #sid = new Uint8Array(sidSize);

  // key: the pairing key; service: "hub" or "host <UDID>" (3 to 200 UTF-8 bytes);
  // scalar: given only by known-answer tests.
  constructor(key: Uint8Array, service: string, scalar?: bigint) {
    this.#service = utf8(service);
    if (this.#service.length < minServiceSize || this.#service.length > maxServiceSize)
      throw new RangeError('the service must be 3 to 200 bytes');
    if (key.length !== 32) throw new RangeError('the pairing key is 32 bytes');
    this.#key = key.slice();
    this.#scalar = scalar;
  }

  // Message 2; throws on an offer of another form or version. The key is wiped
  // whatever the outcome: a start is never tried twice.
  start(offer: Uint8Array): Uint8Array {
    if (this.#step !== 'new') throw new Error('the pairing has started');
    this.#step = 'done';
    try {
      const body = pairingBody(offer, PairingMessage.offer, 1 + sidSize, 1 + sidSize);
      if (body[0] !== pairingVersion) throw new Error('an offer of another version');
      this.#sid = body.slice(1);
      this.#cpace = new Cpace(this.#key, utf8(pairingChannel), this.#sid, this.#scalar);
      this.#step = 'started';
      return concat(Uint8Array.of(PairingMessage.start), this.#cpace.share, this.#service);
    } finally {
      this.#scalar = undefined;
      wipe(this.#key);
    }
  }

  // The confirm to send, whether the gateway proved the key, and then the sealed
  // channel; rejects on an answer of another form or whose share is no group element.
  async finish(answer: Uint8Array): Promise<Finished> {
    const cpace = this.#cpace;
    this.#cpace = undefined;
    if (this.#step !== 'started' || !cpace)
      throw new Error('the pairing has not started, or has finished');
    this.#step = 'done';
    const body = pairingBody(answer, PairingMessage.answer, 64 + minNameSize, 64 + maxNameSize);
    const yb = body.subarray(0, 32);
    const proof = body.subarray(32, 64);
    const name = body.subarray(64);
    const isk = cpace.initiatorKey(this.#service, yb, name);
    const keys = pairingKeys(isk, this.#sid);
    const transcript = initiatorResponderTranscript(cpace.share, this.#service, yb, name);
    const own = confirmationTag(keys.confirmBrowser, transcript);
    const gatewayProved = sameBytes(proof, confirmationTag(keys.confirmGateway, transcript));
    wipe(isk, keys.confirmBrowser, keys.confirmGateway);
    const confirm = concat(Uint8Array.of(PairingMessage.confirm), own);
    if (!gatewayProved) {
      wipe(keys.sealBrowserToGateway, keys.sealGatewayToBrowser);
      return { confirm, gatewayProved };
    }
    const channel = await SealedChannel.create(keys.sealBrowserToGateway, keys.sealGatewayToBrowser);
    return { confirm, gatewayProved, channel };
  }
}
