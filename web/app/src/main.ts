// The page: the pairing code, then the hub's simulators, then a stream view for each
// opened one. The code is never stored (no cookie, no storage): the key derived from
// it lives in this tab's memory only.
import { derivePairingKey, normalisePairingCode, pairingCodeLength } from "./crypto/pairingKey.js";
import { encodeSimulator } from "./controlMessages.js";
import { showHubState } from "./hubView.js";
import type { HubActions } from "./hubView.js";
import { Feature, Kind } from "./kinds.js";
import { groupedCode } from "./pairingCode.js";
import { decodeHubState, encodeDeployment } from "./records.js";
import type { HubState } from "./records.js";
import { Refused, ServiceLink } from "./serviceLink.js";
import { StreamView } from "./streamView.js";

const gateway = `wss://${location.host}/ws`;

function byId<Element extends HTMLElement>(id: string): Element {
    return document.getElementById(id) as Element;
}

const pairingScreen = byId<HTMLFormElement>("pairing");
const codeInput = byId<HTMLInputElement>("code");
const pairingStatus = byId<HTMLParagraphElement>("pairing-status");
const hubScreen = byId<HTMLElement>("hub");
const hubStatus = byId<HTMLParagraphElement>("hub-status");
const table = byId<HTMLTableElement>("simulators");
const offered = byId<HTMLParagraphElement>("offered");
const streams = byId<HTMLElement>("streams");

const views = new Map<string, StreamView>();
let hub: ServiceLink | undefined;
let state: HubState = { devices: [] };

codeInput.addEventListener("input", () => {
    codeInput.value = groupedCode(codeInput.value);
});

pairingScreen.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (normalisePairingCode(codeInput.value).length < pairingCodeLength) {
        pairingStatus.textContent = "The pairing code has 8 characters, as the hub shows it.";
        return;
    }
    pairingStatus.textContent = "Pairing…";
    const key = await derivePairingKey(codeInput.value);
    try {
        await connectHub(key);
        codeInput.value = "";
        pairingScreen.hidden = true;
        hubScreen.hidden = false;
        pairingStatus.textContent = "";
    } catch (error) {
        key.fill(0);
        pairingStatus.textContent = (error as Error).message;
        if (error instanceof Refused) codeInput.select();
    }
});

async function connectHub(key: Uint8Array) {
    const actions: HubActions = {
        open: (device) => {
            hub?.send(Kind.open, encodeSimulator(device.id));
            openStream(key, device.id, device.name);
        },
        shutDown: (device) => {
            views.get(device.id)?.close();
            hub?.send(Kind.shutdown, encodeSimulator(device.id));
        },
        deploy: (device) => state.build && hub?.send(Kind.deploy, encodeDeployment(state.build, [device.id])),
    };
    hub = await ServiceLink.open(gateway, key, "hub", [Feature.viewers], {
        message: (kind, payload) => {
            if (kind !== Kind.devices) return;
            const next = decodeHubState(payload);
            if (!next) return;
            state = next;
            showHubState(table, offered, state, actions);
        },
        ended: (reason) => {
            hubStatus.textContent = `The hub's connection ended: ${reason}`;
        },
    });
}

function openStream(key: Uint8Array, udid: string, name: string) {
    if (views.has(udid)) return;
    const view = new StreamView(gateway, key, udid, name, (closed) => views.delete(closed.udid));
    views.set(udid, view);
    streams.append(view.root);
    void view.connect();
}
