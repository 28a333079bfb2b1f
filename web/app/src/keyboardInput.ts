// Typing in the stream view as the host's `keys` feature takes it: characters as
// `text`, and keys that type no character (or come with Control, Option or Command)
// as `key` by their protocol names, pressed and released.
import type { Key } from "./deviceInput.js";

const named: Record<string, string> = {
    Enter: "Return",
    Tab: "Tab",
    Escape: "Escape",
    Backspace: "Backspace",
    Delete: "Delete",
    ArrowUp: "Up",
    ArrowDown: "Down",
    ArrowLeft: "Left",
    ArrowRight: "Right",
    Home: "Home",
    End: "End",
    PageUp: "PageUp",
    PageDown: "PageDown",
};

export interface Typed {
    text?: string;
    key?: Key;
}

export interface KeyEventLike {
    key: string;
    code: string;
    ctrlKey: boolean;
    shiftKey: boolean;
    altKey: boolean;
    metaKey: boolean;
}

// Modifier bits: bit i is the keyboard usage 0xE0 + i (left Control, Shift, Option, Command).
function modifiersOf(event: KeyEventLike): number {
    return (event.ctrlKey ? 1 : 0) | (event.shiftKey ? 2 : 0) | (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
}

function nameOf(event: KeyEventLike): string | undefined {
    if (named[event.key]) return named[event.key];
    if (/^F([1-9]|1[0-2])$/.test(event.key)) return event.key;
    const letter = /^Key([A-Z])$/.exec(event.code) ?? /^Digit([0-9])$/.exec(event.code);
    if (letter) return letter[1]!.toLowerCase();
    if (event.code === "Space") return "Space";
    return undefined;
}

// What a key going down or up sends; nothing for a key the protocol has no name for
// (a lone modifier among them: it travels with the key it modifies).
export function typed(event: KeyEventLike, pressed: boolean): Typed {
    const commanded = event.ctrlKey || event.altKey || event.metaKey;
    if (!commanded && [...event.key].length === 1) return pressed ? { text: event.key } : {};
    const name = nameOf(event);
    if (name === undefined) return {};
    return { key: { pressed, modifiers: modifiersOf(event), usage: 0, name } };
}
