// The round trip to the streaming host by pings, as a headset measures it: each ping
// carries its send time (the 8 bytes of the sender's own, nanoseconds of the page's
// clock) and, once there is one, the last round trip, which the host reports.
import { decodePing, encodePing } from "./controlMessages.js";

const remembered = 16; // unanswered pings worth waiting for

export class RoundTrip {
    private unanswered: bigint[] = [];
    private last: number | undefined;

    probe(nowMilliseconds: number): Uint8Array {
        const sent = BigInt(Math.round(nowMilliseconds * 1e6));
        this.unanswered.push(sent);
        if (this.unanswered.length > remembered) this.unanswered.shift();
        return encodePing(this.last === undefined ? { sent } : { sent, roundTrip: this.last });
    }

    // The round trip in milliseconds when the payload echoes a ping sent here and not
    // yet answered; nothing otherwise.
    echoed(payload: Uint8Array, nowMilliseconds: number): number | undefined {
        const ping = decodePing(payload);
        const at = ping ? this.unanswered.indexOf(ping.sent) : -1;
        if (!ping || at < 0) return undefined;
        this.unanswered.splice(0, at + 1);
        this.last = nowMilliseconds - Number(ping.sent) / 1e6;
        return this.last;
    }
}
