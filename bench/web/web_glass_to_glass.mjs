#!/usr/bin/env node
// Glass to glass in the browser beside kestrow-headset's, in one run: the hub of a
// build tree with its browser gateway, a stand-in iPhone whose scrolling app changes
// the whole screen every 1/60 s, Debian's Chromium headless streaming it through the
// gateway and kestrow-headset watching it at the same time. Each measures from the
// stand-in's frame stamp (its drawing time on the machine's monotonic clock) to the
// decoded picture. The page cannot read that clock: it notes the wall-clock time its
// decoder gave the picture (performance.timeOrigin + now()), and this script turns the
// page's clock into monotonic time by one offset it reads from the page.
// kestrow-headset prints the mean of each second; its median here is the median of
// those means. Goal: the browser's median within 1.5 × the native one.
//
// Measured on the 15-core build machine (release build, no GPU, load average 2 to 3), the
// page drawing in its worker (drawWorker.js): four runs of four met the goal, the browser
// at 60 pictures/s with medians of 8.2, 7.8, 7.1 and 7.8 ms beside kestrow-headset's 8.0,
// 7.0, 7.0 and 7.0 ms (ratios 1.02, 1.12, 1.01, 1.11).
// Before, with the page drawing on its main thread (load average 1 to 2, kestrow-headset
// at 7.0 ms in every run), the browser's median was 6.2 to 8.2 ms in some runs (ratio 1.0
// to 1.4) and 11.4 to 16.5 ms in others (1.6 to 2.4); of nine runs, three met the goal:
// the stream's messages and decoded pictures that came while the page drew waited for
// it, so the stream's phase against the page's frames decided. With the drawing left out
// (a measurement only), three runs of three gave 6.2 to 6.9 ms (ratio 0.99 to 1.07).
// Drawing a smaller picture (the canvas at its shown size) made it no better.
// With the stamp read through a canvas (drawImage and getImageData of its corner on the
// page's thread) instead of from the decoded picture's luma: browser 14.0 ms at 48
// pictures/s beside 7.0 ms, 2.0: the read-back held up the decoder's next outputs.
//
//   node bench/web/web_glass_to_glass.mjs              (build/release, 20 s)
//   KESTROW_BUILD_DIR=build/test KESTROW_BENCH_SECONDS=10 node bench/web/web_glass_to_glass.mjs
import { spawn } from "node:child_process";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

process.env.KESTROW_BUILD_DIR ??= new URL("../../build/release", import.meta.url).pathname;
const { Hub, Scratch, buildDir, kit, launchBrowser, openStream, pairedPage, waitForList } = await import(
    "../../web/app/test/e2e/harness.mjs"
);

const seconds = Number(process.env.KESTROW_BENCH_SECONDS ?? 20);
const settle = 3;
const iPhone = "iPhone 16 Pro";
const scrollApp = "com.kestrow.simkit.scroll";

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted.length === 0 ? NaN : sorted[Math.floor(sorted.length / 2)];
}

// The page's clock (performance.timeOrigin + now()) minus the monotonic clock in ms
// (process.hrtime is CLOCK_MONOTONIC on Linux, the clock of the frame stamp), read from
// the page itself between two readings here; the closest of many pairs, whose spread
// bounds the error. The page's time origin is its own reading of the wall clock, made
// when it loaded: this process's wall clock can differ from it by milliseconds.
async function pageMinusMonotonic(page) {
    let best;
    for (let i = 0; i < 100; ++i) {
        const before = process.hrtime.bigint();
        const pageTime = await page.evaluate(() => performance.timeOrigin + performance.now());
        const after = process.hrtime.bigint();
        const spread = Number(after - before) / 1e6;
        if (!best || spread < best.spread) best = { spread, offset: pageTime - Number(before + after) / 2e6 };
    }
    return best;
}

// kestrow-headset's statistics lines, one a second: their glass-to-glass means.
function watchWithHeadset(scratch, udid, code) {
    const headset = spawn(join(buildDir, "bin/kestrow-headset"), ["watch", udid, "--stats", "1", "--for", String(seconds + settle)], {
        env: { ...scratch.environment, KESTROW_CODE: code },
        stdio: ["ignore", "pipe", "pipe"],
    });
    let output = "";
    headset.stdout.on("data", (chunk) => (output += chunk));
    headset.stderr.on("data", (chunk) => (output += chunk));
    return new Promise((done) =>
        headset.on("exit", (status) => {
            const means = [...output.matchAll(/glass-to-glass (\d+(?:\.\d+)?) ms/g)].map((m) => Number(m[1]));
            done({ status, means: means.slice(settle), output });
        }),
    );
}

const scratch = new Scratch("kestrow-web-bench");
let hub;
let browser;
try {
    hub = await Hub.start(scratch);
    const listing = JSON.parse(kit(scratch, "simctl", "list", "devices", "--json").toString());
    const udid = Object.values(listing.devices).flat().find((device) => device.name === iPhone).udid;
    kit(scratch, "simctl", "boot", udid);
    kit(scratch, "simctl", "launch", udid, scrollApp);
    browser = await launchBrowser(scratch, hub);
    const page = await pairedPage(browser, hub);
    await page.setViewport({ width: 900, height: 1000 });
    await waitForList(page);
    await openStream(page, iPhone);
    await page.evaluate(() => {
        window.stamps = [];
        document.querySelector("canvas.screen").addEventListener("kestrow-stamp", (event) => window.stamps.push(event.detail));
    });
    const native = watchWithHeadset(scratch, udid, hub.code);
    await sleep(settle * 1000);
    await page.evaluate(() => (window.stamps = []));
    await sleep(seconds * 1000);
    const stamps = await page.evaluate(() => window.stamps);
    const clock = await pageMinusMonotonic(page);
    const seen = new Set();
    const browserLatencies = [];
    for (const stamp of stamps) {
        // A still screen sent again tells only how long it has been still.
        if (seen.has(stamp.frame)) continue;
        seen.add(stamp.frame);
        browserLatencies.push(stamp.decodedAt - clock.offset - stamp.microseconds / 1000);
    }
    const headset = await native;
    if (headset.means.length === 0) throw new Error(`kestrow-headset measured nothing:\n${headset.output}`);
    if (browserLatencies.length === 0) throw new Error("the page read no frame stamp");
    const browserMedian = median(browserLatencies);
    const nativeMedian = median(headset.means);
    console.log(`Glass to glass, ${iPhone} with the scrolling app, ${seconds} s, to the decoded picture`);
    console.log(`  browser (Chromium, WebCodecs)   median ${browserMedian.toFixed(1)} ms over ${browserLatencies.length} pictures (${(browserLatencies.length / seconds).toFixed(1)}/s)`);
    console.log(`  (the page's clock read to within ${(clock.spread / 2).toFixed(2)} ms)`);
    console.log(`  kestrow-headset                 median ${nativeMedian.toFixed(1)} ms of ${headset.means.length} one-second means`);
    const ratio = browserMedian / nativeMedian;
    console.log(`  browser / native: ${ratio.toFixed(2)} (goal: at most 1.5): ${ratio <= 1.5 ? "PASS" : "FAIL"}`);
    process.exitCode = ratio <= 1.5 ? 0 : 1;
} finally {
    await browser?.close();
    await hub?.stop();
    scratch.remove();
}
