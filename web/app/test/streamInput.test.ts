// The stream view's measurements: the round trip by pings, the statistics line, and
// pasted text in pieces a `text` message carries.
import assert from "node:assert/strict";
import { test } from "node:test";

import { utf8 } from "../src/bytes.js";
import { decodePing } from "../src/controlMessages.js";
import { RoundTrip } from "../src/roundTrip.js";
import { StreamStatistics } from "../src/streamStatistics.js";
import { piecesWithin } from "../src/textPieces.js";

test("a round trip is measured from an echo of a ping sent here, and reported in the next ping", () => {
    const roundTrip = new RoundTrip();
    const first = roundTrip.probe(1000);
    assert.equal(first.length, 8);
    const second = roundTrip.probe(1500);
    assert.equal(roundTrip.echoed(Uint8Array.of(1, 2, 3, 4, 5, 6, 7, 8), 1600), undefined, "not ours");
    assert.equal(roundTrip.echoed(second, 1502.5), 2.5);
    assert.equal(roundTrip.echoed(first, 1600), undefined, "older than an answered one");
    assert.equal(roundTrip.echoed(second, 1600), undefined, "answered once");
    assert.equal(decodePing(roundTrip.probe(2000))?.roundTrip, 2.5);
});

test("the statistics line says what was measured in the period, as the viewer's", () => {
    const statistics = new StreamStatistics();
    assert.equal(statistics.line(1), "0 frames (0 fps), 0.0 Mbit/s");
    statistics.received(250_000);
    statistics.decoded(2);
    statistics.decoded(4);
    statistics.skipped();
    statistics.roundTrip(0.84);
    assert.equal(statistics.line(0.5), "2 frames (4 fps), 4.0 Mbit/s, decode 3.0 ms (worst 4.0 ms), round trip 0.8 ms, skipped 1");
    assert.equal(statistics.line(1), "0 frames (0 fps), 0.0 Mbit/s, round trip 0.8 ms");
});

test("pasted text goes in pieces of at most the text kind's size, never splitting a character", () => {
    const text = "a".repeat(4095) + "✓" + "b";
    const pieces = piecesWithin(text, 4096);
    assert.deepEqual(pieces, ["a".repeat(4095), "✓b"]);
    assert.ok(pieces.every((piece) => utf8(piece).length <= 4096));
    assert.deepEqual(piecesWithin("", 4096), []);
});
