// The drawing worker's newest picture: only the newest of those that come between two
// chances to draw is drawn, and every picture is closed exactly once.
import assert from "node:assert/strict";
import { test } from "node:test";

import { NewestPicture } from "../src/newestPicture.js";

class Picture {
    closed = 0;
    constructor(readonly name: string) {}
    close() {
        ++this.closed;
    }
}

function drawing() {
    const chances: (() => void)[] = [];
    const drawn: string[] = [];
    const newest = new NewestPicture<Picture>(
        (then) => chances.push(then),
        (picture) => {
            assert.equal(picture.closed, 0, `${picture.name} drawn after it was closed`);
            drawn.push(picture.name);
        },
    );
    const nextChance = () => chances.shift()?.();
    return { newest, drawn, chances, nextChance };
}

test("only the newest picture before a chance to draw is drawn, and each is closed once", () => {
    const { newest, drawn, chances, nextChance } = drawing();
    const pictures = ["a", "b", "c", "d"].map((name) => new Picture(name));
    newest.put(pictures[0]!);
    newest.put(pictures[1]!);
    newest.put(pictures[2]!);
    assert.equal(chances.length, 1, "one chance asked for, however many pictures wait");
    nextChance();
    assert.deepEqual(drawn, ["c"]);
    newest.put(pictures[3]!);
    nextChance();
    assert.deepEqual(drawn, ["c", "d"]);
    assert.deepEqual(pictures.map((picture) => picture.closed), [1, 1, 1, 1]);
    assert.equal(chances.length, 0);
});

test("a picture is closed when drawing it fails, and the one waiting when the drawing closes", () => {
    const chances: (() => void)[] = [];
    const failing = new NewestPicture<Picture>(
        (then) => chances.push(then),
        () => {
            throw new Error("lost context");
        },
    );
    const first = new Picture("first");
    failing.put(first);
    assert.throws(() => chances.shift()!(), /lost context/);
    assert.equal(first.closed, 1);

    const { newest, drawn, nextChance } = drawing();
    const waiting = new Picture("waiting");
    newest.put(waiting);
    newest.close();
    nextChance();
    assert.deepEqual(drawn, []);
    assert.equal(waiting.closed, 1);
});

test("drawing at once, where a worker has no animation frames, draws every picture", () => {
    const drawn: string[] = [];
    const newest = new NewestPicture<Picture>(
        (then) => then(),
        (picture) => drawn.push(picture.name),
    );
    const pictures = ["a", "b"].map((name) => new Picture(name));
    for (const picture of pictures) newest.put(picture);
    assert.deepEqual(drawn, ["a", "b"]);
    assert.deepEqual(pictures.map((picture) => picture.closed), [1, 1]);
});
