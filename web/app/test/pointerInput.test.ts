// Pointers become one `touch` contact, or several in `touches` where the host has them.
import assert from "node:assert/strict";
import { test } from "node:test";

import { PointerContacts } from "../src/pointerInput.js";

const at = { x: 0.25, y: 0.5 };

test("without touches, the first pointer down is the touch and others are ignored", () => {
    const contacts = new PointerContacts(false);
    assert.deepEqual(contacts.down(7, at), { touch: { phase: 0, ...at } });
    assert.equal(contacts.down(8, at), undefined);
    assert.equal(contacts.moved(8, at), undefined);
    assert.deepEqual(contacts.moved(7, { x: 0.3, y: 0.6 }), { touch: { phase: 1, x: 0.3, y: 0.6 } });
    assert.equal(contacts.up(8, at), undefined);
    assert.deepEqual(contacts.up(7, at), { touch: { phase: 2, ...at } });
    assert.deepEqual(contacts.down(8, at), { touch: { phase: 0, ...at } }, "the next one down after it");
});

test("with touches, every pointer is a contact with its own identifier, the others moving along", () => {
    const contacts = new PointerContacts(true);
    assert.deepEqual(contacts.down(7, at), { touches: [{ id: 0, phase: 0, ...at }] });
    assert.deepEqual(contacts.down(8, { x: 1, y: 1 }), {
        touches: [
            { id: 1, phase: 0, x: 1, y: 1 },
            { id: 0, phase: 1, ...at },
        ],
    });
    assert.deepEqual(contacts.up(7, at), {
        touches: [
            { id: 0, phase: 2, ...at },
            { id: 1, phase: 1, x: 1, y: 1 },
        ],
    });
    // An identifier is free again once its contact is up.
    assert.deepEqual(contacts.down(9, at), {
        touches: [
            { id: 0, phase: 0, ...at },
            { id: 1, phase: 1, x: 1, y: 1 },
        ],
    });
    for (const pointer of [10, 11, 12]) assert.ok(contacts.down(pointer, at));
    assert.equal(contacts.down(13, at), undefined, "a sixth contact");
    assert.equal(contacts.moved(99, at), undefined, "a pointer never down");
});
