// The payloads of the kinds features add (docs/protocol.md, "Kinds of features"):
// typing, several contacts, and a host's problem, which the page decodes with the
// native checks.
import { concat, strictText, utf8, written } from "./bytes.js";
import type { TouchPhase } from "./controlMessages.js";

export const largestTextPayload = 4096;
export const mostContacts = 5;
export const largestProblemPayload = 1024;

// Well-formed UTF-8 without NUL, of 1 to `largest` bytes.
function textWithin(payload: Uint8Array, largest: number): string | undefined {
    if (payload.length === 0 || payload.length > largest) return undefined;
    const text = strictText(payload);
    return text === undefined || text.includes("\0") ? undefined : text;
}

export function encodeText(text: string): Uint8Array {
    return utf8(text);
}

// A key pressed or released: by its keyboard usage (name empty), or by its name.
export interface Key {
    pressed: boolean;
    modifiers: number; // bit i: usage 0xE0 + i held
    usage: number;
    name: string;
}

export function encodeKey(key: Key): Uint8Array {
    const head = Uint8Array.of(key.pressed ? 1 : 0, key.modifiers, key.name === "" ? 0 : 1);
    return concat(head, key.name === "" ? Uint8Array.of(key.usage) : utf8(key.name));
}

export interface Contact {
    id: number;
    phase: TouchPhase;
    x: number;
    y: number;
}

export function encodeTouches(contacts: Contact[]): Uint8Array {
    return written(1 + 10 * contacts.length, (data) => {
        data.setUint8(0, contacts.length);
        contacts.forEach((contact, i) => {
            data.setUint8(1 + 10 * i, contact.id);
            data.setUint8(2 + 10 * i, contact.phase);
            data.setFloat32(3 + 10 * i, contact.x);
            data.setFloat32(7 + 10 * i, contact.y);
        });
    });
}

// A sentence from the host: what it did not carry out.
export function decodeProblem(payload: Uint8Array): string | undefined {
    return textWithin(payload, largestProblemPayload);
}
