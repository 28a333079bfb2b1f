// Keys typed on the stream view, as `text` or as `key` by name.
import assert from "node:assert/strict";
import { test } from "node:test";

import { typed } from "../src/keyboardInput.js";
import type { KeyEventLike } from "../src/keyboardInput.js";

function event(key: string, code: string, held: Partial<KeyEventLike> = {}): KeyEventLike {
    return { key, code, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...held };
}

test("characters travel as text, other keys and shortcuts by their names", () => {
    const table: [KeyEventLike, ReturnType<typeof typed>][] = [
        [event("a", "KeyA"), { text: "a" }],
        [event("A", "KeyA", { shiftKey: true }), { text: "A" }],
        [event("é", "Quote"), { text: "é" }],
        [event(" ", "Space"), { text: " " }],
        [event("Enter", "Enter"), { key: { pressed: true, modifiers: 0, usage: 0, name: "Return" } }],
        [event("ArrowLeft", "ArrowLeft", { shiftKey: true }), { key: { pressed: true, modifiers: 2, usage: 0, name: "Left" } }],
        [event("F12", "F12"), { key: { pressed: true, modifiers: 0, usage: 0, name: "F12" } }],
        [event("a", "KeyA", { metaKey: true }), { key: { pressed: true, modifiers: 8, usage: 0, name: "a" } }],
        [event("å", "KeyA", { altKey: true }), { key: { pressed: true, modifiers: 4, usage: 0, name: "a" } }],
        [event("1", "Digit1", { ctrlKey: true, shiftKey: true }), { key: { pressed: true, modifiers: 3, usage: 0, name: "1" } }],
        [event("Shift", "ShiftLeft", { shiftKey: true }), {}],
        [event("F13", "F13"), {}],
        [event("Dead", "BracketLeft"), {}],
    ];
    for (const [pressed, sent] of table) assert.deepEqual(typed(pressed, true), sent, pressed.key);
    assert.deepEqual(typed(event("a", "KeyA"), false), {}, "a character is typed once, on its way down");
    assert.deepEqual(typed(event("Enter", "Enter"), false).key?.pressed, false);
});
