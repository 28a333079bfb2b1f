// One opened simulator: its own link to "host <UDID>", the newest decoded picture on a
// canvas (fit, 1:1 or true size), pointers as touches, the device's buttons and
// rotation, typing where the host has `keys`, and a statistics line every second.
import { SimButton, decodeHinge, encodeButton, encodeCrown, encodeHinge, encodeTouch, encodeTurn } from "./controlMessages.js";
import type { SimOrientation } from "./controlMessages.js";
import { decodeProblem, encodeKey, encodeText, encodeTouches, largestTextPayload } from "./deviceInput.js";
import { button, element } from "./dom.js";
import { readStamp, stampArea } from "./frameStamp.js";
import { typed } from "./keyboardInput.js";
import { Feature, Kind } from "./kinds.js";
import { PictureDrawing } from "./pictureDrawing.js";
import { PointerContacts } from "./pointerInput.js";
import type { Position, Sent } from "./pointerInput.js";
import { decodeHello, hasPlausibleSize } from "./records.js";
import type { Hello } from "./records.js";
import { RoundTrip } from "./roundTrip.js";
import { Refused, ServiceLink } from "./serviceLink.js";
import { StreamStatistics } from "./streamStatistics.js";
import { piecesWithin } from "./textPieces.js";
import type { Decoded } from "./videoDecoding.js";
import { VideoDecoding } from "./videoDecoding.js";

// A CSS pixel is 1/96 inch by definition; true size trusts the browser's CSS inch,
// which matches a physical inch only where the display's scale is set to match.
const cssPixelsPerInch = 96;
const connectFor = 60_000; // ms: a simulator that boots first, then its streaming host, may take a while
const connectEvery = 1_000;

export type Size = "fit" | "one-to-one" | "true";

// A stamp read from a decoded picture, for glass-to-glass measurements.
export interface StampEvent {
    frame: number;
    microseconds: number; // the stand-in's drawing time, CLOCK_MONOTONIC
    decodedAt: number; // when the decoder gave the picture: performance.timeOrigin + performance.now(), ms
}

export class StreamView {
    readonly root: HTMLElement;
    private readonly canvas = element("canvas", { className: "screen", tabIndex: 0 });
    private readonly status = element("p", { className: "status" });
    private readonly info = element("p", { className: "info" });
    private readonly statisticsLine = element("p", { className: "statistics" });
    private readonly problems = element("p", { className: "problem" });
    private readonly sizeChoice = element("select", { ariaLabel: "Size" });
    // Shown once the host reports a hinge angle: the device is a foldable.
    private readonly hinge = element("input", { type: "range", min: "0", max: "180", ariaLabel: "Hinge", hidden: true });
    private readonly drawing = new PictureDrawing(this.canvas);
    private readonly statistics = new StreamStatistics();
    private readonly roundTrip = new RoundTrip();
    private readonly decoding: VideoDecoding;
    private link: ServiceLink | undefined;
    private hello: Hello | undefined;
    private contacts = new PointerContacts(false);
    private orientation: SimOrientation = "portrait";
    private timers: number[] = [];
    private closed = false;

    constructor(
        private readonly url: string,
        private readonly key: Uint8Array,
        readonly udid: string,
        readonly name: string,
        private readonly onClose: (view: StreamView) => void,
    ) {
        this.decoding = new VideoDecoding(
            (decoded) => this.decoded(decoded),
            () => this.statistics.skipped(),
            (reason) => this.problem(reason),
        );
        for (const [value, label] of [
            ["fit", "Fit"],
            ["one-to-one", "1:1"],
            ["true", "True size"],
        ] as const)
            this.sizeChoice.append(element("option", { value, textContent: label }));
        this.sizeChoice.addEventListener("change", () => this.resize());
        this.root = element(
            "section",
            { className: "stream" },
            element("header", {}, element("h2", { textContent: name }), button("Close", () => this.close())),
            this.status,
            element("div", { className: "controls" }, this.sizeChoice, ...this.deviceButtons(), this.hinge),
            this.canvas,
            this.info,
            this.statisticsLine,
            this.problems,
        );
        this.root.dataset["udid"] = udid;
        this.listen();
        window.addEventListener("resize", () => this.resize());
    }

