// What the browser end-to-end tests and the glass-to-glass benchmark share: a fresh
// home for the hub and the stand-in kit (as the C++ tests make it: tests/support),
// the hub with its browser gateway, the kit's tools, and Debian's Chromium driven
// headless through puppeteer-core, trusting the gateway's certificate by its key.
import { spawn, spawnSync } from "node:child_process";
import { createHash, X509Certificate } from "node:crypto";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";

import puppeteer from "puppeteer-core";

const here = fileURLToPath(new URL(".", import.meta.url));

// The build tree whose programs run: KESTROW_BUILD_DIR (ctest sets it), else build/test.
export const buildDir = resolve(process.env.KESTROW_BUILD_DIR ?? join(here, "../../../../build/test"));
const chromium = process.env.KESTROW_CHROMIUM ?? "/usr/bin/chromium";

export async function until(what, check, seconds = 30) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        const value = await check();
        if (value) return value;
        if (Date.now() > end) throw new Error(`${what}: not within ${seconds} s`);
        await sleep(100);
    }
}

// A fresh HOME, XDG folders, TMPDIR and kit, local announcements and the kit's clock
// standing still, with the variables that would reach the user's own cleared.
export class Scratch {
    constructor(prefix) {
        this.root = mkdtempSync(join(process.env.TMPDIR || tmpdir(), `${prefix}-`));
        this.environment = { ...process.env };
        for (const name of ["KESTROW_HUB", "KESTROW_NAME", "KESTROW_XCRUN", "KESTROW_ENCODER", "KESTROW_CODE",
            "KESTROW_PAIRING_KEY", "DEVELOPER_DIR", "KESTROW_FACE", "DISPLAY", "WAYLAND_DISPLAY", "KESTROW_WEB_PORT"])
            delete this.environment[name];
        const places = { HOME: "home", XDG_CONFIG_HOME: "config", XDG_STATE_HOME: "state", XDG_DATA_HOME: "data",
            XDG_CACHE_HOME: "cache", XDG_RUNTIME_DIR: "run", TMPDIR: "tmp", KESTROW_SIMKIT_HOME: "simkit" };
        for (const [variable, name] of Object.entries(places)) {
            mkdirSync(join(this.root, name), { recursive: true });
            this.environment[variable] = join(this.root, name);
        }
        chmodSync(join(this.root, "run"), 0o700);
        this.environment.KESTROW_ANNOUNCER = "local";
        this.environment.KESTROW_SIMKIT_CLOCK = "09:41";
    }

    path(...parts) {
        return join(this.root, ...parts);
    }

    remove() {
        rmSync(this.root, { recursive: true, force: true });
    }
}

// The kit's own tools (xcrun simctl …) in this build, in the scratch home.
export function kit(scratch, ...args) {
    const run = spawnSync(join(buildDir, "libexec/kestrow/xcrun"), args, { env: scratch.environment, timeout: 60_000 });
    if (run.status !== 0) throw new Error(`xcrun ${args.join(" ")}: ${run.stderr}`);
    return run.stdout;
}

export function udidOf(scratch, name) {
    const listing = JSON.parse(kit(scratch, "simctl", "list", "devices", "--json").toString());
    for (const devices of Object.values(listing.devices))
        for (const device of devices) if (device.name === name) return device.udid;
    throw new Error(`no simulator named ${name}`);
}

function freePort() {
    return new Promise((done, failed) => {
        const server = createServer().listen(0, "127.0.0.1", () => {
            const { port } = server.address();
            server.close(() => done(port));
        });
        server.on("error", failed);
    });
}

// `kestrow` with its terminal face, which starts kestrow-web beside it; up once the
// face shows the pairing code, the browser address and the certificate.
export class Hub {
    static async start(scratch) {
        const hub = new Hub(scratch, await freePort());
        await hub.ready();
        return hub;
    }

