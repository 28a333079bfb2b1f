// Pointers become one `touch`, or contacts of `touches` once a second one comes down
// where the host has them.
import assert from "node:assert/strict";
import { test } from "node:test";

import { PointerContacts } from "../src/pointerInput.js";

const at = { x: 0.25, y: 0.5 };
const there = { x: 1, y: 1 };

test("one pointer is a touch; without touches, a second pointer is ignored", () => {
    for (const several of [false, true]) {
        const contacts = new PointerContacts(several);
        assert.deepEqual(contacts.down(7, at), [{ touch: { phase: 0, ...at } }]);
        assert.deepEqual(contacts.moved(7, there), [{ touch: { phase: 1, ...there } }]);
        assert.deepEqual(contacts.up(7, there), [{ touch: { phase: 2, ...there } }]);
        assert.deepEqual(contacts.moved(7, at), [], "a pointer no longer down");
    }
    const single = new PointerContacts(false);
    single.down(7, at);
    assert.deepEqual(single.down(8, there), []);
    assert.deepEqual(single.moved(8, there), []);
    assert.deepEqual(single.up(8, there), []);
    assert.deepEqual(single.up(7, at), [{ touch: { phase: 2, ...at } }]);
});

test("with touches, a second pointer lifts the touch and both go on as contacts", () => {
    const contacts = new PointerContacts(true);
    contacts.down(7, at);
    contacts.moved(7, there);
    assert.deepEqual(contacts.down(8, at), [
        { touch: { phase: 2, ...there } },
        {
            touches: [
                { id: 1, phase: 0, ...at },
                { id: 0, phase: 0, ...there },
            ],
        },
    ]);
    assert.deepEqual(contacts.up(7, there), [
        {
            touches: [
                { id: 0, phase: 2, ...there },
                { id: 1, phase: 1, ...at },
            ],
        },
    ]);
    // Still contacts until every pointer is up; a freed identifier is taken again.
    assert.deepEqual(contacts.down(9, there), [
        {
            touches: [
                { id: 0, phase: 0, ...there },
                { id: 1, phase: 1, ...at },
            ],
        },
    ]);
    for (const pointer of [10, 11, 12]) assert.equal(contacts.down(pointer, at).length, 1);
    assert.deepEqual(contacts.down(13, at), [], "a sixth contact");
    for (const pointer of [8, 9, 10, 11, 12]) contacts.up(pointer, at);
    assert.deepEqual(contacts.down(14, at), [{ touch: { phase: 0, ...at } }], "a new gesture starts as a touch");
});
