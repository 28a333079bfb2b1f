// The hub's state and a host's hello, read as strictly as the native records.
import assert from "node:assert/strict";
import { test } from "node:test";

import { repairedText, utf8 } from "../src/bytes.js";
import { decodeHello, decodeHubState, encodeDeployment } from "../src/records.js";

const phone =
    '{"id":"A1B2","name":"iPhone 16 Pro","os":"iOS 18.2","model":"iPhone-16-Pro","state":"Booted","isBusy":false}';

test("a hub state lists its devices in order, a problem and a build only when present", () => {
    const build = '{"bundleID":"com.example.app","name":"Example","source":"A1B2"}';
    const troubled = phone.replace('"A1B2"', '"C3D4"').replace("false}", 'true,"problem":"It stopped"}');
    const state = decodeHubState(utf8(`{"devices":[${phone},${troubled}],"build":${build}}`));
    assert.deepEqual(state, {
        devices: [
            { id: "A1B2", name: "iPhone 16 Pro", os: "iOS 18.2", model: "iPhone-16-Pro", state: "Booted", isBusy: false },
            {
                id: "C3D4",
                name: "iPhone 16 Pro",
                os: "iOS 18.2",
                model: "iPhone-16-Pro",
                state: "Booted",
                isBusy: true,
                problem: "It stopped",
            },
        ],
        build: { bundleID: "com.example.app", name: "Example", source: "A1B2" },
    });
    assert.deepEqual(decodeHubState(utf8('{"devices":[],"build":null,"later":1}')), { devices: [] });
});

test("a record missing a required key, or with a value of another type, does not decode", () => {
    const refused = [
        "",
        "[]",
        '"text"',
        "{}",
        '{"devices":{}}',
        `{"devices":[${phone.replace('"isBusy":false', '"isBusy":"no"')}]}`,
        `{"devices":[${phone.replace(',"state":"Booted"', "")}]}`,
        `{"devices":[${phone.replace("false}", 'false,"problem":3}')}]}`,
        `{"devices":[${phone}],"build":{"name":"x"}}`,
        '{"devices":[]',
    ];
    for (const json of refused) assert.equal(decodeHubState(utf8(json)), undefined, json);
    assert.equal(decodeHubState(Uint8Array.of(0x7b, 0xff, 0x7d)), undefined, "not UTF-8");
});

test("a hello gives the picture's size and inches; its integers must be integers in range", () => {
    const hello = '{"name":"iPhone 16","model":"iPhone 16","display":1,"width":1178,"height":2556,"inches":[2.6,5.7]}';
    assert.deepEqual(decodeHello(utf8(hello)), {
        name: "iPhone 16",
        model: "iPhone 16",
        display: 1,
        width: 1178,
        height: 2556,
        inches: [2.6, 5.7],
    });
    for (const [from, to] of [
        ['"display":1', '"display":-1'],
        ['"display":1', '"display":4294967296'],
        ['"width":1178', '"width":11.5'],
        ['"inches":[2.6,5.7]', '"inches":[2.6,"5.7"]'],
        [',"model":"iPhone 16"', ""],
    ] as const)
        assert.equal(decodeHello(utf8(hello.replace(from, to))), undefined, to);
});

test("a deployment writes its build and targets in the documented key order", () => {
    const build = { source: "A1B2", name: "Example", bundleID: "com.example.app" };
    assert.equal(
        repairedText(encodeDeployment(build, ["C3D4"])),
        '{"build":{"bundleID":"com.example.app","name":"Example","source":"A1B2"},"targets":["C3D4"]}',
    );
});
