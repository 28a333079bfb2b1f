// The JSON records the page reads and writes (docs/protocol.md, "JSON records"):
// a required key missing or of the wrong type makes the whole payload undecodable.
import { strictText, utf8 } from "./bytes.js";

export interface SimDevice {
    id: string;
    name: string;
    os: string; // "iOS 18.2"
    model: string; // "iPhone-16-Pro"
    state: string; // "Booted" when running
    isBusy: boolean;
    problem?: string;
}

export interface Build {
    bundleID: string;
    name: string;
    source: string; // the id of the simulator it was taken from
}

export interface HubState {
    devices: SimDevice[];
    build?: Build;
}

export interface Hello {
    name: string;
    model: string;
    display: number;
    width: number; // the video's size in pixels
    height: number;
    inches: number[]; // the screen's physical [width, height]
}

class Undecodable extends Error {}

type JsonObject = Record<string, unknown>;

function objectOf(value: unknown): JsonObject {
    if (typeof value !== "object" || value === null || Array.isArray(value)) throw new Undecodable();
    return value as JsonObject;
}

function text(object: JsonObject, key: string): string {
    const value = object[key];
    if (typeof value !== "string") throw new Undecodable(key);
    return value;
}

function optionalText(object: JsonObject, key: string): string | undefined {
    const value = object[key];
    return value === undefined || value === null ? undefined : text(object, key);
}

function flag(object: JsonObject, key: string): boolean {
    const value = object[key];
    if (typeof value !== "boolean") throw new Undecodable(key);
    return value;
}

function integer(object: JsonObject, key: string, lowest: number, highest: number): number {
    const value = object[key];
    if (typeof value !== "number" || !Number.isInteger(value) || value < lowest || value > highest)
        throw new Undecodable(key);
    return value;
}

function reals(object: JsonObject, key: string): number[] {
    const value = object[key];
    if (!Array.isArray(value) || !value.every((item) => typeof item === "number")) throw new Undecodable(key);
    return value as number[];
}

function decoded<Record>(payload: Uint8Array, read: (object: JsonObject) => Record): Record | undefined {
    const json = strictText(payload);
    if (json === undefined) return undefined;
    try {
        return read(objectOf(JSON.parse(json)));
    } catch {
        return undefined;
    }
}

function deviceOf(value: unknown): SimDevice {
    const object = objectOf(value);
    const device: SimDevice = {
        id: text(object, "id"),
        name: text(object, "name"),
        os: text(object, "os"),
        model: text(object, "model"),
        state: text(object, "state"),
        isBusy: flag(object, "isBusy"),
    };
    const problem = optionalText(object, "problem");
    if (problem !== undefined) device.problem = problem;
    return device;
}

function buildOf(value: unknown): Build {
    const object = objectOf(value);
    return { bundleID: text(object, "bundleID"), name: text(object, "name"), source: text(object, "source") };
}

export function decodeHubState(payload: Uint8Array): HubState | undefined {
    return decoded(payload, (object) => {
        const devices = object["devices"];
        if (!Array.isArray(devices)) throw new Undecodable("devices");
        const state: HubState = { devices: devices.map(deviceOf) };
        const build = object["build"];
        if (build !== undefined && build !== null) state.build = buildOf(build);
        return state;
    });
}

export function decodeHello(payload: Uint8Array): Hello | undefined {
    return decoded(payload, (object) => ({
        name: text(object, "name"),
        model: text(object, "model"),
        display: integer(object, "display", 0, 0xffffffff),
        width: integer(object, "width", Number.MIN_SAFE_INTEGER, Number.MAX_SAFE_INTEGER),
        height: integer(object, "height", Number.MIN_SAFE_INTEGER, Number.MAX_SAFE_INTEGER),
        inches: reals(object, "inches"),
    }));
}

// Both sides from 1 to 8192 pixels, as a headset accepts a picture.
export function hasPlausibleSize(hello: Hello): boolean {
    const side = (pixels: number) => pixels > 0 && pixels <= 8192;
    return side(hello.width) && side(hello.height);
}

// A Deployment (kind deploy): the build to install and the ids of its targets, keys
// in the documented order.
export function encodeDeployment(build: Build, targets: string[]): Uint8Array {
    const { bundleID, name, source } = build;
    return utf8(JSON.stringify({ build: { bundleID, name, source }, targets }));
}
