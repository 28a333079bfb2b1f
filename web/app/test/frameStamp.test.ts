// Reading the stand-in's frame stamp from a decoded picture's luma.
import assert from "node:assert/strict";
import { test } from "node:test";

import { unhex } from "../src/bytes.js";
import { readStamp, stampArea } from "../src/frameStamp.js";

// Frame 0x01020304 drawn at 0xAABBCCDDEEFF µs, and its CRC-16/CCITT-FALSE (0x125d,
// worked out apart from the code under test).
const payload = unhex("01020304aabbccddeeff125d");

// The luma of the stamp's area of a picture `width` wide, rows of `rowBytes`, painted
// as the kit draws it: cell edges at multiples of width / 48, white for 1, black for 0;
// `level` shifts both levels toward grey, as video's limited range and loss do.
function painted(bytes: Uint8Array, width: number, level = 0, rowBytes = Math.floor((16 * width) / 48)): Uint8Array {
    const edge = (index: number) => Math.floor((index * width) / 48);
    const pixels = new Uint8Array(rowBytes * edge(6));
    for (let bit = 0; bit < 96; ++bit) {
        const one = (bytes[bit >> 3]! >> (7 - (bit & 7))) & 1;
        const value = one ? 255 - level : level;
        const column = bit % 16;
        const row = Math.floor(bit / 16);
        for (let y = edge(row); y < edge(row + 1); ++y)
            for (let x = edge(column); x < edge(column + 1); ++x)
                pixels[y * rowBytes + x] = value;
    }
    return pixels;
}

test("a stamp reads back its frame and drawing time, at any width that holds one", () => {
    for (const width of [192, 200, 390, 1179]) {
        const area = stampArea(width, 2556)!;
        assert.equal(area.width, Math.floor((16 * width) / 48));
        assert.equal(area.y, 2556 - area.height);
        for (const [level, rowBytes] of [
            [0, area.width],
            [100, area.width + 7], // rows wider than the area, as a copied plane's
        ] as const)
            assert.deepEqual(readStamp(painted(payload, width, level, rowBytes), width, rowBytes), {
                frame: 0x01020304,
                microseconds: 0xaabbccddeeff,
            });
    }
});

test("a picture without a good stamp reads as none", () => {
    for (let bit = 0; bit < 96; bit += 13) {
        const flipped = payload.slice();
        flipped[bit >> 3]! ^= 0x80 >> (bit & 7);
        assert.equal(readStamp(painted(flipped, 390), 390, 130), undefined, `bit ${bit} flipped`);
    }
    assert.equal(readStamp(new Uint8Array(130 * 48), 390, 130), undefined, "all black");
    assert.equal(readStamp(painted(payload, 390).subarray(130), 390, 130), undefined, "cut short");
    assert.equal(stampArea(191, 1000), undefined, "too narrow");
    assert.equal(stampArea(390, 40), undefined, "too short");
});