    constructor(scratch, port) {
        this.scratch = scratch;
        this.output = "";
        this.process = spawn("/usr/bin/setsid", [join(buildDir, "bin/kestrow")], {
            env: { ...scratch.environment, KESTROW_WEB_PORT: String(port) },
            stdio: ["pipe", "pipe", "pipe"],
        });
        for (const stream of [this.process.stdout, this.process.stderr])
            stream.on("data", (chunk) => (this.output += chunk.toString()));
        this.exited = new Promise((done) => this.process.on("exit", done));
    }

    async ready() {
        const browser = await until(
            `the hub's browser address (its terminal so far: ${JSON.stringify(this.output.slice(-2000))})`,
            () => /Browser: https:\/\/[^\s/]+:(\d+)\//.exec(this.output),
            40,
        );
        this.port = Number(browser[1]);
        this.fingerprint = (await until("the certificate's fingerprint", () =>
            /Certificate: ([0-9A-F:]{95})/.exec(this.output)))[1];
        const codeFile = this.scratch.path("config/kestrow/pairing-code");
        this.code = (await until("the pairing code", () => existsSync(codeFile) && readFileSync(codeFile, "utf8")))
            .trim();
        const certificate = new X509Certificate(readFileSync(this.scratch.path("config/kestrow/web-certificate.pem")));
        if (certificate.fingerprint256 !== this.fingerprint)
            throw new Error(`the certificate in use is not the one the hub shows (${certificate.fingerprint256})`);
        // Chromium trusts a certificate whose public key has this SHA-256 (base64).
        const spki = certificate.publicKey.export({ type: "spki", format: "der" });
        this.spkiHash = createHash("sha256").update(spki).digest("base64");
        this.url = `https://127.0.0.1:${this.port}/`;
    }

    async stop() {
        if (this.process.exitCode === null && this.process.signalCode === null) {
            this.process.kill("SIGTERM");
            const stopped = await Promise.race([this.exited.then(() => true), sleep(20_000).then(() => false)]);
            if (!stopped) this.process.kill("SIGKILL");
        }
        try {
            kit(this.scratch, "simctl", "shutdown", "all");
        } catch {
            // Nothing was booted.
        }
    }
}

// Headless Chromium with a fresh profile, accepting the hub's certificate by the hash
// of its public key and nothing else.
export async function launchBrowser(scratch, hub) {
    const args = [
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        `--ignore-certificate-errors-spki-list=${hub.spkiHash}`,
    ];
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    return puppeteer.launch({
        executablePath: chromium,
        headless: true,
        userDataDir: scratch.path("chromium"),
        args,
    });
}

// A tab paired with the code (it types it as a person would) and showing the hub's list.
export async function pairedPage(browser, hub, code = hub.code) {
    const page = await browser.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(error.message));
    await page.goto(hub.url, { waitUntil: "load" });
    await page.type("#code", code.toLowerCase());
    await page.click("#pairing button[type=submit]");
    page.problems = problems;
    return page;
}

export async function waitForList(page) {
    await page.waitForSelector("#simulators tbody tr[data-udid]", { timeout: 30_000 });
}

export function rowOf(page, name) {
    return page.waitForFunction(
        (wanted) => [...document.querySelectorAll("#simulators tbody tr")].find((row) => row.cells[0]?.textContent === wanted),
        { timeout: 30_000 },
        name,
    );
}

// Opens the simulator from the list and waits for its stream view to draw a picture.
export async function openStream(page, name) {
    const row = await rowOf(page, name);
    const udid = await row.evaluate((element) => element.dataset.udid);
    const open = await row.$("button");
    await open.click();
    await page.waitForFunction(
        (id) => {
            const view = document.querySelector(`section.stream[data-udid="${id}"]`);
            return view && /pixels/.test(view.querySelector(".info")?.textContent ?? "") &&
                /[1-9]\d* frames/.test(view.querySelector(".statistics")?.textContent ?? "");
        },
        { timeout: 60_000 },
        udid,
    );
    return udid;
}
