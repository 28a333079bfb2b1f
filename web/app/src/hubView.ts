// The hub's simulators as a table: name, OS, state, busy, problem, and the buttons
// Open, Shut Down and, while the hub offers a build, Deploy.
import { button, element } from "./dom.js";
import type { HubState, SimDevice } from "./records.js";

export interface HubActions {
    open(device: SimDevice): void;
    shutDown(device: SimDevice): void;
    deploy(device: SimDevice): void;
}

function deployable(state: HubState, device: SimDevice): boolean {
    return (
        state.build !== undefined &&
        device.state === "Booted" &&
        !device.isBusy &&
        device.id !== state.build.source &&
        device.os.split(" ")[0] === "iOS"
    );
}

function row(state: HubState, device: SimDevice, actions: HubActions): HTMLTableRowElement {
    const booted = device.state === "Booted";
    const open = button("Open", () => actions.open(device));
    const shutDown = button("Shut Down", () => actions.shutDown(device));
    open.disabled = device.isBusy;
    shutDown.disabled = device.isBusy || !booted;
    const buttons = element("td", { className: "actions" }, open, shutDown);
    if (deployable(state, device)) buttons.append(button("Deploy", () => actions.deploy(device)));
    const tableRow = element(
        "tr",
        {},
        element("td", { textContent: device.name }),
        element("td", { textContent: device.os }),
        element("td", { textContent: device.state }),
        element("td", { textContent: device.isBusy ? "busy" : "" }),
        element("td", { className: "problem", textContent: device.problem ?? "" }),
        buttons,
    );
    tableRow.dataset["udid"] = device.id;
    return tableRow;
}

// Replaces the table's contents with the state's simulators.
export function showHubState(table: HTMLTableElement, offered: HTMLElement, state: HubState, actions: HubActions) {
    const body = element("tbody");
    for (const device of state.devices) body.append(row(state, device, actions));
    if (state.devices.length === 0)
        body.append(element("tr", {}, element("td", { colSpan: 6, textContent: "The hub lists no simulators." })));
    table.tBodies[0]?.remove();
    table.append(body);
    const source = state.build && state.devices.find((device) => device.id === state.build!.source);
    offered.textContent = state.build
        ? `Offered build: ${state.build.name} (${state.build.bundleID}) from ${source?.name ?? state.build.source}`
        : "";
}
