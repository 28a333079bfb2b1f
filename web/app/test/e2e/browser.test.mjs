// The browser client end to end: the hub of this build with its browser gateway and
// the stand-in kit in a fresh home, Debian's Chromium headless. The page loads over
// HTTPS (trusted by the certificate's key only), pairs with the code, lists the
// stand-in simulators, streams the iPhone (its picture matches the simulator's
// screenshot), and a click touches the simulator; a wrong code is refused; a second
// tab watches the same simulator while the first drives it.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, test } from "node:test";

import { Hub, Scratch, kit, launchBrowser, openStream, pairedPage, rowOf, until, waitForList } from "./harness.mjs";

const iPhone = "iPhone 16 Pro";
let scratch;
let hub;
let browser;
let first;
let udid;

before(async () => {
    scratch = new Scratch("kestrow-web-e2e");
    hub = await Hub.start(scratch);
    browser = await launchBrowser(scratch, hub);
});

after(async () => {
    await browser?.close();
    await hub?.stop();
    scratch?.remove();
});

// The stream's picture as the page's drawing worker last drew it, an ImageBitmap in the
// page: the canvas element itself holds no pixels the page can read.
function shownPicture(page) {
    return page.evaluateHandle((id) => {
        const canvas = document.querySelector(`section.stream[data-udid="${id}"] canvas`);
        return new Promise((resolve) => {
            canvas.addEventListener("kestrow-picture", (event) => resolve(event.detail), { once: true });
            canvas.dispatchEvent(new Event("kestrow-read-picture"));
        });
    }, udid);
}

// The device's screenshot, in the page's pixels: PSNR of the canvas against it (RGB,
// 8 bits, the frame stamp's corner left out: it changes with every picture).
async function psnrInPage(page, png) {
    return page.evaluate(async (picture, base64) => {
        const canvas = { width: picture.width, height: picture.height };
        const reading = new OffscreenCanvas(canvas.width, canvas.height).getContext("2d");
        reading.drawImage(picture, 0, 0);
        const shown = reading.getImageData(0, 0, canvas.width, canvas.height).data;
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
        const scratchCanvas = new OffscreenCanvas(canvas.width, canvas.height);
        const context = scratchCanvas.getContext("2d");
        // The video is the screen with each side rounded down to even: the same pixels, cut.
        const cut = image.width - canvas.width <= 1 && image.height - canvas.height <= 1;
        if (cut) context.drawImage(image, 0, 0);
        else context.drawImage(image, 0, 0, canvas.width, canvas.height);
        const truth = context.getImageData(0, 0, canvas.width, canvas.height).data;
        const stampTop = canvas.height - Math.floor((6 * canvas.width) / 48);
        const stampRight = Math.floor((16 * canvas.width) / 48);
        let sum = 0;
        let count = 0;
        for (let y = 0; y < canvas.height; ++y)
            for (let x = 0; x < canvas.width; ++x) {
                if (y >= stampTop && x < stampRight) continue;
                const at = (y * canvas.width + x) * 4;
                for (let c = 0; c < 3; ++c) sum += (shown[at + c] - truth[at + c]) ** 2;
                count += 3;
            }
        const mse = sum / count;
        return {
            psnr: mse === 0 ? Infinity : 10 * Math.log10((255 * 255) / mse),
            width: image.width,
            height: image.height,
            shownWidth: canvas.width,
        };
    }, await shownPicture(page), png.toString("base64"));
}

function screenshot(name) {
    const file = scratch.path("tmp", `${name}.png`);
    kit(scratch, "simctl", "io", udid, "screenshot", file);
    return readFileSync(file);
}

