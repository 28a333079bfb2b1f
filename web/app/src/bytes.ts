// Byte helpers for the native payloads: big-endian numbers, floats as IEEE 754
// single bit patterns, UTF-8 text, and hexadecimal as the protocol document writes bytes.

const encoder = new TextEncoder();

export function utf8(text: string): Uint8Array {
    return encoder.encode(text);
}

// Ill-formed sequences become U+FFFD, as the native decoders repair them.
export function repairedText(bytes: Uint8Array): string {
    return new TextDecoder("utf-8").decode(bytes);
}

// Well-formed UTF-8 only; nothing for anything else.
export function strictText(bytes: Uint8Array): string | undefined {
    try {
        return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch {
        return undefined;
    }
}

export function hex(bytes: Uint8Array): string {
    return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export function unhex(text: string): Uint8Array {
    const bytes = new Uint8Array(text.length >> 1);
    for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(text.slice(2 * i, 2 * i + 2), 16);
    return bytes;
}

export function concat(...parts: Uint8Array[]): Uint8Array {
    const all = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of parts) {
        all.set(part, at);
        at += part.length;
    }
    return all;
}

export function view(bytes: Uint8Array): DataView {
    return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

// A payload of the given size written through a DataView (big-endian by default).
export function written(size: number, write: (data: DataView) => void): Uint8Array {
    const bytes = new Uint8Array(size);
    write(view(bytes));
    return bytes;
}