    async connect() {
        const until = performance.now() + connectFor;
        this.status.textContent = `Connecting to ${this.name}…`;
        for (;;) {
            try {
                const features = [Feature.viewers, Feature.keys, Feature.touches];
                this.link = await ServiceLink.open(this.url, this.key, "host " + this.udid, features, {
                    message: (kind, payload) => this.message(kind, payload),
                    ended: (reason) => this.ended(reason),
                });
                break;
            } catch (error) {
                if (this.closed) return;
                if (error instanceof Refused || performance.now() > until) {
                    this.status.textContent = (error as Error).message;
                    return;
                }
                await new Promise((resolve) => setTimeout(resolve, connectEvery));
                if (this.closed) return;
            }
        }
        if (this.closed) return this.link.close();
        this.status.textContent = "";
        this.contacts = new PointerContacts(this.link.uses(Feature.touches));
        this.timers.push(
            window.setInterval(() => this.link?.send(Kind.ping, this.roundTrip.probe(performance.now())), 1000),
            window.setInterval(() => (this.statisticsLine.textContent = this.statistics.line(1)), 1000),
        );
    }

    close() {
        this.closed = true;
        this.link?.close();
        this.decoding.close();
        this.drawing.close();
        this.timers.forEach((timer) => window.clearInterval(timer));
        this.root.remove();
        this.onClose(this);
    }

    private message(kind: number, payload: Uint8Array) {
        switch (kind) {
            case Kind.hello:
                return this.greeted(payload);
            case Kind.config:
                return this.decoding.configure(payload);
            case Kind.frame:
                this.statistics.received(payload.length);
                return this.decoding.frame(payload);
            case Kind.ping: {
                const milliseconds = this.roundTrip.echoed(payload, performance.now());
                if (milliseconds !== undefined) this.statistics.roundTrip(milliseconds);
                return;
            }
            case Kind.hinge: {
                const degrees = decodeHinge(payload);
                if (degrees === undefined) return;
                this.hinge.hidden = false;
                this.hinge.value = String(Math.round(degrees));
                return;
            }
            case Kind.problem: {
                const text = decodeProblem(payload);
                if (text !== undefined) this.problem(text);
                return;
            }
        }
    }

    private greeted(payload: Uint8Array) {
        const hello = decodeHello(payload);
        if (!hello || !hasPlausibleSize(hello)) return this.statistics.skipped();
        this.hello = hello;
        this.drawing.resize(hello.width, hello.height);
        this.canvas.style.aspectRatio = `${hello.width} / ${hello.height}`;
        const [wide, high] = hello.inches;
        const inches = wide && high ? `, ${wide.toFixed(2)} × ${high.toFixed(2)} in` : "";
        this.info.textContent = `${hello.model || hello.name}: ${hello.width} × ${hello.height} pixels${inches}`;
        this.resize();
    }

    private decoded({ picture, decodeMilliseconds }: Decoded) {
        const decodedAt = performance.timeOrigin + performance.now();
        this.statistics.decoded(decodeMilliseconds);
        void this.readStampOf(picture.clone(), decodedAt);
        this.drawing.draw(picture);
    }

    // The stand-in's frame stamp, read from the picture's luma as a headset reads it,
    // told to whoever measures glass to glass (the benchmark). Only the stamp's corner
    // is copied, its edges on even pixels as the chroma planes need.
    private async readStampOf(picture: VideoFrame, decodedAt: number) {
        try {
            const { displayWidth: width, displayHeight: height, visibleRect } = picture;
            const area = stampArea(width, height);
            if (!area || !visibleRect || picture.format === null) return;
            const top = area.y & ~1;
            const rect = { x: visibleRect.x, y: visibleRect.y + top, width: Math.min(width, (area.width + 1) & ~1), height: height - top };
            const plane = new Uint8Array(picture.allocationSize({ rect }));
            const [luma] = await picture.copyTo(plane, { rect });
            const rowBytes = luma!.stride;
            const stamp = readStamp(plane.subarray(luma!.offset + (area.y - top) * rowBytes), width, rowBytes);
            if (!stamp) return;
            const detail: StampEvent = { ...stamp, decodedAt };
            this.canvas.dispatchEvent(new CustomEvent("kestrow-stamp", { detail }));
        } catch {
            // A picture the browser keeps where the page cannot read it carries no stamp here.
        } finally {
            picture.close();
        }
    }

    private resize() {
        const hello = this.hello;
        if (!hello) return;
        let width: number;
        switch (this.sizeChoice.value as Size) {
            case "one-to-one":
                width = hello.width / window.devicePixelRatio;
                break;
            case "true":
                width = (hello.inches[0] ?? 0) * cssPixelsPerInch || hello.width / window.devicePixelRatio;
                break;
            default: {
                const room = this.root.clientWidth || window.innerWidth;
                const tall = window.innerHeight * 0.8;
                width = Math.min(room, (tall * hello.width) / hello.height);
            }
        }
        this.canvas.style.width = `${Math.round(width)}px`;
    }

