// The page's side of the drawing worker: the canvas handed over once, then each decoded
// picture moved to the worker (the page keeps none), the canvas's size told to it (the
// element's own cannot change once handed over) and its shown picture read back.
import type { Shown, ToDrawing } from "./drawMessages.js";

export class PictureDrawing {
    private readonly worker = new Worker(new URL("./drawWorker.js", import.meta.url), { type: "module" });
    private readonly readings = new Map<number, (picture: ImageBitmap) => void>();
    private nextReading = 0;

    constructor(canvas: HTMLCanvasElement) {
        const offscreen = canvas.transferControlToOffscreen();
        this.send({ kind: "canvas", canvas: offscreen }, [offscreen]);
        this.worker.addEventListener("message", ({ data }: MessageEvent<Shown>) => {
            this.readings.get(data.id)?.(data.picture);
            this.readings.delete(data.id);
        });
    }

    resize(width: number, height: number) {
        this.send({ kind: "size", width, height });
    }

    draw(picture: VideoFrame) {
        this.send({ kind: "picture", picture }, [picture]);
    }

    // A copy of the canvas as the worker last drew it.
    shown(): Promise<ImageBitmap> {
        const id = this.nextReading++;
        return new Promise((resolve) => {
            this.readings.set(id, resolve);
            this.send({ kind: "read", id });
        });
    }

    close() {
        this.send({ kind: "close" });
    }

    private send(message: ToDrawing, transfer: Transferable[] = []) {
        this.worker.postMessage(message, transfer);
    }
}
