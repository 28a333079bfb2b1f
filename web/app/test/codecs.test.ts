// The page's codecs against the documented payloads the C++ codec tests read too
// (tests/shared/golden-vectors.json), and the native decoders' checks.
import assert from "node:assert/strict";
import { test } from "node:test";

import golden from "../../../tests/shared/golden-vectors.json";
import { hex, unhex, utf8 } from "../src/bytes.js";
import {
    decodeHinge,
    decodePing,
    decodeVersion,
    encodeButton,
    encodeCrown,
    encodeHinge,
    encodePing,
    encodeSimulator,
    encodeTouch,
    encodeTurn,
    encodeVersion,
} from "../src/controlMessages.js";
import type { SimButton, SimOrientation, TouchPhase } from "../src/controlMessages.js";
import { decodeProblem, encodeKey, encodeText, encodeTouches } from "../src/deviceInput.js";
import { codecString, decodeConfig, decodeFrame, decoderRecord } from "../src/videoPayloads.js";

function cases<Case>(list: Case[]): Case[] {
    assert.ok(list.length > 0, "a kind without cases checks nothing");
    return list;
}

test("the control messages encode to the documented bytes", () => {
    for (const v of cases(golden.touch))
        assert.equal(hex(encodeTouch({ phase: v.phase as TouchPhase, x: v.x, y: v.y })), v.bytes);
    for (const v of cases(golden.button))
        assert.equal(hex(encodeButton({ button: v.button as SimButton, pressed: v.pressed })), v.bytes);
    for (const v of cases(golden.ping)) {
        const ping = v.roundTrip === null ? { sent: BigInt(v.sent) } : { sent: BigInt(v.sent), roundTrip: v.roundTrip };
        assert.equal(hex(encodePing(ping)), v.bytes);
        assert.deepEqual(decodePing(unhex(v.bytes)), ping);
    }
    for (const v of cases(golden.hinge)) {
        assert.equal(hex(encodeHinge(v.angle)), v.bytes);
        assert.equal(decodeHinge(unhex(v.bytes)), v.angle);
    }
    for (const v of cases(golden.crown)) assert.equal(hex(encodeCrown(v.amount)), v.bytes);
    for (const v of cases(golden.turn)) assert.equal(hex(encodeTurn(v.orientation as SimOrientation)), v.bytes);
    for (const v of cases([...golden.open, ...golden.shutdown])) assert.equal(hex(encodeSimulator(v.id)), v.bytes);
    for (const v of cases(golden.version)) {
        const version = { wire: v.wire, app: v.app, features: v.features };
        assert.equal(hex(encodeVersion(version)), v.bytes);
        assert.deepEqual(decodeVersion(unhex(v.bytes)), version);
    }
});

test("the feature kinds encode to the documented bytes", () => {
    for (const v of cases(golden.text)) assert.equal(hex(encodeText(v.text)), v.bytes);
    for (const v of cases(golden.key)) assert.equal(hex(encodeKey(v)), v.bytes);
    for (const v of cases(golden.touches))
        assert.equal(hex(encodeTouches(v.contacts.map((c) => ({ ...c, phase: c.phase as TouchPhase })))), v.bytes);
});

test("a config gives the decoder its avcC record and codec string, a frame its units", () => {
    for (const v of cases(golden.config)) {
        const config = decodeConfig(unhex(v.bytes));
        assert.ok(config);
        assert.equal(hex(config.sequence), v.sequence);
        assert.equal(hex(config.picture), v.picture);
        assert.equal(hex(decoderRecord(config)), v.decoderRecord);
        assert.equal(codecString(config), "avc1.42C01E");
    }
    for (const v of cases(golden.frame))
        assert.deepEqual(decodeFrame(unhex(v.bytes))?.map(hex), v.units);
    // A High-profile stream (profile 100, no constraints, level 3.1) names itself so.
    const high = decodeConfig(unhex("00000004" + "6764001f" + "00000002" + "68ee"));
    assert.equal(high && codecString(high), "avc1.64001F");
});

