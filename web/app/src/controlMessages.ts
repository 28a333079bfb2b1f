// The native control messages (docs/protocol.md): the payloads the page sends,
// encoded as the streaming host and the hub read them, and decoders with the native
// checks for those it receives (ping's echo, hinge, version).
import { repairedText, utf8, view, written } from "./bytes.js";

export const TouchPhase = { down: 0, moved: 1, up: 2 } as const;
export type TouchPhase = (typeof TouchPhase)[keyof typeof TouchPhase];

export interface Touch {
    phase: TouchPhase;
    x: number; // fractions of the picture's width and height
    y: number;
}

export function encodeTouch(touch: Touch): Uint8Array {
    return written(9, (data) => {
        data.setUint8(0, touch.phase);
        data.setFloat32(1, touch.x);
        data.setFloat32(5, touch.y);
    });
}

// SimButton's byte.
export const SimButton = {
    home: 0,
    power: 1,
    volumeUp: 2,
    volumeDown: 3,
    action: 4,
    camera: 5,
    crown: 6,
    side: 7,
} as const;
export type SimButton = (typeof SimButton)[keyof typeof SimButton];

export interface Button {
    button: SimButton;
    pressed: boolean;
}

export function encodeButton(button: Button): Uint8Array {
    return Uint8Array.of(button.button, button.pressed ? 1 : 0);
}

// A ping: the sender's own 8 bytes (here a time), then, in a 12-byte ping, the round
// trip it measured last in milliseconds.
export interface Ping {
    sent: bigint;
    roundTrip?: number;
}

export function encodePing(ping: Ping): Uint8Array {
    return written(ping.roundTrip === undefined ? 8 : 12, (data) => {
        data.setBigUint64(0, ping.sent);
        if (ping.roundTrip !== undefined) data.setFloat32(8, ping.roundTrip);
    });
}

export function decodePing(payload: Uint8Array): Ping | undefined {
    if (payload.length !== 8 && payload.length !== 12) return undefined;
    const data = view(payload);
    const ping: Ping = { sent: data.getBigUint64(0) };
    if (payload.length === 12) {
        const roundTrip = data.getFloat32(8);
        if (Number.isFinite(roundTrip)) ping.roundTrip = roundTrip;
    }
    return ping;
}

function encodeFloats(...values: number[]): Uint8Array {
    return written(4 * values.length, (data) => values.forEach((value, i) => data.setFloat32(4 * i, value)));
}

function decodeFloats(payload: Uint8Array, count: number): number[] | undefined {
    if (payload.length !== 4 * count) return undefined;
    const data = view(payload);
    const values = Array.from({ length: count }, (_, i) => data.getFloat32(4 * i));
    return values.every(Number.isFinite) ? values : undefined;
}

export function encodeHinge(degrees: number): Uint8Array {
    return encodeFloats(degrees);
}

export function decodeHinge(payload: Uint8Array): number | undefined {
    return decodeFloats(payload, 1)?.[0];
}

export function encodeCrown(amount: number): Uint8Array {
    return encodeFloats(amount);
}

export const orientations = ["portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight"] as const;
export type SimOrientation = (typeof orientations)[number];

export function encodeTurn(orientation: SimOrientation): Uint8Array {
    return utf8(orientation);
}

// open and shutdown: the simulator's id as UTF-8, nothing around it.
export function encodeSimulator(id: string): Uint8Array {
    return utf8(id);
}

export interface Version {
    wire: number;
    app?: string;
    features: string[];
}

const versionTextLimit = 40; // bytes the versions are judged from
const largestVersionPayload = 1024; // bytes the features are read from

export function encodeVersion(version: Version): Uint8Array {
    let text = String(version.wire);
    if (version.app !== undefined) {
        text += " " + version.app;
        if (version.features.length > 0) text += " " + version.features.join(",");
    }
    return utf8(text);
}

function pieces(payload: Uint8Array, limit: number, separator = " "): string[] {
    return splitWords(repairedText(payload.subarray(0, limit)), separator);
}

function splitWords(text: string, separator: string): string[] {
    return text.split(separator).filter((piece) => piece.length > 0);
}

// An optional sign, then digits, within a signed 64-bit integer; 1 otherwise.
function wireOf(piece: string): number {
    if (!/^[+-]?[0-9]+$/.test(piece)) return 1;
    const value = BigInt(piece);
    return value > 0x7fffffffffffffffn || value < -0x8000000000000000n ? 1 : Number(value);
}

// Any payload decodes (docs/protocol.md, "Version handshake").
export function decodeVersion(payload: Uint8Array): Version {
    const version: Version = { wire: 1, features: [] };
    const judged = pieces(payload, versionTextLimit);
    if (judged.length === 0) return version;
    version.wire = wireOf(judged[0]!);
    version.app = judged.length === 1 ? judged[0] : judged[1];
    const whole = pieces(payload, largestVersionPayload);
    if (whole.length >= 3) version.features = [...new Set(splitWords(whole[2]!, ","))];
    return version;
}
