// The code as typed, grouped as the panel shows it.
import assert from "node:assert/strict";
import { test } from "node:test";

import { groupedCode } from "../src/pairingCode.js";

test("the code's characters as normalising keeps them, grouped four and four", () => {
    const table: [string, string][] = [
        ["k7qm3xtd", "K7QM-3XTD"],
        ["K7QM-3XTD", "K7QM-3XTD"],
        [" k7 qm 3x td ", "K7QM-3XTD"],
        ["K7Q", "K7Q"],
        ["K7QM3", "K7QM-3"],
        ["K7QM3XTDEXTRA", "K7QM-3XTD"], // the first 8 only
        ["O0I1Lk7qm3xtd", "K7QM-3XTD"], // not in the alphabet, and not mapped
        ["straße", "STRA-SSE"], // full case mapping
        ["\u212a7qm", "K7QM"], // the Kelvin sign is K
        ["\uff2b7qm", "7QM"], // a full-width K is dropped
        ["K\u03087QM", "7QM"], // a letter with a combining mark is dropped
        ["\ufb01", "F"], // ﬁ upper-cases to FI, and I is no code character
    ];
    for (const [typed, shown] of table) assert.equal(groupedCode(typed), shown, typed);
});