// How many pixels of two screenshots differ by more than a little, near (x, y) as fractions.
function changedNear(page, before, later, x, y) {
    return page.evaluate(async (a, b, fx, fy) => {
        const pixels = async (base64) => {
            const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
            const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
            const canvas = new OffscreenCanvas(image.width, image.height);
            canvas.getContext("2d").drawImage(image, 0, 0);
            return { data: canvas.getContext("2d").getImageData(0, 0, image.width, image.height).data, width: image.width, height: image.height };
        };
        const [one, two] = [await pixels(a), await pixels(b)];
        const cx = Math.round(fx * one.width);
        const cy = Math.round(fy * one.height);
        let changed = 0;
        for (let y = Math.max(0, cy - 60); y < Math.min(one.height, cy + 60); ++y)
            for (let x = Math.max(0, cx - 60); x < Math.min(one.width, cx + 60); ++x) {
                const at = (y * one.width + x) * 4;
                if (Math.abs(one.data[at] - two.data[at]) + Math.abs(one.data[at + 1] - two.data[at + 1]) > 60) ++changed;
            }
        return changed;
    }, before.toString("base64"), later.toString("base64"), x, y);
}

test("the page pairs with the code and lists the stand-in simulators", async () => {
    first = await pairedPage(browser, hub);
    await waitForList(first);
    const names = await first.$$eval("#simulators tbody tr[data-udid] td:first-child", (cells) => cells.map((c) => c.textContent));
    for (const name of [iPhone, "iPad Pro 13-inch (M4)", "Apple Watch Series 10 (46mm)"])
        assert.ok(names.includes(name), `${name} in ${names}`);
    assert.equal(await first.$eval("#code", (input) => input.value), "", "the code does not stay in the page");
    assert.deepEqual(await first.evaluate(() => [document.cookie, localStorage.length, sessionStorage.length]), ["", 0, 0]);
    assert.deepEqual(first.problems, []);
});

test("the opened iPhone's picture is the simulator's screen", async (t) => {
    udid = await openStream(first, iPhone);
    const row = await rowOf(first, iPhone);
    assert.equal(await row.evaluate((r) => r.cells[2].textContent), "Booted");
    // The kit's clock stands still: once streamed, the screen stays as the screenshot shows it.
    const png = screenshot("screen");
    const { psnr, width, shownWidth } = await until("a picture like the screenshot", async () => {
        const measured = await psnrInPage(first, png);
        return measured.psnr >= 30 && measured;
    }, 20).catch(async (error) => {
        throw new Error(`${error.message}; last PSNR ${(await psnrInPage(first, png)).psnr.toFixed(1)} dB`);
    });
    assert.equal(shownWidth, width - (width % 2), "the video's size is the screen's, rounded down to even");
    assert.ok(psnr >= 30, `${psnr} dB`);
    t.diagnostic(`PSNR ${psnr.toFixed(1)} dB against the simulator's screenshot`);
});

test("a second tab watches the simulator while the first drives it, and a click touches the simulator", async () => {
    const second = await pairedPage(browser, hub);
    await waitForList(second);
    assert.equal(await openStream(second, iPhone), udid);
    const pictureOf = async (page) =>
        (await shownPicture(page)).evaluate((picture) => {
            const canvas = document.createElement("canvas");
            [canvas.width, canvas.height] = [picture.width, picture.height];
            canvas.getContext("2d").drawImage(picture, 0, 0);
            return canvas.toDataURL();
        });
    const watched = await pictureOf(second);
    // A tab in the background draws nothing (the browser runs no animation frames there):
    // the first drives in front, then the second shows what it did once in front.
    await first.bringToFront();
    const before = screenshot("before");
    const canvas = await first.$(`section.stream[data-udid="${udid}"] canvas`);
    const box = await canvas.boundingBox();
    await canvas.click({ offset: { x: box.width * 0.25, y: box.height * 0.75 } });
    await until("the touch's mark on the simulator", async () => (await changedNear(first, before, screenshot("after"), 0.25, 0.75)) > 500, 20);
    await second.bringToFront();
    await until("the second tab showing what the first did", async () => (await pictureOf(second)) !== watched, 20);
    assert.deepEqual(second.problems, []);
    await second.close();
});

test("a wrong code is refused", async () => {
    const wrong = hub.code.startsWith("A") ? "B" + hub.code.slice(1) : "A" + hub.code.slice(1);
    const page = await pairedPage(browser, hub, wrong);
    await page.waitForFunction(() => /refused/.test(document.querySelector("#pairing-status").textContent), { timeout: 30_000 });
    assert.equal(await page.$eval("#hub", (main) => main.hidden), true, "no list without the code");
    await page.close();
});