test("video payloads whose lengths do not add up, or that are not parameter sets, are refused", () => {
    const config = golden.config[0]!.bytes;
    const refusedConfigs: [string, string][] = [
        ["only the sequence set", "000000046742c01e"],
        ["the sets swapped", "0000000468ce3c80000000046742c01e"],
        ["a third unit", config + "00000001" + "68"],
        ["a sequence set without its level", "000000036742c0" + "0000000468ce3c80"],
        ["a byte after the sets", config + "00"],
        ["nothing", ""],
    ];
    for (const [what, payload] of refusedConfigs) assert.equal(decodeConfig(unhex(payload)), undefined, what);
    const tooLong = new Uint8Array(4 + 0x10000 + 8);
    new DataView(tooLong.buffer).setUint32(0, 0x10000);
    tooLong.set([0x67, 0x42, 0xc0, 0x1e], 4);
    tooLong.set(unhex("0000000468ce3c80"), 4 + 0x10000);
    assert.equal(decodeConfig(tooLong), undefined, "a sequence set too long for a record");
    const refusedFrames: [string, string][] = [
        ["nothing", ""],
        ["not even a length", "000001"],
        ["a length beyond the payload", "0000010065010203"],
        ["an empty unit", "00000000"],
        ["an empty unit after a whole one", "000000016500000000"],
        ["a length cut short after a whole unit", "00000001650000"],
        ["the largest length", "ffffffff65"],
    ];
    for (const [what, payload] of refusedFrames) assert.equal(decodeFrame(unhex(payload)), undefined, what);
});

test("a version decodes from any text as the native end judges it", () => {
    const longApp = "x".repeat(60);
    const table: [string, { wire: number; app?: string; features: string[] }][] = [
        ["2 0.1.0", { wire: 2, app: "0.1.0", features: [] }],
        ["  3   1.0  extra", { wire: 3, app: "1.0", features: ["extra"] }],
        ["+2 a", { wire: 2, app: "a", features: [] }],
        ["-4 a", { wire: -4, app: "a", features: [] }],
        ["++2 a", { wire: 1, app: "a", features: [] }],
        ["2x a", { wire: 1, app: "a", features: [] }],
        ["99999999999999999999 a", { wire: 1, app: "a", features: [] }],
        ["7", { wire: 7, app: "7", features: [] }],
        ["", { wire: 1, features: [] }],
        ["2 " + longApp, { wire: 2, app: "x".repeat(38), features: [] }],
        ["2 0.2.0 ,,viewers,,keys,viewers touches", { wire: 2, app: "0.2.0", features: ["viewers", "keys"] }],
        ["2 " + longApp + " viewers", { wire: 2, app: "x".repeat(38), features: ["viewers"] }],
        ["2 0.2.0" + " ".repeat(1017) + "viewers", { wire: 2, app: "0.2.0", features: [] }],
    ];
    for (const [text, version] of table) assert.deepEqual(decodeVersion(utf8(text)), version, text.slice(0, 60));
    assert.deepEqual(decodeVersion(Uint8Array.of(0x32, 0x20, 0xff)), { wire: 2, app: "\ufffd", features: [] });
});

test("a ping's echo, a hinge and a problem decode only within their checks", () => {
    assert.equal(decodePing(new Uint8Array(7)), undefined);
    assert.equal(decodePing(new Uint8Array(1024)), undefined);
    const nanRoundTrip = encodePing({ sent: 7n, roundTrip: NaN });
    assert.deepEqual(decodePing(nanRoundTrip), { sent: 7n });
    assert.equal(decodeHinge(encodeHinge(Infinity)), undefined);
    assert.equal(decodeHinge(new Uint8Array(5)), undefined);
    assert.equal(decodeProblem(utf8("Not opened: not an absolute URL with a scheme")), "Not opened: not an absolute URL with a scheme");
    for (const bad of ["", "61c0af", "610062", "61".repeat(1025)])
        assert.equal(decodeProblem(unhex(bad)), undefined, bad.slice(0, 10));
});
