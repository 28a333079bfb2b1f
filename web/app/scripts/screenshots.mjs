#!/usr/bin/env node
// Pictures of the browser client for the README: the hub's list, and the list with the
// iPhone's stream, from the hub of a build tree (KESTROW_BUILD_DIR, else build/test)
// with its stand-in kit in a fresh home, in headless Chromium.
//   node web/app/scripts/screenshots.mjs docs/images
import { resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { Hub, Scratch, launchBrowser, openStream, pairedPage, waitForList } from "../test/e2e/harness.mjs";

const folder = resolve(process.argv[2] ?? ".");
const scratch = new Scratch("kestrow-web-shots");
let hub;
let browser;
try {
    hub = await Hub.start(scratch);
    browser = await launchBrowser(scratch, hub);
    const page = await pairedPage(browser, hub);
    await page.setViewport({ width: 1000, height: 900 });
    await waitForList(page);
    await page.screenshot({ path: `${folder}/web-list.png` });
    await openStream(page, "iPhone 16 Pro");
    await sleep(2000); // a statistics line with a round trip in it
    await page.screenshot({ path: `${folder}/web-stream.png`, fullPage: true });
    console.log(`${folder}/web-list.png\n${folder}/web-stream.png`);
} finally {
    await browser?.close();
    await hub?.stop();
    scratch.remove();
}
