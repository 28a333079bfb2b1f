// One paired, sealed connection through the gateway to one service: "hub", or
// "host " and a simulator's UDID. The WebSocket carries the pairing's four messages,
// then sealed native messages (a kind byte and its payload) both ways; the first
// each way is a version, and the gateway's names the features in use.
import { BrowserPairing } from "./crypto/browserPairing.js";
import type { SealedChannel } from "./crypto/sealedChannel.js";
import { concat, repairedText } from "./bytes.js";
import { decodeVersion, encodeVersion } from "./controlMessages.js";
import { Kind, wireVersion } from "./kinds.js";

declare const KESTROW_APP_VERSION: string;

// The code was wrong: the gateway refused the pairing, or could not prove it knows the key.
export class Refused extends Error {
    constructor() {
        super("The code was refused. Check the pairing code the hub shows and type it again.");
    }
}

export interface Ready {
    app?: string; // the service's app version
    features: string[]; // the features in use
}

export interface LinkEvents {
    message(kind: number, payload: Uint8Array): void;
    // Once, when the link ends after it was ready: the reason, for the user.
    ended(reason: string): void;
}

const pairingMessageTypes = { offer: 1, answer: 3 } as const;

// Binary messages in the order they arrived, and the text "refused".
class Inbox {
    private queued: (Uint8Array | string)[] = [];
    private waiting: ((message: Uint8Array | string | undefined) => void) | undefined;
    private closed = false;

    constructor(socket: WebSocket) {
        socket.binaryType = "arraybuffer";
        socket.addEventListener("message", (event) => {
            const data = event.data;
            this.put(typeof data === "string" ? data : new Uint8Array(data as ArrayBuffer));
        });
        socket.addEventListener("close", () => {
            this.closed = true;
            this.put(undefined);
        });
    }

    private put(message: Uint8Array | string | undefined) {
        const waiting = this.waiting;
        this.waiting = undefined;
        if (waiting) waiting(message);
        else if (message !== undefined) this.queued.push(message);
    }

    // The next message; nothing once the socket closed.
    next(): Promise<Uint8Array | string | undefined> {
        const message = this.queued.shift();
        if (message !== undefined || this.closed) return Promise.resolve(message);
        return new Promise((resolve) => (this.waiting = resolve));
    }

    // Hands every later message to `take` as it comes, in order.
    drain(take: (message: Uint8Array | string | undefined) => void) {
        for (const message of this.queued.splice(0)) take(message);
        if (this.closed) return take(undefined);
        const again = (message: Uint8Array | string | undefined) => {
            take(message);
            if (message !== undefined) this.waiting = again;
        };
        this.waiting = again;
    }
}

function opened(socket: WebSocket): Promise<void> {
    return new Promise((resolve, reject) => {
        socket.addEventListener("open", () => resolve(), { once: true });
        socket.addEventListener("error", () => reject(new Error("The browser gateway cannot be reached.")), {
            once: true,
        });
    });
}

function pairingMessage(message: Uint8Array | string | undefined, type: number): Uint8Array {
    if (message === "refused") throw new Refused();
    if (!(message instanceof Uint8Array) || message[0] !== type)
        throw new Error("The browser gateway ended the pairing.");
    return message;
}

export class ServiceLink {
    private sending: Promise<unknown> = Promise.resolve();
    private receiving: Promise<unknown> = Promise.resolve();
    private done = false;

    private constructor(
        private readonly socket: WebSocket,
        private readonly channel: SealedChannel,
        readonly ready: Ready,
    ) {}

    // Pairs with the key, asks for the service with the given features, and resolves
    // once the gateway's version says the service is ready; rejects with Refused for
    // a wrong code, with an Error saying why for anything else.
    static async open(url: string, key: Uint8Array, service: string, features: string[], events: LinkEvents) {
        const socket = new WebSocket(url);
        const inbox = new Inbox(socket);
        try {
            await opened(socket);
            const pairing = new BrowserPairing(key, service);
            socket.send(pairing.start(pairingMessage(await inbox.next(), pairingMessageTypes.offer)));
            const answer = pairingMessage(await inbox.next(), pairingMessageTypes.answer);
            const { confirm, gatewayProved, channel } = await pairing.finish(answer);
            // Always confirmed, so that the gateway counts a wrong code.
            socket.send(confirm);
            if (!gatewayProved || !channel) throw new Refused();
            const version = encodeVersion({ wire: wireVersion, app: KESTROW_APP_VERSION, features });
            socket.send(await channel.seal(concat(Uint8Array.of(Kind.version), version)));
            const first = await inbox.next();
            if (first === "refused") throw new Refused();
            if (!(first instanceof Uint8Array)) throw new Error("The browser gateway ended the connection.");
            const plain = await channel.open(first);
            if (plain[0] === Kind.ended) throw new Error(repairedText(plain.subarray(1)));
            const theirs = decodeVersion(plain.subarray(1));
            if (plain[0] !== Kind.version || theirs.wire !== wireVersion)
                throw new Error("The browser gateway speaks another version of the protocol.");
            const link = new ServiceLink(socket, channel, { app: theirs.app, features: theirs.features });
            inbox.drain((message) => link.arrived(message, events));
            return link;
        } catch (error) {
            socket.close();
            throw error;
        }
    }

    uses(feature: string): boolean {
        return this.ready.features.includes(feature);
    }

    // Sealed in the order of the calls.
    send(kind: number, payload: Uint8Array) {
        if (this.done) return;
        const message = concat(Uint8Array.of(kind), payload);
        this.sending = this.sending.then(async () => {
            const sealed = await this.channel.seal(message);
            if (!this.done) this.socket.send(sealed);
        });
    }

    close() {
        this.done = true;
        this.socket.close();
    }

    private arrived(message: Uint8Array | string | undefined, events: LinkEvents) {
        this.receiving = this.receiving.then(async () => {
            if (this.done) return;
            if (!(message instanceof Uint8Array)) return this.end(events, "The other side ended the connection");
            let plain: Uint8Array;
            try {
                plain = await this.channel.open(message);
            } catch {
                return this.end(events, "A message from the browser gateway did not open.");
            }
            if (plain.length === 0) return this.end(events, "Bad message");
            if (plain[0] === Kind.ended) return this.end(events, repairedText(plain.subarray(1)));
            events.message(plain[0]!, plain.subarray(1));
        });
    }

    private end(events: LinkEvents, reason: string) {
        this.close();
        events.ended(reason);
    }
}