    private ended(reason: string) {
        this.status.textContent = `Stream ended: ${reason}`;
        this.timers.forEach((timer) => window.clearInterval(timer));
        this.timers = [];
    }

    private problem(text: string) {
        this.problems.textContent = text;
    }

    private positionOf(event: PointerEvent): Position {
        const box = this.canvas.getBoundingClientRect();
        return { x: (event.clientX - box.left) / box.width, y: (event.clientY - box.top) / box.height };
    }

    private sendTouch(messages: Sent[]) {
        for (const sent of messages) {
            if ("touch" in sent) this.link?.send(Kind.touch, encodeTouch(sent.touch));
            else this.link?.send(Kind.touches, encodeTouches(sent.touches));
        }
    }

    private listen() {
        const canvas = this.canvas;
        canvas.addEventListener("pointerdown", (event) => {
            canvas.setPointerCapture(event.pointerId);
            canvas.focus();
            this.sendTouch(this.contacts.down(event.pointerId, this.positionOf(event)));
            event.preventDefault();
        });
        canvas.addEventListener("pointermove", (event) =>
            this.sendTouch(this.contacts.moved(event.pointerId, this.positionOf(event))),
        );
        for (const type of ["pointerup", "pointercancel"] as const)
            canvas.addEventListener(type, (event) =>
                this.sendTouch(this.contacts.up(event.pointerId, this.positionOf(event))),
            );
        for (const [type, pressed] of [
            ["keydown", true],
            ["keyup", false],
        ] as const)
            canvas.addEventListener(type, (event) => {
                if (!this.link?.uses(Feature.keys)) return;
                const { text, key } = typed(event, pressed);
                if (text !== undefined) this.link.send(Kind.text, encodeText(text));
                if (key) this.link.send(Kind.key, encodeKey(key));
                if (text !== undefined || key) event.preventDefault();
            });
        this.hinge.addEventListener("input", () =>
            this.link?.send(Kind.hinge, encodeHinge(Number(this.hinge.value))),
        );
        // The wheel turns a watch's Digital Crown.
        canvas.addEventListener(
            "wheel",
            (event) => {
                if (!/watch/i.test(this.hello?.model ?? "")) return;
                const amount = Math.max(-999, Math.min(999, event.deltaY / 100));
                if (amount !== 0) this.link?.send(Kind.crown, encodeCrown(amount));
                event.preventDefault();
            },
            { passive: false },
        );
        // The shown picture, for whoever checks its pixels (the end-to-end test): the
        // canvas's own are the drawing worker's.
        canvas.addEventListener("kestrow-read-picture", async () => {
            const picture = await this.drawing.shown();
            canvas.dispatchEvent(new CustomEvent("kestrow-picture", { detail: picture }));
        });
        canvas.addEventListener("paste", (event) => {
            const text = event.clipboardData?.getData("text/plain") ?? "";
            if (!this.link?.uses(Feature.keys) || text === "") return;
            for (const piece of piecesWithin(text, largestTextPayload)) this.link.send(Kind.text, encodeText(piece));
            event.preventDefault();
        });
    }

    private deviceButtons(): HTMLElement[] {
        const pressable = (label: string, which: SimButton) => {
            const made = button(label, () => {});
            const send = (pressed: boolean) => this.link?.send(Kind.button, encodeButton({ button: which, pressed }));
            made.addEventListener("pointerdown", () => send(true));
            made.addEventListener("pointerup", () => send(false));
            made.addEventListener("pointerleave", (event) => event.buttons && send(false));
            return made;
        };
        const rotate = (label: string, step: number) =>
            button(label, () => {
                const at = cycle.indexOf(this.orientation);
                this.orientation = cycle[(at + step + cycle.length) % cycle.length]!;
                this.link?.send(Kind.turn, encodeTurn(this.orientation));
            });
        return [
            pressable("Home", SimButton.home),
            pressable("Power", SimButton.power),
            pressable("Volume Up", SimButton.volumeUp),
            pressable("Volume Down", SimButton.volumeDown),
            rotate("Rotate Left", 1),
            rotate("Rotate Right", -1),
        ];
    }
}

// Counter-clockwise, one quarter turn a step.
const cycle: SimOrientation[] = ["portrait", "landscapeLeft", "portraitUpsideDown", "landscapeRight"];
