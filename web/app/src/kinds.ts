// The kind byte of a native frame (docs/protocol.md, "Kinds" and "Kinds of features").
// Kind 0 is the gateway's own: its connection to the service ended.
export const Kind = {
    ended: 0,
    hello: 1,
    config: 2,
    frame: 3,
    touch: 4,
    button: 5,
    ping: 6,
    devices: 7,
    open: 8,
    shutdown: 9,
    hinge: 10,
    crown: 11,
    turn: 12,
    gravity: 13,
    deploy: 14,
    version: 15,
    text: 16,
    key: 17,
    touches: 18,
    clipboard: 19,
    media: 20,
    url: 21,
    problem: 22,
} as const;

// The features a browser names in its version; the gateway uses those it relays.
export const Feature = {
    viewers: "viewers",
    keys: "keys",
    touches: "touches",
} as const;

// The native wire version the page speaks.
export const wireVersion = 2;
